#include "platform/term/term_driver.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "platform/term/charset.hpp"
#include "platform/term/key_decoder.hpp"
#include "platform/term/picture_encoder.hpp"
#include "platform/term/screen_encoder.hpp"
#include "platform/term/terminfo.hpp"

namespace dplane::platform {
namespace {

using term::ColorDepth;
using term::GraphicsMode;

// The one mutable global of the program. A signal handler can reach nothing
// else and may only make async-signal-safe calls, so what it needs to put
// the terminal back (and to take it again after a suspend) is kept here as
// plain bytes, filled before the handlers are installed.
struct SignalRestore {
    volatile sig_atomic_t armed = 0;  // the terminal is in our modes
    volatile sig_atomic_t woken = 0;  // a handler wrote to the wake pipe
    int in_fd = -1, out_fd = -1, wake_fd = -1;
    bool have_termios = false;
    termios saved{}, raw{};
    char restore[256] = {};
    std::size_t restore_len = 0;
    char enter[256] = {};
    std::size_t enter_len = 0;
    bool at_exit_set = false;
    // What handled the fault signals before us.
    std::array<std::pair<int, struct sigaction>, 4> faults{};
};
SignalRestore g_term;

void write_raw(int fd, const char* p, std::size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN) {
                pollfd pfd{fd, POLLOUT, 0};
                ::poll(&pfd, 1, 100);
                continue;
            }
            return;
        }
        p += w;
        n -= static_cast<std::size_t>(w);
    }
}

// The signals that come from outside, held back while the terminal changes
// hands; faults are not.
constexpr int HELD_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGCONT, SIGWINCH};

// Async-signal-safe.
sigset_t held_signals() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : HELD_SIGNALS) sigaddset(&set, sig);
    return set;
}

// Async-signal-safe: write(2) and tcsetattr(3) only.
void restore_terminal() {
    if (!g_term.armed) return;
    g_term.armed = 0;
    write_raw(g_term.out_fd, g_term.restore, g_term.restore_len);
    // Unread input is dropped: the rest of a key sequence is no command.
    if (g_term.have_termios) tcsetattr(g_term.in_fd, TCSAFLUSH, &g_term.saved);
}

void wake(char c) {
    if (g_term.wake_fd >= 0) {
        g_term.woken = 1;
        [[maybe_unused]] ssize_t r = ::write(g_term.wake_fd, &c, 1);
    }
}

// Ways out: restore, then let the signal do what it would have done. The
// handler is installed with SA_RESETHAND, so the raise takes the default.
// A fault goes on to the handler that was there before, if any (a
// sanitizer's report), which ends the program itself.
void on_fatal(int sig, siginfo_t* info, void* ctx) {
    const int saved_errno = errno;
    restore_terminal();
    for (const auto& [fault, prev] : g_term.faults) {
        if (fault != sig) continue;
        if ((prev.sa_flags & SA_SIGINFO) && prev.sa_sigaction) {
            prev.sa_sigaction(sig, info, ctx);
        } else if (!(prev.sa_flags & SA_SIGINFO) && prev.sa_handler != SIG_DFL &&
                   prev.sa_handler != SIG_IGN) {
            prev.sa_handler(sig);
        }
    }
    raise(sig);
    errno = saved_errno;
}

void on_stop(int) {
    const int saved_errno = errno;
    const bool was_armed = g_term.armed;
    restore_terminal();
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    struct sigaction mine {};
    sigaction(SIGTSTP, &dfl, &mine);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(SIGTSTP);
    // Resumed. A signal while the terminal is taken again waits until it
    // can be given back.
    const sigset_t hold = held_signals();
    sigset_t old_mask;
    sigprocmask(SIG_BLOCK, &hold, &old_mask);
    sigaction(SIGTSTP, &mine, nullptr);
    if (was_armed) {
        if (g_term.have_termios) tcsetattr(g_term.in_fd, TCSANOW, &g_term.raw);
        write_raw(g_term.out_fd, g_term.enter, g_term.enter_len);
        g_term.armed = 1;
    }
    sigprocmask(SIG_SETMASK, &old_mask, nullptr);
    wake('C');
    errno = saved_errno;
}

void on_continue(int) {
    const int saved_errno = errno;
    wake('C');
    errno = saved_errno;
}

void on_resize(int) {
    const int saved_errno = errno;
    wake('W');
    errno = saved_errno;
}

constexpr int FATAL_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGSEGV,
                                 SIGBUS, SIGFPE,  SIGILL, SIGABRT};

void copy_seq(char* dst, std::size_t cap, std::size_t& len, const std::string& s) {
    len = std::min(s.size(), cap);
    std::memcpy(dst, s.data(), len);
}

int64_t monotonic_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

bool env_is(const char* name, std::string_view value) {
    const char* v = std::getenv(name);
    return v && value == v;
}

class TermDriver final : public Driver {
  public:
    // charset: the terminal's, when it is not UTF-8.
    TermDriver(int in_fd, int out_fd, std::unique_ptr<term::OutputCharset> charset);
    ~TermDriver() override { shutdown(); }

    void show(const Frame& frame) override;
    bool poll(KeyEvent& ev) override;
    void wait(int timeout_ms) override;
    TimeOfDay now() override;
    bool input_closed() const override { return closed_ && decoder_.empty(); }
    void shutdown() override;

  private:
    struct Picture {
        int width = 0, height = 0;
        std::vector<uint8_t> pixels;
        std::array<uint32_t, 16> rgb{};
        TextLayer layer;
        bool operator==(const Picture&) const = default;
    };

    void flush();
    void read_input();
    void drain_wakeups();
    void update_size();
    bool to_screen_pixels(KeyEvent& ev) const;
    bool choose_graphics();
    bool late_answer() const;
    bool signal_key(const KeyEvent& ev) const;
    void install_handlers();

    int in_fd_, out_fd_;
    std::unique_ptr<term::OutputCharset> charset_;
    std::string converted_;
    int wake_rd_ = -1, wake_wr_ = -1;
    bool active_ = false;
    bool closed_ = false;
    term::KeyDecoder decoder_;
    term::ScreenEncoder screen_;
    ColorDepth depth_ = ColorDepth::Ansi16;
    bool linux_console_ = false;
    bool forced_graphics_ = false;
    GraphicsMode graphics_mode_ = GraphicsMode::Symbols;
    bool graphics_guessed_ = false;  // chosen before the terminal answered
    std::unique_ptr<term::PictureEncoder> picture_;
    int64_t queries_sent_ = 0;
    std::string restore_tail_;  // the restore sequence, pictures aside
    int cell_w_ = 0, cell_h_ = 0;

    VideoMode mode_ = VideoMode::Text;
    TextFrame text_;
    Picture pic_;
    bool pic_sent_ = false;  // the picture encoder has had pic_ as it is
    bool showing_picture_ = false, picture_valid_ = false;
    bool dirty_ = false;
    int64_t last_flush_ = -1000;
    std::vector<struct sigaction> old_actions_;
};

// Frames closer together than this are merged; the latest is always sent
// before the program waits.
constexpr int64_t FRAME_INTERVAL_MS = 16;
// How long a graphics screen waits, once, for the terminal to say what it
// can show, counted from the start: every query goes out at once, so a
// silent terminal costs this and no more (well within the 50 ms a first
// screen may be held). A slower answer still counts: the picture is then
// drawn again the way the terminal can show it.
constexpr int64_t REPLY_WAIT_MS = 15;

// The kitty keyboard protocol: push "disambiguate escape codes" (Esc comes
// as a sequence of its own, no timeout), ask for the flags, pop on the way
// out. Terminals without it ignore all three.
constexpr std::string_view KITTY_KEYS_ON = "\x1b[>1u", KITTY_KEYS_QUERY = "\x1b[?u",
                           KITTY_KEYS_OFF = "\x1b[<u";

// The mouse: presses and releases (1000) in the SGR form (1006), whose
// numbers have no limit; off in the opposite order on the way out, as the
// keyboard protocol is.
constexpr std::string_view MOUSE_ON = "\x1b[?1000h\x1b[?1006h",
                           MOUSE_OFF = "\x1b[?1006l\x1b[?1000l";

TermDriver::TermDriver(int in_fd, int out_fd, std::unique_ptr<term::OutputCharset> charset)
    : in_fd_(in_fd),
      out_fd_(out_fd),
      charset_(std::move(charset)),
      decoder_(term::esc_timeout_from(std::getenv("DPLANE_ESC_TIMEOUT_MS"))) {
    const term::TermCaps caps = term::read_terminfo(out_fd_);
    for (const auto& [seq, ev] : caps.keys) decoder_.add_sequence(seq, ev);
    const char* term_name = std::getenv("TERM");
    linux_console_ = env_is("TERM", "linux");
    if (env_is("COLORTERM", "truecolor") || env_is("COLORTERM", "24bit"))
        depth_ = ColorDepth::TrueColor;
    else if (caps.colors >= 256)
        depth_ = ColorDepth::Palette256;
    else if (linux_console_)
        depth_ = ColorDepth::Ansi8;
    else
        depth_ = ColorDepth::Ansi16;
    screen_ = term::ScreenEncoder(depth_, caps.text);
    if (const char* g = std::getenv("DPLANE_TERM_GRAPHICS"))
        forced_graphics_ = term::parse_graphics_mode(g, graphics_mode_);

    // Alternate screen: the entry's own, or the xterm one when the entry is
    // missing; an entry without it (the Linux console) gets a cleared screen.
    const std::string smcup = caps.found ? caps.smcup : "\x1b[?1049h";
    const std::string rmcup = caps.found ? caps.rmcup : "\x1b[?1049l";
    const std::string smkx = caps.found && !caps.smkx.empty() ? caps.smkx : "\x1b[?1h\x1b=";
    const std::string rmkx = caps.found && !caps.rmkx.empty() ? caps.rmkx : "\x1b[?1l\x1b>";
    // The console would show the kitty sequences as text.
    const bool kitty_keys = !linux_console_;
    std::string enter = smcup + smkx + "\x1b[?7l\x1b[?25l";
    if (kitty_keys) enter += KITTY_KEYS_ON;
    // The console would take the mouse for its own selection.
    if (!linux_console_) enter += MOUSE_ON;
    restore_tail_ = "\x1b[0m\x1b[?25h\x1b[?7h" + rmkx;
    // A line-drawing run cut short by a signal must not stay on.
    if (charset_) restore_tail_ = "\x1b(B" + restore_tail_;
    if (kitty_keys) restore_tail_ += KITTY_KEYS_OFF;
    if (!linux_console_) restore_tail_ += MOUSE_OFF;
    restore_tail_ += rmcup.empty() ? std::string("\x1b[H\x1b[2J") : rmcup;

    g_term.in_fd = in_fd_;
    g_term.out_fd = out_fd_;
    copy_seq(g_term.enter, sizeof g_term.enter, g_term.enter_len, enter);
    copy_seq(g_term.restore, sizeof g_term.restore, g_term.restore_len, restore_tail_);
    g_term.have_termios = tcgetattr(in_fd_, &g_term.saved) == 0;
    if (g_term.have_termios) {
        termios raw = g_term.saved;
        // Keys byte by byte, no echo; Ctrl+C and Ctrl+Z stay signals.
        raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR | ISTRIP | INPCK);
        raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
        raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | IEXTEN);
        raw.c_cflag |= CS8;
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        g_term.raw = raw;
    }

    int fds[2];
    if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) == 0) {
        wake_rd_ = fds[0];
        wake_wr_ = fds[1];
    }
    g_term.wake_fd = wake_wr_;
    // A signal from the first change on waits for the handlers that undo it.
    const sigset_t hold = held_signals();
    sigset_t old_mask;
    sigprocmask(SIG_BLOCK, &hold, &old_mask);
    if (g_term.have_termios) tcsetattr(in_fd_, TCSANOW, &g_term.raw);  // keys typed ahead are kept
    std::string out = enter;
    if (kitty_keys) out += KITTY_KEYS_QUERY;
    // Ask what the terminal can show; the answers come in with the keys. The
    // console would print the kitty query and tmux would take it for a
    // title, so they are not asked.
    const std::string_view tn = term_name ? term_name : "";
    if (!forced_graphics_ && !linux_console_ && !std::getenv("TMUX") && !tn.starts_with("screen") &&
        !tn.starts_with("tmux"))
        out += "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\";
    out += "\x1b[c";
    queries_sent_ = monotonic_ms();
    g_term.armed = 1;
    install_handlers();
    write_raw(out_fd_, out.data(), out.size());
    sigprocmask(SIG_SETMASK, &old_mask, nullptr);
    active_ = true;
    update_size();
}

void TermDriver::install_handlers() {
    if (!g_term.at_exit_set) {  // once per process: atexit has no undo
        std::atexit(restore_terminal);
        g_term.at_exit_set = true;
    }
    auto install = [this](int sig, struct sigaction& sa) {
        struct sigaction old {};
        sigemptyset(&sa.sa_mask);
        sigaction(sig, &sa, &old);
        old_actions_.push_back(old);
        return old;
    };
    std::size_t f = 0;
    for (int sig : FATAL_SIGNALS) {
        struct sigaction sa {};
        sa.sa_sigaction = on_fatal;
        sa.sa_flags = SA_SIGINFO | SA_RESETHAND;
        const struct sigaction old = install(sig, sa);
        if (sig == SIGSEGV || sig == SIGBUS || sig == SIGFPE || sig == SIGILL)
            g_term.faults[f++] = {sig, old};
    }
    using Handler = void (*)(int);
    for (auto [sig, fn] : {std::pair<int, Handler>{SIGTSTP, on_stop},
                           {SIGCONT, on_continue},
                           {SIGWINCH, on_resize}}) {
        struct sigaction sa {};
        sa.sa_handler = fn;
        sa.sa_flags = SA_RESTART;
        install(sig, sa);
    }
}

void TermDriver::shutdown() {
    if (!active_) return;
    active_ = false;
    restore_terminal();
    std::size_t i = 0;
    for (int sig : FATAL_SIGNALS) sigaction(sig, &old_actions_[i++], nullptr);
    for (int sig : {SIGTSTP, SIGCONT, SIGWINCH}) sigaction(sig, &old_actions_[i++], nullptr);
    g_term.wake_fd = -1;
    if (wake_rd_ >= 0) ::close(wake_rd_);
    if (wake_wr_ >= 0) ::close(wake_wr_);
    wake_rd_ = wake_wr_ = -1;
}

void TermDriver::update_size() {
    winsize ws{};
    if (ioctl(out_fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
        screen_.set_size(ws.ws_row, ws.ws_col);
        cell_w_ = ws.ws_xpixel > 0 ? ws.ws_xpixel / ws.ws_col : 0;
        cell_h_ = ws.ws_ypixel > 0 ? ws.ws_ypixel / ws.ws_row : 0;
    }
}

void TermDriver::drain_wakeups() {
    // The pipe is read only after a handler wrote to it, never to find it
    // empty; one read takes what a burst of signals wrote, and anything
    // left makes the next wait's poll see it.
    if (!g_term.woken || wake_rd_ < 0) return;
    g_term.woken = 0;
    char buf[256];
    if (::read(wake_rd_, buf, sizeof buf) > 0) {
        // After a resize or a resume the terminal's content is not known.
        update_size();
        screen_.invalidate();
        picture_valid_ = false;
        dirty_ = true;
    }
}

void TermDriver::read_input() {
    if (closed_) return;
    char buf[4096];
    for (;;) {
        pollfd pfd{in_fd_, POLLIN, 0};
        if (::poll(&pfd, 1, 0) <= 0) break;
        const ssize_t n = ::read(in_fd_, buf, sizeof buf);
        if (n > 0) {
            decoder_.feed(std::string_view(buf, static_cast<std::size_t>(n)), monotonic_ms());
            if (n < static_cast<ssize_t>(sizeof buf)) break;
            continue;
        }
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) break;
        closed_ = true;  // end of input or a hang-up
        break;
    }
    decoder_.tick(monotonic_ms());
}

// Whether the answer to the start-up queries came after the picture kind
// was guessed.
bool TermDriver::late_answer() const {
    return graphics_guessed_ && decoder_.replies().attributes;
}

// True when a picture kind was chosen anew in place of a guessed one.
bool TermDriver::choose_graphics() {
    if (picture_ && !late_answer()) return false;
    if (!forced_graphics_) {
        // Replies come before the attributes answer, which every terminal
        // gives; a silent one is given a moment and then taken as plain.
        while (!decoder_.replies().attributes && !closed_) {
            const int64_t left = queries_sent_ + REPLY_WAIT_MS - monotonic_ms();
            if (left <= 0) break;
            pollfd pfd{in_fd_, POLLIN, 0};
            if (::poll(&pfd, 1, static_cast<int>(left)) > 0) read_input();
        }
        const auto& r = decoder_.replies();
        graphics_guessed_ = !r.attributes;
        const GraphicsMode mode = r.kitty   ? GraphicsMode::Kitty
                                  : r.sixel ? GraphicsMode::Sixel
                                            : GraphicsMode::Symbols;
        if (picture_ && mode == graphics_mode_) return false;
        graphics_mode_ = mode;
    }
    const bool again = picture_ != nullptr;
    // Blocks the character set lacks are not drawn: colours alone then.
    term::SymbolSet symbols = linux_console_ ? term::SymbolSet::Halves : term::SymbolSet::Blocks;
    if (charset_)
        symbols =
            charset_->has(U'▀') && charset_->has(U'▄') && charset_->has(U'▌') && charset_->has(U'▐')
                ? term::SymbolSet::Halves
                : term::SymbolSet::Spaces;
    picture_ = std::make_unique<term::PictureEncoder>(graphics_mode_, depth_, symbols);
    if (const std::string_view erase = picture_->erase_sequence(); !erase.empty()) {
        // Pictures must go on every way out too; no signal may see half of it.
        sigset_t all, old;
        sigfillset(&all);
        sigprocmask(SIG_BLOCK, &all, &old);
        copy_seq(g_term.restore, sizeof g_term.restore, g_term.restore_len,
                 std::string(erase) + restore_tail_);
        sigprocmask(SIG_SETMASK, &old, nullptr);
    }
    return again;
}

void TermDriver::show(const Frame& frame) {
    if (frame.text) {
        if (mode_ == VideoMode::Text && !dirty_ && frame.text->cells == text_.cells &&
            frame.text->cursor_on == text_.cursor_on &&
            frame.text->cursor_row == text_.cursor_row &&
            frame.text->cursor_col == text_.cursor_col)
            return;
        text_ = *frame.text;
        mode_ = VideoMode::Text;
    } else if (frame.graphics) {
        const GraphicsFrame& g = *frame.graphics;
        const std::size_t n = g.pixels && g.width > 0 && g.height > 0
                                  ? std::size_t(g.width) * std::size_t(g.height)
                                  : 0;
        const bool like = mode_ == frame.mode && pic_.width == g.width && pic_.height == g.height &&
                          pic_.rgb == g.rgb && pic_.pixels.size() == n;
        bool same = like;
        if (like) {
            // Row by row, taking only the rows that differ: a screen that
            // polls for keys shows the same picture many times a second.
            const std::size_t w = std::size_t(g.width);
            for (std::size_t at = 0; at < n; at += w) {
                if (std::memcmp(pic_.pixels.data() + at, g.pixels + at, w) == 0) continue;
                std::memcpy(pic_.pixels.data() + at, g.pixels + at, w);
                same = false;
            }
        } else {
            pic_.width = n ? g.width : 0;
            pic_.height = n ? g.height : 0;
            pic_.rgb = g.rgb;
            pic_.pixels.assign(g.pixels, g.pixels + n);
        }
        static const TextLayer no_layer;
        const TextLayer& layer = g.layer ? *g.layer : no_layer;
        if (layer.cells != pic_.layer.cells) {
            pic_.layer = layer;
            same = false;
        }
        if (same && !dirty_) return;
        if (!same) pic_sent_ = false;
        mode_ = frame.mode;
    } else {
        return;
    }
    dirty_ = true;
    if (monotonic_ms() - last_flush_ >= FRAME_INTERVAL_MS) flush();
}

void TermDriver::flush() {
    drain_wakeups();
    if (!dirty_ || !active_) return;
    std::string out;
    if (screen_.too_small()) {
        if (showing_picture_ && picture_) out += picture_->erase_sequence();
        showing_picture_ = false;
        screen_.encode(text_, out);
    } else if (mode_ == VideoMode::Text) {
        if (showing_picture_) {
            if (picture_) out += picture_->erase_sequence();
            screen_.invalidate();
            showing_picture_ = false;
        }
        screen_.encode(text_, out);
    } else {
        if (choose_graphics() && showing_picture_) {
            // The guessed picture goes, whatever its kind left on the screen.
            out += "\x1b[0m\x1b[H\x1b[2J";
            picture_valid_ = false;
        }
        if (!showing_picture_ || !picture_valid_ || !pic_sent_) {
            // Changes go in place only over the picture the terminal still shows.
            if (!showing_picture_ || !picture_valid_) picture_->invalidate();
            GraphicsFrame g;
            g.width = pic_.width;
            g.height = pic_.height;
            g.pixels = pic_.pixels.data();
            g.rgb = pic_.rgb;
            g.layer = &pic_.layer;
            picture_->encode(g, screen_.rows(), screen_.cols(), cell_w_, cell_h_, out);
            pic_sent_ = true;
            showing_picture_ = true;
            picture_valid_ = true;
            screen_.invalidate();
        }
    }
    if (charset_) {
        converted_.clear();
        charset_->convert(out, converted_);
        out.swap(converted_);
    }
    // A signal's restore sequence must not land inside a frame's sequence.
    const sigset_t hold = held_signals();
    sigset_t old;
    sigprocmask(SIG_BLOCK, &hold, &old);
    write_raw(out_fd_, out.data(), out.size());
    sigprocmask(SIG_SETMASK, &old, nullptr);
    dirty_ = false;
    last_flush_ = monotonic_ms();
}

// With the kitty keyboard protocol Ctrl+C, Ctrl+Z and Ctrl+Backslash come
// as keys rather than as the terminal's signals; they are made the signals
// again. Their bytes never come otherwise: the terminal turns them into
// signals.
bool TermDriver::signal_key(const KeyEvent& ev) const {
    if (!g_term.have_termios || !(g_term.raw.c_lflag & ISIG) || ev.ascii <= 0 || ev.ascii >= 0x20)
        return false;
    for (auto [cc, sig] : {std::pair{VINTR, SIGINT}, {VQUIT, SIGQUIT}, {VSUSP, SIGTSTP}}) {
        if (g_term.raw.c_cc[cc] == ev.ascii) {
            raise(sig);
            return true;
        }
    }
    return false;
}

bool TermDriver::poll(KeyEvent& ev) {
    drain_wakeups();
    read_input();
    if (dirty_ && monotonic_ms() - last_flush_ >= FRAME_INTERVAL_MS) flush();
    while (decoder_.next(ev)) {
        if (ev.is_mouse()) {
            if (to_screen_pixels(ev)) return true;
            continue;
        }
        if (!signal_key(ev)) return true;
    }
    return false;
}

// The decoder's cells to pixels of the screen as the terminal shows it: the
// 80 x 25 frame of a text screen or of block pictures, or the area of a
// pixel picture. A drag may end off the screen (held at its edge); any
// other event there is dropped.
bool TermDriver::to_screen_pixels(KeyEvent& ev) const {
    if (screen_.too_small()) return false;
    int w = TEXT_COLS * 8, h = TEXT_ROWS * 16;
    term::Placement p{screen_.top() + 1, screen_.left() + 1, TEXT_ROWS, TEXT_COLS};
    if (mode_ != VideoMode::Text) {
        if (pic_.width <= 0 || pic_.height <= 0) return false;
        w = pic_.width;
        h = pic_.height;
        if (showing_picture_ && picture_) p = picture_->placement();
    }
    const auto at = [&](int col, int row, int& x, int& y) {
        return term::screen_pixel(p, w, h, row, col, x, y);
    };
    if (ev.mouse == Mouse::Drag) {
        if (!at(ev.x0, ev.y0, ev.x0, ev.y0)) return false;
        return at(std::clamp(ev.x, p.col, p.col + p.cols - 1),
                  std::clamp(ev.y, p.row, p.row + p.rows - 1), ev.x, ev.y);
    }
    if (!at(ev.x, ev.y, ev.x, ev.y)) return false;
    ev.x0 = ev.x;
    ev.y0 = ev.y;
    return true;
}

void TermDriver::wait(int timeout_ms) {
    read_input();
    if (!decoder_.empty()) return;
    flush();
    if (closed_) return;
    const int64_t start = monotonic_ms();
    for (;;) {
        int64_t t = timeout_ms < 0 ? -1 : start + timeout_ms - monotonic_ms();
        if (timeout_ms >= 0 && t <= 0) return;
        const int64_t dl = decoder_.deadline();
        if (dl >= 0)
            t = t < 0 ? std::max<int64_t>(dl - monotonic_ms(), 0)
                      : std::min<int64_t>(t, std::max<int64_t>(dl - monotonic_ms(), 0));
        // Asleep until a key, a resize or resume (the wake pipe), a signal
        // or the time asked for; nothing else wakes it.
        pollfd pfds[2] = {{wake_rd_, POLLIN, 0}, {closed_ ? -1 : in_fd_, POLLIN, 0}};
        const int r = ::poll(pfds, 2, static_cast<int>(std::min<int64_t>(t, 1 << 30)));
        if (r < 0 && errno != EINTR) return;
        if (pfds[0].revents) g_term.woken = 1;
        if (g_term.woken) {
            drain_wakeups();
            flush();  // a resized or resumed terminal gets its screen at once
        }
        read_input();
        if (late_answer() && mode_ != VideoMode::Text) {
            dirty_ = true;
            flush();
        }
        if (!decoder_.empty() || closed_ || r < 0) return;
    }
}

TimeOfDay TermDriver::now() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    std::tm tm{};
    localtime_r(&ts.tv_sec, &tm);
    return {tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ts.tv_nsec / 10'000'000)};
}

}  // namespace

std::unique_ptr<Driver> make_terminal_driver(std::string* refusal) {
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO) || g_term.armed) return nullptr;
    // A terminal that says it cannot move the cursor cannot show a screen.
    if (env_is("TERM", "dumb")) return nullptr;
    // A locale that names no character set keeps UTF-8, which most
    // terminals take whatever the locale says.
    const std::string cs =
        term::charset_from_environment(std::getenv("DPLANE_CHARSET"), std::getenv("LC_ALL"),
                                       std::getenv("LC_CTYPE"), std::getenv("LANG"));
    std::unique_ptr<term::OutputCharset> charset;
    if (!cs.empty() && !term::is_utf8(cs)) {
        charset = term::OutputCharset::open(cs);
        if (!charset) {
            if (refusal) *refusal = term::charset_refusal(cs);
            return nullptr;
        }
    }
    return std::make_unique<TermDriver>(STDIN_FILENO, STDOUT_FILENO, std::move(charset));
}

}  // namespace dplane::platform
