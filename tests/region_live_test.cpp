// The live view beside the plane: its figures against the step and frequency
// studies at the same point and against a step response integrated here, its
// verdict against the Hurwitz minors, its clipping, and the screen changing
// with the cursor and coming back whole without it.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "model/ktform.hpp"
#include "modelling/closing.hpp"
#include "modelling/margins.hpp"
#include "modelling/step_core.hpp"
#include "modelling/step_metrics.hpp"
#include "region/live_core.hpp"
#include "region_script.hpp"
#include "verdict_oracle.hpp"

using namespace dplane;

namespace {

using LD = long double;

// W(s) = K / (s^3 + K s^2 + T s + T), the README's walk: the closed loop is
// stable right of K = T / (T - 1), where it oscillates at w = sqrt(T).
State walk() {
    State s;
    init_start_values(s);
    set_default_colours(s);
    s.KTCOEF.B(0) = 1;
    s.KTCOEF.F(3) = 1;
    s.KTCOEF.D(2) = 1;
    s.KTCOEF.E(1) = 1;
    s.KTCOEF.E(0) = 1;
    s.BNDTAB.n = 3;
    s.BNDTAB.m = 0;
    return s;
}

std::string trimmed(const std::string& t) {
    const auto a = t.find_first_not_of(' ');
    return a == std::string::npos ? "" : t.substr(a, t.find_last_not_of(' ') - a + 1);
}

// "label=value" cells of the panel's rows.
std::map<std::string, std::string> cells(const std::vector<std::string>& rows) {
    std::map<std::string, std::string> out;
    const std::regex cell(R"(([^ =]+)=([^ ]+))");
    for (const auto& r : rows)
        for (auto it = std::sregex_iterator(r.begin(), r.end(), cell); it != std::sregex_iterator();
             ++it)
            out[(*it)[1]] = (*it)[2];
    return out;
}

// The value after '=' of the F8 box's line that holds `label`.
std::string box_value(const std::vector<std::string>& lines, const std::string& label) {
    for (const auto& l : lines)
        if (l.find(label) != std::string::npos) return trimmed(l.substr(l.rfind('=') + 1));
    return "(none)";
}

struct KT {
    Real K, T;
};
const std::vector<KT> STABLE{{10.5f, 4.27f}, {6.0f, 4.27f}, {3.0f, 2.0f}, {2.0f, 6.5f}};

TEST(LiveView, FiguresAreTheStudiesAtThePoint) {
    const State s = walk();
    for (const KT& p : STABLE) {
        SCOPED_TRACE("K=" + std::to_string(p.K) + " T=" + std::to_string(p.T));
        const live::Point pt = live::at(s.KTCOEF, 3, 0, p.K, p.T, nullptr);
        ASSERT_EQ(pt.verdict, live::Verdict::Stable);
        // The studies' own road: F5's plain form, "Замкнуть", F8 of the step study.
        Coefs b{}, a{};
        plain_form(s.KTCOEF, 3, 0, p.K, p.T, b, a);
        WorkCopy w = make_work(a, b, 3, 0);
        const WorkCopy open = w;
        toggle_loop(w);
        ROOTS_t roots;
        const auto box = step::metrics_lines(step::metrics(step::analyse(w, roots)));
        const auto got = cells(live::step_lines(pt));
        EXPECT_EQ(got.at("h(inf)"), box_value(box, "Установившееся"));
        EXPECT_EQ(got.at("перерег.%"), box_value(box, "Перерегулирование"));
        EXPECT_EQ(got.at("tм"), box_value(box, "Время максимума"));
        EXPECT_EQ(got.at("tн"), box_value(box, "нарастания"));
        EXPECT_EQ(got.at("tр2%"), box_value(box, "регулирования, 2"));
        EXPECT_EQ(got.at("tр5%"), box_value(box, "регулирования, 5"));
        // The frequency study's F8 box of the open loop: the smallest margins first.
        const auto mbox = margins::box_lines(margins::compute(open), false);
        const auto rows = live::freq_lines(pt);
        const std::regex gain(R"(w=\s*(\S+)\s+K=\s*\S+\s+\(\s*(\S+) дБ\))");
        const std::regex phase(R"(w=\s*(\S+)\s+fi=\s*(\S+) гр\.)");
        std::smatch mg, mp;
        for (const auto& l : mbox) {
            if (mg.empty() && std::regex_search(l, mg, gain)) {
                EXPECT_EQ(rows[0], "По амплитуде: " + mg[2].str() + " дБ, w=" + mg[1].str());
            }
            if (mp.empty() && std::regex_search(l, mp, phase)) {
                EXPECT_EQ(rows[1], "По фазе: " + mp[2].str() + " гр., w=" + mp[1].str());
            }
        }
        if (mg.empty()) {
            EXPECT_EQ(rows[0], "По амплитуде: нет");
        }
        if (mp.empty()) {
            EXPECT_EQ(rows[1], "По фазе: нет");
        }
        if (rows[2].find("tau=") != std::string::npos) {
            EXPECT_EQ(trimmed(rows[2].substr(rows[2].find("tau=") + 4)), box_value(mbox, "tau"));
        } else {
            EXPECT_EQ(box_value(mbox, "tau"), "(none)");
        }
    }
}

// The closed loop b0 / (c0 + c1 s + ... + s^n), integrated here by the
// classical Runge-Kutta rule in long double in its controllable form.
struct Sim {
    double overshoot = 0, settle2 = 0, settle5 = 0;
};
Sim simulate(const WorkCopy& closed, double end, int steps) {
    const int n = closed.n;
    std::vector<LD> c(static_cast<std::size_t>(n) + 1), x(static_cast<std::size_t>(n), 0);
    for (int i = 0; i <= n; ++i) c[static_cast<std::size_t>(i)] = closed.a(i) / closed.a(n);
    std::vector<LD> num(static_cast<std::size_t>(n), 0);
    for (int i = 0; i <= closed.m; ++i)
        num[static_cast<std::size_t>(i)] = closed.b(i) / closed.a(n);
    const auto f = [&](const std::vector<LD>& v) {
        std::vector<LD> d(v.size());
        for (std::size_t i = 0; i + 1 < v.size(); ++i) d[i] = v[i + 1];
        LD last = 1;  // the unit step
        for (std::size_t i = 0; i < v.size(); ++i) last -= c[i] * v[i];
        d.back() = last;
        return d;
    };
    const auto out = [&](const std::vector<LD>& v) {
        LD y = 0;
        for (std::size_t i = 0; i < v.size(); ++i) y += num[i] * v[i];
        return y;
    };
    const LD fin = num[0] / c[0], h = static_cast<LD>(end) / steps;
    LD peak = 0;
    Sim r;
    for (int k = 1; k <= steps; ++k) {
        auto add = [](std::vector<LD> v, const std::vector<LD>& d, LD s) {
            for (std::size_t i = 0; i < v.size(); ++i) v[i] += s * d[i];
            return v;
        };
        const auto k1 = f(x), k2 = f(add(x, k1, h / 2)), k3 = f(add(x, k2, h / 2)),
                   k4 = f(add(x, k3, h));
        for (std::size_t i = 0; i < x.size(); ++i)
            x[i] += h / 6 * (k1[i] + 2 * k2[i] + 2 * k3[i] + k4[i]);
        const LD y = out(x) / fin, t = k * h;
        peak = std::max(peak, y);
        if (std::fabs(y - 1) > 0.02L) r.settle2 = static_cast<double>(t);
        if (std::fabs(y - 1) > 0.05L) r.settle5 = static_cast<double>(t);
    }
    r.overshoot = static_cast<double>((peak - 1) * 100);
    return r;
}

TEST(LiveView, OvershootAndSettlingMatchAStepResponseIntegratedHere) {
    const State s = walk();
    for (const KT& p : STABLE) {
        SCOPED_TRACE("K=" + std::to_string(p.K) + " T=" + std::to_string(p.T));
        const live::Point pt = live::at(s.KTCOEF, 3, 0, p.K, p.T, nullptr);
        const auto got = cells(live::step_lines(pt));
        const double end = 6 * std::stod(got.at("tр2%")) + 10;
        constexpr int STEPS = 200000;
        const Sim sim = simulate(pt.closed, end, STEPS);
        const double dt = end / STEPS;
        EXPECT_NEAR(std::stod(got.at("перерег.%")), sim.overshoot, 1e-4 * (1 + sim.overshoot));
        EXPECT_NEAR(std::stod(got.at("tр2%")), sim.settle2, 2 * dt);
        EXPECT_NEAR(std::stod(got.at("tр5%")), sim.settle5, 2 * dt);
    }
}

TEST(LiveView, VerdictIsTheHurwitzOneAndTheBoundaryOscillates) {
    const State s = walk();
    struct Case {
        KT p;
        const char* word;
    };
    const std::vector<Case> cases{{{10.5f, 4.27f}, "Устойчива"},
                                  {{0.5f, 4.0f}, "Неустойчива"},
                                  {{-2.0f, 1.0f}, "Неустойчива"},
                                  {{3.0f, 2.0f}, "Устойчива"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        const live::Point pt = live::at(s.KTCOEF, 3, 0, c.p.K, c.p.T, nullptr);
        std::array<LD, 21> q{};
        for (int i = 0; i <= 3; ++i) q[static_cast<std::size_t>(i)] = pt.closed.a(i);
        const bool stable = testing_verdict::hurwitz_right_roots(q, 3) == 0;
        EXPECT_EQ(pt.verdict, stable ? live::Verdict::Stable : live::Verdict::Unstable);
        EXPECT_EQ(live::step_lines(pt).at(0).rfind(c.word, 0), 0u) << live::step_lines(pt)[0];
    }
    // On the boundary K = T / (T - 1) at T = 4 the loop oscillates at w = 2,
    // seen over the interval kept from a stable point.
    const live::Point from = live::at(s.KTCOEF, 3, 0, 10.5f, 4.0f, nullptr);
    const live::Point on = live::at(s.KTCOEF, 3, 0, 4.0f / 3.0f, 4.0f, &from.grid);
    EXPECT_EQ(on.verdict, live::Verdict::Boundary);
    EXPECT_NEAR(on.boundary_w, 2.0, 1e-4);
    // Its h(t) swings about its mean by the same amount to the end.
    const auto& h = on.step.PTVAL;
    double first = 0, last = 0;
    for (int j = 1; j <= 50; ++j) first = std::max(first, std::fabs(double{h(j)} - h(1)));
    for (int j = 51; j <= 100; ++j) last = std::max(last, std::fabs(double{h(j)} - h(1)));
    EXPECT_NEAR(last, first, 0.02 * first);
}

TEST(LiveView, CurvesAreClippedWhereTheyLeaveTheFrame) {
    const graph::Frame f{0, 100, 0, 100};
    const graph::Range r{0, 1};
    const float nan = std::nanf("");
    struct Case {
        const char* what;
        std::vector<float> x, y;
        std::vector<graph::PenStep> want;
    };
    const std::vector<Case> cases{
        {"inside",
         {0, 0.5f, 1},
         {0, 0.5f, 0},
         {{true, 0, 100}, {false, 50, 50}, {false, 100, 100}}},
        {"out at the top and back",
         {0, 0.5f, 1},
         {0.5f, 1.5f, 0.5f},
         {{true, 0, 50}, {false, 25, 0}, {true, 75, 0}, {false, 100, 50}}},
        {"far beyond the scale", {0, 1}, {0, 1.0e30f}, {{true, 0, 100}, {false, 0, 0}}},
        {"wholly outside", {0, 1}, {2, 3}, {}},
        {"a gap lifts the pen",
         {0, 0.25f, 0.5f, 0.75f},
         {0, 0, nan, 0},
         {{true, 0, 100}, {false, 25, 100}}},
    };
    for (const Case& c : cases) EXPECT_EQ(live::clipped_curve(f, r, r, c.x, c.y), c.want) << c.what;
}

// The step frame's pixels of a shot.
std::vector<uint8_t> step_frame(const testing_region::Shot& sh, const live::Layout& l) {
    std::vector<uint8_t> px;
    for (int y = l.step.top; y <= l.step.bottom; ++y)
        for (int x = l.step.left; x <= l.step.right; ++x)
            px.push_back(static_cast<uint8_t>(sh.at(x, y)));
    return px;
}

TEST(LiveView, FollowsTheCursorAndLeavesThePlaneAsItWas) {
    State s = testing_verdict::opened(walk());
    s.KTWIN = {14, -12, 8.5f, 0, 0, 0};
    s.PLOTFL.w(1) = 1;
    s.PLOTFL.w(2) = 1;
    s.PLOT.K = 10.5f;
    s.PLOT.T = 4.27f;
    testing_region::NoModes modes;
    // Shots: before V, after V, after each of two keypad steps, after V again.
    const auto run = testing_region::run_region_plot(s, "V KP4 KP4 V Esc", PlotFrom::Table, modes);
    ASSERT_EQ(run.shots.size(), 5u);
    const live::Layout l = live::layout(testing_verdict::PLOT_VGA, 480, 15);
    const auto a = step_frame(run.shots[1], l), b = step_frame(run.shots[2], l),
               c = step_frame(run.shots[3], l);
    EXPECT_NE(a, b);
    EXPECT_NE(b, c);
    EXPECT_NE(run.shots[0].px, run.shots[1].px);
    // Back on the full plane: the screen of the same point without the view.
    State again = testing_verdict::opened(walk());
    again.KTWIN = s.KTWIN;
    again.PLOTFL = s.PLOTFL;
    again.PLOT.K = run.shots[4].plot.K;
    again.PLOT.T = run.shots[4].plot.T;
    const auto plain = testing_region::run_region_plot(again, "Esc", PlotFrom::Table, modes);
    EXPECT_EQ(run.shots[4].px, plain.shots[0].px);
}

}  // namespace
