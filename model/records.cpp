#include "model/records.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <system_error>
#include <utility>

#include "model/cp866.hpp"

namespace dplane {

namespace fs = std::filesystem;

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& o) noexcept {
    if (this != &o) reset(o.release());
    return *this;
}

void FileDescriptor::reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
}

namespace {

// The folder a file of that name goes into.
std::string folder_of(const std::string& path) {
    const fs::path p = fs::path(path).parent_path();
    return p.empty() ? std::string(".") : p.string();
}

bool write_all(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// The whole file behind fd, whatever its offset.
bool read_all(int fd, std::string& out) {
    out.clear();
    std::array<char, 8192> buf{};
    off_t at = 0;
    for (;;) {
        const ssize_t n = ::pread(fd, buf.data(), buf.size(), at);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        out.append(buf.data(), static_cast<std::size_t>(n));
        at += n;
    }
}

// A new file's bits as the system would give them: rw for all, less the
// process's mask, which can only be read by setting it.
mode_t new_file_mode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
}

// The temporary file, created readable by us alone, takes the owner and
// bits of the file it replaces as far as the system lets us: the owner only
// root can keep, the group only its members.
void take_attributes(int fd, const std::string& target) {
    struct stat st {};
    if (::stat(target.c_str(), &st) != 0) {
        ::fchmod(fd, new_file_mode());
        return;
    }
    if (::fchown(fd, st.st_uid, st.st_gid) != 0 &&
        ::fchown(fd, static_cast<uid_t>(-1), st.st_gid) != 0) {
        // The file is ours, as a new one would be.
    }
    ::fchmod(fd, st.st_mode & 07777);
}

// The rename is only lasting once the folder's entry is on the disk too;
// nothing the user can act on is lost when that cannot be pushed.
void sync_folder(const std::string& target) {
    FileDescriptor dir(::open(folder_of(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir) (void)::fsync(dir.get());
}

bool is_digit_or_letter(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// BASE.XXXXXX.dplane-tmp, as named_temp() makes them for a file BASE.
bool is_leftover_of(std::string_view name, std::string_view base) {
    constexpr std::size_t RANDOM = 6;
    if (name.size() != base.size() + 1 + RANDOM + TEMP_SUFFIX.size()) return false;
    if (!name.starts_with(base) || name[base.size()] != '.' || !name.ends_with(TEMP_SUFFIX))
        return false;
    const std::string_view mid = name.substr(base.size() + 1, RANDOM);
    for (char c : mid)
        if (!is_digit_or_letter(c)) return false;
    return true;
}

// Only plain files of ours: a name that merely looks like one is not
// touched when it is a link, a folder or someone else's.
void remove_leftovers(const std::string& target) {
    const std::string base = fs::path(target).filename().string();
    const std::string folder = folder_of(target);
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!is_leftover_of(name, base)) continue;
        const std::string path = (fs::path(folder) / name).string();
        struct stat st {};
        if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid())
            ::unlink(path.c_str());
    }
}

FileDescriptor unnamed_temp(const std::string& target) {
    return FileDescriptor(::open(folder_of(target).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
}

std::string temp_template(const std::string& target) {
    return target + ".XXXXXX" + std::string(TEMP_SUFFIX);
}

FileDescriptor named_temp(const std::string& target, std::string& name) {
    name = temp_template(target);
    FileDescriptor fd(::mkostemps(name.data(), static_cast<int>(TEMP_SUFFIX.size()), O_CLOEXEC));
    if (!fd) name.clear();
    return fd;
}

// An unnamed file becomes the target itself when there is none yet (a link
// cannot replace a file), else it takes a temporary name for the rename.
bool give_name(int fd, std::string& name, const std::string& target) {
    if (!name.empty()) return true;
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    auto link_as = [&](const std::string& as) {
        return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, as.c_str(), AT_SYMLINK_FOLLOW) == 0;
    };
    if (link_as(target)) {
        name = target;
        return true;
    }
    // Six letters as mkstemp would choose them, from a generator that
    // cannot fail: the name only has to be new in the folder.
    constexpr std::string_view LETTERS =
        "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    constexpr int TRIES = 100;
    auto x =
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
        (static_cast<std::uint64_t>(::getpid()) << 32);
    for (int t = 0; t < TRIES && errno == EEXIST; ++t) {
        std::string as = temp_template(target);
        for (std::size_t i = target.size() + 1; i <= target.size() + 6; ++i) {
            x = x * 6364136223846793005ULL + 1442695040888963407ULL;
            as[i] = LETTERS[(x >> 33) % LETTERS.size()];
        }
        if (link_as(as)) {
            name = std::move(as);
            return true;
        }
    }
    return false;
}

}  // namespace

RecordWriter::RecordWriter(RecordWriter&& o) noexcept
    : target_(std::exchange(o.target_, {})),
      pending_(std::exchange(o.pending_, {})),
      fd_(std::move(o.fd_)),
      hooks_(std::move(o.hooks_)) {}

RecordWriter& RecordWriter::operator=(RecordWriter&& o) noexcept {
    if (this != &o) {
        close();
        target_ = std::exchange(o.target_, {});
        pending_ = std::exchange(o.pending_, {});
        fd_ = std::move(o.fd_);
        hooks_ = std::move(o.hooks_);
    }
    return *this;
}

bool RecordWriter::open(const std::string& path) {
    close();
    if (path.empty()) return false;
    struct stat st {};
    std::string target = path;
    if (::stat(path.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode) || ::access(path.c_str(), W_OK) != 0) return false;
        // Through a link the file it points to is replaced, not the link.
        std::error_code ec;
        const fs::path real = fs::canonical(path, ec);
        if (!ec) target = real.string();
    } else if (errno != ENOENT) {
        return false;
    }
    const std::string folder = folder_of(target);
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) ||
        ::access(folder.c_str(), W_OK | X_OK) != 0)
        return false;
    target_ = target;
    return true;
}

void RecordWriter::write(std::string_view utf8) {
    write_cp866(utf8_to_cp866(utf8));
}

void RecordWriter::write_cp866(std::string_view cp) {
    if (!is_open()) return;
    pending_ += cp;
    pending_ += "\r\n";
}

bool RecordWriter::replace_target(std::string_view data) {
    remove_leftovers(target_);
    reached(SaveStep::Cleared);
    // Where unnamed files cannot be made or linked, a named one does.
    if (!hooks_.named_only && replace_with(unnamed_temp(target_), {}, data)) return true;
    std::string name;
    FileDescriptor fd = named_temp(target_, name);
    return replace_with(std::move(fd), std::move(name), data);
}

bool RecordWriter::replace_with(FileDescriptor tmp, std::string name, std::string_view data) {
    if (!tmp) return false;
    reached(SaveStep::Created);
    take_attributes(tmp.get(), target_);
    bool ok = write_all(tmp.get(), data);
    reached(SaveStep::Written);
    ok = ok && ::fsync(tmp.get()) == 0;
    reached(SaveStep::Synced);
    ok = ok && give_name(tmp.get(), name, target_);
    reached(SaveStep::Named);
    ok = ok && (name == target_ || ::rename(name.c_str(), target_.c_str()) == 0);
    if (!ok) {
        if (!name.empty() && name != target_) ::unlink(name.c_str());
        return false;
    }
    reached(SaveStep::Renamed);
    sync_folder(target_);
    reached(SaveStep::Done);
    fd_ = std::move(tmp);
    return true;
}

bool RecordWriter::append(std::string_view data) {
    // A copy with this save at its end takes the file's place, as the first
    // save's file did: written into the file itself, a save cut short by a
    // crash or a kill would stay in it in part.
    std::string whole;
    if (!read_all(fd_.get(), whole)) return false;
    whole += data;
    return replace_target(whole);
}

bool RecordWriter::flush() {
    if (!is_open()) return false;
    const std::string data = std::exchange(pending_, {});
    if (fd_) return append(data);
    if (data.empty()) return true;
    if (replace_target(data)) return true;
    target_.clear();
    return false;
}

void RecordWriter::close() {
    if (!pending_.empty()) flush();
    fd_.reset();
    target_.clear();
    pending_.clear();
}

bool RecordReader::open(const std::string& path) {
    close();
    f_.reset(std::fopen(path.c_str(), "rb"));
    return f_ != nullptr;
}

void RecordReader::open_text(std::string bytes) {
    close();
    text_ = std::move(bytes);
}

void RecordReader::close() {
    f_.reset();
    text_.reset();
    at_ = 0;
}

bool RecordReader::read(std::string& rec) {
    rec.clear();
    if (text_) {
        if (at_ >= text_->size()) return false;
        const std::size_t end = text_->find('\n', at_);
        const std::size_t stop = end == std::string::npos ? text_->size() : end;
        rec.assign(*text_, at_, stop - at_);
        at_ = end == std::string::npos ? stop : end + 1;
    } else {
        if (!f_) return false;
        int c;
        bool any = false;
        while ((c = std::fgetc(f_.get())) != EOF) {
            any = true;
            if (c == '\n') break;
            rec += static_cast<char>(c);
        }
        if (!any) return false;
    }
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
