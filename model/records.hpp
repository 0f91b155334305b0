#pragma once
// Text files of fixed-layout records: code page 866, one record a line.
// Records are written with CR LF; reading takes CR LF or LF, a missing last
// line end, absent trailing blanks and lines of any length.
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

namespace dplane {

struct FileCloser {
    void operator()(std::FILE* f) const {
        if (f) std::fclose(f);
    }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

class RecordWriter {
  public:
    // Creates or truncates the file; false when it cannot be opened.
    bool open(const std::string& path);
    bool is_open() const { return f_ != nullptr; }
    // Writes one record given in UTF-8, converted to code page 866.
    void write(std::string_view utf8);
    // Writes one record already in code page 866.
    void write_cp866(std::string_view cp);
    // Pushes what was written to the file; false if anything failed since open.
    bool flush();
    void close();

  private:
    FilePtr f_;
    bool failed_ = false;
};

class RecordReader {
  public:
    bool open(const std::string& path);
    bool is_open() const { return f_ != nullptr; }
    // Next record in code page 866, without its line end; false at the end.
    bool read(std::string& rec);
    void close() { f_.reset(); }

  private:
    FilePtr f_;
};

// Characters col .. col+width-1 (1-based) of a record, blank-padded when the
// record is shorter.
std::string field(std::string_view rec, int col, int width);

// The name typed by the user (code page 866) as a path for the system.
std::string path_from_cp866(std::string_view name);

}  // namespace dplane
