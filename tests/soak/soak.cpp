// dplane_soak: the whole program on seeded random keys, weighted towards the
// keys of the screen on show. Each run is a child process in a fresh folder
// of its own; a crash, a sanitizer report, a key not answered within its CPU
// budget (a second; four in a sanitized build, which runs about that much
// slower) or a file written outside the folder fails the soak, and the keys
// of the failing run are written as a key script that replays it:
//   dplane --headless --keys FILE --snap snaps   (in a folder with dplane.hlp)
#include <pthread.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/title.hpp"
#include "model/state.hpp"
#include "platform/display.hpp"
#include "platform/headless.hpp"
#include "tests/soak/screen_id.hpp"
#include "ui/kit.hpp"

// A sanitizer report ends the child at once, so that the soak sees it.
extern "C" const char* __ubsan_default_options() {
    return "halt_on_error=1:print_stacktrace=1";
}

namespace fs = std::filesystem;
using namespace dplane;

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool SANITIZED = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool SANITIZED = true;
#else
constexpr bool SANITIZED = false;
#endif
#else
constexpr bool SANITIZED = false;
#endif
// The CPU budget of one key; a sanitized Debug build runs the program about
// this many times slower.
constexpr long long KEY_BUDGET_MS = 1000;
constexpr long long SANITIZER_FACTOR = 4;
// A child that takes no CPU and asks for no key this long is stuck in a wait.
constexpr long long STALL_MS = 60000;

constexpr std::size_t MAX_RUN_KEYS = 8192;
constexpr std::size_t MAX_SCREENS = 160;
constexpr int HANG_STATUS = 86;

enum class Outcome : int { Running, Ended, Exception, Hang, Stall };

// What a child leaves for the soak, in memory both share.
struct RunLog {
    std::atomic<std::uint64_t> requests{0};  // idle key requests so far
    std::atomic<int> outcome{0};
    std::uint32_t nkeys = 0;
    long long max_gap_ms = 0;  // the longest CPU time a key took
    std::array<KeyEvent, MAX_RUN_KEYS> keys{};
    std::array<std::uint8_t, MAX_RUN_KEYS> after_busy{};  // the key came after a computation
    std::array<std::uint16_t, MAX_RUN_KEYS> screen{};     // the screen the key was pressed on
    std::array<std::uint32_t, MAX_SCREENS> hits{};
    std::array<char, 512> message{};
};

// A RunLog in anonymous shared memory, mapped before the fork.
class SharedLog {
  public:
    SharedLog() {
        void* p = ::mmap(nullptr, sizeof(RunLog), PROT_READ | PROT_WRITE,
                         MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) throw std::runtime_error("mmap failed");
        log_ = std::construct_at(static_cast<RunLog*>(p));
    }
    ~SharedLog() {
        std::destroy_at(log_);
        ::munmap(log_, sizeof(RunLog));
    }
    SharedLog(const SharedLog&) = delete;
    SharedLog& operator=(const SharedLog&) = delete;
    RunLog& operator*() const { return *log_; }

  private:
    RunLog* log_ = nullptr;
};

void set_message(RunLog& log, const std::string& m) {
    const std::size_t n = std::min(m.size(), log.message.size() - 1);
    std::memcpy(log.message.data(), m.data(), n);
    log.message[n] = '\0';
}

// The program's driver in a child: a key for every idle request, drawn for
// the screen on show; none during a computation (a user who waits). The
// clock runs as the headless driver's does, so the recorded keys replay.
class SoakDriver : public platform::Driver {
  public:
    SoakDriver(RunLog& log, std::vector<KeyEvent> prefix, std::uint64_t seed, std::size_t cap,
               const soak::ScreenReader& reader, std::optional<fs::path> dump)
        : log_(log),
          prefix_(std::move(prefix)),
          rng_(seed),
          cap_(cap),
          reader_(reader),
          dump_(std::move(dump)) {}

    void show(const platform::Frame& f) override { frame_ = f; }

    bool poll(KeyEvent& ev) override {
        ms_ += TICK_MS;
        if (log_.nkeys >= cap_) {
            ev = KeyEvent{};
            return false;
        }
        const bool graphics = frame_.mode != platform::VideoMode::Text;
        std::string text = reader_.text(frame_);
        if (graphics) {
            text += context_;
        } else if (frame_.text) {
            // Only a menu bar opens a graphics screen; help and dialogs over
            // one go back to it.
            std::string ctx = soak::menu_context(*frame_.text);
            if (!ctx.ends_with("\n#")) context_ = std::move(ctx);
        }
        std::size_t id = soak::identify(text, graphics);
        if (graphics && id + 1 == soak::screens().size() && last_graphics_)
            id = *last_graphics_;  // a graphics screen shown again on the way back
        else if (graphics)
            last_graphics_ = id;
        if (dump_ && soak::screens()[id].name[0] == 'u') dump(text);
        const std::uint32_t n = log_.nkeys;
        if (n < prefix_.size()) {
            ev = prefix_[n];
        } else {
            if (queued_.empty()) queued_ = soak::choose_keys(soak::screens()[id], rng_);
            ev = queued_.front();
            queued_.erase(queued_.begin());
        }
        log_.keys[n] = ev;
        log_.after_busy[n] = busy_ ? 1 : 0;
        log_.screen[n] = static_cast<std::uint16_t>(id);
        ++log_.hits[id];
        busy_ = false;
        log_.nkeys = n + 1;
        log_.requests.fetch_add(1, std::memory_order_release);
        return true;
    }
    bool poll_busy(KeyEvent& ev) override {
        ms_ += TICK_MS;
        busy_ = true;
        ev = KeyEvent{};
        return false;
    }
    void wait(int timeout_ms) override {
        if (log_.nkeys < cap_ || timeout_ms < 0) return;
        ms_ += timeout_ms;
    }
    platform::TimeOfDay now() override {
        ms_ += TICK_MS;
        const long long day = 24LL * 3600 * 100;
        const long long t = (12LL * 3600 * 100 + ms_ / 10) % day;
        platform::TimeOfDay tod;
        tod.hours = static_cast<int>(t / 360000);
        tod.minutes = static_cast<int>(t / 6000 % 60);
        tod.seconds = static_cast<int>(t / 100 % 60);
        tod.hundredths = static_cast<int>(t % 100);
        return tod;
    }
    int64_t steady_us() const override { return ms_ * 1000; }
    bool input_closed() const override { return log_.nkeys >= cap_; }

  private:
    static constexpr long long TICK_MS = 10;

    void dump(const std::string& text) {
        const std::string name = std::to_string(std::hash<std::string>{}(text.substr(0, 400)));
        std::ofstream(*dump_ / (name + ".txt")) << text;
    }

    RunLog& log_;
    std::vector<KeyEvent> prefix_;
    std::mt19937_64 rng_;
    std::size_t cap_;
    const soak::ScreenReader& reader_;
    std::optional<fs::path> dump_;
    platform::Frame frame_{};
    std::string context_{soak::START_CONTEXT};
    std::optional<std::size_t> last_graphics_;
    std::vector<KeyEvent> queued_;  // the rest of a number being typed
    bool busy_ = false;
    long long ms_ = 0;
};

long long cpu_ms(clockid_t id) {
    timespec ts{};
    ::clock_gettime(id, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Watches the program's thread: the CPU it spends between two key requests
// must stay within the budget.
class Watchdog {
  public:
    Watchdog(RunLog& log, long long budget_ms) : log_(log), budget_ms_(budget_ms) {
        ::pthread_getcpuclockid(::pthread_self(), &clock_);
        thread_ = std::thread([this] { watch(); });
    }
    ~Watchdog() {
        stop_ = true;
        thread_.join();
    }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

  private:
    void watch() {
        using namespace std::chrono;
        std::uint64_t seen = log_.requests.load(std::memory_order_acquire);
        long long base = cpu_ms(clock_);
        auto wall = steady_clock::now();
        while (!stop_) {
            std::this_thread::sleep_for(milliseconds(5));
            const std::uint64_t now = log_.requests.load(std::memory_order_acquire);
            const long long cpu = cpu_ms(clock_);
            if (now != seen) {
                log_.max_gap_ms = std::max(log_.max_gap_ms, cpu - base);
                seen = now;
                base = cpu;
                wall = steady_clock::now();
                continue;
            }
            const long long wall_ms =
                duration_cast<milliseconds>(steady_clock::now() - wall).count();
            if (cpu - base > budget_ms_ || wall_ms > STALL_MS) {
                const bool hang = cpu - base > budget_ms_;
                set_message(log_, hang ? "key " + std::to_string(log_.nkeys) + " not answered in " +
                                             std::to_string(cpu - base) + " ms of CPU"
                                       : "no key asked for in " + std::to_string(wall_ms) +
                                             " ms with no CPU used");
                log_.outcome = static_cast<int>(hang ? Outcome::Hang : Outcome::Stall);
                std::_Exit(HANG_STATUS);
            }
        }
        log_.max_gap_ms = std::max(log_.max_gap_ms, cpu_ms(clock_) - base);
    }

    RunLog& log_;
    long long budget_ms_;
    clockid_t clock_{};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

struct RunPlan {
    std::uint64_t seed = 0;
    std::vector<KeyEvent> prefix;
    std::size_t cap = 0;
    fs::path folder;
};

struct Options {
    std::uint64_t seed = 1;
    std::uint64_t keys = 20000;
    std::size_t run_keys = 2000;
    long long budget_ms = KEY_BUDGET_MS * (SANITIZED ? SANITIZER_FACTOR : 1);
    std::vector<std::string> replay;
    fs::path replay_dir;
    fs::path fail_dir = ".";
    fs::path help_file;
    std::optional<fs::path> dump;
    bool require = false;
    bool quiet = false;
};

// The child: the program as main runs it, on the soak driver, in its folder.
[[noreturn]] void child(const RunPlan& plan, RunLog& log, const Options& o,
                        const soak::ScreenReader& reader) {
    std::error_code ec;
    fs::current_path(plan.folder, ec);
    ::setenv("HOME", plan.folder.c_str(), 1);
    ::setenv("TMPDIR", plan.folder.c_str(), 1);
    int status = 0;
    {
        Watchdog dog(log, o.budget_ms);
        SoakDriver driver(log, plan.prefix, plan.seed, plan.cap, reader, o.dump);
        try {
            auto state = std::make_unique<State>();
            platform::Display display(driver);
            try {
                app::run(display, *state);
            } catch (const ui::ProgramEnd&) {
            }
            log.outcome = static_cast<int>(Outcome::Ended);
        } catch (const std::exception& e) {
            set_message(log, std::string("the program stopped on an exception: ") + e.what());
            log.outcome = static_cast<int>(Outcome::Exception);
            status = 1;
        }
    }
    std::exit(status);  // through exit, so that the leak check runs
}

// --- files outside the run folders ------------------------------------------

// How a folder is watched: a program's file may land in any of them, but
// the soak's own output (redirected into the current folder) and other
// programs' temp files may change there too.
enum class Watch { Everything, NewOrRemoved, OwnNames };

using Listing = std::map<std::string, std::pair<std::uintmax_t, fs::file_time_type>>;

// The size a listing gives an entry whose changes do not count.
constexpr std::uintmax_t CHANGES_UNWATCHED = ~std::uintmax_t{0};

void list_into(Listing& out, const fs::path& dir, bool recursive, Watch how,
               const std::set<fs::path>& skip) {
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) return;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path p = it->path();
        if (skip.count(p)) continue;
        const std::string name = p.filename().string();
        // Other soaks' work folders may come and go beside this one's.
        if (how == Watch::OwnNames &&
            (!(name.starts_with("dplane") || name.starts_with("DPLANE")) ||
             name.starts_with("dplane_soak_")))
            continue;
        std::error_code e2;
        const bool is_dir = it->is_directory(e2) && !it->is_symlink(e2);
        if (is_dir) {
            // Other tests' temp folders; the build folders and the history.
            if (how == Watch::OwnNames ||
                (recursive && (name == ".git" || name.starts_with("build"))))
                continue;
            out[p.string()] = {0, fs::file_time_type{}};
            if (recursive) list_into(out, p, true, how, skip);
            continue;
        }
        if (how == Watch::NewOrRemoved) {
            out[p.string()] = {CHANGES_UNWATCHED, fs::file_time_type{}};
            continue;
        }
        const auto size = it->is_regular_file(e2) ? it->file_size(e2) : 0;
        out[p.string()] = {size, it->last_write_time(e2)};
    }
}

struct Watched {
    fs::path dir;
    bool recursive;
    Watch how;
};

Listing snapshot(const std::vector<Watched>& dirs, const std::set<fs::path>& skip) {
    Listing l;
    for (const auto& w : dirs) list_into(l, w.dir, w.recursive, w.how, skip);
    return l;
}

std::vector<std::string> changed(const Listing& before, const Listing& after) {
    std::vector<std::string> out;
    for (const auto& [p, v] : after) {
        auto it = before.find(p);
        if (it == before.end())
            out.push_back("new: " + p);
        else if (it->second != v && it->second.first != CHANGES_UNWATCHED)
            out.push_back("changed: " + p);
    }
    for (const auto& [p, v] : before)
        if (!after.count(p)) out.push_back("removed: " + p);
    return out;
}

// --- runs -----------------------------------------------------------------

std::vector<KeyEvent> keys_of(const std::string& script) {
    platform::KeyScript items;
    std::string error;
    std::vector<KeyEvent> out;
    if (!platform::parse_key_script(script, items, error)) {
        std::cerr << "dplane_soak: " << error << "\n";
        std::exit(2);
    }
    for (const auto& it : items)
        if (it.kind == platform::ScriptItem::Kind::Key) out.push_back(it.key);
    return out;
}

// Roads into the modes, so that the runs start in every one of them.
const std::vector<std::vector<KeyEvent>>& starts() {
    static const std::vector<std::vector<KeyEvent>> s = [] {
        const std::string input =
            "Space F1 0 Right 3 Enter 1 Enter Right Right 1 Down Left Left 1 Down Right 1 Down 1 "
            "Enter ";
        const std::string model = "Space F2 0 Right 3 Enter 2 Right 1 Down 3 Down 3 Down 1 Enter ";
        const std::string closed = model + "Right Right Enter ";
        return std::vector<std::vector<KeyEvent>>{
            {},
            keys_of(input),
            keys_of(input + "Right Right Right Enter"),
            keys_of(input + "Right Right Right Enter Enter"),
            keys_of(input + "Right Right Right Enter Enter F7"),
            keys_of(model),
            keys_of(model + "Right Right Right Right Enter Enter F8"),
            keys_of(closed),
            keys_of(closed + "Right Right Right Enter"),
            keys_of(closed + "Right Right Right Right Enter"),
            keys_of(closed + "Right Right Right Right Right Enter"),
            keys_of(closed + "Left Left Enter"),
            keys_of(model + "Right Right Right Right Right Right Enter"),
            keys_of("Space F1 2 Right 2 0 Enter"),  // the highest orders
            keys_of("Space F2 5 Right 2 0 Enter"),
            keys_of("Space F3"),
            keys_of("Space"),
        };
    }();
    return s;
}

std::uint64_t mix(std::uint64_t x) {
    x += 0x9E3779B97F4A7C15ULL;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
    return x ^ (x >> 31);
}

// The keys of a run as a key script; a Snap before a key that came after a
// computation makes the headless driver hold it back from the computation's
// key checks, as the soak did.
std::string script_of(const RunLog& log) {
    std::string s;
    int on_line = 0;
    for (std::uint32_t i = 0; i < log.nkeys; ++i) {
        if (log.after_busy[i]) {
            s += on_line ? " Snap" : "Snap";
            ++on_line;
        }
        const std::string t = soak::key_token(log.keys[i]);
        if (t == "\"") {
            s += (on_line ? "\n" : "") + t + "\n";
            on_line = 0;
            continue;
        }
        s += (on_line ? " " : "") + t;
        if (++on_line >= 16) {
            s += "\n";
            on_line = 0;
        }
    }
    if (on_line) s += "\n";
    return s;
}

struct Totals {
    std::uint64_t keys = 0, runs = 0, failures = 0;
    long long max_gap_ms = 0;
    std::array<std::uint64_t, MAX_SCREENS> hits{};
    std::array<std::uint64_t, MAX_SCREENS> runs_reaching{};
};

// One run in a child; false when it failed (reported, its keys written).
bool run_one(const RunPlan& plan, const std::string& label, const Options& o,
             const soak::ScreenReader& reader, Totals& tot) {
    std::error_code ec;
    fs::remove_all(plan.folder, ec);
    fs::create_directories(plan.folder);
    if (!o.help_file.empty()) fs::copy_file(o.help_file, plan.folder / "dplane.hlp", ec);
    SharedLog shared;
    RunLog& log = *shared;
    std::cout.flush();
    std::cerr.flush();
    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) child(plan, log, o, reader);
    int status = 0;
    ::waitpid(pid, &status, 0);

    ++tot.runs;
    tot.keys += log.nkeys;
    tot.max_gap_ms = std::max(tot.max_gap_ms, log.max_gap_ms);
    for (std::size_t i = 0; i < MAX_SCREENS; ++i) {
        tot.hits[i] += log.hits[i];
        if (log.hits[i]) ++tot.runs_reaching[i];
    }
    const auto outcome = static_cast<Outcome>(log.outcome.load());
    const bool clean = WIFEXITED(status) && WEXITSTATUS(status) == 0 && outcome == Outcome::Ended;
    if (clean) {
        fs::remove_all(plan.folder, ec);
        return true;
    }
    ++tot.failures;
    std::string what;
    if (outcome == Outcome::Hang || outcome == Outcome::Stall || outcome == Outcome::Exception)
        what = log.message.data();
    else if (WIFSIGNALED(status))
        what = "the program died on signal " + std::to_string(WTERMSIG(status));
    else
        what = "the program exited with status " + std::to_string(WEXITSTATUS(status)) +
               " (a crash or a sanitizer report: see above)";
    const fs::path script = o.fail_dir / ("soak-" + label + ".keys");
    // The run's folder as the program left it, beside the script.
    const fs::path kept = o.fail_dir / ("soak-" + label + ".folder");
    fs::remove_all(kept, ec);
    fs::copy(plan.folder, kept, fs::copy_options::recursive, ec);
    fs::remove_all(plan.folder, ec);
    std::ofstream(script) << "# dplane_soak " << label << ": " << what << "\n" << script_of(log);
    std::cerr << "\nFAIL " << label << ": " << what << "\n  keys: " << log.nkeys << ", last on '"
              << (log.nkeys ? soak::screens()[log.screen[log.nkeys - 1]].name : "-")
              << "'\n  last keys:";
    for (std::uint32_t i = log.nkeys > 20 ? log.nkeys - 20 : 0; i < log.nkeys; ++i)
        std::cerr << " " << soak::key_token(log.keys[i]);
    std::cerr << "\n  replay: dplane --headless --keys " << fs::absolute(script).string()
              << " --snap snaps   (in a folder with dplane.hlp; the run's folder is kept as "
              << kept.string() << ")\n  script:\n"
              << script_of(log) << "\n";
    return false;
}

// Screens a short soak must reach.
constexpr std::array REQUIRED{"text title",
                              "graphic title",
                              "dpart orders",
                              "dpart numerator",
                              "dpart denominator",
                              "dpart input menu",
                              "region menu",
                              "region table",
                              "region plot",
                              "optimisation form",
                              "optimisation simplex",
                              "modelling orders",
                              "modelling coefficients W",
                              "modelling coefficients closed",
                              "modelling menu open",
                              "modelling menu closed",
                              "step menu",
                              "frequency menu",
                              "frequency kind",
                              "frequency graph",
                              "mikhailov menu",
                              "mikhailov system question",
                              "error coefficients",
                              "error transfer function",
                              "stability margins",
                              "calculator",
                              "help: calculator",
                              "help: region plot",
                              "colours menu",
                              "colours: element",
                              "colours: view",
                              "file name dialog"};

std::uint64_t number(const std::string& s) {
    try {
        return std::stoull(s);
    } catch (const std::exception&) {
        std::cerr << "dplane_soak: not a number: " << s << "\n";
        std::exit(2);
    }
}

Options parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::cerr << "dplane_soak: " << a << " needs a value\n";
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--seed")
            o.seed = number(value());
        else if (a == "--keys")
            o.keys = number(value());
        else if (a == "--run-keys")
            o.run_keys = std::clamp<std::size_t>(number(value()), 1, MAX_RUN_KEYS);
        else if (a == "--budget-ms")
            o.budget_ms = static_cast<long long>(number(value()));
        else if (a == "--replay")
            o.replay.push_back(value());
        else if (a == "--replay-dir")
            o.replay_dir = value();
        else if (a == "--fail-dir")
            o.fail_dir = value();
        else if (a == "--help-file")
            o.help_file = value();
        else if (a == "--dump")
            o.dump = value();
        else if (a == "--require")
            o.require = true;
        else if (a == "--quiet")
            o.quiet = true;
        else {
            std::cerr << "usage: dplane_soak [--seed N] [--keys N] [--run-keys N] [--budget-ms N]\n"
                         "       [--replay FILE]... [--replay-dir DIR] [--fail-dir DIR]\n"
                         "       [--help-file dplane.hlp] [--dump DIR] [--require] [--quiet]\n";
            std::exit(2);
        }
    }
    return o;
}

std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

// An exception that escapes ends the soak as the failure it is.
int main(int argc, char** argv) {  // NOLINT(bugprone-exception-escape)
    Options o = parse(argc, argv);
#ifdef DPLANE_SOAK_HELP_FILE
    if (o.help_file.empty()) o.help_file = DPLANE_SOAK_HELP_FILE;
#endif
    std::error_code ec;
    fs::create_directories(o.fail_dir, ec);
    o.fail_dir = fs::absolute(o.fail_dir);
    if (o.dump) {
        fs::create_directories(*o.dump, ec);
        o.dump = fs::absolute(*o.dump);
    }
    const fs::path tmp = fs::temp_directory_path();
    const fs::path work = tmp / ("dplane_soak_" + std::to_string(::getpid()));
    fs::remove_all(work, ec);
    fs::create_directories(work);

    // The runs' folders are work/run and work/replay; nothing else may
    // appear in work, no file may come or go in the current folder or HOME,
    // no file of the program's names appear in the temp folder (shared with
    // other programs and their folders), and nothing change in the source
    // tree.
    std::vector<Watched> watched{{work, false, Watch::Everything},
                                 {tmp, false, Watch::OwnNames},
                                 {fs::current_path(), false, Watch::NewOrRemoved}};
    if (const char* home = std::getenv("HOME"))
        watched.push_back({home, false, Watch::NewOrRemoved});
#ifdef DPLANE_SOURCE_DIR
    watched.push_back({DPLANE_SOURCE_DIR, true, Watch::Everything});
#endif
    std::set<fs::path> skip{work / "run", work / "replay", o.fail_dir};
    if (o.dump) skip.insert(fs::absolute(*o.dump));
    const Listing before = snapshot(watched, skip);

    const soak::ScreenReader reader;
    Totals tot;
    const auto t0 = std::chrono::steady_clock::now();

    std::vector<fs::path> scripts(o.replay.begin(), o.replay.end());
    if (!o.replay_dir.empty())
        for (const auto& e : fs::directory_iterator(o.replay_dir, ec))
            if (e.path().extension() == ".keys") scripts.push_back(e.path());
    std::sort(scripts.begin(), scripts.end());
    for (const auto& s : scripts) {
        RunPlan plan;
        plan.prefix = keys_of(read_file(s));
        plan.cap = std::min(plan.prefix.size(), MAX_RUN_KEYS);
        plan.folder = work / "replay";
        run_one(plan, s.stem().string(), o, reader, tot);
        if (!o.quiet) std::cout << "replayed " << s.string() << "\n";
    }

    for (std::uint64_t r = 0; tot.keys < o.keys; ++r) {
        RunPlan plan;
        plan.seed = mix(o.seed * 1000003ULL + r);
        plan.prefix = starts()[r % starts().size()];
        plan.cap = o.run_keys;
        plan.folder = work / "run";
        const std::string label = std::to_string(o.seed) + "-" + std::to_string(r);
        run_one(plan, label, o, reader, tot);
        if (tot.failures >= 10) break;
        if (!o.quiet && tot.runs % 50 == 0)
            std::cout << "runs " << tot.runs << ", keys " << tot.keys << ", failures "
                      << tot.failures << std::endl;
    }
    const double secs =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();

    const auto outside = changed(before, snapshot(watched, skip));
    for (const auto& c : outside) std::cerr << "FAIL a file outside the run folders: " << c << "\n";

    const auto& table = soak::screens();
    std::cout << "\nscreen                                   keys      runs\n";
    std::vector<std::string> missing;
    for (std::size_t i = 0; i < table.size() && i < MAX_SCREENS; ++i) {
        char line[128];
        std::snprintf(line, sizeof line, "%-36s %10llu %9llu%s\n", table[i].name,
                      static_cast<unsigned long long>(tot.hits[i]),
                      static_cast<unsigned long long>(tot.runs_reaching[i]),
                      tot.hits[i] ? "" : "   NOT REACHED");
        std::cout << line;
    }
    if (o.require)
        for (const char* name : REQUIRED) {
            const std::size_t i = soak::screen_index(name);
            if (i >= table.size() || !tot.hits[i]) missing.push_back(name);
        }
    for (const auto& m : missing) std::cerr << "FAIL screen not reached: " << m << "\n";
    std::cout << "\nseed " << o.seed << ": " << tot.runs << " runs, " << tot.keys << " keys in "
              << secs << " s ("
              << static_cast<long long>(static_cast<double>(tot.keys) / std::max(secs, 1e-9))
              << " keys/s), longest key " << tot.max_gap_ms << " ms of CPU (budget " << o.budget_ms
              << "), failures " << tot.failures << "\n";
    const bool ok = tot.failures == 0 && outside.empty() && missing.empty();
    if (ok) fs::remove_all(work, ec);
    return ok ? 0 : 1;
}
