// Bytes and time the terminal driver spends: a whole screen, the change one
// key makes in the program's menus and tables at each colour depth, the
// decoding of Esc, and the start-up on a terminal that never answers.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/title.hpp"
#include "model/cp866.hpp"
#include "model/state.hpp"
#include "platform/display.hpp"
#include "platform/headless.hpp"
#include "platform/term/key_decoder.hpp"
#include "platform/term/screen_encoder.hpp"
#include "platform/term/term_driver.hpp"
#include "ui/kit.hpp"

using namespace dplane::platform;
using namespace dplane::platform::term;

namespace {

// A menu screen: the background pattern, a table, a bar with one item lit.
TextFrame menu(int lit) {
    TextFrame f;
    for (auto& c : f.cells) c = {0xB0, 7, 3};
    for (int r = 5; r <= 20; ++r)
        for (int c = 10; c <= 70; ++c)
            f.cells[std::size_t((r - 1) * 80 + c - 1)] = {uint8_t('0' + (r * c) % 10), 15, 1};
    const std::string items = dplane::utf8_to_cp866(
        " Ввод     Расчет    Таблица   График    Файл      Выход                          ");
    for (int c = 1; c <= 80; ++c) {
        const bool on = (c - 1) / 10 == lit;
        f.cells[std::size_t(c - 1)] = {uint8_t(items[std::size_t(c - 1)]), uint8_t(on ? 0 : 15),
                                       uint8_t(on ? 7 : 5)};
    }
    f.cursor_on = false;
    return f;
}

void BM_FullRedraw(benchmark::State& state) {
    const auto depth = static_cast<ColorDepth>(state.range(0));
    ScreenEncoder enc(depth);
    const TextFrame f = menu(0);
    std::string out;
    for (auto _ : state) {
        out.clear();
        enc.invalidate();
        enc.encode(f, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["bytes"] = double(out.size());
}
BENCHMARK(BM_FullRedraw)
    ->Arg(int(ColorDepth::TrueColor))
    ->Arg(int(ColorDepth::Palette256))
    ->Arg(int(ColorDepth::Ansi16));

void BM_MenuKey(benchmark::State& state) {
    ScreenEncoder enc(ColorDepth::TrueColor);
    const TextFrame a = menu(0), b = menu(1);
    std::string out;
    enc.encode(a, out);
    bool flip = false;
    for (auto _ : state) {
        out.clear();
        enc.encode(flip ? a : b, out);
        flip = !flip;
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["bytes"] = double(out.size());
}
BENCHMARK(BM_MenuKey);

// One cell at a time, alternately at two places far apart.
void BM_OneCell(benchmark::State& state) {
    ScreenEncoder enc(ColorDepth::TrueColor);
    TextFrame f = menu(0);
    std::string out;
    enc.encode(f, out);
    const std::size_t at[2] = {12 * 80 + 40, 2 * 80 + 69};
    std::size_t i = 0;
    for (auto _ : state) {
        Cell& c = f.cells[at[i++ % 2]];
        c.ch = c.ch == 'X' ? 'Y' : 'X';
        out.clear();
        enc.encode(f, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["bytes"] = double(out.size());
}
BENCHMARK(BM_OneCell);

// The program's own screens: it runs in memory on a driver that hands out
// the keys of a script and keeps the text screen as it was at each key.
class Recorder final : public Driver {
  public:
    explicit Recorder(std::vector<KeyEvent> keys) : keys_(std::move(keys)) {}
    void show(const Frame& f) override {
        if (f.text) last_ = *f.text;
    }
    bool poll(KeyEvent& ev) override {
        if (next_ >= keys_.size()) return false;
        screens.push_back(last_);
        ev = keys_[next_++];
        return true;
    }
    void wait(int) override {}
    TimeOfDay now() override { return {}; }
    bool input_closed() const override { return next_ >= keys_.size(); }
    std::vector<TextFrame> screens;  // screens[i]: what key i was pressed on

  private:
    std::vector<KeyEvent> keys_;
    std::size_t next_ = 0;
    TextFrame last_{};
};

// The screens at the last `tail` keys of the script, and the one after.
std::vector<TextFrame> program_screens(const std::string& script, std::size_t tail) {
    KeyScript items;
    std::string error;
    std::vector<KeyEvent> keys;
    if (!parse_key_script(script + " Esc", items, error)) return {};
    for (const auto& it : items)
        if (it.kind == ScriptItem::Kind::Key) keys.push_back(it.key);
    namespace fs = std::filesystem;
    const fs::path dir =
        fs::temp_directory_path() / ("dplane_term_bench_" + std::to_string(getpid()));
    fs::create_directories(dir);
    const fs::path old = fs::current_path();
    fs::current_path(dir);
    Recorder rec(keys);
    try {
        auto s = std::make_unique<dplane::State>();
        Display d(rec);
        dplane::app::run(d, *s);
    } catch (...) {
        // The end of the script ends the program.
    }
    fs::current_path(old);
    std::error_code ec;
    fs::remove_all(dir, ec);
    // The last key is the Esc added above: its screen is the one after the
    // last key asked for.
    if (rec.screens.size() < tail + 1) return {};
    return {rec.screens.end() - std::ptrdiff_t(tail) - 1, rec.screens.end()};
}

constexpr std::string_view ROAD =
    "Space F1 \"0\" Right \"3\" Enter \"1\" Enter Right Right \"1\" Down Left Left \"1\" Down "
    "Right \"1\" Down \"1\" Enter Right Right Right Enter";

// Bytes for each step through a run of screens, the worst and the mean, at
// a colour depth, on an xterm-like terminal (1) or on one without erases
// and scroll regions (0).
void encode_steps(benchmark::State& state, const std::vector<TextFrame>& screens) {
    if (screens.size() < 2) {
        state.SkipWithError("the program's screens were not reached");
        return;
    }
    const auto depth = static_cast<ColorDepth>(state.range(0));
    const TextCaps caps = state.range(1) ? TextCaps{} : TextCaps{false, false, false, false};
    std::size_t worst = 0, total = 0;
    for (auto _ : state) {
        ScreenEncoder enc(depth, caps);
        std::string out;
        enc.encode(screens[0], out);
        worst = total = 0;
        for (std::size_t i = 1; i < screens.size(); ++i) {
            out.clear();
            enc.encode(screens[i], out);
            worst = std::max(worst, out.size());
            total += out.size();
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["bytes_max"] = double(worst);
    state.counters["bytes_mean"] = double(total) / double(screens.size() - 1);
}

// The arrow along the results menu's bar: the lit item and the hint below.
void BM_ProgramMenuArrow(benchmark::State& state) {
    static const auto screens = program_screens(
        std::string(ROAD) + " Right Right Right Right Right Right Right Left Left", 9);
    encode_steps(state, screens);
}

// The arrow back and forth between the input menu's first two items, as
// tools/measure-performance.sh walks it.
void BM_InputMenuArrow(benchmark::State& state) {
    static const auto screens =
        program_screens(std::string(ROAD.substr(0, ROAD.rfind(" Right Right Right Enter"))) +
                            " Right Left Right Left",
                        4);
    encode_steps(state, screens);
}

// Esc on the table: the results menu comes back in place of all its rows.
void BM_ProgramLeaveTable(benchmark::State& state) {
    static const auto screens = program_screens(std::string(ROAD) + " Right Enter Esc", 1);
    encode_steps(state, screens);
}

// Down on the boundary table's last row: the table scrolls by one.
void BM_ProgramTableDown(benchmark::State& state) {
    std::string keys = std::string(ROAD) + " Right Enter";
    for (int i = 0; i < 19 + 12; ++i) keys += " Down";
    static const auto screens = program_screens(keys, 12);
    encode_steps(state, screens);
}

// Up on its first row, after going down a page and more.
void BM_ProgramTableUp(benchmark::State& state) {
    std::string keys = std::string(ROAD) + " Right Enter";
    for (int i = 0; i < 40; ++i) keys += " Down";
    for (int i = 0; i < 19 + 12; ++i) keys += " Up";
    static const auto screens = program_screens(keys, 12);
    encode_steps(state, screens);
}

#define DEPTHS_AND_CAPS                                                    \
    ArgsProduct({{int(ColorDepth::TrueColor), int(ColorDepth::Palette256), \
                  int(ColorDepth::Ansi16), int(ColorDepth::Ansi8)},        \
                 {1, 0}})                                                  \
        ->ArgNames({"depth", "caps"})
BENCHMARK(BM_ProgramMenuArrow)->DEPTHS_AND_CAPS;
BENCHMARK(BM_InputMenuArrow)->DEPTHS_AND_CAPS;
BENCHMARK(BM_ProgramLeaveTable)->DEPTHS_AND_CAPS;
BENCHMARK(BM_ProgramTableDown)->DEPTHS_AND_CAPS;
BENCHMARK(BM_ProgramTableUp)->DEPTHS_AND_CAPS;

// How long after its bytes Esc is a key, on the decoder's clock: at once in
// the kitty protocol's form, after the timeout as a lone byte.
void BM_EscDecode(benchmark::State& state) {
    const bool kitty = state.range(0) != 0;
    const std::string bytes = kitty ? "\x1b[27u" : "\x1b";
    int64_t latency = 0;
    for (auto _ : state) {
        KeyDecoder d;
        KeyEvent ev;
        int64_t t = 0;
        d.feed(bytes, t);
        while (!d.next(ev)) d.tick(++t);
        latency = t;
        benchmark::DoNotOptimize(ev);
    }
    state.counters["esc_ms"] = double(latency);
}
BENCHMARK(BM_EscDecode)->Arg(1)->Arg(0);

// The driver in a child forked onto a pseudo-terminal: a plain xterm, no
// settings from the environment; without one the child ends.
std::unique_ptr<Driver> child_driver() {
    setenv("TERM", "xterm-256color", 1);
    unsetenv("TMUX");
    unsetenv("DPLANE_ESC_TIMEOUT_MS");
    unsetenv("DPLANE_TERM_GRAPHICS");
    auto drv = make_terminal_driver();
    if (!drv) _exit(2);
    return drv;
}

// From Esc typed on a pseudo-terminal to the last byte of the screen it
// changes: a terminal with the kitty keyboard protocol (1) sends it as a
// sequence of its own; one without (0) sends the lone byte, a key only
// after the timeout.
void BM_EscPty(benchmark::State& state) {
    const bool kitty = state.range(0) != 0;
    winsize ws{};
    ws.ws_row = 25;
    ws.ws_col = 80;
    int master = -1;
    const pid_t pid = forkpty(&master, nullptr, nullptr, &ws);
    if (pid < 0) {
        state.SkipWithError("no pseudo-terminal");
        return;
    }
    if (pid == 0) {
        auto drv = child_driver();
        TextFrame f;
        int n = 0;
        for (;;) {
            Frame fr;
            fr.text = &f;
            drv->show(fr);
            KeyEvent ev;
            if (drv->poll(ev)) {
                if (ev.scan != dplane::key::ESC) break;
                f.cells[0].ch = uint8_t('0' + ++n % 10);
                continue;
            }
            if (drv->input_closed()) break;
            drv->wait(-1);
        }
        drv->shutdown();
        _exit(0);
    }
    auto read_some = [master](int timeout_ms) {
        pollfd p{master, POLLIN, 0};
        if (::poll(&p, 1, timeout_ms) <= 0) return std::string();
        char buf[65536];
        const ssize_t n = ::read(master, buf, sizeof buf);
        return n > 0 ? std::string(buf, std::size_t(n)) : std::string();
    };
    std::string seen;
    while (seen.find("\x1b[c") == std::string::npos) {
        const std::string more = read_some(2000);
        if (more.empty()) break;
        seen += more;
    }
    const std::string reply = kitty ? "\x1b[?1u\x1b[?62;22c" : "\x1b[?62;22c";
    [[maybe_unused]] ssize_t w = ::write(master, reply.data(), reply.size());
    while (!read_some(50).empty()) {
    }
    const std::string esc = kitty ? "\x1b[27u" : "\x1b";
    int n = 0;
    for (auto _ : state) {
        // The changed cell is the last byte of the answer.
        const char digit = char('0' + ++n % 10);
        const auto start = std::chrono::steady_clock::now();
        w = ::write(master, esc.data(), esc.size());
        std::string got;
        for (std::string more; got.find(digit) == std::string::npos;) {
            if ((more = read_some(1000)).empty()) break;
            got += more;
        }
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (got.find(digit) == std::string::npos) {
            state.SkipWithError("no answer to Esc");
            break;
        }
    }
    w = ::write(master, "q", 1);
    waitpid(pid, nullptr, 0);
    ::close(master);
}
BENCHMARK(BM_EscPty)->Arg(1)->Arg(0)->UseManualTime()->Iterations(20)->Unit(
    benchmark::kMillisecond);

// From the start of the driver on a pseudo-terminal to the first picture
// on it, the terminal silent (0) or answering each query at once (1).
void BM_StartupPty(benchmark::State& state) {
    const bool answers = state.range(0) != 0;
    for (auto _ : state) {
        int master = -1;
        const auto start = std::chrono::steady_clock::now();
        const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
        if (pid < 0) {
            state.SkipWithError("no pseudo-terminal");
            return;
        }
        if (pid == 0) {
            auto drv = child_driver();
            std::vector<uint8_t> px(640 * 480, 1);
            GraphicsFrame g{640, 480, px.data(), PC_PALETTE};
            Frame f;
            f.mode = VideoMode::VGA;
            f.graphics = &g;
            drv->show(f);
            drv->wait(0);
            drv->shutdown();
            _exit(0);
        }
        std::string seen;
        bool answered = false;
        for (;;) {
            pollfd p{master, POLLIN, 0};
            if (::poll(&p, 1, 2000) <= 0) break;
            char buf[65536];
            const ssize_t n = ::read(master, buf, sizeof buf);
            if (n <= 0) break;
            seen.append(buf, std::size_t(n));
            if (answers && !answered && seen.find("\x1b[c") != std::string::npos) {
                const std::string reply = "\x1b[?1u\x1b[?62;22c";
                [[maybe_unused]] ssize_t w = ::write(master, reply.data(), reply.size());
                answered = true;
            }
        }
        int status = 0;
        waitpid(pid, &status, 0);
        ::close(master);
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        state.SetIterationTime(ms / 1000.0);
        state.counters["ms"] = ms;
    }
}
BENCHMARK(BM_StartupPty)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

}  // namespace
