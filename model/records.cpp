#include "model/records.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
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

}  // namespace

RecordWriter::RecordWriter(RecordWriter&& o) noexcept
    : target_(std::exchange(o.target_, {})),
      pending_(std::exchange(o.pending_, {})),
      fd_(std::move(o.fd_)) {}

RecordWriter& RecordWriter::operator=(RecordWriter&& o) noexcept {
    if (this != &o) {
        close();
        target_ = std::exchange(o.target_, {});
        pending_ = std::exchange(o.pending_, {});
        fd_ = std::move(o.fd_);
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
    std::string tmp = target_ + ".XXXXXX";
    FileDescriptor fd(::mkostemp(tmp.data(), O_CLOEXEC));
    if (!fd) return false;
    take_attributes(fd.get(), target_);
    if (!write_all(fd.get(), data) || ::fsync(fd.get()) != 0 ||
        ::rename(tmp.c_str(), target_.c_str()) != 0) {
        fd.reset();
        ::unlink(tmp.c_str());
        return false;
    }
    sync_folder(target_);
    fd_ = std::move(fd);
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
