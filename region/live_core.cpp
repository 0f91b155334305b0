/*
 * Works out what is shown beside the plane for one point (K, T): the closed loop's step response,
 * the open loop's logarithmic characteristics and margins, and a verdict on stability. at() comes
 * first and fills a Point; scales_for derives the axis ranges from it, and layout places the
 * frames and texts independently of the point. The curve functions join the three into pen steps
 * through clipped_curve, and step_lines and freq_lines turn the same Point into text rows. A
 * failed response or frequency sweep is carried in the Point, and the later functions test for it
 * before using the values.
 */
#include "region/live_core.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "model/cp866.hpp"
#include "model/format.hpp"
#include "model/ktform.hpp"

namespace dplane::live {

namespace {

// The envelope of a pole whose decay or growth over the interval shown stays
// under this part is as undamped as the picture can tell.
constexpr double BOUNDARY_ENVELOPE = 0.01;
// The scales take this part of their span as room above and below.
constexpr double PAD = 0.05;
// An unstable point's scale is taken from the start of its response, which
// the frame shows diverging.
constexpr int UNSTABLE_POINTS = 25;
constexpr int STEP_POINTS = 100;  // of the 101, as the study's graph draws them

constexpr int SCREEN_W = 640, CHAR_W = 8;
constexpr int PLANE_RIGHT = 284;  // leaves the plane's Kmax label clear of the texts
constexpr int NUMBER_CHARS = 9;   // a scale's F9.3
constexpr int FRAME_GAP = 4, FRAME_RIGHT = SCREEN_W - 4;
constexpr int LINE_H = 11;  // a row of the 10-pixel font and a pixel between
constexpr int TITLE_ROWS = 2, NUMBER_ROWS = 2;
constexpr int BETWEEN = 3;  // between the Lm and FI frames
// The step frame gets this part of the free height; the Lm and FI frames halve the rest.
constexpr double STEP_SHARE = 0.5;

std::string trimmed(const std::string& s) {
    const auto a = s.find_first_not_of(' ');
    // For an all-blank string a is npos, and substr would throw on it.
    if (a == std::string::npos) return {};
    return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

// A figure as the F8 boxes write it, without its blanks.
std::string figure(double v) {
    return trimmed(fmt::G(v, 13, 6));
}

// Two cells of half a row each.
std::string cells(const std::string& a, const std::string& b) {
    // The width is counted in characters, not bytes, since a Cyrillic letter takes two bytes in
    // UTF-8. A first cell that is too long still keeps one blank before the second.
    return fmt::A(a, -1) + fmt::X(std::max(1, TEXT_CHARS / 2 - utf8_length(a))) + b;
}

// Crossed ends mean that no finite value was found, and give -1..1. Otherwise 0..2 becomes
// -0.1..2.1; equal ends get no room here and reach graph::opened as they are.
graph::Range padded(double lo, double hi) {
    if (!(lo <= hi)) return {-1, 1};
    const double span = hi - lo;
    return graph::opened({lo - PAD * span, hi + PAD * span});
}

// The range of the finite values of v(first..last), with extra taken in.
graph::Range span_of(const FArray<Real, 1, NCHPTS>& v, int first, int last, bool with_zero) {
    // Starting from crossed infinities lets the first finite value set both ends, and leaves them
    // crossed for padded() if there is none.
    double lo = std::numeric_limits<double>::infinity(), hi = -lo;
    if (with_zero) lo = hi = 0;
    for (int j = first; j <= last; ++j) {
        const double x = v(j);
        if (!std::isfinite(x)) continue;
        lo = std::min(lo, x);
        hi = std::max(hi, x);
    }
    return padded(lo, hi);
}

// Judges by the rightmost pole, whose frequency goes to w. With t0 = 0 and dt = 0.1 the interval
// ends at 10: a real part of -0.0005 gives 0.005, under 0.01, so Boundary, while -0.002 gives
// 0.02, so Stable. The verdict thus depends on the grid as well as on the poles. On NoResponse w
// is left as it was.
Verdict verdict_of(const step::Response& r, const step::Grid& g, double& w) {
    if (r.status != step::Status::Ok) return Verdict::NoResponse;
    // The pole divided out at zero counts as one on the axis.
    double sigma = r.zero1 ? 0 : -std::numeric_limits<double>::infinity();
    w = 0;
    for (int i = 0; i < r.np; ++i) {
        const step::Complex p = r.p[static_cast<std::size_t>(i)];
        // Strictly greater, so a conjugate pair is settled by its first member and a divided-out
        // zero pole keeps w = 0 against others on the axis.
        if (p.real() > sigma) {
            sigma = p.real();
            w = std::fabs(p.imag());
        }
    }
    if (!std::isfinite(sigma)) return Verdict::Stable;  // no pole: a constant
    const double end = g.t0 + STEP_POINTS * g.dt;
    if (std::fabs(sigma) * end <= BOUNDARY_ENVELOPE) return Verdict::Boundary;
    return sigma < 0 ? Verdict::Stable : Verdict::Unstable;
}

}  // namespace

// The order matters: the grid may be derived from the response, the step values need both, and the
// verdict needs the grid's length.
Point at(const KTCOEF_t& c, int n, int m, Real K, Real T, const step::Grid* grid) {
    Point p;
    p.K = K;
    p.T = T;
    Coefs b{}, a{};
    plain_form(c, n, m, K, T, b, a);
    p.open = make_work(a, b, n, m);
    // The closed loop is made by toggling a copy, because the frequency part below still needs the
    // open one.
    p.closed = p.open;
    toggle_loop(p.closed);

    ROOTS_t roots{};
    p.response = step::analyse(p.closed, roots);
    // A grid passed in overrides the one fitted to this response.
    p.grid = grid ? *grid : step::default_grid(p.response);
    if (p.response.status == step::Status::Ok) {
        step::values(p.response, p.grid, p.step);
        p.metrics = step::metrics(p.response);
    }
    p.verdict = verdict_of(p.response, p.grid, p.boundary_w);

    // The logarithmic characteristics of the open loop, as their study
    // sweeps them, and its margins.
    ROOTS_t open_roots{};
    // compute() sweeps over the range found here, with the same roots object passed through both
    // calls.
    p.range = freq::default_range(p.open, open_roots, freq::Kind::Logarithmic);
    p.freq_err = freq::compute(p.open, p.range, freq::Kind::Logarithmic, open_roots, p.freq);
    p.margins = margins::compute(p.open);
    return p;
}

Scales scales_for(const Point& p) {
    Scales s;
    s.grid = p.grid;
    // A hundred points span 99 intervals, hence the minus one: with t0 = 0 and dt = 0.1 the axis
    // runs to 9.9 before graph::opened sees it.
    s.t = graph::opened({p.grid.t0, p.grid.t0 + (STEP_POINTS - 1) * p.grid.dt});
    if (p.verdict == Verdict::NoResponse)
        s.h = {-1, 1};
    else
        s.h = span_of(p.step.PTVAL, 1,
                      p.verdict == Verdict::Unstable ? UNSTABLE_POINTS : STEP_POINTS, true);
    // The frequency axis is in decades, as decades() gives the curves' abscissas: 0.1 to 100
    // becomes -1 to 2.
    s.lgw = graph::opened({std::log10(static_cast<double>(p.freq.PTARG(1))),
                           std::log10(static_cast<double>(p.freq.PTARG(NCHPTS)))});
    s.lm = span_of(p.freq.PTVAL, 1, NCHPTS, true);
    // Zero is not forced into the phase scale, so phases between -180 and -90 keep the whole frame
    // instead of sharing it with an empty part.
    s.fi = span_of(p.freq.PTPH, 1, NCHPTS, false);
    return s;
}

// Stacks the step frame and the two frequency frames with their titles, scale numbers and text
// rows down the right of the screen. Each y is built on the one before, so a row added in the
// middle must also be added to the fixed height.
Layout layout(const PlotRect& full, int screen_h, int status_h) {
    Layout l;
    l.plane = full;
    l.plane.xr = std::min(full.xr, PLANE_RIGHT);
    l.text_x = SCREEN_W - TEXT_CHARS * CHAR_W;
    l.line_h = LINE_H;
    // Leaves room at the left of the frames for the vertical scale's numbers: 9 characters of 8
    // pixels and a gap of 4, so 76 pixels from text_x.
    const int left = l.text_x + NUMBER_CHARS * CHAR_W + FRAME_GAP;
    const int bottom = screen_h - status_h - 2;
    // The heights that do not stretch: text rows, the gap between the frequency frames, and 4 for
    // the two gaps of 2 under the step and FI frames. It has to match the steps of y below, or the
    // last text would pass the bottom.
    const int fixed = (TITLE_ROWS + NUMBER_ROWS + STEP_LINES + FREQ_LINES) * LINE_H + BETWEEN + 4;
    // With 201 pixels free the step frame takes 100 and the others 50 each, the odd pixel staying
    // blank. The floor of 6 keeps the frames from vanishing on a low screen, even if the texts
    // then run past the bottom.
    const int frames = std::max(6, bottom - 1 - fixed);
    const int step_h = static_cast<int>(frames * STEP_SHARE);
    const int bode_h = std::max(2, (frames - step_h) / 2);

    int y = 1;
    l.step_title_y = y;
    y += LINE_H;
    l.step = {left, FRAME_RIGHT, y, y + step_h};
    // Skips the gap of 2 and the row of numbers under the frame.
    y = l.step.bottom + 2 + LINE_H;
    l.step_text_y = y;
    y += STEP_LINES * LINE_H;
    l.freq_title_y = y;
    y += LINE_H;
    l.lm = {left, FRAME_RIGHT, y, y + bode_h};
    y = l.lm.bottom + BETWEEN;
    l.fi = {left, FRAME_RIGHT, y, y + bode_h};
    y = l.fi.bottom + 2 + LINE_H;
    l.freq_text_y = y;
    return l;
}

// Turns samples into pen steps that stay inside the frame, cutting each segment at the edges and
// lifting the pen across gaps. Both ranges must have a nonzero span, as the scales divide by it.
// Fewer than two points give an empty result.
std::vector<graph::PenStep> clipped_curve(const graph::Frame& f, const graph::Range& xr,
                                          const graph::Range& yr, std::span<const Real> x,
                                          std::span<const Real> y) {
    std::vector<graph::PenStep> out;
    const double sx = (f.right - f.left) / (xr.hi - xr.lo);
    const double sy = (f.bottom - f.top) / (yr.hi - yr.lo);
    // Pixels in double: a value far beyond the scale is still a direction.
    constexpr double FAR = 1.0e7;
    const auto px = [&](double v) { return std::clamp(f.left + (v - xr.lo) * sx, -FAR, FAR); };
    // Pixels grow downwards, so the range's low end lies on the frame's bottom.
    const auto py = [&](double v) { return std::clamp(f.bottom - (v - yr.lo) * sy, -FAR, FAR); };
    const auto pixel = [](double v) { return static_cast<int>(std::lround(v)); };
    const std::size_t n = std::min(x.size(), y.size());
    bool pen = false;  // the pen stands at the end of the last segment drawn
    for (std::size_t i = 1; i < n; ++i) {
        const double x0v = x[i - 1], y0v = y[i - 1], x1v = x[i], y1v = y[i];
        if (!std::isfinite(x0v) || !std::isfinite(y0v) || !std::isfinite(x1v) ||
            !std::isfinite(y1v)) {
            // A non-finite sample breaks the curve on both sides of itself; the next good segment
            // starts with a move.
            pen = false;
            continue;
        }
        double ax = px(x0v), ay = py(y0v), bx = px(x1v), by = py(y1v);
        // Liang-Barsky: the part of the segment inside the frame.
        double t0 = 0, t1 = 1;
        const double dx = bx - ax, dy = by - ay;
        // Each P and Q pair stands for one edge, in the order left, right, top, bottom. In a frame
        // from 0 to 100 a segment from x = -50 to 150 has dx = 200: the left edge gives t0 =
        // 50/200 = 0.25, the right one t1 = 150/200 = 0.75, and the part from 0 to 100 is kept.
        const std::array<double, 4> P{-dx, dx, -dy, dy};
        const std::array<double, 4> Q{ax - f.left, f.right - ax, ay - f.top, f.bottom - ay};
        bool inside = true;
        for (std::size_t k = 0; k < 4 && inside; ++k) {
            // A segment parallel to this edge cannot cross it, and dividing by its zero would be
            // meaningless; it is inside or outside as a whole. This also drops segments with both
            // ends clamped to the same far limit.
            if (P[k] == 0) {
                inside = Q[k] >= 0;
                continue;
            }
            const double r = Q[k] / P[k];
            // A negative P means the segment enters across this edge, so it can raise the start; a
            // positive one means it leaves, so it can lower the end.
            if (P[k] < 0)
                t0 = std::max(t0, r);
            else
                t1 = std::min(t1, r);
            inside = t0 <= t1;
        }
        if (!inside) {
            pen = false;
            continue;
        }
        const double cx0 = ax + t0 * dx, cy0 = ay + t0 * dy;
        const double cx1 = ax + t1 * dx, cy1 = ay + t1 * dy;
        // A segment that goes on from the last one needs no move, as its start is where the pen
        // already stands.
        if (!pen || t0 > 0) out.push_back({true, pixel(cx0), pixel(cy0)});
        out.push_back({false, pixel(cx1), pixel(cy1)});
        // t1 starts at exactly 1 and is only ever lowered, so the exact comparison tells whether
        // the end was cut off. After a cut the pen is away from the sample, and the next segment
        // needs its own move.
        pen = t1 == 1;
    }
    return out;
}

std::vector<graph::PenStep> step_curve(const Point& p, const Scales& s, const Layout& l) {
    // Without a response at() has not filled the step values.
    if (p.verdict == Verdict::NoResponse) return {};
    return clipped_curve(l.step, s.t, s.h, {p.step.PTARG.at(1), STEP_POINTS},
                         {p.step.PTVAL.at(1), STEP_POINTS});
}

namespace {

// Shifts the table's 1-based points to a 0-based array, so that x[0] pairs with the value at index
// 1 in the curves.
std::array<Real, NCHPTS> decades(const CHARPT_t& ch) {
    std::array<Real, NCHPTS> x{};
    for (int j = 1; j <= NCHPTS; ++j)
        x[static_cast<std::size_t>(j - 1)] =
            static_cast<Real>(std::log10(static_cast<double>(ch.PTARG(j))));
    return x;
}

}  // namespace

std::vector<graph::PenStep> lm_curve(const Point& p, const Scales& s, const Layout& l) {
    if (!p.freq_err.found()) return {};
    const auto x = decades(p.freq);
    return clipped_curve(l.lm, s.lgw, s.lm, x, {p.freq.PTVAL.at(1), NCHPTS});
}

std::vector<graph::PenStep> fi_curve(const Point& p, const Scales& s, const Layout& l) {
    if (!p.freq_err.found()) return {};
    const auto x = decades(p.freq);
    return clipped_curve(l.fi, s.lgw, s.fi, x, {p.freq.PTPH.at(1), NCHPTS});
}

// Gives the verdict first, then one to three rows on the quality figures, at most four in total.
// layout reserves STEP_LINES rows for them, and a text longer than that would run into the
// frequency title.
std::vector<std::string> step_lines(const Point& p) {
    std::vector<std::string> out;
    switch (p.verdict) {
        case Verdict::Stable:
            out.emplace_back("Устойчива");
            break;
        case Verdict::Unstable:
            out.emplace_back("Неустойчива: h(t) расходится");
            break;
        case Verdict::Boundary:
            out.push_back("Граница устойчивости, w=" + figure(p.boundary_w));
            break;
        case Verdict::NoResponse:
            switch (p.response.status) {
                case step::Status::TwoZeroPoles:
                    out.emplace_back("2 или более нулевых полюса:");
                    break;
                case step::Status::RepeatedPoles:
                    out.emplace_back("Кратные или слишком близкие полюса:");
                    break;
                case step::Status::LeadingZero:
                    out.emplace_back("Ошибка: a0=0 !");
                    break;
                case step::Status::NoPoles:
                // verdict_of does not give NoResponse for an Ok status; the case just completes
                // the switch.
                case step::Status::Ok:
                    out.emplace_back("Полюса не найдены:");
                    break;
            }
            out.emplace_back("h(t) не может быть вычислена.");
            // Returns here because the metrics are computed for an Ok response alone.
            return out;
    }
    const step::Metrics& m = p.metrics;
    // Chosen by the metrics' own status, not by the verdict: the metrics do not look at the grid,
    // so a point called Boundary for its slow decay may still have figures.
    switch (m.status) {
        case step::MetricsStatus::Ok:
            out.push_back(
                cells("h(inf)=" + figure(m.final_value), "перерег.%=" + figure(m.overshoot)));
            out.push_back(cells(m.has_peak ? "tм=" + figure(m.peak_time) : "tм: нет",
                                "tн=" + figure(m.rise_time)));
            out.push_back(cells("tр2%=" + figure(m.settle2), "tр5%=" + figure(m.settle5)));
            break;
        case step::MetricsStatus::Unstable:
            out.emplace_back("Полюс с Re p>=0: установившегося");
            out.emplace_back("значения, перерегулирования и");
            out.emplace_back("времен нет.");
            break;
        case step::MetricsStatus::Integrator:
            out.emplace_back("Полюс в нуле: h(t) растет");
            out.emplace_back("неограниченно, показателей нет.");
            break;
        case step::MetricsStatus::ZeroFinal:
            out.emplace_back("h(inf) = 0: перерегулирование и");
            out.emplace_back("времена не определены.");
            break;
        case step::MetricsStatus::OutOfRange:
            out.emplace_back("Показатели не вычислены: h(t)");
            out.emplace_back("выходит за пределы чисел.");
            break;
    }
    return out;
}

// Gives three rows whichever way it goes, one for each margin or three for the failure.
std::vector<std::string> freq_lines(const Point& p) {
    std::vector<std::string> out;
    if (!p.freq_err.found()) {
        out.emplace_back("Корни числителя или знаменателя");
        out.emplace_back("не найдены: частотные характеристики");
        out.emplace_back("не могут быть вычислены.");
        return out;
    }
    const margins::Margins& m = p.margins;
    // Of several margins the first in the list is shown; the list must be tested first, since
    // element 0 of an empty one does not exist.
    if (m.gain.empty())
        out.emplace_back("По амплитуде: нет");
    else
        out.push_back("По амплитуде: " + trimmed(fmt::F(m.gain[0].db, 8, 2)) +
                      " дБ, w=" + trimmed(fmt::G(m.gain[0].w, 12, 5)));
    if (m.phase.empty())
        out.emplace_back("По фазе: нет");
    else
        out.push_back("По фазе: " + trimmed(fmt::F(m.phase[0].degrees, 8, 2)) +
                      " гр., w=" + trimmed(fmt::G(m.phase[0].w, 12, 5)));
    // tau is written for Margin alone; the other outcomes get words instead of a number.
    switch (m.delay) {
        case margins::Delay::Margin:
            out.push_back("По запаздыванию: tau=" + trimmed(fmt::G(m.tau, 11, 4)));
            break;
        case margins::Delay::Unlimited:
            out.emplace_back("По запаздыванию: не ограничен");
            break;
        case margins::Delay::Unstable:
            out.emplace_back("По запаздыванию: нет");
            break;
        case margins::Delay::Unknown:
            out.emplace_back("По запаздыванию: не найден");
            break;
    }
    return out;
}

std::string scale_text(double v) {
    // A number too wide for its field comes back as asterisks: 123456 would need the ten
    // characters of 123456.000, so it goes to the exponent form.
    const std::string f = graph::scale_number(v);
    // Beyond F9.3 the exponent form, in the same nine characters.
    return trimmed(f.find('*') == std::string::npos ? f : fmt::E(v, 9, 3));
}

}  // namespace dplane::live
