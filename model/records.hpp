#pragma once
// Text files of fixed-layout records: code page 866, one record a line.
// Records are written with CR LF; reading takes CR LF or LF, a missing last
// line end, absent trailing blanks and lines of any length.
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace dplane {

struct FileCloser {
    void operator()(std::FILE* f) const {
        if (f) std::fclose(f);
    }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// A system file descriptor, closed with its owner.
class FileDescriptor {
  public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(FileDescriptor&& o) noexcept : fd_(o.release()) {}
    FileDescriptor& operator=(FileDescriptor&& o) noexcept;
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() { reset(); }

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    void reset(int fd = -1);

  private:
    int fd_ = -1;
};

// The stages of one save, in order. A test stops the process at each to
// see what a kill there leaves on the disk.
enum class SaveStep {
    Cleared,  // the leftovers of earlier killed saves of the file removed
    Created,  // the temporary file exists, empty
    Written,  // it holds the new contents
    Synced,   // they are on the disk
    Named,    // it has a name in the folder (at once when it has no unnamed form)
    Renamed,  // it is the file
    Done,     // the folder's entry is on the disk too
};

struct SaveTestHooks {
    std::function<void(SaveStep)> at_step;  // called as each stage is reached
    bool named_only = false;                // as on a file system without unnamed files
};

// The suffix of a temporary file of ours; NAME.XXXXXX.dplane-tmp in NAME's
// folder is the leftover of a save of NAME that was killed.
inline constexpr std::string_view TEMP_SUFFIX = ".dplane-tmp";

// The output file. Records wait in memory until flush(), which is one save,
// so that a save reaches the file whole or not at all:
//  - the new contents go to a temporary file in the target's folder, which
//    has no name until the rename that puts it in place (where the file
//    system has no unnamed files, its name is one we know as our own); an
//    existing file keeps its contents until then, and its permission bits
//    after;
//  - later saves append the same way: a copy of the file with the new
//    records at its end takes its place, so that a save that fails, or a
//    process killed in the middle of one, leaves the file with the bytes it
//    had before;
//  - every save first removes what killed saves of the same file left, so
//    that at most the temporary of the last one stays behind.
// open() itself changes nothing on disk.
class RecordWriter {
  public:
    RecordWriter() = default;
    RecordWriter(RecordWriter&& o) noexcept;
    RecordWriter& operator=(RecordWriter&& o) noexcept;
    RecordWriter(const RecordWriter&) = delete;
    RecordWriter& operator=(const RecordWriter&) = delete;
    ~RecordWriter() { close(); }

    // Names the file the next save creates or replaces. False, and nothing
    // open, when it could not be written: a missing or read-only folder, a
    // name that is not a plain file, a file without write permission.
    bool open(const std::string& path);
    // A file is named (saved to or not yet).
    bool is_open() const { return !target_.empty(); }
    // Adds one record given in UTF-8, converted to code page 866.
    void write(std::string_view utf8);
    // Adds one record already in code page 866.
    void write_cp866(std::string_view cp);
    // Saves the records added since the last flush; false if that failed,
    // the file then being as it was before. A failed first save leaves no
    // file named. Nothing added and nothing saved yet: nothing on disk
    // changes.
    bool flush();
    // Saves what was added and lets the file go.
    void close();
    void set_test_hooks(SaveTestHooks h) { hooks_ = std::move(h); }

  private:
    bool replace_target(std::string_view data);
    // `name` is empty while the temporary file has none.
    bool replace_with(FileDescriptor tmp, std::string name, std::string_view data);
    void reached(SaveStep step) const {
        if (hooks_.at_step) hooks_.at_step(step);
    }
    bool append(std::string_view data);

    std::string target_;   // empty: no file
    std::string pending_;  // code page 866 with line ends
    FileDescriptor fd_;    // the renamed file once the first save is in place
    SaveTestHooks hooks_;
};

class RecordReader {
  public:
    bool open(const std::string& path);
    // Reads the records of a file's bytes already in memory, as open() of a
    // file holding them would.
    void open_text(std::string bytes);
    bool is_open() const { return f_ != nullptr || text_; }
    // Next record in code page 866, without its line end; false at the end.
    bool read(std::string& rec);
    void close();

  private:
    FilePtr f_;
    std::optional<std::string> text_;  // the bytes of open_text()
    std::size_t at_ = 0;               // the next record's start in text_
};

// Characters col .. col+width-1 (1-based) of a record, blank-padded when the
// record is shorter.
std::string field(std::string_view rec, int col, int width);

// The name typed by the user (code page 866) as a path for the system.
std::string path_from_cp866(std::string_view name);

}  // namespace dplane
