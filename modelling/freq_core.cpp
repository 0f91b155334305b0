#include "modelling/freq_core.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "model/format.hpp"
#include "numeric/poly.hpp"
#include "numeric/roots.hpp"

namespace dplane::freq {

namespace {

// Degrees are taken with π as a real holds it, as users' results always were.
constexpr Real PI = 3.1415925f;
constexpr double DEG = 180.0;
constexpr Real DEFAULT_WM = 10;
constexpr Real LINEAR_LIMIT = 100;  // from this top frequency on the grid is in decades
constexpr int LINEAR_STEPS = 50;    // steps up to WM on the default linear grid
constexpr int TYPED_STEPS = 100;    // steps across a typed range
constexpr double DECADE_STEP = 0.05;
constexpr Real LOG_W0 = 0.01f, LOG_WK = 1000;

// A value below this part of the sum of the magnitudes of its terms is the
// sum's rounding: 0.
constexpr double NOISE = 16 * std::numeric_limits<double>::epsilon();
// A root's real part below this part of its size puts it on the imaginary
// axis: no rounding of its sign turns the phase there.
constexpr double AXIS = 1.0e-12;
// The default range is of no use when its top lies below this part of the
// smallest pole or zero: nothing moves over it.
constexpr double TINY_RANGE = 0.01;

constexpr Real NaN = std::numeric_limits<Real>::quiet_NaN();
constexpr Real INF = std::numeric_limits<Real>::infinity();

double degrees(double radians) {
    return radians * DEG / static_cast<double>(PI);
}

// A double as a real: what rounds to the largest real is that, what lies
// beyond an infinity of its sign (the conversion itself would be undefined).
Real to_real(double v) {
    constexpr double MAX = std::numeric_limits<Real>::max();
    constexpr double ROUNDS_TO_MAX = MAX * (1 + 0x1p-25);
    if (std::isnan(v)) return NaN;
    if (std::fabs(v) > MAX) {
        const Real big = std::fabs(v) < ROUNDS_TO_MAX ? std::numeric_limits<Real>::max() : INF;
        return v < 0 ? -big : big;
    }
    return static_cast<Real>(v);
}

bool linear_grid(Real WM, Kind fm, bool zp) {
    return WM < LINEAR_LIMIT && fm == Kind::Ordinary && !zp;
}

const char* const TOP =
    "┌────────────┬────────────┬────────────╥────────────┬────────────┬────────────┐";
const char* const RULE =
    "├────────────┼────────────┼────────────╫────────────┼────────────┼────────────┤";
const char* const HEAD_A =
    "│      w     │    A(w)    │    FI(w)   ║      w     │    A(w)    │    FI(w)   │";
const char* const HEAD_LM =
    "│      w     │    Lm(w)   │    FI(w)   ║      w     │    Lm(w)   │    FI(w)   │";
const char* const HEAD_UV =
    "│      w     │    U(w)    │    V(w)    ║      w     │    U(w)    │    V(w)    │";
// The file's head has its last column one place further right.
const char* const FILE_HEAD_UV =
    "│      w     │    U(w)    │    V(w)    ║      w     │    U(w)    │     V(w)   │";

}  // namespace

const char* const SAVE_TITLE_LM =
    "          Логарифмические амплитудно- и фазочастотная характеристики  ";
const char* const SAVE_TITLE_A =
    "              Амплитудно-частотная и фазочастотная характеристики  ";
const char* const TABLE_BOTTOM =
    "└────────────┴────────────┴────────────╨────────────┴────────────┴────────────┘";

bool zero_pole(const WorkCopy& w) {
    return w.a(0) == 0;
}

namespace {

// The smallest and largest magnitudes of the poles' and zeros' that are not
// 0, found afresh; false when there are none.
bool root_sizes(const WorkCopy& w, double& lo, double& hi) {
    lo = std::numeric_limits<double>::infinity();
    hi = 0;
    std::array<double, 20> re{}, im{};
    for (const bool den : {true, false}) {
        const int deg = den ? w.n : w.m;
        if (deg < 1) continue;
        const roots::Found f = roots::find(den ? w.a.at(0) : w.b.at(0), deg, re.data(), im.data());
        for (int i = 0; i < f.count; ++i) {
            const double r =
                std::hypot(re[static_cast<std::size_t>(i)], im[static_cast<std::size_t>(i)]);
            if (!(r > 0) || !std::isfinite(r)) continue;
            lo = std::min(lo, r);
            hi = std::max(hi, r);
        }
    }
    return hi > 0;
}

}  // namespace

Range default_range(const WorkCopy& w, const ROOTS_t& roots, Kind fm) {
    Range r = top_pole_range(w, roots, fm);
    // A linear range far below every pole and zero (its top from the
    // rounding in the imaginary parts of a multiple root, say): two decades
    // either side of them instead, whatever the arrays held before.
    double lo = 0, hi = 0;
    if (r.log || !root_sizes(w, lo, hi)) return r;
    if (!(2.0 * static_cast<double>(r.WM) < TINY_RANGE * lo)) return r;
    // Sizes within the rounding of a multiple root of a power of ten are it.
    constexpr double SLACK = 1e-3;
    const auto w0 = static_cast<Real>(std::pow(10.0, std::floor(std::log10(lo) + SLACK) - 1));
    const auto wk = static_cast<Real>(std::pow(10.0, std::ceil(std::log10(hi) - SLACK) + 1));
    Range from_roots;
    if (typed_range(w0, wk, fm, zero_pole(w), from_roots)) return from_roots;
    return r;
}

Real dialog_w0(const Range& r) {
    if (r.w0 > 0) return r.w0;
    // The grid's first frequency above 0.
    return to_real(r.log ? std::pow(10.0, r.x0 + r.h) : r.x0 + r.h);
}

Range top_pole_range(const WorkCopy& w, const ROOTS_t& roots, Kind fm) {
    double top = 0;
    bool any = false;
    for (int i = 1; i <= w.n; ++i) {
        const double y = roots.PIM(i);
        if (!std::isfinite(y)) continue;
        if (!any || y > top) top = y;
        any = true;
    }
    Range r;
    r.WM = to_real(top);
    // A root too large for a real still asks for decades, not for 10.
    if (r.WM == INF) r.WM = std::numeric_limits<Real>::max();
    if (!(r.WM > 0)) r.WM = DEFAULT_WM;
    r.log = !linear_grid(r.WM, fm, zero_pole(w));
    if (!r.log) {
        r.h = static_cast<double>(r.WM) / LINEAR_STEPS;
        r.x0 = 0;
        r.w0 = 0;
        r.wk = 2 * r.WM;
    } else {
        r.h = DECADE_STEP;
        r.w0 = LOG_W0;
        r.x0 = std::log10(0.01);  // -2 exactly: the decimal, not the real nearest to it
        r.wk = LOG_WK;
    }
    return r;
}

bool typed_range(Real w0, Real wk, Kind fm, bool zp, Range& r) {
    if (!(w0 < wk) || !(w0 > 0)) return false;
    r.w0 = w0;
    r.wk = wk;
    r.WM = wk;
    r.log = !linear_grid(r.WM, fm, zp);
    const double a = w0, b = wk;
    if (!r.log) {
        r.x0 = a;
        r.h = (b - a) / TYPED_STEPS;
    } else {
        r.x0 = std::log10(a);
        r.h = (std::log10(b) - std::log10(a)) / TYPED_STEPS;
    }
    return true;
}

void sweep(const WorkCopy& w, const Range& r, Kind fm, const ROOTS_t& roots, CHARPT_t& ch) {
    const int n = w.n, m = w.m;
    double x = r.x0;
    for (int j = 1; j <= NCHPTS; ++j, x += r.h) {
        const double wv = r.log ? std::pow(10.0, x) : x;
        ch.PTARG(j) = to_real(wv);

        // N(jw) and D(jw) by powers; s^k times jw is (-Im, Re) times w.
        double nr = w.b(0), ni = 0, dr = w.a(0), di = 0, pr = 1, pi = 0;
        for (int k = 1; k <= n; ++k) {
            const double t = -pi * wv;
            pi = pr * wv;
            pr = t;
            if (k <= m) {
                nr += w.b(k) * pr;
                ni += w.b(k) * pi;
            }
            dr += w.a(k) * pr;
            di += w.a(k) * pi;
        }

        // N or D within the rounding of their terms is 0: a zero or a pole
        // on the grid.
        double sn = std::fabs(w.b(0)), sd = std::fabs(w.a(0)), wk = 1;
        for (int k = 1; k <= n; ++k) {
            wk *= std::fabs(wv);
            if (k <= m) sn += std::fabs(w.b(k)) * wk;
            sd += std::fabs(w.a(k)) * wk;
        }
        if (std::hypot(nr, ni) <= NOISE * sn) nr = ni = 0;
        const bool on_pole = std::hypot(dr, di) <= NOISE * sd;
        if (on_pole) dr = di = 0;

        double fi = 0;
        if (n < 2) fi = degrees(std::atan2(ni, nr) - std::atan2(di, dr));

        // W = N / D, scaled so that neither square overflows. D = 0 is a pole
        // on the grid: |W| is infinite (undefined if N vanishes too) and so
        // are U and V, whose signs nothing decides.
        double U = 0, V = 0, A = 0;
        if (dr == 0 && di == 0) {
            U = V = std::numeric_limits<double>::quiet_NaN();
            A = nr == 0 && ni == 0 ? U : std::numeric_limits<double>::infinity();
        } else if (std::fabs(dr) >= std::fabs(di)) {
            const double q = di / dr, den = dr + di * q;
            U = (nr + ni * q) / den;
            V = (ni - nr * q) / den;
            A = std::hypot(U, V);
        } else {
            const double q = dr / di, den = dr * q + di;
            U = (nr * q + ni) / den;
            V = (ni * q - nr) / den;
            A = std::hypot(U, V);
        }
        // U and V carry the roundings of N and of D.
        if (std::isfinite(A) && A > 0) {
            const double noise = NOISE * A * (sn / std::hypot(nr, ni) + sd / std::hypot(dr, di));
            if (std::fabs(U) < noise) U = 0;
            if (std::fabs(V) < noise) V = 0;
        }
        ch.PTRE(j) = to_real(U);
        ch.PTIM(j) = to_real(V);
        // 20 lg 0 is minus infinity: shown as asterisks, left out of graphs.
        ch.PTVAL(j) = to_real(fm == Kind::Logarithmic ? 20 * std::log10(A) : A);

        double size = std::fabs(fi);
        if (n >= 2) {
            // From the roots the phase runs on across w = Im p where the
            // principal argument would jump by 360 degrees. A root on the
            // imaginary axis turns it by 180 degrees there, as the limit
            // from the left half-plane does.
            auto term = [&](double re, double im, double sign) {
                if (std::fabs(re) <= AXIS * std::hypot(re, im)) re = 0;
                const double t = degrees(std::atan2(wv - im, -re));
                fi += sign * t;
                size += std::fabs(t);
                if (im > 0 && wv - im > 0 && re > 0) fi -= sign * 360;
            };
            for (int i = 1; i <= std::min(n, roots.NP); ++i) term(roots.PRE(i), roots.PIM(i), -1);
            if (m >= 2) {
                for (int i = 1; i <= std::min(m, roots.NZ); ++i)
                    term(roots.ZRE(i), roots.ZIM(i), 1);
            } else {
                const double t = degrees(std::atan2(ni, nr));
                fi += t;
                size += std::fabs(t);
            }
        }
        if (std::fabs(fi) < NOISE * size) fi = 0;
        // At a pole on the grid the phase has no value.
        ch.PTPH(j) = on_pole ? NaN : to_real(fi);
    }
    ch.PTARG(0) = 0;
}

RootErrors compute(const WorkCopy& w, const Range& r, Kind fm, ROOTS_t& roots, CHARPT_t& ch) {
    RootErrors e;
    // The roots the Newton finder cannot give come another way; a code is
    // left only where neither found them (a coefficient that is no number).
    // A leading coefficient 0 leaves fewer roots, all of them found.
    auto find = [](const FArray<double, 0, 20>& c, int deg, double* re, double* im, int& err) {
        int lead = deg;
        while (lead > 0 && c(lead) == 0) --lead;
        const roots::Found f = roots::find(c.at(0), deg, re, im);
        err = f.count == lead ? 0 : f.polrt_err != 0 ? f.polrt_err : NOT_FOUND;
        return f.count;
    };
    if (w.n >= 2) {
        roots.NP = find(w.a, w.n, roots.PRE.at(1), roots.PIM.at(1), e.den);
        if (w.m >= 2) roots.NZ = find(w.b, w.m, roots.ZRE.at(1), roots.ZIM.at(1), e.num);
    }
    sweep(w, r, fm, roots, ch);
    return e;
}

std::string root_error_line(char which, int code) {
    return std::string("  ОШИБКА В POLRT") + which + "=" + fmt::I(code, 3);
}

Frequencies frequencies(const CHARPT_t& ch) {
    Frequencies f{};
    for (int j = 1; j <= NCHPTS; ++j) f[static_cast<std::size_t>(j - 1)] = ch.PTARG(j);
    return f;
}

void to_decades(CHARPT_t& ch) {
    if (ch.PTARG(0) != 0) return;
    for (int j = 1; j <= NCHPTS; ++j)
        ch.PTARG(j) = to_real(std::log10(static_cast<double>(ch.PTARG(j))));
    ch.PTARG(0) = 1;
}

void to_frequencies(CHARPT_t& ch, const Frequencies& w) {
    if (ch.PTARG(0) == 0) return;
    for (int j = 1; j <= NCHPTS; ++j) ch.PTARG(j) = w[static_cast<std::size_t>(j - 1)];
    ch.PTARG(0) = 0;
}

std::string cell(Real v) {
    return std::isfinite(v) ? fmt::G(v, 12, 4) : std::string(12, '*');
}

std::array<std::string, 3> table_head(Table t, Kind fm) {
    const char* head = t == Table::Nyquist ? HEAD_UV : fm == Kind::Logarithmic ? HEAD_LM : HEAD_A;
    return {TOP, head, RULE};
}

std::vector<std::string> table_lines(const CHARPT_t& ch, Table t) {
    const auto& c1 = t == Table::Nyquist ? ch.PTRE : ch.PTVAL;
    const auto& c2 = t == Table::Nyquist ? ch.PTIM : ch.PTPH;
    std::vector<std::string> out;
    for (int j = 1; j <= 97; j += 6) {
        const int k = j + 3;
        out.push_back("│" + cell(ch.PTARG(j)) + "│" + cell(c1(j)) + "│" + cell(c2(j)) + "║" +
                      cell(ch.PTARG(k)) + "│" + cell(c1(k)) + "│" + cell(c2(k)) + "│");
    }
    return out;
}

std::vector<std::string> records(const CHARPT_t& ch, Kind fm) {
    std::vector<std::string> r;
    r.push_back("");
    r.push_back(" " + std::string(fm == Kind::Logarithmic ? SAVE_TITLE_LM : SAVE_TITLE_A));
    r.push_back("");
    for (const auto& h : table_head(Table::Amplitude, fm)) r.push_back(h);
    for (const auto& l : table_lines(ch, Table::Amplitude)) r.push_back(l);
    r.push_back(TABLE_BOTTOM);
    r.push_back("");
    r.push_back("");
    r.push_back("");
    r.push_back(fmt::X(16) + "Амплитудно-фазовая характеристика");
    r.push_back("");
    r.push_back(TOP);
    r.push_back(FILE_HEAD_UV);
    r.push_back(RULE);
    for (const auto& l : table_lines(ch, Table::Nyquist)) r.push_back(l);
    r.push_back(TABLE_BOTTOM);
    return r;
}

}  // namespace dplane::freq
