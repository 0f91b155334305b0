#pragma once
// The program itself run headless as a child process on a key script, in a
// folder of its own; and the saves of its screens, each with the keys from
// the title that make it and the keys of a second save that appends.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace dplane::testing_program {

namespace fs = std::filesystem;

// Where a save starts from.
enum class Start {
    NoFile,   // the first save makes the file
    OldFile,  // the first save replaces one from before the run
    Append,   // a second save appends to the first
};

inline const char* name_of(Start st) {
    switch (st) {
        case Start::NoFile:
            return "new file";
        case Start::OldFile:
            return "old file replaced";
        case Start::Append:
            return "append";
    }
    return "";
}

inline const std::string PROGRAM = std::string(DPLANE_BINARY_DIR) + "/app/dplane";

inline std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

inline void put(const fs::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

// The names in a folder: a temporary file left behind shows here.
inline std::set<std::string> names_in(const fs::path& dir) {
    std::set<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec))
        names.insert(e.path().filename().string());
    return names;
}

// A fresh folder, removed with all in it however the test ends.
class TempDir {
  public:
    TempDir() {
        std::string tmpl = (fs::temp_directory_path() / "dplane-run-XXXXXX").string();
        if (::mkdtemp(tmpl.data())) path_ = tmpl;
    }
    ~TempDir() {
        std::error_code ec;
        if (!path_.empty()) fs::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const fs::path& path() const { return path_; }

  private:
    fs::path path_;
};

// The key script and the snaps' folder of a run in `dir`.
inline void write_keys(const fs::path& dir, const std::string& keys) {
    put(dir / "keys", keys + "\n");
    fs::create_directories(dir / "snaps");
}

// What a write beyond a file-size limit does to the program.
enum class AtLimit {
    WriteFails,  // the write fails with EFBIG
    Dies,        // SIGXFSZ kills the program in the middle of it
};

// One run of the program: `dplane --headless --keys keys --snap snaps` in
// `dir`, started at once, with a file-size limit if one is given. The child
// is killed and reaped however the test ends.
class ProgramRun {
  public:
    explicit ProgramRun(const fs::path& dir, std::optional<rlim_t> size_limit = std::nullopt,
                        AtLimit at_limit = AtLimit::WriteFails)
        : dir_(dir) {
        const std::string out = (dir / "out").string();
        pid_ = ::fork();
        if (pid_ != 0) return;
        // The child: async-signal-safe calls only until the exec.
        if (::chdir(dir.c_str()) != 0) ::_exit(126);
        const int null = ::open("/dev/null", O_RDONLY);
        const int log = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (null < 0 || log < 0) ::_exit(126);
        ::dup2(null, 0);
        ::dup2(log, 1);
        ::dup2(log, 2);
        if (size_limit) {
            // Ignored, it stays ignored across the exec.
            ::signal(SIGXFSZ, at_limit == AtLimit::WriteFails ? SIG_IGN : SIG_DFL);
            rlimit lim{};
            ::getrlimit(RLIMIT_FSIZE, &lim);
            lim.rlim_cur = *size_limit;
            if (::setrlimit(RLIMIT_FSIZE, &lim) != 0) ::_exit(126);
        }
        ::execl(PROGRAM.c_str(), "dplane", "--headless", "--keys", "keys", "--snap", "snaps",
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ~ProgramRun() {
        if (pid_ > 0 && !reaped_) {
            ::kill(pid_, SIGKILL);
            wait();
        }
    }
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }

    // Still running, not yet reaped.
    bool running() {
        if (reaped_) return false;
        const pid_t r = ::waitpid(pid_, &status_, WNOHANG);
        if (r == pid_) reaped_ = true;
        return !reaped_;
    }

    // Reaps the child; its wait status.
    int wait() {
        while (!reaped_) {
            const pid_t r = ::waitpid(pid_, &status_, 0);
            if (r == pid_ || (r < 0 && errno != EINTR)) reaped_ = true;
        }
        return status_;
    }

    // Waits for the program to end of itself; true for a zero exit status.
    bool ended_well() {
        const int st = wait();
        return WIFEXITED(st) && WEXITSTATUS(st) == 0;
    }

    std::string output() const { return slurp(dir_ / "out"); }

  private:
    fs::path dir_;
    pid_t pid_ = -1;
    int status_ = 0;
    bool reaped_ = false;
};

// A pause in the program's run at a snap of its key script. The snap writes
// each of its files under a temporary name first; made a FIFO, that name
// holds the program in the open until the test opens the other end. The
// program is there once `reached` returns true; `release` lets it go on and
// gives what it wrote. A pipe is no file: a file-size limit or a full disk
// does not stop the snap written through it.
class SnapGate {
  public:
    SnapGate(const fs::path& snaps, int snap, const char* ext = "png") {
        char name[32];
        std::snprintf(name, sizeof name, "%03d.%s.tmp", snap, ext);
        path_ = snaps / name;
        fs::create_directories(snaps);
        made_ = ::mkfifo(path_.c_str(), 0600) == 0;
    }
    ~SnapGate() {
        if (fd_ >= 0) ::close(fd_);
    }
    SnapGate(const SnapGate&) = delete;
    SnapGate& operator=(const SnapGate&) = delete;

    bool made() const { return made_; }

    // True once the program has opened the FIFO and written to it; false if
    // it ended first or the limit passed.
    bool reached(ProgramRun& run, std::chrono::seconds limit = std::chrono::seconds(60)) {
        if (!made_) return false;
        fd_ = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd_ < 0) return false;
        const auto end = std::chrono::steady_clock::now() + limit;
        for (;;) {
            pollfd p{fd_, POLLIN, 0};
            // A short timeout only to notice a program that ended early.
            const int n = ::poll(&p, 1, 100);
            if (n > 0 && (p.revents & POLLIN)) return true;
            if (!run.running() || std::chrono::steady_clock::now() > end) return false;
        }
    }

    // Reads what the program writes until it closes its end, so that it
    // goes on with its script.
    std::string release() {
        std::string got;
        if (fd_ < 0) return got;
        const int flags = ::fcntl(fd_, F_GETFL);
        ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK);
        char buf[4096];
        for (;;) {
            const ssize_t n = ::read(fd_, buf, sizeof buf);
            if (n > 0) {
                got.append(buf, static_cast<std::size_t>(n));
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            break;
        }
        ::close(fd_);
        fd_ = -1;
        return got;
    }

  private:
    fs::path path_;
    bool made_ = false;
    int fd_ = -1;
};

// The screens that save, from the title on.
const std::string DPART =
    "Space F1 0 Right 3 Enter 1 Enter "
    "Right Right 1 Down Left Left 1 Down Right 1 Down 1 Enter ";
const std::string MODEL = "Space F2 0 Right 3 Enter 2 Right 1 Down 3 Down 3 Down 1 Enter ";
// The step response of the closed loop.
const std::string STEP = MODEL + "Right Right Enter Right Right Right Enter ";

struct SaveCase {
    const char* what;
    std::string road;   // from the title to the screen of the save
    std::string save;   // the first save, the name given in the dialog
    std::string again;  // a second save that appends; empty where every save replaces
    const char* file;   // the file written, in the program's folder
    bool asks = true;   // whether the first save asks before it replaces a file

    // The keys of the first save; over an old file, with the answer that
    // replaces it.
    std::string first_save(bool over_old_file) const {
        return save + (over_old_file && asks ? " Y" : "");
    }
};

inline const std::vector<SaveCase>& save_cases() {
    static const std::vector<SaveCase> cases{
        {"input data", DPART, "Right Right Enter \"f.txt\" Enter", "Right Right Enter", "f.txt"},
        {"boundary results", DPART + "Right Right Right Enter ",
         "Right Right Enter \"f.txt\" Enter", "Right Right Enter", "f.txt"},
        {"coefficients", MODEL, "Right Enter \"f.txt\" Enter", "Right Enter", "f.txt"},
        {"frequency characteristics",
         MODEL + "Right Right Right Right Enter Right Enter Enter Space Right Enter Space ",
         "Right Right Right Right Enter \"f.txt\" Enter", "Right Right Right Right Enter", "f.txt"},
        {"step response table", STEP, "Right Right Right Enter \"f.txt\" Enter",
         "Right Right Right Enter", "f.txt"},
        {"step response expression", STEP, "Enter Y \"f.txt\" Enter", "Enter Y", "f.txt"},
        {"step response metrics", STEP + "Right Right Enter ", "F8 \"s\" \"f.txt\" Enter",
         "F8 \"s\"", "f.txt"},
        {"Mikhailov curve", MODEL + "Right Right Right Right Right Enter Enter ",
         "Left Left Enter \"f.txt\" Enter", "Left Left Enter", "f.txt"},
        {"error coefficients", MODEL + "Left Left Enter Enter ", "F1 \"f.txt\" Enter", "F1",
         "f.txt"},
        {"colour settings", "Space F3 Right Right Enter Right Esc ", "Right Right Right Enter", "",
         "DPLANE.DAT", false},
    };
    return cases;
}

}  // namespace dplane::testing_program
