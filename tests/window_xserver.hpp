#pragma once
// A private virtual X server for the window tests, and xdotool against it.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "tests/installed.hpp"

namespace dplane::testing {

class XServer {
  public:
    // fbdir: where Xvfb keeps its screen as an XWD file, or empty.
    explicit XServer(int w = 1920, int h = 1080, const std::string& fbdir = "", int depth = 24) {
        if (!installed("Xvfb")) return;
        int fds[2];
        if (pipe(fds) != 0) return;
        const std::string screen =
            std::to_string(w) + "x" + std::to_string(h) + "x" + std::to_string(depth);
        const std::string fd = std::to_string(fds[1]);
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            const int null = open("/dev/null", O_WRONLY);
            if (null >= 0) dup2(null, 2);
            if (fbdir.empty())
                execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(),
                       "-nolisten", "tcp", static_cast<char*>(nullptr));
            else
                execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(),
                       "-nolisten", "tcp", "-fbdir", fbdir.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        if (pid_ < 0) {
            close(fds[0]);
            return;
        }
        // Xvfb writes the display number once it accepts clients.
        std::string num;
        pollfd p{fds[0], POLLIN, 0};
        while (poll(&p, 1, 10000) > 0) {
            char c;
            if (read(fds[0], &c, 1) != 1 || c == '\n') break;
            num += c;
        }
        close(fds[0]);
        if (!num.empty()) display_ = ":" + num;
    }
    ~XServer() {
        if (pid_ <= 0) return;
        // Xvfb now and then hangs on its way out; do not wait for it long.
        kill(pid_, SIGTERM);
        for (int i = 0; i < 40; ++i) {
            if (waitpid(pid_, nullptr, WNOHANG) == pid_) return;
            usleep(50000);
        }
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        remove_socket();
    }
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    bool up() const { return !display_.empty(); }
    const std::string& display() const { return display_; }

    // Runs an X client command line on this server; true when it succeeds.
    bool run(const std::string& cmd) const {
        const std::string line = "DISPLAY=" + display_ + " " + cmd + " >/dev/null 2>&1";
        return std::system(line.c_str()) == 0;
    }

    // Its standard output, or nullopt when it fails.
    std::optional<std::string> output(const std::string& cmd) const {
        const std::string line = "DISPLAY=" + display_ + " " + cmd + " 2>/dev/null";
        FILE* p = popen(line.c_str(), "r");
        if (!p) return std::nullopt;
        std::string out;
        char buf[256];
        for (std::size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
        if (pclose(p) != 0) return std::nullopt;
        return out;
    }

  private:
    // A killed Xvfb leaves its socket in the temporary folder; it goes
    // unless a server listens on it again (another one has taken the display).
    void remove_socket() const {
        if (display_.empty()) return;
        const std::string path = "/tmp/.X11-unix/X" + display_.substr(1);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        if (path.size() >= sizeof addr.sun_path) return;
        path.copy(addr.sun_path, path.size());
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        if (fd < 0) return;
        const bool dead = connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 &&
                          errno == ECONNREFUSED;
        close(fd);
        std::error_code ec;
        if (dead) std::filesystem::remove(path, ec);
    }

    pid_t pid_ = -1;
    std::string display_;
};

}  // namespace dplane::testing
