/*
 * Turns the coefficients of W(s) into what the Mikhailov study shows: mikh_poly forms the
 * polynomial and splits it into even and odd powers, mikh_roots solves the two parts, and
 * mikh_curve samples the whole through mikh_at. The row and record functions then format the
 * stored roots and points and compute nothing anew. Coefficients and curve points are held finite,
 * so an overflow shows up as a very large number rather than as infinity.
 */
#include "modelling/mikh_core.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <limits>

#include "model/format.hpp"
#include "numeric/roots.hpp"

namespace dplane {

namespace {

constexpr double DMAX = std::numeric_limits<double>::max();
constexpr double RMAX = std::numeric_limits<Real>::max();

double finite(double v) {
    // NaN has to go first: std::clamp works by comparison and cannot bring a NaN into range.
    if (std::isnan(v)) return 0;
    return std::clamp(v, -DMAX, DMAX);
}

Real to_real(double v) {
    return static_cast<Real>(std::clamp(finite(v), -RMAX, RMAX));
}

// The principal root: a real w^2 < 0 gives w on the positive imaginary axis,
// whatever the sign of its zero imaginary part.
std::complex<double> principal_sqrt(double re, double im) {
    // -0.0 == 0 holds, so both zeros become +0.0: w^2 = -4 gives 2j, where an imaginary part of
    // -0.0 would give -2j.
    return std::sqrt(std::complex<double>(re, im == 0 ? 0.0 : im));
}

// Roots in w of sum q(k) (w^2)^k, k = 0..count-1, appended to (re, im).
// Returns how many were found.
int roots_in_w(const FArray<double, 0, 10>& q, int count, double* re, double* im) {
    // Exact zeros at the top lower the degree before the finder runs. A constant, or a polynomial
    // of zeros, ends at degree 0 and yields no roots.
    int deg = count - 1;
    while (deg > 0 && q(deg) == 0) --deg;
    if (deg <= 0) return 0;
    constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
    std::array<double, 11> c{};
    std::array<double, 10> r{}, i{};
    r.fill(NaN);
    i.fill(NaN);
    for (int k = 0; k <= deg; ++k) c[static_cast<std::size_t>(k)] = q(k);
    roots::find(c.data(), deg, r.data(), i.data());
    // Slots no finder reached keep their NaN and are left out.
    int found = 0;
    for (int k = 0; k < deg; ++k) {
        const auto kk = static_cast<std::size_t>(k);
        if (!std::isfinite(r[kk]) || !std::isfinite(i[kk])) continue;
        const std::complex<double> w = principal_sqrt(r[kk], i[kk]);
        if (!std::isfinite(w.real()) || !std::isfinite(w.imag())) continue;
        re[found] = w.real();
        im[found] = w.imag();
        ++found;
    }
    return found;
}

// A root cell "(re,im)│": 28 characters.
std::string root_cell(double re, double im) {
    std::string t(1, '(');
    t += fmt::G(re, 12, 5);
    t += ',';
    t += fmt::G(im, 12, 5);
    t += ")│";
    return t;
}

std::string point_cells(const CHARPT_t& ch, int j) {
    return fmt::G(ch.PTARG(j), 12, 4) + "│" + fmt::G(ch.PTRE(j), 12, 4) + "│" +
           fmt::G(ch.PTIM(j), 12, 4);
}

std::string repeat(const char* s, int n) {
    std::string r;
    for (int i = 0; i < n; ++i) r += s;
    return r;
}

}  // namespace

MikhPoly mikh_poly(const WorkCopy& w, MikhLoop loop) {
    MikhPoly p;
    p.n = work_n(w.n);
    const int m = work_m(p.n, w.m);
    for (int i = 0; i <= p.n; ++i) {
        double v = finite(w.a(i));
        // Both terms are made finite before the sum, so opposite infinities cannot meet and give
        // NaN; the outer call catches a sum that overflows.
        if (loop == MikhLoop::Open && i <= m) v = finite(v + finite(w.b(i)));
        p.c(i) = v;
    }
    p.nx = p.n / 2 + 1;
    p.ny = (p.n + 1) / 2;
    // j^2k = (-1)^k
    for (int k = 0; k < p.nx; ++k) p.xc(k) = k % 2 == 0 ? p.c(2 * k) : -p.c(2 * k);
    // j^(2k+1) = j (-1)^k, and one factor w is taken out. For c = 6, 11, 6, 1 this gives xc = 6,
    // -6 and yc = 11, -1, that is X = 6 - 6w^2 and Y = w (11 - w^2).
    for (int k = 0; k < p.ny; ++k) p.yc(k) = k % 2 == 0 ? p.c(2 * k + 1) : -p.c(2 * k + 1);
    return p;
}

double mikh_roots(const MikhPoly& p, ROOTS_t& r) {
    r.PRE.fill(0);
    r.PIM.fill(0);
    r.ZRE.fill(0);
    r.ZIM.fill(0);
    r.NP = roots_in_w(p.xc, p.nx, r.PRE.at(1), r.PIM.at(1));
    // The slot counted by the + 1 still holds the zero from fill, and that is the root w = 0;
    // without the fill it could keep an old root. With the coefficients 6, 11, 6, 1 the roots are
    // 1 for X, and 3.317 and 0 for Y, so the function returns about 6.633.
    r.NZ = roots_in_w(p.yc, p.ny, r.ZRE.at(1), r.ZIM.at(1)) + 1;  // and w = 0
    double top = 0;
    for (int i = 1; i <= r.NP; ++i) top = std::max(top, r.PRE(i));
    for (int i = 1; i <= r.NZ; ++i) top = std::max(top, r.ZRE(i));
    return finite(2 * top);
}

MikhPoint mikh_at(const MikhPoly& p, double w) {
    // By powers of w, the signs of j^i taken apart.
    double x = 0, y = 0, wi = 1, sx = 0, sy = 0;
    for (int i = 0; i <= p.n; ++i) {
        // Skipping zero coefficients also keeps 0 times an overflowed power from giving NaN.
        if (p.c(i) != 0) {
            const double t = (i % 4 < 2 ? 1.0 : -1.0) * p.c(i) * wi;
            (i % 2 == 0 ? x : y) += t;
            (i % 2 == 0 ? sx : sy) += std::fabs(t);
        }
        wi *= w;
    }
    if (std::isfinite(x) && std::isfinite(y)) {
        // What is left of the terms' cancellation within their rounding is 0.
        constexpr double NOISE = 16 * std::numeric_limits<double>::epsilon();
        // sx adds up the terms' sizes, so the limit scales with them: for 6 - 6 it is about 4e-14,
        // and a smaller remainder is set to exactly 0.
        if (std::fabs(x) < NOISE * sx) x = 0;
        if (std::fabs(y) < NOISE * sy) y = 0;
        return {x, y};
    }
    // Past a double's range terms of both signs may meet as infinities; the
    // nested form in w^2 >= 0 only ever grows to an infinity of one sign.
    const double u = w * w;
    double hx = 0, hy = 0;
    for (int k = p.nx - 1; k >= 0; --k) hx = hx * u + p.xc(k);
    for (int k = p.ny - 1; k >= 0; --k) hy = hy * u + p.yc(k);
    return {finite(hx), finite(w * hy)};
}

void mikh_curve(const MikhPoly& p, double WT, CHARPT_t& ch) {
    const Real dw = to_real(WT / 100);
    ch.PTARG(0) = 0;
    ch.PTARG(1) = 0;
    ch.PTRE(1) = to_real(p.c(0));
    ch.PTIM(1) = 0;
    for (int j = 2; j <= NCHPTS; ++j) {
        ch.PTARG(j) = to_real(static_cast<double>(ch.PTARG(j - 1) + dw));
        // The curve is taken at the stored, rounded w, so X and Y belong to the very w kept beside
        // them.
        const MikhPoint c = mikh_at(p, ch.PTARG(j));
        ch.PTRE(j) = to_real(c.x);
        ch.PTIM(j) = to_real(c.y);
    }
}

std::vector<std::string> mikh_root_rows(const ROOTS_t& r) {
    const int np = std::clamp(r.NP, 0, 20), nz = std::clamp(r.NZ, 0, 20);
    std::vector<std::string> rows;
    for (int i = 1; i <= std::max(np, nz); ++i) {
        std::string t = fmt::X(12) + "│";
        t += i <= np ? root_cell(r.PRE(i), r.PIM(i)) : fmt::X(27) + "│";
        t += i <= nz ? root_cell(r.ZRE(i), r.ZIM(i)) : fmt::X(27) + "│";
        rows.push_back(t);
    }
    return rows;
}

std::vector<std::string> mikh_table_rows(const CHARPT_t& ch) {
    std::vector<std::string> rows;
    // j + 3 ends at 100, so the rows hold points 1 and 4, 7 and 10, up to 97 and 100; neighbours
    // are 3 dw apart.
    for (int j = 1; j <= 97; j += 6)
        rows.push_back("│" + point_cells(ch, j) + "║" + point_cells(ch, j + 3) + "│");
    return rows;
}

std::vector<std::string> mikh_records(const ROOTS_t& r, const CHARPT_t& ch) {
    const std::string bar = repeat("─", 27);
    std::vector<std::string> out{
        "",
        fmt::X(25) + "Критерий устойчивости Михайлова",
        fmt::X(24) + "Корни уравнения D(jw)=X(w)+jY(w)=0",
        fmt::X(12) + "┌" + bar + "┬" + bar + "┐",
        fmt::X(12) + "│" + fmt::X(10) + "X(w)=0" + fmt::X(11) + "│" + fmt::X(10) + "Y(w)=0" +
            fmt::X(11) + "│",
        fmt::X(12) + "├" + bar + "┼" + bar + "┤",
    };
    for (auto& row : mikh_root_rows(r)) out.push_back(std::move(row));
    out.push_back(fmt::X(12) + "└" + bar + "┴" + bar + "┘");
    out.push_back("");
    // A blank line holds one blank; an empty one nothing.
    out.push_back(" ");
    out.push_back("");
    out.push_back(fmt::X(32) + "Кривая Михайлова");
    out.push_back(" ");
    out.push_back(MIKH_TABLE_TOP);
    // Here the last Y(w) stands one column further right than in MIKH_TABLE_HEAD, so using that
    // constant would change the saved text.
    out.push_back(
        "│      w     │    X(w)    │    Y(w)    ║      w     │    X(w)    │     Y(w)   │");
    out.push_back(MIKH_TABLE_SEP);
    for (auto& row : mikh_table_rows(ch)) out.push_back(std::move(row));
    out.push_back(MIKH_TABLE_BOTTOM);
    return out;
}

}  // namespace dplane
