#include "model/records.hpp"

#include "model/cp866.hpp"

namespace dplane {

bool RecordWriter::open(const std::string& path) {
    close();
    f_.reset(std::fopen(path.c_str(), "wb"));
    failed_ = false;
    return f_ != nullptr;
}

void RecordWriter::write(std::string_view utf8) {
    write_cp866(utf8_to_cp866(utf8));
}

void RecordWriter::write_cp866(std::string_view cp) {
    if (!f_) return;
    if (std::fwrite(cp.data(), 1, cp.size(), f_.get()) != cp.size() ||
        std::fputs("\r\n", f_.get()) == EOF)
        failed_ = true;
}

bool RecordWriter::flush() {
    if (!f_) return false;
    if (std::fflush(f_.get()) != 0) failed_ = true;
    return !failed_;
}

void RecordWriter::close() {
    if (f_ && std::fclose(f_.release()) != 0) failed_ = true;
}

bool RecordReader::open(const std::string& path) {
    f_.reset(std::fopen(path.c_str(), "rb"));
    return f_ != nullptr;
}

bool RecordReader::read(std::string& rec) {
    rec.clear();
    if (!f_) return false;
    int c;
    bool any = false;
    while ((c = std::fgetc(f_.get())) != EOF) {
        any = true;
        if (c == '\n') break;
        rec += static_cast<char>(c);
    }
    if (!any) return false;
    if (!rec.empty() && rec.back() == '\r') rec.pop_back();
    return true;
}

std::string field(std::string_view rec, int col, int width) {
    std::string out(static_cast<std::size_t>(width > 0 ? width : 0), ' ');
    for (int k = 0; k < width; ++k) {
        long i = static_cast<long>(col) - 1 + k;
        if (i >= 0 && i < static_cast<long>(rec.size())) out[k] = rec[static_cast<std::size_t>(i)];
    }
    return out;
}

std::string path_from_cp866(std::string_view name) {
    // Trailing blanks are the field's padding, not part of the name.
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
    return cp866_to_utf8(name);
}

}  // namespace dplane
