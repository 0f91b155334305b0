// The real program in a window on a private X server: keys pressed through
// xdotool, the screenshot key's pictures and what the X server shows
// compared with the headless snaps of the same screens, the CPU of the
// waiting program, and the two ways out (Alt+X, closing the window).
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/window/scaler.hpp"
#include "png_read.hpp"
#include "tests/window_xserver.hpp"

// Last, and its macros that clash with the test framework's names gone.
#include <X11/Xlib.h>
#undef None
#undef Bool
#undef Status
#undef True
#undef False

namespace {
namespace fs = std::filesystem;
using namespace dplane::platform::window;
using dplane::testing::installed;
using dplane::testing::XServer;
using namespace std::chrono_literals;

const fs::path kProgram = fs::path(DPLANE_BINARY_DIR) / "app" / "dplane";

using dplane::testing_png::read_png;

// The screen of Xvfb as it keeps it in its -fbdir file (XWD, 32 bits a
// pixel); empty when the file is not that.
Picture read_xvfb_screen(const fs::path& fbdir) {
    std::ifstream in(fbdir / "Xvfb_screen0", std::ios::binary);
    std::vector<uint8_t> d((std::istreambuf_iterator<char>(in)), {});
    auto u32 = [&](std::size_t field) {
        const std::size_t i = field * 4;
        return uint32_t(d[i]) << 24 | uint32_t(d[i + 1]) << 16 | uint32_t(d[i + 2]) << 8 | d[i + 3];
    };
    Picture p;
    if (d.size() < 100) return p;
    const uint32_t header = u32(0), width = u32(4), height = u32(5), byte_order = u32(7),
                   bpp = u32(11), line = u32(12), ncolors = u32(19);
    const std::size_t start = header + std::size_t(ncolors) * 12;
    if (bpp != 32 || d.size() < start + std::size_t(line) * height) return p;
    p.width = int(width);
    p.height = int(height);
    p.rgb.resize(std::size_t(width) * height);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            const uint8_t* q = &d[start + std::size_t(y) * line + 4 * x];
            const uint32_t v = byte_order == 0 ? uint32_t(q[2]) << 16 | uint32_t(q[1]) << 8 | q[0]
                                               : uint32_t(q[1]) << 16 | uint32_t(q[2]) << 8 | q[3];
            p.rgb[std::size_t(y) * width + x] = v;
        }
    return p;
}

std::string slurp(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The program started in dir with DISPLAY set, its output in dir/out.txt.
class Program {
  public:
    Program(const fs::path& dir, const std::string& display, std::vector<std::string> args)
        : out_(dir / "out.txt") {
        pid_ = fork();
        if (pid_ == 0) {
            if (chdir(dir.c_str()) != 0) _exit(126);
            if (!freopen(out_.c_str(), "w", stdout)) _exit(126);
            if (!freopen((dir / "err.txt").c_str(), "w", stderr)) _exit(126);
            setenv("DISPLAY", display.c_str(), 1);
            std::vector<char*> argv{const_cast<char*>(kProgram.c_str())};
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(kProgram.c_str(), argv.data());
            _exit(127);
        }
    }
    ~Program() {
        if (pid_ > 0 && !done_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    // Waits up to limit for the end; the exit status, or -1 if still running.
    int wait_end(std::chrono::milliseconds limit) {
        for (auto t = 0ms; t <= limit; t += 50ms) {
            int st = 0;
            if (waitpid(pid_, &st, WNOHANG) == pid_) {
                done_ = true;
                return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
            }
            std::this_thread::sleep_for(50ms);
        }
        return -1;
    }
    std::string output() const { return slurp(out_); }
    // User and system time so far, in clock ticks.
    long cpu_ticks() const {
        std::istringstream s(slurp("/proc/" + std::to_string(pid_) + "/stat"));
        std::string f;
        long utime = 0, stime = 0;
        for (int i = 1; i <= 15 && s >> f; ++i) {
            if (i == 14) utime = std::stol(f);
            if (i == 15) stime = std::stol(f);
        }
        return utime + stime;
    }

  private:
    fs::path out_;
    pid_t pid_ = -1;
    bool done_ = false;
};

bool wait_for_file(const fs::path& p) {
    for (int i = 0; i < 100; ++i) {
        std::error_code ec;
        if (fs::exists(p, ec) && fs::file_size(p, ec) > 0) {
            std::this_thread::sleep_for(100ms);
            return true;
        }
        std::this_thread::sleep_for(50ms);
    }
    return false;
}

// Asks the window to close as a window manager does.
bool send_close(const std::string& display, unsigned long window) {
    Display* dpy = XOpenDisplay(display.c_str());
    if (!dpy) return false;
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = window;
    ev.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", 0);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = long(XInternAtom(dpy, "WM_DELETE_WINDOW", 0));
    ev.xclient.data.l[1] = CurrentTime;
    const bool ok = XSendEvent(dpy, window, 0, NoEventMask, &ev) != 0;
    XSync(dpy, 0);
    XCloseDisplay(dpy);
    return ok;
}

// The walk through the screens: the first step is the start.
struct Step {
    const char* xdotool;  // the key as xdotool names it
    const char* script;   // and as a key script does
    const char* what;
};
const Step kSteps[] = {
    {nullptr, nullptr, "graphic title"},
    {"space", "Space", "text title"},
    {"F1", "F1", "D-partition orders screen"},
    {"1", "1", "m typed"},
    {"Right", "Right", "on to n"},
    {"2", "2", "n typed"},
    {"Return", "Enter", "the numerator's editor"},
    {"F1", "F1", "F1 in the editor"},
};

std::string numbered(const char* prefix, std::size_t k) {
    char name[32];
    std::snprintf(name, sizeof name, "%s%03zu.png", prefix, k);
    return name;
}

class ProgramInWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(installed("Xvfb"));
        ASSERT_TRUE(installed("xdotool"));
        ASSERT_TRUE(fs::exists(kProgram)) << kProgram << " is not built";
        dir_ = fs::path(DPLANE_BINARY_DIR) / "window_program_test" /
               ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "headless");
        fs::create_directories(dir_ / "window");
        fs::create_directories(dir_ / "fb");

        // The headless snaps of every step.
        {
            std::ofstream keys(dir_ / "headless" / "keys.txt");
            for (const Step& st : kSteps) keys << (st.script ? st.script : "") << " Snap\n";
            keys << "Alt+X\n";
        }
        {
            Program h(dir_ / "headless", "", {"--headless", "--keys=keys.txt", "--snap=."});
            ASSERT_NE(h.wait_end(30s), -1) << "the headless run does not end";
        }
        for (std::size_t k = 1; k <= std::size(kSteps); ++k) {
            Picture p;
            if (!read_png(dir_ / "headless" / numbered("", k), p)) break;
            snaps_.push_back(std::move(p));
        }
        ASSERT_GE(snaps_.size(), 2u) << "the headless run wrote no snaps of the title screens: "
                                     << slurp(dir_ / "headless" / "err.txt");

        x_ = std::make_unique<XServer>(1920, 1080, (dir_ / "fb").string());
        ASSERT_TRUE(x_->up());
        prog_ = std::make_unique<Program>(dir_ / "window", x_->display(),
                                          std::vector<std::string>{"--display=window"});
        const auto id = x_->output("timeout 20 xdotool search --sync --name '^DPLANE$'");
        ASSERT_TRUE(id && !id->empty())
            << "no window titled DPLANE; the program said: " << slurp(dir_ / "window" / "err.txt");
        window_ = std::stoul(*id);
        ASSERT_TRUE(x_->run("xdotool windowfocus --sync " + std::to_string(window_)));
        std::this_thread::sleep_for(500ms);
    }

    void TearDown() override {
        prog_.reset();
        x_.reset();
        // What a failed run leaves is kept to be looked at.
        if (!HasFailure() && !dir_.empty()) fs::remove_all(dir_);
    }

    void press(const std::string& keys) {
        ASSERT_TRUE(x_->run("xdotool key " + keys)) << keys;
        std::this_thread::sleep_for(300ms);
    }

    // What the window shows must be the snap, scaled as the window scales.
    void expect_window_shows(const Picture& snap, const char* what) {
        const auto geo = x_->output("xdotool getwindowgeometry --shell " + std::to_string(window_));
        ASSERT_TRUE(geo);
        std::istringstream in(*geo);
        int x = 0, y = 0, w = 0, h = 0;
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("X=", 0) == 0) x = std::stoi(line.substr(2));
            if (line.rfind("Y=", 0) == 0) y = std::stoi(line.substr(2));
            if (line.rfind("WIDTH=", 0) == 0) w = std::stoi(line.substr(6));
            if (line.rfind("HEIGHT=", 0) == 0) h = std::stoi(line.substr(7));
        }
        ASSERT_GT(w, 0);
        const Picture screen = read_xvfb_screen(dir_ / "fb");
        ASSERT_GE(screen.width, x + w);
        ASSERT_GE(screen.height, y + h);

        std::vector<uint32_t> want(std::size_t(w) * h, 0);
        const Placement p = place(snap.width, snap.height, w, h);
        Scaler s;
        s.configure(snap.width, snap.height, p);
        s.scale(snap, 0, snap.height, want.data(), w);
        long bad = 0;
        for (int r = 0; r < h; ++r)
            for (int c = 0; c < w; ++c)
                bad += screen.rgb[std::size_t(y + r) * screen.width + x + c] !=
                       want[std::size_t(r) * w + c];
        EXPECT_EQ(bad, 0) << what << ": pixels of the " << w << "x" << h
                          << " window that differ from the scaled snap";
    }

    fs::path dir_;
    std::vector<Picture> snaps_;  // of the steps, as far as the headless run got
    std::unique_ptr<XServer> x_;
    std::unique_ptr<Program> prog_;
    unsigned long window_ = 0;
};

// The same keys in the window give the same screens as in the headless
// run; the screenshot key (F12, no key of the program) writes each.
TEST_F(ProgramInWindow, ScreensAsTheSnapsAndAltX) {
    for (std::size_t k = 1; k <= snaps_.size(); ++k) {
        const Step& st = kSteps[k - 1];
        if (st.xdotool) press(st.xdotool);
        press("F12");
        const fs::path shot_file = dir_ / "window" / numbered("dplane-", k);
        ASSERT_TRUE(wait_for_file(shot_file)) << st.what << ": no screenshot";
        Picture shot;
        ASSERT_TRUE(read_png(shot_file, shot));
        EXPECT_TRUE(shot == snaps_[k - 1]) << st.what << " differs from its snap";
        if (k <= 2) expect_window_shows(snaps_[k - 1], st.what);

        if (k == 2) {
            // Waiting on the text title: under 1 % of a core (clock ticks
            // of 10 ms over 3 s; one tick of slack for where counts fall).
            const long t0 = prog_->cpu_ticks();
            std::this_thread::sleep_for(3s);
            const long used = prog_->cpu_ticks() - t0;
            EXPECT_LE(used, 3 * sysconf(_SC_CLK_TCK) / 100 + 1) << "ticks used while waiting";
        }
    }
    press("alt+x");
    EXPECT_EQ(prog_->wait_end(10s), 0);
    EXPECT_NE(prog_->output().find("Stop - Program terminated."), std::string::npos);
}

TEST_F(ProgramInWindow, ClosingTheWindowEndsTheProgram) {
    press("space");  // on to the text title
    ASSERT_TRUE(send_close(x_->display(), window_));
    EXPECT_EQ(prog_->wait_end(10s), 0);
    EXPECT_NE(prog_->output().find("Stop - Program terminated."), std::string::npos);
    EXPECT_FALSE(fs::exists(dir_ / "window" / "DPLANE.DAT")) << "closing saved settings";
}

// A real click of the left button on a menu item chooses it: the window
// then shows what the headless run shows after a Click on the same pixel of
// the screen (the item "Таблицы" of the colour settings' menu bar).
TEST_F(ProgramInWindow, AClickChoosesAMenuItem) {
    constexpr int X = 228, Y = 40;  // row 3, column 29 of the text screen
    fs::create_directories(dir_ / "clicked");
    {
        std::ofstream keys(dir_ / "clicked" / "keys.txt");
        keys << "Space F3 Click " << X << " " << Y << " Snap Alt+X\n";
    }
    {
        Program h(dir_ / "clicked", "", {"--headless", "--keys=keys.txt", "--snap=."});
        ASSERT_NE(h.wait_end(30s), -1) << "the headless run does not end";
    }
    Picture want;
    ASSERT_TRUE(read_png(dir_ / "clicked" / "001.png", want));

    press("space");
    press("F3");
    const auto geo = x_->output("xdotool getwindowgeometry --shell " + std::to_string(window_));
    ASSERT_TRUE(geo);
    int w = 0, h = 0;
    std::istringstream in(*geo);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("WIDTH=", 0) == 0) w = std::stoi(line.substr(6));
        if (line.rfind("HEIGHT=", 0) == 0) h = std::stoi(line.substr(7));
    }
    ASSERT_GT(w, 0);
    // The middle of the screen pixel, in the window's pixels.
    const Placement p = place(want.width, want.height, w, h);
    const int wx = p.dest.x + (2 * X + 1) * p.dest.w / (2 * want.width);
    const int wy = p.dest.y + (2 * Y + 1) * p.dest.h / (2 * want.height);
    ASSERT_TRUE(x_->run("xdotool mousemove --window " + std::to_string(window_) + " " +
                        std::to_string(wx) + " " + std::to_string(wy) + " click 1"));
    std::this_thread::sleep_for(300ms);
    press("F12");
    const fs::path shot_file = dir_ / "window" / numbered("dplane-", 1);
    ASSERT_TRUE(wait_for_file(shot_file)) << "no screenshot";
    Picture shot;
    ASSERT_TRUE(read_png(shot_file, shot));
    EXPECT_TRUE(shot == want) << "the clicked screen differs from the headless one";
    press("alt+x");
    EXPECT_EQ(prog_->wait_end(10s), 0);
}

// Under a Russian layout the program still takes its keys by position:
// Alt with the key of Latin X (Cyrillic che there) ends it.
TEST_F(ProgramInWindow, RussianLayout) {
    ASSERT_TRUE(installed("setxkbmap"));
    ASSERT_TRUE(x_->run("setxkbmap ru"));
    press("space");
    press("alt+Cyrillic_che");
    EXPECT_EQ(prog_->wait_end(10s), 0);
    EXPECT_NE(prog_->output().find("Stop - Program terminated."), std::string::npos);
}

}  // namespace
