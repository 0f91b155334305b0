// The window driver on a private X server: real key presses through the X
// server (also under a Russian layout), closing, blinking and idle CPU.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include "platform/window/window.hpp"
#include "tests/window_xserver.hpp"

namespace {
using namespace dplane::platform;
using namespace dplane::platform::window;
using dplane::testing::installed;
using dplane::testing::XServer;

double cpu_seconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Times the calling thread went to sleep and woke up again.
long wakeups() {
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    return u.ru_nvcsw;
}

struct Press {
    const char* xdotool;  // what xdotool is told to press
    KeyEvent want;
};

class WindowOnX : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(installed("Xvfb"));
        ASSERT_TRUE(installed("xdotool"));
        x_ = std::make_unique<XServer>();
        ASSERT_TRUE(x_->up()) << "Xvfb did not start";
        setenv("DISPLAY", x_->display().c_str(), 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
        std::string why;
        WindowOptions o;
        o.size = Size{1280, 960};
        shots_ = std::filesystem::path(DPLANE_BINARY_DIR) / "window_driver_test" /
                 ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::remove_all(shots_);
        std::filesystem::create_directories(shots_);
        o.screenshot_dir = shots_.string();
        win_ = WindowDriver::open(o, &why);
        ASSERT_TRUE(win_) << why;
        text_.cursor_on = false;
        for (Cell& c : text_.cells) c = Cell{'.', 7, 1};
        show_text();
        // Without a window manager the window gets the keys once focused.
        ASSERT_TRUE(x_->run("xdotool search --sync --name '^DPLANE$' windowfocus --sync"));
    }
    void TearDown() override {
        win_.reset();
        if (!HasFailure()) std::filesystem::remove_all(shots_);
    }

    void show_text() {
        Frame f;
        f.text = &text_;
        win_->show(f);
    }
    // The next key, waiting at most two seconds for the X server to send it.
    std::optional<KeyEvent> next_key() {
        KeyEvent ev;
        for (int i = 0; i < 20; ++i) {
            if (win_->poll(ev)) return ev;
            win_->wait(100);
        }
        return std::nullopt;
    }
    void expect_keys(std::initializer_list<Press> presses) {
        for (const Press& p : presses) {
            ASSERT_TRUE(x_->run(std::string("xdotool key ") + p.xdotool)) << p.xdotool;
            const auto got = next_key();
            ASSERT_TRUE(got.has_value()) << p.xdotool << ": no key";
            EXPECT_EQ(*got, p.want) << p.xdotool << " gave " << got->scan << "," << got->ascii;
        }
    }

    std::unique_ptr<XServer> x_;
    std::unique_ptr<WindowDriver> win_;
    TextFrame text_;
    std::filesystem::path shots_;
};

TEST_F(WindowOnX, KeysFromTheXServer) {
    expect_keys({{"F1", {59, 0}},
                 {"semicolon", {39, ';'}},
                 {"Escape", {1, 27}},
                 {"Return", {28, 13}},
                 {"Down", {80, 0}},
                 {"e", {18, 'e'}},
                 {"shift+e", {18, 'E'}},
                 {"equal", {13, '='}},
                 {"0", {11, '0'}},
                 {"KP_Up", {72, 0}},  // keypad 8 with Num Lock off
                 {"alt+x", {45, 0}}});
    // Num Lock is left to the key table: xdotool's own handling of the lock
    // keys makes the X server's state and SDL's disagree.
}

// Under a Russian layout the keys at the places of E, Q, P, A, C, Y and the
// digits still give the Latin letters and digits the program tests.
TEST_F(WindowOnX, RussianLayoutStillTypesLatin) {
    ASSERT_TRUE(installed("setxkbmap"));
    ASSERT_TRUE(x_->run("setxkbmap ru"));
    win_->wait(200);
    expect_keys({{"Cyrillic_u", {18, 'e'}},
                 {"shift+Cyrillic_U", {18, 'E'}},
                 {"Cyrillic_shorti", {16, 'q'}},
                 {"Cyrillic_ze", {25, 'p'}},
                 {"Cyrillic_ef", {30, 'a'}},
                 {"Cyrillic_es", {46, 'c'}},
                 {"Cyrillic_en", {21, 'y'}},
                 {"1", {2, '1'}},
                 {"alt+Cyrillic_che", {45, 0}}});
}

TEST_F(WindowOnX, ClosingIsAltX) {
    ASSERT_TRUE(x_->run("xdotool key e"));
    win_->wait(300);
    SDL_Event close{};
    close.type = SDL_WINDOWEVENT;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    SDL_PushEvent(&close);
    KeyEvent ev;
    ASSERT_TRUE(win_->poll(ev));
    // The typed e is dropped: the program ends at once.
    EXPECT_EQ(ev, (KeyEvent{45, 0}));
    EXPECT_TRUE(win_->input_closed());
    EXPECT_FALSE(win_->poll(ev));
    win_->wait(-1);  // must not block once closed
}

TEST_F(WindowOnX, KeyBufferDropsWhatDoesNotFit) {
    for (int i = 0; i < 40; ++i) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.scancode = SDL_SCANCODE_DOWN;
        e.key.repeat = 1;
        win_->handle(e);
    }
    int n = 0;
    KeyEvent ev;
    while (win_->poll(ev)) ++n;
    EXPECT_EQ(n, 15);
}

TEST_F(WindowOnX, WaitTimesOutAndWakesOnKeys) {
    const int64_t t0 = SDL_GetTicks64();
    win_->wait(300);
    const int64_t t1 = SDL_GetTicks64();
    EXPECT_GE(t1 - t0, 290);
    EXPECT_LT(t1 - t0, 1000);
    ASSERT_TRUE(x_->run("xdotool key F2"));
    win_->wait(5000);
    EXPECT_LT(SDL_GetTicks64() - t1, 3000u);
    KeyEvent ev;
    ASSERT_TRUE(win_->poll(ev));
    EXPECT_EQ(ev, (KeyEvent{60, 0}));
}

TEST_F(WindowOnX, ResizingKeepsTheShape) {
    SDL_SetWindowSize(SDL_GetWindowFromID(1), 1500, 900);
    win_->wait(300);
    show_text();
    const Placement p = win_->placement();
    EXPECT_EQ(win_->output_size(), (Size{1500, 900}));
    EXPECT_EQ(p.dest, (Rect{150, 0, 1200, 900}));
}

// A program waiting for a key uses no CPU; a blinking cursor redraws only
// the cursor's rows. (The idle CPU of the program itself is measured in the
// run of the program under Xvfb.)
TEST_F(WindowOnX, IdleCpuAndBlinkCost) {
    win_->wait(500);  // the X server's first events (focus, exposure) drawn
    double c0 = cpu_seconds();
    int64_t rows0 = win_->rows_drawn();
    win_->wait(1500);
    EXPECT_LT(cpu_seconds() - c0, 0.015) << "over 1 % of a core while nothing changes";
    EXPECT_EQ(win_->rows_drawn(), rows0) << "drew while nothing changed";

    text_.cursor_on = true;
    text_.cursor_row = 5;
    text_.cursor_col = 10;
    show_text();
    rows0 = win_->rows_drawn();
    const int64_t t0 = SDL_GetTicks64();
    win_->wait(1500);
    const int64_t turns = (SDL_GetTicks64() - t0) * 70 / 8 / 1000 + 1;
    const int64_t rows = win_->rows_drawn() - rows0;
    EXPECT_GT(rows, 0) << "the cursor does not blink";
    // A text row is 16 of 400 source rows: 40 of 960 window rows, and one
    // more at each edge that it shares.
    EXPECT_LE(rows, turns * 42) << "more than the cursor's rows drawn at each turn";
    // What is shown is the frame in one of its phases, drawn afresh.
    Frame f;
    f.text = &text_;
    Picture on, off;
    draw_picture(f, BlinkPhase{true, true}, on);
    draw_picture(f, BlinkPhase{true, false}, off);
    EXPECT_TRUE(win_->picture() == on || win_->picture() == off);
    EXPECT_NE(on, off);
}

// Waiting sleeps until something is due: with nothing blinking it never
// wakes up, and with blinking only at the blink's turns.
TEST_F(WindowOnX, WaitWakesOnlyWhenSomethingIsDue) {
    win_->wait(500);  // the X server's first events
    struct Case {
        const char* what;
        uint8_t fg;
        bool cursor;
        long least, most;  // wake-ups in 1.5 s
    } cases[] = {
        {"nothing blinks", 7, false, 0, 2},
        // Text turns every 16/70 s: 6 or 7 times, the cursor twice as often;
        // each turn also waits once for the X server to take the picture,
        // and on a loaded machine a turn now and then twice.
        {"blinking text", 16 + 7, false, 5, 2 * 7 + 4},
        {"the cursor", 7, true, 12, 2 * 14 + 4},
    };
    for (const Case& c : cases) {
        for (Cell& cell : text_.cells) cell.fg = c.fg;
        text_.cursor_on = c.cursor;
        show_text();
        const long w0 = wakeups();
        const int64_t t0 = SDL_GetTicks64();
        win_->wait(1500);
        const int64_t took = int64_t(SDL_GetTicks64()) - t0;
        const long w = wakeups() - w0;
        EXPECT_GE(took, 1500) << c.what;
        EXPECT_LT(took, 1700) << c.what;
        EXPECT_GE(w, c.least) << c.what;
        EXPECT_LE(w, c.most) << c.what;
    }
}

// A key ends a wait without a time limit at once.
TEST_F(WindowOnX, KeyEndsAnEndlessWait) {
    win_->wait(300);
    // Typed through the X server, as a user's key comes: the wait sleeps on
    // the server's connection.
    std::thread typist([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        x_->run("xdotool key F4");
    });
    const int64_t t0 = SDL_GetTicks64();
    win_->wait(-1);
    const int64_t took = int64_t(SDL_GetTicks64()) - t0;
    typist.join();
    EXPECT_LT(took, 200);
    KeyEvent ev;
    ASSERT_TRUE(win_->poll(ev));
    EXPECT_EQ(ev, (KeyEvent{62, 0}));
}

// The window starts no sound: SDL's audio is never set up, and none of the
// sound servers' client libraries it would open for that is loaded.
// (Debian's SDL itself links the PulseAudio and ALSA libraries; they are
// mapped, never started.)
TEST_F(WindowOnX, NoSoundIsStarted) {
    win_->wait(100);
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
    EXPECT_EQ(SDL_GetCurrentAudioDriver(), nullptr);
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);)
        for (const char* lib :
             {"libpipewire", "libsndio", "libjack", "/alsa-lib/", "libpulse-simple"})
            EXPECT_EQ(line.find(lib), std::string::npos) << line;
}

// F12 writes the screen to the next free file and is no key of the program.
TEST_F(WindowOnX, ScreenshotKey) {
    ASSERT_TRUE(x_->run("xdotool key F12"));
    win_->wait(300);
    ASSERT_TRUE(x_->run("xdotool key F12"));
    win_->wait(300);
    EXPECT_TRUE(std::filesystem::exists(shots_ / "dplane-001.png"));
    EXPECT_TRUE(std::filesystem::exists(shots_ / "dplane-002.png"));
    KeyEvent ev;
    EXPECT_FALSE(win_->poll(ev)) << "the program saw " << ev.scan << "," << ev.ascii;
}

// Says on the root window that a window manager with full screen runs,
// as one does; none answers a request.
void pretend_window_manager(const std::string& display) {
    Display* dpy = XOpenDisplay(display.c_str());
    ASSERT_TRUE(dpy);
    const Window root = DefaultRootWindow(dpy);
    const Atom check = XInternAtom(dpy, "_NET_SUPPORTING_WM_CHECK", False);
    XChangeProperty(dpy, root, check, XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&root), 1);
    const Atom supported[] = {XInternAtom(dpy, "_NET_WM_STATE", False),
                              XInternAtom(dpy, "_NET_WM_STATE_FULLSCREEN", False)};
    XChangeProperty(dpy, root, XInternAtom(dpy, "_NET_SUPPORTED", False), XA_ATOM, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(supported), 2);
    XCloseDisplay(dpy);
}

// F11 and Alt+Enter ask for full screen and are not keys of the program.
// Refused, by no window manager or by one that never answers, the window
// stays as it was with the picture in its place.
TEST_F(WindowOnX, FullScreenRefusedLeavesTheWindowAsItWas) {
    const Size size = win_->output_size();
    const Rect place = win_->placement().dest;
    for (const bool manager : {false, true}) {
        if (manager) pretend_window_manager(x_->display());
        for (const char* keys : {"F11", "alt+Return"}) {
            SCOPED_TRACE(std::string(keys) + (manager ? ", a manager that does not answer" : ""));
            ASSERT_TRUE(x_->run(std::string("xdotool key ") + keys));
            win_->wait(manager ? 1000 : 300);
            show_text();
            win_->wait(50);
            EXPECT_FALSE(win_->fullscreen());
            EXPECT_EQ(win_->output_size(), size);
            EXPECT_EQ(win_->placement().dest, place);
        }
    }
    KeyEvent ev;
    EXPECT_FALSE(win_->poll(ev)) << "the program saw " << ev.scan << "," << ev.ascii;
}
// Polling never waits: a computation that looks for Esc between its steps
// is not slowed (the display layer paces loops that only poll).
TEST_F(WindowOnX, PollDoesNotWait) {
    KeyEvent ev;
    const int64_t t0 = SDL_GetTicks64();
    for (int i = 0; i < 2000; ++i) {
        show_text();
        win_->poll(ev);
    }
    EXPECT_LT(SDL_GetTicks64() - t0, 1000u);
    // And a key still comes.
    ASSERT_TRUE(x_->run("xdotool key F3"));
    const int64_t t1 = SDL_GetTicks64();
    bool got = false;
    while (!got && SDL_GetTicks64() - t1 < 2000) got = win_->poll(ev);
    EXPECT_TRUE(got);
    EXPECT_EQ(ev, (KeyEvent{61, 0}));
}

// On a 16-bit screen the picture goes through a 32-bit copy first.
TEST(WindowOn16BitX, ShowsAndBlinks) {
    ASSERT_TRUE(installed("Xvfb"));
    XServer x(1024, 768, "", 16);
    ASSERT_TRUE(x.up());
    setenv("DISPLAY", x.display().c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    std::string why;
    WindowOptions o;
    o.size = Size{640, 480};
    auto win = WindowDriver::open(o, &why);
    ASSERT_TRUE(win) << why;
    TextFrame t;
    t.cells[0] = Cell{'A', 16 + 15, 1};
    Frame f;
    f.text = &t;
    win->show(f);
    const int64_t first = win->rows_drawn();
    EXPECT_GT(first, 0);
    win->wait(600);  // cursor and text turn a few times
    EXPECT_GT(win->rows_drawn(), first);
}

}  // namespace
