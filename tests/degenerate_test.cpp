// Transfer functions that push every computation to a division by zero or
// past the range of a real, run through the D-partition road, the region
// plot with its optimisation, and every study of the modelling mode. No
// screen and no file may show a NaN or an infinity other than as the
// format's asterisks or a message.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "app/modes.hpp"
#include "dpart/boundary.hpp"
#include "dpart/flow.hpp"
#include "model/cp866.hpp"
#include "model/ktform.hpp"
#include "model/state.hpp"
#include "modelling/model.hpp"
#include "modelling_script.hpp"
#include "platform/display.hpp"
#include "platform/headless.hpp"
#include "screen_script.hpp"
#include "ui/kit.hpp"

using namespace dplane;
using testing_ui::InTempDir;

namespace {

// The text screen whenever a key is read, graphics modes included (their
// text screen is the last one shown).
class Camera : public platform::HeadlessDriver {
  public:
    using HeadlessDriver::HeadlessDriver;
    const platform::Display* d = nullptr;
    std::vector<platform::TextFrame> shots;
    bool poll(platform::KeyEvent& ev) override {
        const bool got = HeadlessDriver::poll(ev);
        if (got && d) shots.push_back(d->text_screen());
        return got;
    }
};

struct Outcome {
    std::vector<platform::TextFrame> shots;
    std::size_t keys = 0;  // keys in the script
    bool ended = false;
};

template <class F>
Outcome run(const std::string& keys, F screen) {
    platform::KeyScript script;
    std::string err;
    EXPECT_TRUE(platform::parse_key_script(keys, script, err)) << err;
    Outcome r;
    for (const auto& it : script) r.keys += it.kind == platform::ScriptItem::Kind::Key;
    Camera cam(script, ".");
    platform::Display d(cam);
    cam.d = &d;
    try {
        screen(d);
    } catch (const ui::ProgramEnd&) {
        r.ended = true;
    }
    r.shots = std::move(cam.shots);
    return r;
}

// Latin "nan" or "inf" in any case: the screens' own words are Russian,
// so any such letters come from a number printed without the format. The
// one Latin use, the final value's name h(inf), is left out.
std::string bad_word(const std::string& text) {
    std::string low(text);
    std::transform(low.begin(), low.end(), low.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (std::size_t p = 0; (p = low.find("h(inf)", p)) != std::string::npos;) low[p + 2] = '_';
    for (const char* w : {"nan", "inf"})
        if (auto p = low.find(w); p != std::string::npos)
            return text.substr(p > 20 ? p - 20 : 0, 48);
    return {};
}

// A boundary point without defined K and T (the Jacobian vanishes there, or
// K or T is beyond the range of a real) is held as NaN, which the table and
// the results file show as asterisks like every other field.
void expect_clean(const Outcome& r) {
    for (std::size_t k = 0; k < r.shots.size(); ++k) {
        const std::string t = platform::frame_text(r.shots[k]);
        const std::string bad = bad_word(t);
        EXPECT_EQ(bad, "") << "screen at key " << k << ":\n" << t;
        if (!bad.empty()) return;
    }
}

// Every file the run left in the current folder.
void expect_clean_files() {
    for (const auto& e : std::filesystem::directory_iterator(".")) {
        if (!e.is_regular_file()) continue;
        const std::string bad = bad_word(cp866_to_utf8(InTempDir::read(e.path())));
        EXPECT_EQ(bad, "") << e.path();
    }
}

State fresh() {
    State s;
    init_start_values(s);
    set_default_colours(s);
    s.VIDEO = 1;
    return s;
}

// ------------------------------------------------------------ the systems

constexpr Real BIG = 1E38f, TINY = 1E-38f;
const Real REAL_MAX = std::numeric_limits<Real>::max();

// W = num / den in ascending powers, for the modelling mode.
struct Plain {
    const char* what;
    std::vector<Real> den, num;
};

const Plain PLAIN[] = {
    {"first order", {1, 1}, {1}},
    {"zero leading coefficient", {1, 2, 0}, {1, 1, 0}},
    {"zero numerator", {1, 1}, {0}},
    {"all zero", {0, 0}, {0}},
    {"pole at zero", {0, 1, 1}, {1}},
    {"two poles at zero", {0, 0, 1}, {1}},
    // Closed: s^2 + 2, whose poles come with a real part of -3E-48; F8 on
    // the step response once took that for damping (ten seconds, 1E48).
    {"poles on the grid w = 1", {1, 0, 1}, {1}},
    {"poles on the grid w = 0.6", {0.36f, 0, 1}, {1}},
    {"repeated poles", {1, 2, 1}, {1}},
    {"triple pole", {1, 3, 3, 1}, {2}},
    {"huge", {BIG, BIG}, {BIG}},
    {"huge second order", {BIG, BIG, BIG}, {BIG}},
    {"largest real", {REAL_MAX, REAL_MAX, REAL_MAX}, {REAL_MAX}},
    {"tiny", {TINY, TINY}, {TINY}},
    {"tiny second order", {TINY, TINY, TINY}, {TINY}},
    {"mixed", {TINY, 1, BIG}, {BIG}},  // closed: damping 5E-39
    {"damping 1E-12", {2, 2.8E-12f, 1}, {1}},
    {"mixed the other way", {BIG, 1, TINY}, {TINY}},
    {"huge gain", {1, 1}, {BIG}},
    {"tiny gain", {1, 1}, {TINY}},
    {"huge numerator tiny denominator", {TINY, TINY}, {BIG}},
    {"order 20 binomial",
     {1,      20,     190,   1140,  4845,  15504, 38760, 77520, 125970, 167960, 184756,
      167960, 125970, 77520, 38760, 15504, 4845,  1140,  190,   20,     1},
     {1}},
    {"denormal", {1E-45f, 1E-45f}, {1E-45f}},
    {"order 20 tiny", std::vector<Real>(21, TINY), {TINY}},
    {"order 20 huge", std::vector<Real>(21, BIG), {BIG}},
    {"huge numerator order", {1, 1}, {BIG, BIG}},
    {"order 20 huge top", {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, BIG}, {1}},
};

// The studies from the modelling menu, each from its first item (the menus
// start there every time). Files are named, so that a save writes.
const std::string TO_FREQ = "Right Right Right Right Enter ";
const std::string FREQ_VIEWS =
    "Enter Space  Right Enter Space  Right Right Enter Space  Right Right Right Enter Space  "
    "F8 Space ";
const std::string FREQ_WALK = FREQ_VIEWS + " Right Right Right Right Enter \"f.txt\" Enter  Esc ";
const std::string STUDIES[] = {
    "Enter Enter ",                        // the editor, confirmed
    "Right Enter \"w.txt\" Enter ",        // the coefficient save
    TO_FREQ + "Enter " + FREQ_WALK,        // АЧХ
    TO_FREQ + "Right Enter " + FREQ_WALK,  // ЛАЧХ
    // NOLINTNEXTLINE(bugprone-suspicious-missing-comma): one walk in two lines
    "Right Right Right Enter  Enter \"y\" \"h.txt\" Enter  Right Enter Space  "
    "Right Right Enter F8 Space Space  Right Right Right Enter  F8 Space  Esc ",  // h(t)
    "Right Right Right Enter  Right Right Right Right Enter Down \"1E30\" Enter Space "
    "Right Right Enter Space  Esc ",  // h(t) over 1E30
    "Left Left Left Left Enter  Enter  Enter Space  Right Enter Space  Right Right Enter Space  "
    "Left Left Enter \"m.txt\" Enter  Left Left Left Enter \"1E30\" Enter  Enter Space  Esc ",
    "Left Left Left Left Enter  Right Enter  Enter Space  Right Right Enter Space  Esc ",
    "Left Left Enter  Enter F1 \"e.txt\" Enter  Esc ",  // error coefficients
    "Left Left Left Enter \"1E38*1E38=\" \"/0=\" \"C\" \"1E-38*1E-38=\" F1 F2 F3 \"C\" "
    "\"1E38\" F4 F5 F6 \"q\" ",  // the calculator
};

void model_walk(const Plain& p, bool closed) {
    for (const std::string& study : STUDIES) {
        SCOPED_TRACE(study);
        InTempDir dir;
        State s = fresh();
        s.BNDTAB.n = static_cast<int32_t>(p.den.size()) - 1;
        s.BNDTAB.m = static_cast<int32_t>(p.num.size()) - 1;
        Coefs den, num;
        for (std::size_t i = 0; i < p.den.size(); ++i) den(static_cast<int>(i)) = p.den[i];
        for (std::size_t i = 0; i < p.num.size(); ++i) num(static_cast<int>(i)) = p.num[i];
        const PlainSystem w = testing_modelling::handed(s, den, num);
        const std::string keys = (closed ? "Right Right Enter " : "") + study + "Esc Esc";
        const Outcome r = run(keys, [&](platform::Display& d) { MODEL(d, s, w); });
        expect_clean(r);
        s.FILES.out.close();
        expect_clean_files();
    }
}

}  // namespace

class DegenerateModelling : public ::testing::TestWithParam<Plain> {};

TEST_P(DegenerateModelling, EveryStudyOpenAndClosed) {
    SCOPED_TRACE(GetParam().what);
    model_walk(GetParam(), false);
    model_walk(GetParam(), true);
}

INSTANTIATE_TEST_SUITE_P(Systems, DegenerateModelling, ::testing::ValuesIn(PLAIN));

// ------------------------------------------------------- the D-partition

namespace {

// Q = QK*K + QT*T + Q0 in the denominator (numerator K,T parts in B, C, A).
struct KT {
    const char* what;
    std::vector<Real> d, e, f;        // denominator: K, T and free parts
    std::vector<Real> b{}, c{}, a{};  // numerator
    bool table_nan = false;           // some points have no defined K and T
};

State kt_state(const KT& k, Real scale = 1) {
    State s = fresh();
    auto put = [&](const std::vector<Real>& v, FArray<Real, 0, 20>& to) {
        for (std::size_t i = 0; i < v.size(); ++i) to(static_cast<int>(i)) = v[i] * scale;
    };
    put(k.d, s.KTCOEF.D);
    put(k.e, s.KTCOEF.E);
    put(k.f, s.KTCOEF.F);
    put(k.b, s.KTCOEF.B);
    put(k.c, s.KTCOEF.C);
    put(k.a, s.KTCOEF.A);
    s.BNDTAB.n = static_cast<int32_t>(std::max({k.d.size(), k.e.size(), k.f.size()})) - 1;
    s.BNDTAB.m =
        static_cast<int32_t>(std::max({k.b.size(), k.c.size(), k.a.size(), std::size_t{1}})) - 1;
    s.MAIN.INSTATE = 2;
    set_static_flag(s.KTCOEF, s.OPTSET);
    return s;
}

// K / (s (Ts + 1)(s + 1)) as numerator B0 = 1 with the rest below.
KT textbook(const char* what, Real scale) {
    return {what, {}, {0, 0, scale, scale}, {0, scale, scale}, {scale}};
}

// K / (s^3 + K s^2 + T s + T): the Jacobian vanishes at w = 1.
const KT ONE_BREAK{"Jacobian zero at w = 1", {0, 0, 1}, {1, 1}, {0, 0, 0, 1}, {1}};

const KT KTS[] = {
    textbook("textbook", 1),
    textbook("textbook 1E-23", 1E-23f),
    textbook("textbook 1E-38", TINY),
    textbook("textbook 1E38", BIG),
    {"mixed scales", {}, {0, 0, TINY, BIG}, {0, BIG, TINY}, {BIG}},
    // Breaks at 2 and 5; the float products of 1E20 once overflowed and the
    // boundary stopped at the failure box.
    {"breaks at 2 and 5 at 1E20",
     {1E22f, 0, 2.9E21f, 0, 1E20f},
     {0, 1E20f},
     {2E20f, 5E19f, 0, 0, 3E20f}},
    {"Jacobian zero everywhere: K and T together",
     {1, 2, 1},
     {1, 2, 1},
     {0, 1, 0, 1},
     {},
     {},
     {},
     true},
    {"Jacobian zero everywhere: no T", {1}, {}, {1, 1, 1}, {}, {}, {}, true},
    ONE_BREAK,
    // K = -1E30, T = -1E-30 throughout; the Jacobian w(1 - w^2)^2 touches
    // zero at w = 1, found as two breaks a rounding apart, and points between
    // them rounded to w = 1 have no defined K and T.
    {"K tiny T huge", {1E-30f, 0, 1E-30f}, {0, 1E30f, 0, 1E30f}, {1, 1, 1, 1}, {}, {}, {}, true},
    {"order 10 at 1E-23",
     {1E-23f, 0, 1E-23f, 0, 1E-23f},
     {0, 1E-23f, 0, 1E-23f},
     {1E-23f, 1E-23f, 1E-23f, 1E-23f, 1E-23f, 1E-23f, 1E-23f, 1E-23f, 1E-23f, 1E-23f, 1E-23f}},
    {"denormal", {1E-45f}, {0, 1E-45f}, {1E-45f, 1E-45f, 1E-45f}},
    {"zero leading coefficients", {0, 1, 0, 0}, {0, 0, 1, 0}, {1, 1, 0, 0}},
    {"no free part", {1}, {0, 1}, {}},
    {"huge free part: K beyond a real", {1}, {0, 1}, {BIG, BIG, BIG}, {}, {}, {}, true},
    {"largest real", {REAL_MAX}, {0, REAL_MAX}, {REAL_MAX, REAL_MAX, REAL_MAX}},
    {"order 20: w^20 beyond a real",
     {1},
     {0, 1},
     {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1},
     {},
     {},
     {},
     true},
};

// From the input menu: the boundary, its table (with points inserted), the
// save, both line screens, the region plot with F6 and a short F7 run, the
// analysis at K = T = 1 through the modelling mode's frequency and step
// studies; then back to the title.
const std::string DP_WALK =
    "Right Right Right Enter "
    "Right Enter PgDn End Down F5 Enter Home Esc "
    "Right Right Enter \"r.txt\" Enter "
    "Right Right Right Enter Space  Right Right Right Right Enter Space "
    "Enter F6 F7 Enter Space Esc Esc Esc "
    "Right Right Right Right Right Enter Enter " +
    TO_FREQ + "Enter " + FREQ_VIEWS + "Esc " +
    "Right Right Right Enter Enter \"n\" Right Right Enter F8 Space Esc Esc Esc "
    "Esc Esc";

// Screens the walk must reach, as a row shows them.
const std::string DP_SIGHTS[] = {"Якобиан", "Уравнения особых прямых", "РЕЖИМ ОПТИМИЗАЦИИ",
                                 "Амплитудно-фазовая характеристика"};

const std::string NO_ROOTS = "Частотные характеристики не могут быть";

}  // namespace

TEST(DegenerateDpartition, TheRoadThePlotAndTheAnalysis) {
    app::Modes modes;
    for (const KT& k : KTS) {
        SCOPED_TRACE(k.what);
        InTempDir dir;
        State s = kt_state(k);
        const Outcome r = run(
            DP_WALK, [&](platform::Display& d) { run_dpartition(d, s, DpNext::InputMenu, modes); });
        EXPECT_FALSE(r.ended) << "the keys ran out at " << r.shots.size() << " of " << r.keys;
        for (const std::string& sight : DP_SIGHTS) {
            bool seen = false;
            for (const auto& f : r.shots) {
                const std::string t = platform::frame_text(f);
                // Coefficients beyond a double's range have no roots, and the
                // frequency study says so instead.
                seen = seen || t.find(sight) != std::string::npos ||
                       (sight == DP_SIGHTS[3] && t.find(NO_ROOTS) != std::string::npos);
            }
            EXPECT_TRUE(seen) << sight;
        }
        expect_clean(r);
        // The plot's window and cursor, which its scales and readouts show.
        for (Real v :
             {s.KTWIN.Kmin, s.KTWIN.Kmax, s.KTWIN.Tmin, s.KTWIN.Tmax, s.KTWIN.Krange,
              s.KTWIN.Trange, s.PLOT.K, s.PLOT.T, s.PLOT.dK, s.PLOT.dT, s.MAIN.K, s.MAIN.T})
            EXPECT_TRUE(std::isfinite(v)) << v;
        s.FILES.out.close();
        EXPECT_TRUE(std::filesystem::exists("r.txt"));
        expect_clean_files();
        // The points without K and T are in the file, as the fields' asterisks.
        const bool stars = InTempDir::read("r.txt").find("***********") != std::string::npos;
        EXPECT_TRUE(stars || !k.table_nan);
    }
}

// The analysis at extreme K and T: the plain form it hands to the modelling
// mode has coefficients of 1E38, 1E-38, zero, or both signs.
TEST(DegenerateDpartition, AnalysisAtExtremeKAndT) {
    struct Point {
        const char* K;
        const char* T;
    };
    const Point points[] = {
        {"1E38", "1E38"}, {"1E-38", "1E-38"}, {"0", "0"}, {"-1E38", "1E-38"}, {"1E38", "0"}};
    app::Modes modes;
    for (const KT* k : {&KTS[0], &ONE_BREAK}) {
        for (const Point& p : points) {
            for (const std::string& study : STUDIES) {
                SCOPED_TRACE(::testing::Message()
                             << k->what << " at K=" << p.K << " T=" << p.T << ": " << study);
                InTempDir dir;
                State s = kt_state(*k);
                const std::string keys =
                    "Right Right Right Enter  Right Right Right Right Right "
                    "Enter \"" +
                    std::string(p.K) + "\" Right \"" + p.T + "\" Enter " + study +
                    "Esc Esc Esc Esc Esc";
                const Outcome r = run(keys, [&](platform::Display& d) {
                    run_dpartition(d, s, DpNext::InputMenu, modes);
                });
                EXPECT_FALSE(r.ended);
                EXPECT_TRUE(std::any_of(r.shots.begin(), r.shots.end(), [](const auto& f) {
                    return platform::frame_text(f).find("Режим моделирования") != std::string::npos;
                }));
                expect_clean(r);
                s.FILES.out.close();
                expect_clean_files();
            }
        }
    }
}
