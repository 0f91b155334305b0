// The terminal driver in a real terminal emulator: a small program on the
// driver runs in a tmux pane, gets keys as the terminal sends them, and must
// leave the terminal as it found it however it ends. Last, the same program
// on a pseudo-terminal whose other end the test plays.
#include <gtest/gtest.h>
#include <iconv.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "model/cp866.hpp"
#include "tests/installed.hpp"

namespace {

std::string run(const std::string& cmd) {
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[4096];
        std::size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        pclose(p);
    }
    return out;
}

std::vector<std::string> lines(const std::string& s) {
    std::vector<std::string> v;
    std::istringstream in(s);
    for (std::string l; std::getline(in, l);) v.push_back(l);
    return v;
}

// A fresh folder of the test's own, removed with all in it however the
// test ends.
class TempDir {
  public:
    TempDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "dplane-term-XXXXXX").string();
        if (mkdtemp(tmpl.data())) path_ = tmpl;
    }
    ~TempDir() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

// A tmux server of the test's own on a socket in its folder (so that the
// socket goes with the folder); the server, and what runs in it, is killed
// however the test ends.
class TmuxServer {
  public:
    explicit TmuxServer(std::string socket) : socket_(std::move(socket)) {}
    ~TmuxServer() {
        if (!socket_.empty()) command("kill-server");
    }
    TmuxServer(const TmuxServer&) = delete;
    TmuxServer& operator=(const TmuxServer&) = delete;

    std::string command(const std::string& args) const {
        return run("tmux -u -S '" + socket_ + "' -f /dev/null " + args + " 2>/dev/null");
    }

  private:
    std::string socket_;
};

class TermTmux : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dplane::testing::installed("tmux"));
        ASSERT_FALSE(dir_.empty()) << "no temporary folder";
        // An interactive shell with job control, the program typed at its
        // prompt, as a user would start it.
        tmux("new-session -d -x 100 -y 30 'env -u ENV PS1=@ sh -i'");
        ASSERT_TRUE(wait_for([&] { return screen().find('@') != npos; }));
    }

    // Types the command line that runs a program in the test's folder.
    void start(const std::string& program) {
        std::filesystem::remove(dir_ + "/stty");
        std::filesystem::remove(dir_ + "/pid");
        const std::string cmd = "cd " + dir_ + "; sh -c \"echo \\$\\$ > " + dir_ +
                                "/pid; exec env TERM=xterm-256color DPLANE_TERM_GRAPHICS=symbols " +
                                program + "\"";
        keys("-l '" + cmd + "'");
        keys("Enter");
        pid_ = 0;
        ASSERT_TRUE(wait_for([&] {
            std::ifstream(dir_ + "/pid") >> pid_;
            return pid_ > 0;
        }));
    }

    void start_probe() {
        start(DPLANE_TERM_PROBE);
        ASSERT_TRUE(shows("Проверка терминала")) << screen();
    }

    // Once the program has ended and the shell prompts again: its exit
    // status and the terminal modes it left.
    void after_exit() {
        ASSERT_TRUE(wait_for([&] { return flags() == "0 1 0\n"; })) << flags();
        ASSERT_TRUE(wait_for([&] {
            const std::string s = screen();
            const std::size_t end = s.find_last_not_of('\n');
            return end != npos && s[end] == '@';
        })) << screen();
        keys("-l 'echo EXIT=$?; stty -a > " + dir_ + "/stty'");
        keys("Enter");
    }

    std::string tmux(const std::string& args) { return server_.command(args); }
    std::string screen() { return tmux("capture-pane -p -t 0"); }
    std::string line(int row) {
        auto v = lines(screen());
        return row <= int(v.size()) ? v[std::size_t(row - 1)] : std::string();
    }
    std::string flags() {
        return tmux("display-message -p -t 0 '#{alternate_on} #{cursor_flag} #{keypad_flag}'");
    }
    // The pane's mouse reporting: presses and releases, in the SGR form.
    std::string mouse() {
        return tmux("display-message -p -t 0 '#{mouse_standard_flag} #{mouse_sgr_flag}'");
    }
    void keys(const std::string& k) { tmux("send-keys -t 0 " + k); }

    // Polls until the terminal shows what is expected; false after the
    // limit.
    bool wait_for(const std::function<bool()>& done,
                  std::chrono::milliseconds limit = std::chrono::seconds(5)) {
        const auto end = std::chrono::steady_clock::now() + limit;
        for (;;) {
            if (done()) return true;
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    bool shows(const std::string& text) {
        return wait_for([&] { return screen().find(text) != npos; });
    }

    static constexpr auto npos = std::string::npos;
    TempDir temp_;
    const std::string dir_ = temp_.path();
    TmuxServer server_{dir_.empty() ? std::string() : dir_ + "/tmux"};
    pid_t pid_ = 0;
};

// The small program on the driver, started for each test.
class TermProbe : public TermTmux {
  protected:
    void SetUp() override {
        TermTmux::SetUp();
        if (HasFatalFailure()) return;
        start_probe();
    }
};

TEST_F(TermProbe, TextScreenKeysAndOrderlyEnd) {
    // Cells where the program put them, the screen centred in the 100 x 30
    // pane (two rows above, ten columns to the left), the rest blank.
    EXPECT_EQ(line(5).find("│      Проверка терминала  м²"), 10 + std::string("░").size() * 19);
    EXPECT_EQ(line(27).rfind(std::string(10, ' ') + "Esc - выход", 0), 0u);
    EXPECT_EQ(line(2), "");
    EXPECT_EQ(line(28), "");
    EXPECT_EQ(flags(), "1 1 1\n");
    EXPECT_EQ(mouse(), "1 1\n") << "the mouse is not reported";
    // Blinking text carries the blink attribute, bright white is bright.
    const std::string coloured = tmux("capture-pane -p -e -t 0 -S 7 -E 7");
    const std::size_t at = coloured.find("Мигает");
    ASSERT_NE(at, npos);
    const std::string before = coloured.substr(0, at);
    EXPECT_NE(before.substr(before.rfind("\x1b[")).find('5'), npos) << before;

    struct Key {
        const char* send;
        const char* shows;
    };
    for (const Key k :
         {Key{"F1", "KEY 59 0 "}, Key{"F10", "KEY 68 0 "}, Key{"Up", "KEY 72 0 "},
          Key{"End", "KEY 79 0 "}, Key{"PageDown", "KEY 81 0 "}, Key{"KP7", "KEY 71 55 "},
          Key{"BSpace", "KEY 14 8 "}, Key{"Enter", "KEY 28 13 "}, Key{"-l й", "KEY 16 169 "},
          Key{"-l =", "KEY 13 61 "}}) {
        keys(k.send);
        EXPECT_TRUE(shows(k.shows)) << k.send << "\n" << screen();
    }

    // The cursor where the program put it, and hidden when it says so.
    EXPECT_EQ(tmux("display-message -p -t 0 '#{cursor_y} #{cursor_x}'"), "9 49\n");
    keys("c");
    EXPECT_TRUE(wait_for([&] { return flags() == "1 0 1\n"; })) << flags();
    keys("c");
    EXPECT_TRUE(wait_for([&] { return flags() == "1 1 1\n"; })) << flags();

    // A key sequence never shows as typed characters.
    EXPECT_EQ(screen().find("[A"), npos);

    keys("M-x");
    after_exit();
    ASSERT_TRUE(shows("EXIT=0")) << screen();
    EXPECT_NE(screen().find("Stop - Program terminated."), npos);
    EXPECT_EQ(flags(), "0 1 0\n");
    EXPECT_EQ(mouse(), "0 0\n") << "the mouse is still reported";
}

// Clock ticks of CPU the process has used.
long cpu_ticks(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string s((std::istreambuf_iterator<char>(in)), {});
    const std::size_t close = s.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream rest(s.substr(close + 2));
    std::string field;
    long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14) utime = std::stol(field);
        if (i == 15) stime = std::stol(field);
    }
    return utime + stime;
}

TEST_F(TermProbe, WaitingForAKeyTakesNoTime) {
    const long before = cpu_ticks(pid_);
    ASSERT_GE(before, 0);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_LE(cpu_ticks(pid_) - before, 2) << "the wait for a key is a busy loop";
}

// The screen follows the pane's size: the request when it is too small (cut
// to whole words at 20 x 3), the screen centred again when it is not.
TEST_F(TermProbe, ResizeAsksToEnlargeThenRedrawsCentred) {
    tmux("resize-window -t 0 -x 60 -y 20");
    EXPECT_TRUE(shows("Увеличьте окно")) << screen();
    EXPECT_EQ(screen().find("Проверка"), npos);
    tmux("resize-window -t 0 -x 20 -y 3");
    EXPECT_TRUE(shows("80×25 / Enlarge the")) << screen();
    EXPECT_NE(screen().find("terminal to 80×25"), npos) << screen();
    struct Size {
        int cols, rows;
    };
    for (const Size sz : {Size{120, 40}, Size{90, 26}}) {
        tmux("resize-window -t 0 -x " + std::to_string(sz.cols) + " -y " + std::to_string(sz.rows));
        const int top = (sz.rows - 25) / 2, left = (sz.cols - 80) / 2;
        const std::string margin(std::size_t(left), ' ');
        EXPECT_TRUE(wait_for([&] {
            return line(top + 3).find("│      Проверка терминала  м²") ==
                   std::size_t(left) + std::string("░").size() * 19;
        })) << screen();
        EXPECT_EQ(line(top + 25).rfind(margin + "Esc - выход", 0), 0u) << screen();
        if (top > 0) {
            EXPECT_EQ(line(top), "");
        }
        EXPECT_EQ(line(top + 26), "");
    }
    EXPECT_EQ(line(1).find("Увеличьте"), npos);
}

TEST_F(TermProbe, PictureAsSymbolsAndBackToText) {
    keys("g");
    ASSERT_TRUE(wait_for([&] { return screen().find("Проверка") == npos; })) << screen();
    // Sixteen grey stripes: the middle row changes its colour again and again.
    const std::string row = tmux("capture-pane -p -e -t 0 -S 12 -E 12");
    std::size_t changes = 0;
    for (std::size_t at = row.find("48;"); at != npos; at = row.find("48;", at + 1)) ++changes;
    EXPECT_GE(changes, 8u) << row;
    EXPECT_EQ(flags(), "1 0 1\n");
    keys("x");
    EXPECT_TRUE(shows("KEY 45 120")) << screen();
    EXPECT_TRUE(shows("Проверка терминала"));
}

TEST_F(TermProbe, EveryWayOutRestoresTheTerminal) {
    struct Way {
        const char* what;
        int signal;        // sent by kill, or
        const char* keys;  // typed
        const char* exit;  // what the shell reports
    };
    const Way ways[] = {{"SIGTERM", SIGTERM, nullptr, "EXIT=143"},
                        {"SIGHUP", SIGHUP, nullptr, "EXIT=129"},
                        {"Ctrl+C", 0, "C-c", "EXIT=130"},
                        {"crash", 0, "!", "\nEXIT=1"}};  // 139, or 1 from a sanitizer
    bool first = true;
    for (const Way& w : ways) {
        SCOPED_TRACE(w.what);
        if (!first) {
            tmux("clear-history -t 0");
            keys("-l clear");
            keys("Enter");
            start_probe();
        }
        first = false;
        if (w.signal) {
            ASSERT_EQ(kill(pid_, w.signal), 0);
        } else {
            keys(w.keys);
        }
        after_exit();
        ASSERT_TRUE(shows(w.exit)) << screen();
        EXPECT_EQ(screen().find("EXIT=0"), npos);
        EXPECT_EQ(flags(), "0 1 0\n");
        std::string stty;
        ASSERT_TRUE(wait_for([&] {
            std::ifstream in(dir_ + "/stty");
            stty.assign(std::istreambuf_iterator<char>(in), {});
            return stty.find("icanon") != npos;
        }));
        EXPECT_EQ(stty.find("-icanon"), npos) << stty;
        EXPECT_EQ(stty.find("-echo "), npos) << stty;
        EXPECT_EQ(stty.find("-opost"), npos) << stty;
    }
}

TEST_F(TermProbe, SuspendRestoresAndResumeRedraws) {
    keys("C-z");
    ASSERT_TRUE(wait_for([&] { return flags() == "0 1 0\n"; })) << flags();
    keys("-l fg");
    keys("Enter");
    ASSERT_TRUE(wait_for([&] { return flags().rfind("1 ", 0) == 0; })) << flags();
    EXPECT_TRUE(shows("Проверка терминала")) << screen();
    keys("F2");
    EXPECT_TRUE(shows("KEY 60 0 ")) << screen();
    keys("Escape");
    after_exit();
    EXPECT_TRUE(shows("EXIT=0")) << screen();
    EXPECT_NE(screen().find("Stop - Program terminated."), npos);
}

// tmux has no kitty keyboard protocol: a lone Esc is a key once its
// timeout is over, the one the environment sets.
TEST_F(TermTmux, EscAloneAfterItsTimeout) {
    start("DPLANE_ESC_TIMEOUT_MS=500 " DPLANE_TERM_PROBE);
    ASSERT_TRUE(shows("Проверка терминала")) << screen();
    keys("Escape");
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    EXPECT_EQ(flags().rfind("1 ", 0), 0u) << "Esc before its timeout";
    after_exit();
    EXPECT_TRUE(shows("EXIT=0")) << screen();
}

// The program itself, on the road of a D-partition study, with one key
// script typed into tmux and run headless: every text screen in the pane is
// the headless snap of the same step, centred in a larger pane; on the
// graphics screens, which tmux shows as blocks, every character of the
// snap's text layer stands at its cell.
struct Step {
    const char* keys;  // as tmux send-keys and the key script both name them
    const char* what;
    bool picture = false;
};
const Step kRoad[] = {
    {"", "graphic title", true},
    {"Space", "text title"},
    {"F1", "orders screen"},
    {"0 Right 3", "orders typed"},
    {"Enter", "numerator editor"},
    {"1 Enter", "denominator editor"},
    {"Right Right 1 Down Left Left 1 Down Right 1 Down 1 Enter", "input-data menu"},
    {"Right Right Right Enter", "D-partition results menu"},
    {"Right Enter", "boundary table"},
    {"F2", "region plot", true},
    {"F4", "the plot's K,T box", true},
};

// The rows of a text with trailing blanks dropped, as capture-pane drops
// them, padded with empty rows to `rows`.
std::vector<std::string> rows_of(const std::string& text, std::size_t rows) {
    std::vector<std::string> v = lines(text);
    for (std::string& l : v) l.erase(l.find_last_not_of(' ') + 1);
    v.resize(std::max(v.size(), rows));
    return v;
}

std::u32string u32(const std::string& utf8) {
    std::u32string out;
    for (std::size_t i = 0; i < utf8.size();) out += dplane::next_code_point(utf8, i);
    return out;
}

// The snap's rows as the 100 x 30 pane shows them: two rows down, ten
// columns right.
std::vector<std::string> centred(const std::vector<std::string>& rows) {
    std::vector<std::string> v(2);
    for (const std::string& r : rows) v.push_back(r.empty() ? r : std::string(10, ' ') + r);
    v.resize(30);
    return v;
}

// The characters of the snap's rows that the pane's do not hold at the
// same place, as "row N: ..." lines.
std::string texts_missing(const std::vector<std::string>& want,
                          const std::vector<std::string>& got) {
    std::string diff;
    for (std::size_t r = 0; r < want.size(); ++r) {
        const std::u32string w = u32(want[r]);
        const std::u32string g = r < got.size() ? u32(got[r]) : U"";
        for (std::size_t c = 0; c < w.size(); ++c)
            if (w[c] != U' ' && (c >= g.size() || g[c] != w[c])) {
                diff += "row " + std::to_string(r + 1) + ": " + want[r] + "\n";
                break;
            }
    }
    return diff;
}

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace

TEST_F(TermTmux, ProgramScreensAsTheHeadlessSnaps) {
    const std::string program = std::string(DPLANE_BINARY_DIR) + "/app/dplane";
    ASSERT_TRUE(std::filesystem::exists(program)) << program << " is not built";

    const std::string snaps = dir_ + "/headless";
    std::filesystem::create_directories(snaps);
    {
        std::ofstream script(snaps + "/keys.txt");
        for (const Step& st : kRoad) script << st.keys << " Snap\n";
        script << "Alt+X\n";
    }
    ASSERT_EQ(std::system(("cd " + snaps + " && timeout 60 " + program +
                           " --headless --keys keys.txt --snap . >out.txt 2>&1")
                              .c_str()),
              0)
        << slurp(snaps + "/out.txt");

    start(program + " --display=terminal");
    auto took = [&] { return flags().rfind("1 ", 0) == 0; };
    ASSERT_TRUE(wait_for([&] { return took() || kill(pid_, 0) != 0; })) << screen();
    ASSERT_TRUE(took()) << "the program left the terminal\n" << screen();

    int text_screens = 0;
    std::vector<std::string> shown;  // the last snap compared
    for (std::size_t k = 1; k <= std::size(kRoad); ++k) {
        const Step& st = kRoad[k - 1];
        SCOPED_TRACE(st.what);
        if (*st.keys) keys(st.keys);
        char name[16];
        std::snprintf(name, sizeof name, "/%03zu.txt", k);
        ASSERT_TRUE(std::filesystem::exists(snaps + name)) << name;
        const auto want = centred(rows_of(slurp(snaps + name), 25));
        if (st.picture) {
            // The blocks of the picture are not compared; its texts are.
            std::string diff;
            const bool texts = wait_for(
                [&] {
                    diff = texts_missing(want, rows_of(screen(), 30));
                    return diff.empty();
                },
                std::chrono::seconds(15));
            ASSERT_TRUE(texts) << "texts not in the pane:\n" << diff << screen();
            shown.clear();
            continue;
        }
        ++text_screens;
        // Else the pane would match before the keys were taken.
        ASSERT_NE(want, shown) << "the step changes nothing on the screen";
        shown = want;
        std::vector<std::string> got;
        const bool same = wait_for(
            [&] {
                got = rows_of(screen(), 30);
                return got == want;
            },
            std::chrono::seconds(15));
        if (!same) {
            std::string diff;
            for (std::size_t r = 0; r < std::max(got.size(), want.size()); ++r) {
                const std::string g = r < got.size() ? got[r] : "",
                                  w = r < want.size() ? want[r] : "";
                if (g != w)
                    diff +=
                        "row " + std::to_string(r + 1) + "\n  snap: " + w + "\n  tmux: " + g + "\n";
            }
            FAIL() << "the pane is not the snap\n" << diff;
        }
    }
    EXPECT_EQ(text_screens, int(std::size(kRoad)) - 3);

    keys("M-x");
    after_exit();
    EXPECT_TRUE(shows("\nEXIT=0")) << screen();
    EXPECT_NE(screen().find("Stop - Program terminated."), npos);
}

// The program itself ended by each signal that ends it, on its graphic
// title and on a text screen: the pane's every mode and the line settings
// are as they were before it started, whatever the signal.
TEST_F(TermTmux, ProgramEndedBySignalsRestoresTheTerminal) {
    const std::string program = std::string(DPLANE_BINARY_DIR) + "/app/dplane";
    ASSERT_TRUE(std::filesystem::exists(program)) << program << " is not built";
    auto modes = [&] {
        return tmux(
            "display-message -p -t 0 '#{alternate_on} #{cursor_flag} #{keypad_flag} "
            "#{keypad_cursor_flag} #{wrap_flag} #{insert_flag} #{origin_flag} "
            "#{mouse_any_flag} #{mouse_sgr_flag}'");
    };
    auto stty_file = [&](const std::string& name) {
        std::string text;
        wait_for([&] {
            text = slurp(dir_ + "/" + name);
            return text.find("icanon") != npos && text.back() == '\n';
        });
        return text;
    };
    struct Way {
        const char* what;
        int signal;
        const char* exit;  // what the shell reports
    };
    const Way ways[] = {{"SIGINT", SIGINT, "\nEXIT=130\n"},
                        {"SIGTERM", SIGTERM, "\nEXIT=143\n"},
                        {"SIGHUP", SIGHUP, "\nEXIT=129\n"},
                        {"SIGQUIT", SIGQUIT, "\nEXIT=131\n"},
                        {"SIGSEGV", SIGSEGV, "\nEXIT=139\n"}};
    for (const Way& w : ways) {
        for (const bool text_screen : {false, true}) {
            SCOPED_TRACE(std::string(w.what) +
                         (text_screen ? " on the text title" : " on the graphic title"));
            tmux("clear-history -t 0");
            keys("-l 'clear; stty -a > " + dir_ + "/stty.before'");
            keys("Enter");
            const std::string before = stty_file("stty.before");
            std::filesystem::remove(dir_ + "/stty.before");
            const std::string modes_before = modes();
            start(program + " --display=terminal");
            ASSERT_TRUE(wait_for([&] { return flags().rfind("1 ", 0) == 0; })) << screen();
            if (text_screen) {
                keys("Space");
                ASSERT_TRUE(shows("Dynamic Parameter Locus")) << screen();
            }
            ASSERT_EQ(kill(pid_, w.signal), 0);
            after_exit();
            // A sanitizer reports a fault and exits with 1.
            ASSERT_TRUE(wait_for([&] {
                const std::string shown = screen();
                return shown.find(w.exit) != npos ||
                       (w.signal == SIGSEGV && shown.find("\nEXIT=1\n") != npos);
            })) << screen();
            EXPECT_EQ(modes(), modes_before);
            EXPECT_EQ(stty_file("stty"), before);
            // What the shell writes now comes in plain colours.
            keys("-l 'echo PLAIN'");
            keys("Enter");
            ASSERT_TRUE(shows("\nPLAIN"));
            const std::string coloured = tmux("capture-pane -p -e -t 0");
            const std::size_t at = coloured.rfind("\nPLAIN");
            ASSERT_NE(at, npos);
            EXPECT_EQ(coloured.find("\x1b[", coloured.rfind('\n', at - 1)), npos)
                << coloured.substr(coloured.rfind('\n', at - 1));
        }
    }
}

namespace {

// The probe on a pseudo-terminal whose other end the test plays: a terminal
// with the kitty keyboard protocol (which tmux lacks), or a silent one.
class PtyTerminal : public ::testing::Test {
  protected:
    void start(const std::vector<std::pair<const char*, const char*>>& env = {},
               const std::string& program = DPLANE_TERM_PROBE) {
        winsize ws{};
        ws.ws_row = 25;
        ws.ws_col = 80;
        pid_ = forkpty(&master_, nullptr, nullptr, &ws);
        ASSERT_GE(pid_, 0) << "no pseudo-terminal";
        if (pid_ == 0) {
            setenv("TERM", "xterm-256color", 1);
            setenv("DPLANE_TERM_GRAPHICS", "symbols", 1);
            unsetenv("TMUX");
            unsetenv("DPLANE_ESC_TIMEOUT_MS");
            for (const auto& [name, value] : env) {
                if (value)
                    setenv(name, value, 1);
                else
                    unsetenv(name);
            }
            if (program == DPLANE_TERM_PROBE)
                execl(DPLANE_TERM_PROBE, DPLANE_TERM_PROBE, static_cast<char*>(nullptr));
            else
                execl(program.c_str(), program.c_str(), "--display=terminal",
                      static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    void TearDown() override {
        if (pid_ > 0 && !ended_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (master_ >= 0) ::close(master_);
    }

    // Reads what the program writes until `done` holds of all read since
    // `from`, or the time is up.
    bool read_until(const std::function<bool(std::string_view)>& done, std::size_t from = 0,
                    std::chrono::milliseconds limit = std::chrono::seconds(5)) {
        const auto end = std::chrono::steady_clock::now() + limit;
        for (;;) {
            if (done(std::string_view(out_).substr(std::min(from, out_.size())))) return true;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                end - std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            pollfd p{master_, POLLIN, 0};
            if (::poll(&p, 1, int(left.count())) <= 0) return false;
            char buf[8192];
            const ssize_t n = ::read(master_, buf, sizeof buf);
            if (n <= 0) return done(std::string_view(out_).substr(std::min(from, out_.size())));
            out_.append(buf, std::size_t(n));
        }
    }
    bool shows(std::string_view text, std::size_t from = 0) {
        return read_until([&](std::string_view s) { return s.find(text) != npos; }, from);
    }
    void type(std::string_view bytes) {
        ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    }
    // The program's end: its wait status, -1 when it is still running after
    // the limit.
    int ended(std::chrono::milliseconds limit = std::chrono::seconds(5)) {
        const auto end = std::chrono::steady_clock::now() + limit;
        for (;;) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                ended_ = true;
                read_until([](std::string_view) { return false; }, 0,
                           std::chrono::milliseconds(50));
                return status;
            }
            if (std::chrono::steady_clock::now() > end) return -1;
            read_until([](std::string_view) { return false; }, 0, std::chrono::milliseconds(5));
        }
    }
    // Starts the probe, answers its queries as a kitty-protocol terminal
    // would, and waits for its screen.
    void start_kitty(const std::vector<std::pair<const char*, const char*>>& env = {}) {
        start(env);
        ASSERT_TRUE(shows("\x1b[c")) << "no query";
        type("\x1b[?0u\x1b[?62;22c");
        ASSERT_TRUE(shows("KEY 0 0"));
    }

    static constexpr auto npos = std::string_view::npos;
    int master_ = -1;
    pid_t pid_ = -1;
    bool ended_ = false;
    std::string out_;
};

// What the program wrote in a character set, as UTF-8 ("" when iconv
// cannot take it).
std::string from_charset(const std::string& bytes, const char* charset) {
    const iconv_t cd = iconv_open("UTF-8", charset);
    if (cd == reinterpret_cast<iconv_t>(-1)) return {};
    std::string out(bytes.size() * 4 + 16, '\0');
    char* src = const_cast<char*>(bytes.data());
    std::size_t src_left = bytes.size();
    char* dst = out.data();
    std::size_t dst_left = out.size();
    const std::size_t r = iconv(cd, &src, &src_left, &dst, &dst_left);
    iconv_close(cd);
    if (r == std::size_t(-1)) return {};
    out.resize(out.size() - dst_left);
    return out;
}

std::size_t cyrillic_letters(const std::string& utf8) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < utf8.size();) {
        const char32_t u = dplane::next_code_point(utf8, i);
        n += u >= 0x410 && u <= 0x44F;
    }
    return n;
}

// A locale of another character set: the screens in it, the box lines it
// lacks in the terminal's line drawing; one without Cyrillic letters: the
// program ends at once with the message that says which locale to use,
// having sent the terminal nothing.
TEST_F(PtyTerminal, ProgramInALocaleOfAnotherCharacterSet) {
    const std::string program = std::string(DPLANE_BINARY_DIR) + "/app/dplane";
    struct Case {
        const char* lang;
        const char* forced;   // DPLANE_CHARSET
        const char* charset;  // what the output is in; null: refused
    };
    for (const Case c :
         {Case{"ru_RU.KOI8-R", nullptr, "KOI8-R"}, Case{"C.UTF-8", "CP1251", "CP1251"},
          Case{"en_US.ISO-8859-1", nullptr, nullptr}}) {
        SCOPED_TRACE(c.lang);
        TearDown();
        master_ = -1;
        pid_ = -1;
        ended_ = false;
        out_.clear();
        start({{"LANG", c.lang},
               {"LC_ALL", nullptr},
               {"LC_CTYPE", nullptr},
               {"DPLANE_CHARSET", c.forced}},
              program);
        if (!c.charset) {
            const int status = ended();
            ASSERT_TRUE(WIFEXITED(status)) << out_;
            EXPECT_EQ(WEXITSTATUS(status), 1);
            EXPECT_NE(out_.find("ISO-8859-1 has no Cyrillic"), npos) << out_;
            EXPECT_NE(out_.find("LANG=C.UTF-8"), npos) << out_;
            EXPECT_EQ(out_.find('\x1b'), npos) << "the terminal was changed";
            continue;
        }
        // The title picture's texts (spaced out as its large letters are),
        // then the text title's frame.
        ASSERT_TRUE(read_until([&](std::string_view s) {
            const std::string utf8 = from_charset(std::string(s), c.charset);
            return cyrillic_letters(utf8) >= 20 && utf8.find("Верс") != npos;
        })) << out_;
        const std::size_t at = out_.size();
        type(" ");
        ASSERT_TRUE(read_until(
            [&](std::string_view s) {
                return from_charset(std::string(s), c.charset).find("Программа") != npos;
            },
            at))
            << out_.substr(at);
        const std::string title = out_.substr(at);
        if (std::string(c.charset) == "CP1251") {
            EXPECT_NE(title.find("\x1b(0"), npos) << "no line drawing for the frame";
        }
        EXPECT_EQ(title.find("Программа"), npos) << "UTF-8 was sent";
        type("\x1bx");
        const int status = ended();
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
}

TEST_F(PtyTerminal, AsksForTheKittyKeysAndKnowsEscAtOnce) {
    // A lone Esc would take a second here: this one is a key at once.
    start_kitty({{"DPLANE_ESC_TIMEOUT_MS", "1000"}});
    // Every query in the first write, before the first screen.
    const std::size_t screen = out_.find("KEY 0 0");
    for (const char* q : {"\x1b[>1u", "\x1b[?u", "\x1b[c"}) EXPECT_LT(out_.find(q), screen) << q;

    // Keys in the protocol's forms, as the legacy ones give them (KP7,
    // Alt+Q, Ctrl+A); only the changed cells of "KEY scan ascii" are sent.
    for (const auto& [bytes, shown] :
         {std::pair{"\x1b[57406u", "71 55"}, {"\x1b[113;3u", "16 0"}, {"\x1b[97;5u", "30 1"}}) {
        const std::size_t from = out_.size();
        type(bytes);
        EXPECT_TRUE(shows(shown, from)) << shown;
    }
    const std::size_t from = out_.size();
    const auto t0 = std::chrono::steady_clock::now();
    type("\x1b[27u");
    const int status = ended(std::chrono::milliseconds(900));
    ASSERT_NE(status, -1) << "Esc waited for its timeout";
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(500));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_NE(out_.find("\x1b[<u", from), npos) << "the keyboard mode is not given back";
}

TEST_F(PtyTerminal, SilentTerminalLoneEscAfterItsTimeout) {
    start({{"DPLANE_ESC_TIMEOUT_MS", "400"}});
    ASSERT_TRUE(shows("KEY 0 0")) << "the screen waited for an answer";
    type("\x1b");
    EXPECT_EQ(ended(std::chrono::milliseconds(200)), -1) << "Esc before its timeout";
    const int status = ended();
    ASSERT_NE(status, -1);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// With the protocol on, Ctrl+C and Ctrl+Z come as keys; they still end and
// suspend the program, and the terminal gets its keyboard mode back.
TEST_F(PtyTerminal, KittyCtrlKeysAreStillSignals) {
    start_kitty();
    std::size_t from = out_.size();
    // Ctrl+Z. The pseudo-terminal's session has no job control, so the
    // stop is dropped: what is seen is the mode given back and taken again.
    type("\x1b[122;5u");
    ASSERT_TRUE(read_until(
        [](std::string_view s) {
            const std::size_t off = s.find("\x1b[<u");
            return off != npos && s.find("\x1b[>1u", off) != npos;
        },
        from))
        << "suspend and resume";
    EXPECT_EQ(ended(std::chrono::milliseconds(100)), -1);
    from = out_.size();
    type("\x1b[99;5u");  // Ctrl+C
    const int status = ended();
    ASSERT_NE(status, -1);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
    EXPECT_NE(out_.find("\x1b[<u", from), npos);
}

// A terminal slower to answer than the first picture waits: the picture is
// shown as symbols, then again as the terminal's own kind once it answers.
TEST_F(PtyTerminal, LateAnswerRedrawsThePicture) {
    start({{"DPLANE_TERM_GRAPHICS", nullptr}});
    ASSERT_TRUE(shows("KEY 0 0"));
    std::size_t from = out_.size();
    type("g");
    ASSERT_TRUE(read_until([](std::string_view s) { return s.size() > 4000; }, from))
        << "no picture";
    EXPECT_EQ(out_.find("\x1bP", from), npos) << "sixel before the terminal said it has it";
    from = out_.size();
    type("\x1b[?62;4c");
    EXPECT_TRUE(read_until(
        [](std::string_view s) {
            const std::size_t clear = s.find("\x1b[2J");
            return clear != npos && s.find("\x1bP", clear) != npos;
        },
        from))
        << "the picture is not drawn again as sixel";
}

// The program itself on a kitty-protocol terminal, ended by each signal
// that ends it while its graphic title is shown: the keyboard mode is
// popped and a kitty picture deleted while the alternate screen is still on
// (each screen has its own), the other modes are given back, and the line
// settings are those of a fresh terminal again.
TEST_F(PtyTerminal, ProgramEndedBySignalsGivesEveryModeBack) {
    const std::string program = std::string(DPLANE_BINARY_DIR) + "/app/dplane";
    ASSERT_TRUE(std::filesystem::exists(program)) << program << " is not built";
    int fresh_master = -1, fresh_slave = -1;
    ASSERT_EQ(openpty(&fresh_master, &fresh_slave, nullptr, nullptr, nullptr), 0);
    termios fresh{};
    ASSERT_EQ(tcgetattr(fresh_slave, &fresh), 0);
    ::close(fresh_slave);
    ::close(fresh_master);
    for (const char* graphics : {"symbols", "kitty"})
        for (const int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGSEGV}) {
            SCOPED_TRACE(std::string(strsignal(sig)) + ", pictures as " + graphics);
            if (master_ >= 0) ::close(master_);
            master_ = -1;
            out_.clear();
            ended_ = false;
            start({{"DPLANE_TERM_GRAPHICS", graphics}}, program);
            ASSERT_TRUE(shows("\x1b[c")) << "no query";
            type("\x1b[?0u\x1b[?62;22c");
            // The graphic title drawn.
            ASSERT_TRUE(read_until([](std::string_view s) { return s.size() > 4000; }));
            const std::size_t from = out_.size();
            ASSERT_EQ(kill(pid_, sig), 0);
            const int status = ended();
            ASSERT_NE(status, -1);
            EXPECT_TRUE((WIFSIGNALED(status) && WTERMSIG(status) == sig) ||
                        (sig == SIGSEGV && WIFEXITED(status)))  // a sanitizer's report
                << status;
            const std::string_view after = std::string_view(out_).substr(from);
            const std::size_t pop = after.find("\x1b[<u"), leave = after.find("\x1b[?1049l");
            EXPECT_NE(pop, npos) << "the keyboard mode is not given back";
            EXPECT_NE(leave, npos) << "the alternate screen stays";
            EXPECT_LT(pop, leave) << "popped on the main screen's stack";
            EXPECT_NE(after.find("\x1b[?1006l\x1b[?1000l"), npos) << "the mouse stays reported";
            if (std::string_view(graphics) == "kitty") {
                const std::size_t erase = after.find("\x1b_Ga=d");
                EXPECT_NE(erase, npos) << "the picture stays";
                EXPECT_LT(erase, leave) << "the picture deleted on the main screen";
            }
            for (const char* mode : {"\x1b[0m", "\x1b[?25h", "\x1b[?7h", "\x1b[?1l\x1b>"})
                EXPECT_NE(after.find(mode), npos) << testing::PrintToString(std::string(mode));
            termios now{};
            ASSERT_EQ(tcgetattr(master_, &now), 0);
            EXPECT_EQ(now.c_iflag, fresh.c_iflag);
            EXPECT_EQ(now.c_oflag, fresh.c_oflag);
            EXPECT_EQ(now.c_cflag, fresh.c_cflag);
            EXPECT_EQ(now.c_lflag, fresh.c_lflag);
            EXPECT_EQ(
                std::string_view(reinterpret_cast<const char*>(now.c_cc), sizeof now.c_cc),
                std::string_view(reinterpret_cast<const char*>(fresh.c_cc), sizeof fresh.c_cc));
        }
}

// A signal that comes the moment the program has made the line settings
// raw (the test watches them from the other end and sends it then) still
// finds them put back: the program holds signals back until it can. At the
// start, and where it takes the terminal again after a stop (dropped here:
// the pseudo-terminal's session has no job control).
TEST_F(PtyTerminal, SignalTheMomentTheTerminalIsTakenIsHandled) {
    const std::string program = std::string(DPLANE_BINARY_DIR) + "/app/dplane";
    ASSERT_TRUE(std::filesystem::exists(program)) << program << " is not built";
    auto raw = [&] {
        termios t{};
        return tcgetattr(master_, &t) == 0 && !(t.c_lflag & ICANON);
    };
    // Spins until the settings are raw, or not; false after the limit.
    auto until = [&](bool want, std::chrono::milliseconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (raw() != want)
            if (std::chrono::steady_clock::now() > end) return false;
        return true;
    };
    struct Case {
        const char* what;
        bool resume;  // after a stop, else at the start
        int tries;    // before the mend, one in thirty at the start and one
                      // in four on a resume came too early
    };
    for (const Case c : {Case{"at the start", false, 300}, Case{"on a resume", true, 60}}) {
        SCOPED_TRACE(c.what);
        int left_raw = 0, sent = 0;
        for (int k = 0; k < c.tries; ++k) {
            if (master_ >= 0) ::close(master_);
            master_ = -1;
            out_.clear();
            ended_ = false;
            start({}, program);
            if (c.resume) {
                // The graphic title drawn in symbols: the terminal is taken.
                ASSERT_TRUE(read_until([](std::string_view s) { return s.size() > 4000; }));
                ASSERT_EQ(kill(pid_, SIGTSTP), 0);
                // A stop and resume faster than the test looks is no try.
                const bool seen = until(false, std::chrono::milliseconds(200));
                if (!seen) continue;
            }
            ASSERT_TRUE(until(true, std::chrono::seconds(5))) << "the terminal was not taken";
            ASSERT_EQ(kill(pid_, SIGTERM), 0);
            ++sent;
            ASSERT_NE(ended(), -1);
            if (raw()) ++left_raw;
        }
        EXPECT_GT(sent, c.tries / 2);
        EXPECT_EQ(left_raw, 0) << "of " << sent;
    }
}

// Voluntary context switches of a process: each one a sleep it woke from.
long wakeups(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0) return std::stol(line.substr(24));
    return -1;
}

TEST_F(PtyTerminal, WaitingForAKeyNeverWakes) {
    start_kitty();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const long before = wakeups(pid_);
    ASSERT_GE(before, 0);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_LE(wakeups(pid_) - before, 1) << "the wait for a key wakes up by itself";
    // A resize wakes it, and it draws again.
    const std::size_t from = out_.size();
    winsize ws{};
    ws.ws_row = 30;
    ws.ws_col = 100;
    ioctl(master_, TIOCSWINSZ, &ws);
    EXPECT_TRUE(shows("KEY 0 0", from));
}

}  // namespace
