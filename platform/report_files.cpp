/*
 * Names, numbers and writes report files. The number search builds its candidates with the same
 * function that gives the names, so both agree on the pattern. Bytes go to a temporary file first,
 * which takes the real name once writing, flushing and closing have succeeded.
 */
#include "platform/report_files.hpp"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace dplane::platform {

namespace {
constexpr std::string_view kKinds[] = {"png", "svg", "pdf", "csv"};
}

std::string report_file_name(int number, std::string_view ext) {
    char name[32];
    std::snprintf(name, sizeof name, "dplane-%03d.", number);
    return name + std::string(ext);
}

int next_report_number(const std::string& dir) {
    namespace fs = std::filesystem;
    for (int n = 1; n <= REPORT_NUMBER_MAX; ++n) {
        bool taken = false;
        for (std::string_view ext : kKinds) {
            std::error_code ec;
            // A lookup that fails counts as taken, so a folder that cannot be examined ends in 0.
            if (fs::exists(fs::path(dir) / report_file_name(n, ext), ec) || ec) taken = true;
        }
        if (!taken) return n;
    }
    return 0;
}

bool write_report_file(const std::string& path, std::string_view bytes, std::string& why) {
    const std::string tmp = path + ".tmp";
    std::FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f) {
        why = "файл не создаётся";
        return false;
    }
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // The call stands before && ok so that it runs even after a short write.
    ok = std::fflush(f) == 0 && ok;
    // Read before fclose, which may change errno.
    const bool full = errno == ENOSPC;
    ok = std::fclose(f) == 0 && ok;
    std::error_code ec;
    if (ok) std::filesystem::rename(tmp, path, ec);
    if (!ok || ec) {
        std::filesystem::remove(tmp, ec);
        why = full ? "диск полон" : "ошибка записи файла";
        return false;
    }
    return true;
}

}  // namespace dplane::platform
