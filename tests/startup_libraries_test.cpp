// The program starts without the window's libraries: SDL 2 (and through it
// the sound, Wayland, X and D-Bus libraries) is neither linked nor loaded
// on the headless and terminal paths. The dynamic loader's own account of
// what it loaded is the oracle.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "tests/program_run.hpp"

namespace {

namespace fs = std::filesystem;
using dplane::testing_program::PROGRAM;
using dplane::testing_program::put;
using dplane::testing_program::slurp;
using dplane::testing_program::TempDir;

// Libraries only a window needs.
const std::regex WINDOW_ONLY(R"(SDL|X11|xcb|wayland|pulse|asound|dbus|Xext|Xrandr)");

// The objects the loader mapped in a run, from its LD_DEBUG=files logs in
// `dir` (one file per process).
std::set<std::string> loaded(const fs::path& dir) {
    std::set<std::string> names;
    const std::regex file_line(R"(file=(\S+) \[)");
    for (const auto& e : fs::directory_iterator(dir)) {
        if (e.path().filename().string().rfind("ld.", 0) != 0) continue;
        const std::string log = slurp(e.path());
        for (std::sregex_iterator it(log.begin(), log.end(), file_line), end; it != end; ++it)
            names.insert((*it)[1]);
    }
    return names;
}

std::vector<std::string> window_only(const std::set<std::string>& names) {
    std::vector<std::string> bad;
    for (const std::string& n : names)
        if (std::regex_search(n, WINDOW_ONLY)) bad.push_back(n);
    return bad;
}

// The child's environment: the loader's log, and no desktop to open a
// window on.
void child_environment(const fs::path& dir) {
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    ::setenv("LD_DEBUG", "files", 1);
    ::setenv("LD_DEBUG_OUTPUT", (dir / "ld").c_str(), 1);
    ::setenv("TERM", "xterm-256color", 1);
}

int reap(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

// Headless on a key script that leaves at once.
std::set<std::string> headless_run(const fs::path& dir) {
    put(dir / "keys", "Esc Esc\n");
    const pid_t pid = ::fork();
    if (pid == 0) {
        child_environment(dir);
        if (::chdir(dir.c_str()) != 0) ::_exit(126);
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::execl(PROGRAM.c_str(), "dplane", "--headless", "--keys", "keys", "--snap", ".",
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    EXPECT_GT(pid, 0);
    if (pid <= 0) return {};
    const int status = reap(pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    return loaded(dir);
}

// In a pseudo-terminal, ended by SIGTERM once the title picture is out.
std::set<std::string> terminal_run(const fs::path& dir) {
    int master = -1;
    winsize ws{};
    ws.ws_row = 25;
    ws.ws_col = 80;
    const pid_t pid = ::forkpty(&master, nullptr, nullptr, &ws);
    if (pid == 0) {
        child_environment(dir);
        if (::chdir(dir.c_str()) != 0) ::_exit(126);
        ::execl(PROGRAM.c_str(), "dplane", "--display=terminal", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    EXPECT_GT(pid, 0);
    if (pid <= 0) return {};
    // The first screen is a whole picture; a few kilobytes of it show the
    // program has gone past its start.
    std::size_t got = 0;
    char buf[4096];
    pollfd p{master, POLLIN, 0};
    while (got < 2000 && ::poll(&p, 1, 20000) > 0) {
        const ssize_t n = ::read(master, buf, sizeof buf);
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    EXPECT_GE(got, 2000u) << "the title did not come";
    ::kill(pid, SIGTERM);
    // Drain the way out so that the restore never blocks on a full pty.
    while (::poll(&p, 1, 200) > 0 && ::read(master, buf, sizeof buf) > 0) {
    }
    reap(pid);
    ::close(master);
    return loaded(dir);
}

}  // namespace

TEST(StartUpLibraries, NoWindowLibraryOnTheHeadlessOrTerminalPath) {
    const struct {
        const char* name;
        std::set<std::string> (*run)(const fs::path&);
    } cases[] = {{"headless", headless_run}, {"terminal", terminal_run}};
    for (const auto& c : cases) {
        TempDir dir;
        const std::set<std::string> names = c.run(dir.path());
        // The log must be there at all, or the check below proves nothing.
        EXPECT_TRUE(names.count("libc.so.6")) << c.name << ": no loader log";
        EXPECT_EQ(window_only(names), std::vector<std::string>{}) << c.name;
    }
}

// Nor does the program name SDL or X among the libraries it needs: a
// package tool or ldd would load them for every start.
TEST(StartUpLibraries, TheProgramLinksNoWindowLibrary) {
    FILE* p = ::popen(("objdump -p '" + PROGRAM + "'").c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    ASSERT_EQ(::pclose(p), 0) << "objdump failed";
    std::set<std::string> needed;
    const std::regex line(R"(NEEDED\s+(\S+))");
    for (std::sregex_iterator it(out.begin(), out.end(), line), end; it != end; ++it)
        needed.insert((*it)[1]);
    EXPECT_TRUE(needed.count("libc.so.6")) << out;
    EXPECT_EQ(window_only(needed), std::vector<std::string>{});
}
