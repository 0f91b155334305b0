// The Mikhailov criterion: C(s) by the user's choice, the roots of X and Y
// against roots known by construction, the curve against C(jw) evaluated
// apart in long double, the table and root rows, the records against
// fixtures; then the screens and the save run in-process with key scripts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "model/cp866.hpp"
#include "model/format.hpp"
#include "model/state.hpp"
#include "modelling/closing.hpp"
#include "modelling/graph.hpp"
#include "modelling/mikh.hpp"
#include "modelling/mikh_core.hpp"
#include "modelling/model.hpp"
#include "modelling_script.hpp"
#include "platform/display.hpp"
#include "platform/headless.hpp"
#include "screen_script.hpp"
#include "ui/kit.hpp"

using namespace dplane;
using platform::TextFrame;
using testing_ui::InTempDir;
namespace fs = std::filesystem;

namespace {

using cplx = std::complex<double>;

// Coefficients come by ascending power and the degree is one less than their count: {0, 1, 1} is
// s^2 + s with n = 2. An empty numerator gives m = -1.
WorkCopy work(std::initializer_list<double> den, std::initializer_list<double> num) {
    WorkCopy w;
    int i = 0;
    for (double v : den) w.a(i++) = v;
    w.n = i - 1;
    i = 0;
    for (double v : num) w.b(i++) = v;
    w.m = i - 1;
    return w;
}

// The lists in ROOTS_t are numbered from 1, the real parts in PRE, the imaginary ones in PIM. Only
// the first NP entries are roots.
std::vector<cplx> x_roots(const ROOTS_t& r) {
    std::vector<cplx> v;
    for (int i = 1; i <= r.NP; ++i) v.emplace_back(r.PRE(i), r.PIM(i));
    return v;
}
// The list keeps the w = 0 that closes it, so callers which compare the roots of Y/w pop the last
// entry first.
std::vector<cplx> y_roots(const ROOTS_t& r) {
    std::vector<cplx> v;
    for (int i = 1; i <= r.NZ; ++i) v.emplace_back(r.ZRE(i), r.ZIM(i));
    return v;
}

// Each wanted root matched by one found root, in any order.
void expect_same_roots(std::vector<cplx> got, const std::vector<cplx>& want, double tol = 1e-9) {
    // With the counts equal and one found root erased for each wanted one, nothing found is left
    // over unnoticed. A failed ASSERT leaves this helper only; the calling test goes on.
    ASSERT_EQ(got.size(), want.size());
    for (const cplx& w : want) {
        auto best = std::min_element(got.begin(), got.end(), [&](const cplx& a, const cplx& b) {
            return std::abs(a - w) < std::abs(b - w);
        });
        ASSERT_NE(best, got.end());
        // The tolerance is absolute for roots up to 1 in modulus and relative beyond: 1e-9 for w =
        // 0.5, 3e-9 for w = 3.
        EXPECT_LT(std::abs(*best - w), tol * std::max(1.0, std::abs(w))) << w;
        // A found root may serve only once, so a double root such as {0, 0} twice must really be
        // found twice.
        got.erase(best);
    }
}

// C(jw) apart from the study: complex long double, nested.
std::complex<long double> c_at(const MikhPoly& p, double w) {
    // Horner's scheme from the top power down. For s^2 + s + 1 at w = 1, v runs 1, 1 + j, then (1
    // + j)j + 1 = j, so X = 0 and Y = 1.
    std::complex<long double> s(0, w), v(0, 0);
    for (int i = p.n; i >= 0; --i) v = v * s + static_cast<long double>(p.c(i));
    return v;
}

using testing_modelling::as_file;
using testing_modelling::at;
using testing_modelling::fresh;
using testing_modelling::lines_text;

void expect_fixture(const std::string& text, const std::string& name) {
    testing_modelling::expect_fixture("mikh", text, name);
}

// The script driver, also noting whether each key was read in a graphics
// mode (the graph waits for its key there).
class Driver : public testing_ui::ScriptDriver {
  public:
    using ScriptDriver::ScriptDriver;
    // Set by run() after the display is built, because the display needs the driver first. While
    // it is null a key counts as read in text mode.
    const platform::Display* d = nullptr;
    std::vector<bool> graphics;
    std::vector<uint8_t> picture;  // the last page shown in a graphics mode at a key
    // A flag is added only when a key was really delivered. Polls that return nothing leave no
    // entry, so graphics[k] belongs to key k of the script.
    bool poll(platform::KeyEvent& ev) override {
        const bool got = ScriptDriver::poll(ev);
        if (!got) return got;
        graphics.push_back(d != nullptr && d->graphics());
        if (graphics.back()) {
            // The visible page is copied at the moment the key is read, as width * height bytes. A
            // later graphics key overwrites the copy, so the last graph stays.
            const uint8_t* px = d->page_pixels(d->visual_page());
            picture.assign(px, px + d->width() * d->height());
        }
        return got;
    }
};

// Both vectors are indexed by the key's place in the script, from 0. In "Enter Right Enter Space
// Esc" the Space that closes the graph is key 3, so graphics[3] tells whether the graph was on the
// screen.
struct Outcome {
    std::vector<TextFrame> shots;  // shots[k]: the screen when key k was read
    std::vector<bool> graphics;    // key k was read in a graphics mode
    std::vector<uint8_t> picture;  // the graph at its key
    bool ended = false;            // the program was ended (Alt+X, or keys ran out)
};

// Runs one screen function on a scripted keyboard. The driver is declared before the display that
// refers to it, so it also outlives it, and drv.d is set before the screen can ask for a key.
Outcome run(const std::string& keys, const std::function<void(platform::Display&)>& screen) {
    Driver drv(testing_ui::script_keys(keys));
    platform::Display d(drv);
    d.register_fonts("*.FON");
    drv.d = &d;
    Outcome r;
    // Only ProgramEnd is caught, and the frames taken up to that point are still returned. Any
    // other exception goes on to the test framework and fails the test.
    try {
        screen(d);
    } catch (const ui::ProgramEnd&) {
        r.ended = true;
    }
    r.shots = drv.screens;
    r.graphics = drv.graphics;
    r.picture = drv.picture;
    return r;
}

// The study opened from the modelling menu on w.
Outcome study(State& s, const WorkCopy& w, const std::string& keys) {
    // The state is passed by reference, so after the run the tests can read the roots, the curve
    // and the file name that the study left in it.
    return run(keys, [&](platform::Display& d) { mikhailov(d, s, w, s.MAIN.MENUCOL); });
}

const std::string STUDY_TITLE = "Исследование устойчивости системы по критерию Михайлова";

bool is_menu(const TextFrame& f) {
    // The length is counted in characters, since screen columns are characters. The Cyrillic
    // letters take two bytes each in UTF-8, and size() would ask for far too many columns.
    return at(f, 1, 13, utf8_length(STUDY_TITLE)) == STUDY_TITLE;
}

}  // namespace

// ------------------------------------------------------------ arithmetic

TEST(MikhCore, CharacteristicPolynomialByTheChoice) {
    // With s = jw the even powers of C give X and the odd ones Y, the sign changing with each step
    // of w^2. In u = w^2, xc holds X and yc holds Y/w: for n = 6 with coefficients 1 to 7, X = 1 -
    // 3u + 5u^2 - 7u^3 and Y/w = 2 - 4u + 6u^2. The open choice adds the numerator first: {1, 2,
    // 3, 4} and four ones give {2, 3, 4, 5}.
    struct Case {
        const char* what;
        WorkCopy w;
        MikhLoop loop;
        std::vector<double> c, xc, yc;
    } cases[] = {
        {"closed: C = D", work({1, 1}, {5}), MikhLoop::Closed, {1, 1}, {1}, {1}},
        {"open 1/(s(s+1)): C = s^2 + s + 1",
         work({0, 1, 1}, {1}),
         MikhLoop::Open,
         {1, 1, 1},
         {1, -1},
         {1}},
        {"open, m = n: the top power too",
         work({1, 2, 3, 4}, {1, 1, 1, 1}),
         MikhLoop::Open,
         {2, 3, 4, 5},
         {2, -4},
         {3, -5}},
        {"signs of j^2k over n = 6",
         work({1, 2, 3, 4, 5, 6, 7}, {}),
         MikhLoop::Closed,
         {1, 2, 3, 4, 5, 6, 7},
         {1, -3, 5, -7},
         {2, -4, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const MikhPoly p = mikh_poly(c.w, c.loop);
        EXPECT_EQ(p.n + 1, static_cast<int>(c.c.size()));
        for (int i = 0; i <= p.n; ++i) EXPECT_EQ(p.c(i), c.c[static_cast<std::size_t>(i)]) << i;
        // The counts are asserted because the loops below index the expected vectors up to nx and
        // ny.
        ASSERT_EQ(p.nx, static_cast<int>(c.xc.size()));
        ASSERT_EQ(p.ny, static_cast<int>(c.yc.size()));
        for (int k = 0; k < p.nx; ++k) EXPECT_EQ(p.xc(k), c.xc[static_cast<std::size_t>(k)]) << k;
        for (int k = 0; k < p.ny; ++k) EXPECT_EQ(p.yc(k), c.yc[static_cast<std::size_t>(k)]) << k;
    }
}

TEST(MikhCore, RootsOfXAndYInW) {
    // The square roots of u = 2 and u = 6, the values of w^2 at which Y/w in the n = 6 case
    // vanishes.
    const double r2 = std::sqrt(2.0), r6 = std::sqrt(6.0);
    // u = w^2 = -1 + 2j and -1 - 2j: the principal roots of each.
    const cplx pa = std::sqrt(cplx(-1, 2)), pb = std::sqrt(cplx(-1, -2));
    // The expected WT is twice the largest real part among the roots listed in the case. For s^2 +
    // s + 1, X = 1 - w^2 has the root 1, so WT = 2; the purely imaginary root (0, 2) gives 0.
    struct Case {
        const char* what;
        WorkCopy w;
        MikhLoop loop;
        std::vector<cplx> x, y;  // y without the w = 0 that closes the list
        double WT;
    } cases[] = {
        {"s + 1: no roots, WT = 0", work({1, 1}, {}), MikhLoop::Closed, {}, {}, 0},
        {"s^2 + s + 1: X root 1", work({1, 1, 1}, {}), MikhLoop::Closed, {{1, 0}}, {}, 2},
        {"open 1/(s(s+1)) is the same", work({0, 1, 1}, {1}), MikhLoop::Open, {{1, 0}}, {}, 2},
        {"w^2 = -4 gives (0, 2)", work({4, 0, -1}, {}), MikhLoop::Closed, {{0, 2}}, {}, 0},
        // X = -(u-1)(u-4)(u-9), Y/w = (u-2)(u-6): interlaced, a stable C.
        {"n = 6 by construction",
         work({36, 12, 49, 8, 14, 1, 1}, {}),
         MikhLoop::Closed,
         {{1, 0}, {2, 0}, {3, 0}},
         {{r2, 0}, {r6, 0}},
         6},
        // X = 5 + 2u + u^2 (c0 = 5, c2 = -2, c4 = 1); Y/w = 3 (c1 = 3).
        {"a complex pair in w^2",
         work({5, 3, -2, 0, 1}, {}),
         MikhLoop::Closed,
         {pa, pb},
         {},
         2 * std::max(pa.real(), pb.real())},
        // Zero roots: C = s^4 + s^3 has X = w^4 and Y = -w^3.
        {"roots at 0", work({0, 0, 0, 1, 1}, {}), MikhLoop::Closed, {{0, 0}, {0, 0}}, {{0, 0}}, 0},
        // a(n) + b(n) = 0: C = 2s^2 + 3s + 4 of a lower degree; its own roots.
        {"leading zero dropped",
         work({4, 3, 2, 1}, {0, 0, 0, -1}),
         MikhLoop::Open,
         {{r2, 0}},
         {},
         2 * r2},
        // All of X zero: C = s; no root of X can be told, Y keeps w = 0.
        {"X identically zero", work({0, 1}, {}), MikhLoop::Closed, {}, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ROOTS_t r;
        r.PRE.fill(99);  // what an earlier study left
        const double WT = mikh_roots(mikh_poly(c.w, c.loop), r);
        expect_same_roots(x_roots(r), c.x);
        std::vector<cplx> y = y_roots(r);
        // back() on an empty vector is undefined, so an empty Y list has to stop the case here.
        ASSERT_FALSE(y.empty());
        EXPECT_EQ(y.back(), cplx(0, 0));  // w = 0 closes the Y list
        y.pop_back();
        expect_same_roots(y, c.y);
        // Each value of w^2 has two roots w of opposite sign; the one kept has a real part that is
        // not negative.
        for (const cplx& v : x_roots(r)) EXPECT_GE(v.real(), 0);
        EXPECT_NEAR(WT, c.WT, 1e-9);
        // Entries past NP must be cleared. The 99 planted above would show up here if mikh_roots
        // wrote only the roots it found.
        for (int i = r.NP + 1; i <= 20; ++i) EXPECT_EQ(r.PRE(i), 0) << i;
    }
}

TEST(MikhCore, RootsOfHighOrdersByTheirSumProductAndResidual) {
    // The roots in w^2 (the squares of those found) against the coefficients
    // they must give back: sum = -q(d-1)/q(d), product = (-1)^d q(0)/q(d);
    // each w a root of its polynomial in long double.
    auto binomial = [](int n) {
        // Pascal's triangle in place. The inner loop goes down so that a(i - 1) still holds the
        // previous row: 1, 1, 0 becomes 1, 2, 1 for k = 2. Going up would add values already
        // changed. It counts on a fresh WorkCopy holding zeros.
        WorkCopy w;
        w.n = n;
        w.a(0) = 1;
        for (int k = 1; k <= n; ++k)
            for (int i = k; i >= 1; --i) w.a(i) += w.a(i - 1);
        return w;
    };
    auto ramp = [](int n) {
        WorkCopy w;
        w.n = n;
        // Uneven coefficients without a zero among them: 3, 1.5, 2, 4.5 and so on, every third one
        // raised by 2.
        for (int i = 0; i <= n; ++i) w.a(i) = 1 + 0.5 * i + (i % 3 == 0 ? 2.0 : 0.0);
        return w;
    };
    struct Case {
        const char* what;
        WorkCopy w;
    } cases[] = {
        {"(s+1)^10", binomial(10)}, {"(s+1)^15", binomial(15)}, {"(s+1)^20", binomial(20)},
        {"ramp n = 9", ramp(9)},    {"ramp n = 20", ramp(20)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const MikhPoly p = mikh_poly(c.w, MikhLoop::Closed);
        ROOTS_t r;
        mikh_roots(p, r);
        // Serves both X and Y/w, each a polynomial in u = w^2 with count coefficients and so count
        // - 1 roots. Eleven places are enough for n = 20, where X runs from u^0 to u^10.
        auto check = [](const FArray<double, 0, 10>& q, int count, const std::vector<cplx>& ws) {
            const int d = count - 1;
            ASSERT_EQ(static_cast<int>(ws.size()), d);
            std::complex<long double> sum = 0, prod = 1;
            for (const cplx& w : ws) {
                EXPECT_GE(w.real(), 0) << w;
                // The root is widened before it is squared, so that the check itself adds little
                // rounding to the error it measures.
                const std::complex<long double> wl(w), u = wl * wl;
                sum += u;
                prod *= u;
                std::complex<long double> v = 0;
                long double size = 0;
                for (int k = d; k >= 0; --k) {
                    v = v * u + static_cast<long double>(q(k));
                    // The same scheme over absolute values gives the sum of |q(k)||u|^k, the size
                    // of the terms that cancel in v. Near the multiple roots of (s+1)^n the terms
                    // are large against their sum, so the residual is judged against this size and
                    // not against 1.
                    size = size * std::abs(u) + std::abs(static_cast<long double>(q(k)));
                }
                EXPECT_LT(std::abs(v), 1e-9L * size) << w;
            }
            // For (s+1)^10, X = 1 - 45u + 210u^2 - 210u^3 + 45u^4 - u^5. The roots in u must then
            // add up to -45/-1 = 45 and multiply to (-1)^5 * 1/(-1) = 1.
            const long double want_sum = -static_cast<long double>(q(d - 1)) / q(d);
            const long double want_prod =
                (d % 2 == 0 ? 1 : -1) * static_cast<long double>(q(0)) / q(d);
            EXPECT_NEAR(static_cast<double>(sum.real()), static_cast<double>(want_sum),
                        1e-8 * std::max(1.0, std::abs(static_cast<double>(want_sum))));
            // The coefficients are real, so complex roots come in conjugate pairs and the
            // imaginary parts of the sum cancel.
            EXPECT_NEAR(static_cast<double>(sum.imag()), 0,
                        1e-8 * std::max(1.0, std::abs(static_cast<double>(want_sum))));
            // This tolerance is purely relative, so a product far below 1 is held to the same
            // number of digits as a large one.
            EXPECT_NEAR(static_cast<double>(prod.real()), static_cast<double>(want_prod),
                        1e-7 * std::abs(static_cast<double>(want_prod)));
        };
        check(p.xc, p.nx, x_roots(r));
        std::vector<cplx> y = y_roots(r);
        y.pop_back();  // w = 0
        check(p.yc, p.ny, y);
    }
}

TEST(MikhCore, TheCurveAgainstCOfJw) {
    struct Case {
        const char* what;
        WorkCopy w;
        double WT;
    } cases[] = {
        {"s^2 + s + 1 over 0..2", work({1, 1, 1}, {}), 2},
        {"n = 6", work({36, 12, 49, 8, 14, 1, 1}, {}), 6},
        {"n = 20, negative WT",
         work({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21}, {}),
         -1.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const MikhPoly p = mikh_poly(c.w, MikhLoop::Closed);
        CHARPT_t ch;
        ch.PTARG(0) = 1;  // left by the frequency study's lg w
        mikh_curve(p, c.WT, ch);
        EXPECT_EQ(ch.PTARG(0), 0);
        // The step is divided in double and only then rounded to float, and w below is summed in
        // float as well. The comparison of arguments is exact, so computing j * dw instead could
        // differ in the last bits and fail.
        const float dw = static_cast<float>(c.WT / 100);
        float w = 0;
        for (int j = 1; j <= NCHPTS; ++j) {
            EXPECT_EQ(ch.PTARG(j), w) << j;  // summed in single precision
            // The reference is taken at the rounded argument the curve really used, so the drift
            // of the sum does not count as an error of X or Y.
            const auto v = c_at(p, static_cast<double>(w));
            const double scale = std::max(1.0, static_cast<double>(std::abs(v)));
            EXPECT_NEAR(ch.PTRE(j), static_cast<double>(v.real()), 1e-6 * scale) << j;
            EXPECT_NEAR(ch.PTIM(j), static_cast<double>(v.imag()), 1e-6 * scale) << j;
            w += dw;
        }
    }
    // WT = 0: all 101 points at w = 0.
    CHARPT_t ch;
    // C = s + 1 has no roots in X, and its top frequency is 0. The step is then 0, and each point
    // must be C(0) = 1 + 0j.
    mikh_curve(mikh_poly(work({1, 1}, {}), MikhLoop::Closed), 0, ch);
    for (int j = 1; j <= NCHPTS; ++j) {
        EXPECT_EQ(ch.PTARG(j), 0);
        EXPECT_EQ(ch.PTRE(j), 1);
        EXPECT_EQ(ch.PTIM(j), 0);
    }
}

TEST(MikhCore, HugeValuesStayFiniteAndWithinAReal) {
    // BIG is the largest value a Real can hold. In the open loop of the first case the free term
    // is BIG + BIG, already past that range before any power of w is taken.
    constexpr double BIG = std::numeric_limits<Real>::max();
    constexpr double INF = std::numeric_limits<double>::infinity();
    constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        WorkCopy w;
        double WT;
    } cases[] = {
        {"largest coefficients of both signs, huge WT",
         work({BIG, -BIG, BIG, -BIG, BIG, -BIG, BIG, -BIG, BIG, -BIG, BIG}, {BIG}), 1e300},
        {"tiny top, huge rest", work({BIG, BIG, BIG, BIG, BIG, 1e-38}, {}), -1e300},
        {"non-finite inputs", work({NaN, INF, -INF, 1}, {NaN}), INF},
        {"alternating n = 20",
         work({1, -1, 1, -1, 1, -1, 1, -1, 1, -1, 1, -1, 1, -1, 1, -1, 1, -1, 1, -1, 1}, {}), NaN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (MikhLoop loop : {MikhLoop::Closed, MikhLoop::Open}) {
            const MikhPoly p = mikh_poly(c.w, loop);
            ROOTS_t r;
            const double WT = mikh_roots(p, r);
            // The top frequency has to be finite even when the coefficients are NaN or infinite,
            // because the curve divides it into steps.
            EXPECT_TRUE(std::isfinite(WT));
            // All 20 entries are checked and not only the first NP or NZ, since the unused ones
            // must hold finite values as well.
            for (int i = 1; i <= 20; ++i) {
                EXPECT_TRUE(std::isfinite(r.PRE(i)) && std::isfinite(r.PIM(i)));
                EXPECT_TRUE(std::isfinite(r.ZRE(i)) && std::isfinite(r.ZIM(i)));
            }
            // Each curve is drawn twice: up to the top frequency the roots gave, and up to the one
            // forced by the case, which may be 1e300, infinite or NaN.
            for (double top : {WT, c.WT}) {
                CHARPT_t ch;
                mikh_curve(p, top, ch);
                for (int j = 1; j <= NCHPTS; ++j) {
                    EXPECT_TRUE(std::isfinite(ch.PTARG(j))) << j;
                    EXPECT_TRUE(std::isfinite(ch.PTRE(j))) << j;
                    EXPECT_TRUE(std::isfinite(ch.PTIM(j))) << j;
                }
                // The finished text is searched too, so a value that turns bad only while being
                // formatted is caught.
                for (const auto& rec : mikh_records(r, ch)) {
                    EXPECT_EQ(rec.find("NaN"), std::string::npos) << rec;
                    EXPECT_EQ(rec.find("Inf"), std::string::npos) << rec;
                }
            }
        }
    }
}

// ----------------------------------------------------------------- rows

TEST(MikhRows, RootRowsAndTheExtraRowForOddN) {
    // There are as many rows as the longer list has entries. For n = 5, X has two roots and Y has
    // two and the closing w = 0, so the third row has no X root. For n = 20, X has ten and Y nine
    // and the w = 0, which fills ten rows.
    struct Case {
        const char* what;
        WorkCopy w;
        int rows;        // root rows
        bool x_in_last;  // the last row has an X root
    } cases[] = {
        {"n = 1: the extra row alone", work({1, 1}, {}), 1, false},
        {"n = 2: X beside w = 0", work({1, 1, 1}, {}), 1, true},
        {"n = 5: two pairs and the extra row", work({1, 5, 10, 10, 5, 1}, {}), 3, false},
        {"n = 20: ten rows",
         work({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21}, {}), 10,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ROOTS_t r;
        mikh_roots(mikh_poly(c.w, MikhLoop::Closed), r);
        const auto rows = mikh_root_rows(r);
        ASSERT_EQ(static_cast<int>(rows.size()), c.rows);
        for (const auto& row : rows) {
            // 12 blanks, three bars and two cells of 27 characters make 69. A cell is two numbers
            // of 12 with the brackets and the comma.
            EXPECT_EQ(utf8_length(row), 69) << row;
            EXPECT_EQ(row.substr(0, 12), fmt::X(12));
        }
        const std::string& last = rows.back();
        // A match at position 0 means that the row starts with an empty X cell followed by a
        // filled Y cell.
        EXPECT_EQ(last.find(fmt::X(12) + "│" + fmt::X(27) + "│(") == 0, !c.x_in_last) << last;
    }
    // The cells: "(", G12.5, ",", G12.5, ")│"; w^2 = -4 as (0, 2).
    ROOTS_t r;
    // C = 4 - s^2 gives X = 4 + w^2, so w^2 = -4. Y has no roots of its own, and its cell shows
    // the closing w = 0.
    mikh_roots(mikh_poly(work({4, 0, -1}, {}), MikhLoop::Closed), r);
    const auto rows = mikh_root_rows(r);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], fmt::X(12) + "│(" + fmt::G(0.0, 12, 5) + "," + fmt::G(2.0, 12, 5) + ")│(" +
                           fmt::G(0.0, 12, 5) + "," + fmt::G(0.0, 12, 5) + ")│");
}

TEST(MikhRows, TheTableShowsPoints1To100InStepsOf3) {
    // The three columns get values that cannot be confused: j, 1000 + j and -j. A swapped column
    // or a shifted point changes the row.
    CHARPT_t ch;
    for (int j = 1; j <= NCHPTS; ++j) {
        ch.PTARG(j) = static_cast<Real>(j);
        ch.PTRE(j) = static_cast<Real>(1000 + j);
        ch.PTIM(j) = static_cast<Real>(-j);
    }
    const auto rows = mikh_table_rows(ch);
    ASSERT_EQ(rows.size(), 17u);
    for (std::size_t k = 0; k < rows.size(); ++k) {
        // The left half of row k shows point 1 + 6k and the right half the point three further on,
        // so the last row, k = 16, holds points 97 and 100.
        const int j = 1 + 6 * static_cast<int>(k);
        auto cell = [&](int p) {
            return fmt::G(ch.PTARG(p), 12, 4) + "│" + fmt::G(ch.PTRE(p), 12, 4) + "│" +
                   fmt::G(ch.PTIM(p), 12, 4);
        };
        EXPECT_EQ(rows[k], "│" + cell(j) + "║" + cell(j + 3) + "│");
        // Six numbers of 12 characters and seven separators make 79.
        EXPECT_EQ(utf8_length(rows[k]), 79);
    }
    EXPECT_NE(rows.back().find(fmt::G(100.0, 12, 4)), std::string::npos);
    EXPECT_EQ(rows.back().find(fmt::G(101.0, 12, 4)), std::string::npos);
}

TEST(MikhRows, RecordsAgainstFixtures) {
    struct Case {
        WorkCopy w;
        const char* fixture;
    } cases[] = {
        {work({1, 1, 1}, {}), "records_n2.txt"},
        {work({36, 12, 49, 8, 14, 1, 1}, {}), "records_n6.txt"},
        {work({1, 5, 10, 10, 5, 1}, {}), "records_n5.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        const MikhPoly p = mikh_poly(c.w, MikhLoop::Closed);
        ROOTS_t r;
        CHARPT_t ch;
        // mikh_roots fills r and returns the top frequency before mikh_curve is entered, so both r
        // and ch are ready for the records.
        mikh_curve(p, mikh_roots(p, r), ch);
        const auto rec = mikh_records(r, ch);
        // Besides the 17 table rows and the fixed lines there is one row for each root of the
        // longer list; the last term adds rows only if X has more roots than Y. For n = 2 the sum
        // is 34, and for n = 5 and n = 6 it is 36.
        EXPECT_EQ(static_cast<int>(rec.size()),
                  6 + r.NZ + 1 + 1 + 4 + 3 + 17 + 1 + std::max(0, r.NP - r.NZ));
        expect_fixture(lines_text(rec), c.fixture);
    }
}

// -------------------------------------------------------------- screens

TEST(MikhScreens, TheQuestionAndItsKeys) {
    // menu_at counts keys from 0 and equals the number of keys spent on the question. In the last
    // case seven keys go there, an ignored Esc among them, so the Esc that leaves the study is key
    // 7.
    struct Case {
        const char* what;
        const char* keys;  // on the question, then Esc from the study's menu
        double x_root;     // the X root found: tells which C(s) was formed
        int menu_at;       // the key read on the study's menu
    } cases[] = {
        // W = 1/(s(s+1)): closed C = s^2 + s, open C = s^2 + s + 1.
        {"Enter: closed", "Enter Esc", 0, 1},
        {"Right: open", "Right Enter Esc", 1, 2},
        {"Left toggles too", "Left Enter Esc", 1, 2},
        {"both ways, others ignored", "Right Esc Space \"5\" F1 Left Enter Esc", 0, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        State s = fresh();
        const Outcome r = study(s, work({0, 1, 1}, {1}), c.keys);
        EXPECT_FALSE(r.ended);
        ASSERT_EQ(static_cast<int>(r.shots.size()), c.menu_at + 1);
        EXPECT_TRUE(is_menu(r.shots[static_cast<std::size_t>(c.menu_at)]));
        ASSERT_EQ(s.ROOTS.NP, 1);
        EXPECT_NEAR(s.ROOTS.PRE(1), c.x_root, 1e-12);
        EXPECT_EQ(s.ROOTS.NZ, 1);
    }
    // The screen, and the choice in the highlight colours.
    State s = fresh();
    const Outcome r = study(s, work({0, 1, 1}, {1}), "Right Enter Esc");
    ASSERT_EQ(r.shots.size(), 3u);
    expect_fixture(platform::frame_text(r.shots[0]), "question.txt");
    // The expected backgrounds are reduced modulo 8 before they are compared with the cells; the
    // text colour further down is compared whole.
    const int hi = s.COLORS.c(scol::TABLE_HI_BG) % 8, bg = s.COLORS.c(scol::TABLE_BG) % 8;
    for (int col = 24; col < 35; ++col) EXPECT_EQ(r.shots[0].at(8, col).bg, hi) << col;
    for (int col = 43; col < 54; ++col) EXPECT_EQ(r.shots[0].at(8, col).bg, bg) << col;
    EXPECT_EQ(r.shots[1].at(8, 24).bg, bg);
    EXPECT_EQ(r.shots[1].at(8, 43).bg, hi);
    EXPECT_EQ(r.shots[1].at(8, 43).fg, s.COLORS.c(scol::TABLE_HI_TEXT));
    expect_fixture(platform::frame_text(r.shots[2]), "menu.txt");
    EXPECT_EQ(at(r.shots[2], 25, 1, 49), " Вывод на экран таблицы значений кривой Михайлова");
}

TEST(MikhScreens, TableRootsAndGraph) {
    // The menu starts again at its first item after each action. That is why the graph is one
    // Right away, and the roots, chosen after it, are two.
    struct Case {
        WorkCopy w;
        const char* table;
        const char* roots;
        int root_rows;
    } cases[] = {
        {work({1, 1, 1}, {}), "table_n2.txt", "roots_n2.txt", 1},
        {work({1, 5, 10, 10, 5, 1}, {}), "table_n5.txt", "roots_n5.txt", 3},
        {work({1, 1}, {}), "table_n1.txt", "roots_n1.txt", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        State s = fresh();
        // The table, the graph, the roots; Esc from the menu.
        const Outcome r =
            study(s, c.w, "Enter  Enter Space  Right Enter Space  Right Right Enter Space  Esc");
        EXPECT_FALSE(r.ended);
        ASSERT_EQ(r.shots.size(), 11u);
        expect_fixture(platform::frame_text(r.shots[2]), c.table);
        EXPECT_EQ(at(r.shots[2], 23, 21, 37), "Для продолжения нажмите любую клавишу");
        EXPECT_TRUE(r.graphics[5]);  // the graph waits for its key
        EXPECT_FALSE(r.graphics[6]);
        EXPECT_TRUE(is_menu(r.shots[6]));
        const TextFrame& roots = r.shots[9];
        expect_fixture(platform::frame_text(roots), c.roots);
        // The root rows end at screen row 5 + root_rows, with the bottom rule and the prompt on
        // the next two. One row puts them on rows 7 and 8, three rows on 9 and 10.
        const int last = 5 + c.root_rows;
        EXPECT_EQ(at(roots, last + 1, 13, 1), "└");
        EXPECT_EQ(at(roots, last + 2, 21, 37), "Для продолжения нажмите любую клавишу");
        EXPECT_EQ(roots.at(last + 2, 21).fg, s.COLORS.c(scol::TABLE_HEAD));
        EXPECT_TRUE(is_menu(r.shots[10]));
    }
}

TEST(MikhScreens, TheGraphIsTheCurvesFirst100Points) {
    // The study's graph against the graph drawn apart from the same arrays,
    // in every video mode; point 101, far off, must not be drawn.
    for (int video : {1, 2, 3}) {
        SCOPED_TRACE(video);
        State s = fresh();
        s.VIDEO = video;
        const Outcome r = study(s, work({1, 1, 1}, {}), "Enter Right Enter Space Esc");
        ASSERT_EQ(r.graphics.size(), 5u);
        ASSERT_TRUE(r.graphics[3]);
        // A copy, so that moving point 101 below does not touch the study's state. Both drawings
        // capture it by reference, and the second one sees the change.
        CHARPT_t ch = s.CHARPT;
        const Outcome apart = run("Space", [&](platform::Display& d) {
            GRAPH(d, s, 100, ch.PTRE.v, ch.PTIM.v, {}, GraphLayout::OneCurve, GraphKind::Plane,
                  "                                Кривая  Михайлова", "X(w)", "  Y(w)", "");
        });
        // Two empty pictures would compare equal, so the graph must really have been caught at its
        // key.
        ASSERT_FALSE(apart.picture.empty());
        EXPECT_TRUE(r.picture == apart.picture);
        // The counter-check: with 101 points and the last one far away the picture must differ,
        // which shows that the comparison above would notice an extra point.
        ch.PTRE(101) = 1e6f;
        const Outcome far = run("Space", [&](platform::Display& d) {
            GRAPH(d, s, 101, ch.PTRE.v, ch.PTIM.v, {}, GraphLayout::OneCurve, GraphKind::Plane,
                  "                                Кривая  Михайлова", "X(w)", "  Y(w)", "");
        });
        EXPECT_FALSE(r.picture == far.picture);
    }
}

TEST(MikhScreens, TheTopFrequency) {
    struct Case {
        const char* what;
        const char* keys;  // in the dialog
        double WT;         // the top frequency then
    } cases[] = {
        {"a new top", "\"5\" Enter", 5},
        {"Esc keeps it", "\"5\" Esc", 2},
        {"an exponent sign waits for its digit", "\"1E-\" Enter \"1\" Enter", 0.1},
        {"negative", "\"-3\" Enter", -3},
        {"zero", "\"0\" Enter", 0},
        {"huge: held within a real", "\"1E99\" Enter", 1e99},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        State s = fresh();
        // s^2 + s + 1: WT = 2; item 4 is three to the left.
        const Outcome r = study(s, work({1, 1, 1}, {}),
                                std::string("Enter Left Left Left Enter ") + c.keys + " Esc");
        EXPECT_FALSE(r.ended);
        EXPECT_TRUE(is_menu(r.shots.back()));
        constexpr double RMAX = std::numeric_limits<Real>::max();
        // The step is what gets limited to the range of a Real: 1E99 gives 1e97, which is cut to
        // RMAX. Point 1 is at w = 0, so point 2 holds exactly one step.
        const auto dw = static_cast<Real>(std::min(c.WT / 100, RMAX));
        EXPECT_EQ(s.CHARPT.PTARG(2), dw);
        // A hundred additions in single precision drift a little, so the last point gets a
        // relative tolerance, 5e-5 for a top of 5. For a top of 0 it must be exactly 0.
        EXPECT_NEAR(s.CHARPT.PTARG(101), std::min(c.WT, RMAX), 1e-5 * std::abs(c.WT));
        for (int j = 1; j <= NCHPTS; ++j) {
            EXPECT_TRUE(std::isfinite(s.CHARPT.PTRE(j)) && std::isfinite(s.CHARPT.PTIM(j))) << j;
        }
        ASSERT_EQ(s.ROOTS.NP, 1);  // the roots stay
        EXPECT_NEAR(s.ROOTS.PRE(1), 1, 1e-12);
    }
    // The dialog over the menu, the field in the highlight colours.
    State s = fresh();
    const Outcome r = study(s, work({1, 1, 1}, {}), "Enter Left Left Left Enter Esc Esc");
    ASSERT_EQ(r.shots.size(), 7u);
    const TextFrame& box = r.shots[5];
    expect_fixture(platform::frame_text(box), "top_frequency.txt");
    // The frame and the prompt take 32 columns from column 17 on, so the field of 14 characters
    // starts at column 49, where its colour is checked next.
    EXPECT_EQ(at(box, 9, 17, 48), "│ Введите максимальную частоту: " + fmt::G(2.0, 14, 8) + " ║");
    EXPECT_EQ(box.at(9, 49).bg, s.MAIN.MENUCOL.c(mcol::HI_BG) % 8);
    EXPECT_EQ(box.at(9, 18).bg, s.MAIN.MENUCOL.c(mcol::BG) % 8);
    EXPECT_TRUE(box.cursor_on);
    EXPECT_FALSE(r.shots[6].cursor_on);
}

TEST(MikhScreens, SavesAppendToTheResultsFile) {
    InTempDir dir;
    State s = fresh();
    const WorkCopy w = work({36, 12, 49, 8, 14, 1, 1}, {});
    // Cancelled: nothing written.
    Outcome r = study(s, w, "Enter Left Left Enter Esc Esc");
    EXPECT_FALSE(r.ended);
    // The name stays blank after a cancelled dialog, so the next save has to ask for it again.
    EXPECT_TRUE(s.MAIN.FNAME.is_blank());
    EXPECT_TRUE(fs::is_empty(dir.path()));
    // The name once; a new top frequency; the second save without asking.
    r = study(s, w,
              "Enter Left Left Enter \"res.txt\" Enter  Left Left Left Enter \"3\" Enter  "
              "Left Left Enter  Esc");
    EXPECT_FALSE(r.ended);
    EXPECT_TRUE(is_menu(r.shots.back()));
    EXPECT_EQ(s.MAIN.FNAME.trimmed(), "res.txt");
    // The expected file is built without the screens: the records up to the top frequency found, 6
    // here, followed by the records up to 3. The roots are computed once, because a new top
    // frequency changes only the curve.
    const MikhPoly p = mikh_poly(w, MikhLoop::Closed);
    ROOTS_t roots;
    CHARPT_t ch;
    mikh_curve(p, mikh_roots(p, roots), ch);
    std::vector<std::string> want = mikh_records(roots, ch);
    mikh_curve(p, 3, ch);
    const auto second = mikh_records(roots, ch);
    want.insert(want.end(), second.begin(), second.end());
    // The file is read before the stream is closed below, so the saved records must already have
    // reached it.
    EXPECT_EQ(InTempDir::read("res.txt"), as_file(want));
    s.FILES.out.close();
}

TEST(MikhScreens, FromTheModellingMenu) {
    State s = fresh();
    s.BNDTAB.n = 2;
    s.BNDTAB.m = 0;
    Coefs den, num;
    // The system is 1/(s^2 + s). The open loop makes C = s^2 + s + 1, which explains the root 1
    // and the top frequency 2 expected at the end.
    den(1) = den(2) = num(0) = 1;
    const PlainSystem w = testing_modelling::handed(s, den, num);
    s.CHARPT.PTARG(0) = 1;
    // "Кp.Мих-ва", the open loop, back with "Выход", leave the mode.
    const Outcome r = run("Left Left Left Left Enter  Right Enter  Left Enter  Esc",
                          [&](platform::Display& d) { MODEL(d, s, w); });
    EXPECT_FALSE(r.ended);
    // Five keys lead from the modelling menu to the question, read at key 5. Two answer it, two
    // leave the study's menu, and the final Esc is read back on the modelling menu as key 9.
    ASSERT_EQ(r.shots.size(), 10u);
    EXPECT_EQ(at(r.shots[5], 4, 15, 15), "В данном пункте");
    EXPECT_TRUE(is_menu(r.shots[7]));
    EXPECT_EQ(at(r.shots[9], 1, 16, 20), "Режим моделирования ");
    // The roots and the curve stay for the other studies.
    ASSERT_EQ(s.ROOTS.NP, 1);
    EXPECT_NEAR(s.ROOTS.PRE(1), 1, 1e-12);
    EXPECT_EQ(s.CHARPT.PTARG(0), 0);
    EXPECT_NEAR(s.CHARPT.PTARG(101), 2, 1e-5);
}
