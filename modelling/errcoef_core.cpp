#include "modelling/errcoef_core.hpp"

#include <array>
#include <cmath>
#include <limits>

#include "model/format.hpp"

namespace dplane {

namespace {

// The overflow word is set in 14 places, as wide as a number, so the columns after it do not
// shift.
std::string value_text(double v) {
    return std::isfinite(v) ? fmt::G(v, 14, 8) : fmt::A("переполнение", 14);
}

// "b5= " and the value for the one-digit indices, "b12= " and the value with
// three blanks after it for the two-digit ones.
std::string record_cell(char letter, int i, double v) {
    std::string t(1, letter);
    if (i < 10) return fmt::X(18) + t + fmt::I(i, 1) + "= " + value_text(v);
    return fmt::X(15) + t + fmt::I(i, 2) + "= " + value_text(v) + fmt::X(3);
}

}  // namespace

ErrorTf error_tf(const WorkCopy& w) {
    ErrorTf f;
    f.n = work_n(w.n);
    const int m = work_m(f.n, w.m);
    for (int i = 0; i <= f.n; ++i) {
        // Powers above m count as zero whatever w.b holds there, matching toggle_loop(), which
        // also stops at m.
        const double b = i <= m ? w.b(i) : 0.0;
        // +0.0: a coefficient typed as -0 shows as 0.
        f.en(i) = (w.closed ? w.a(i) - b : w.a(i)) + 0.0;
        f.ed(i) = (w.closed ? w.a(i) : w.a(i) + b) + 0.0;
    }
    return f;
}

ErrorSeries error_series(const ErrorTf& f) {
    ErrorSeries s;
    // A power of s common to both sides cancels: the series exists unless
    // the denominator keeps a zero at s = 0 after it.
    int j = 0;
    while (j < f.n && f.en(j) == 0 && f.ed(j) == 0) ++j;
    if (f.ed(j) == 0) {
        s.result = SeriesResult::PoleAtZero;
        return s;
    }
    const auto n = static_cast<std::size_t>(f.n - j);
    std::array<long double, 21> rest{}, den{};
    for (std::size_t i = 0; i <= n; ++i) {
        rest[i] = f.en(j + static_cast<int>(i));
        den[i] = f.ed(j + static_cast<int>(i));
    }
    // The sums of the magnitudes of the terms that made each remainder: a
    // coefficient below their rounding is 0.
    constexpr long double NOISE =
        16 * static_cast<long double>(std::numeric_limits<double>::epsilon());
    std::array<long double, 21> size{};
    for (std::size_t i = 0; i <= n; ++i) size[i] = std::fabs(rest[i]);
    bool finite = true;
    for (std::size_t k = 0; k < ERR_TERMS; ++k) {
        const long double c = rest[0] / den[0];
        double shown = static_cast<double>(c) + 0.0;  // never -0
        if (std::fabs(rest[0]) < NOISE * size[0]) shown = 0;
        finite = finite && std::isfinite(shown);
        if (!finite) {
            s.c[k] = std::numeric_limits<double>::infinity();
            continue;
        }
        s.c[k] = shown;
        for (std::size_t i = 1; i <= n; ++i) {
            rest[i - 1] = rest[i] - c * den[i];
            size[i - 1] = size[i] + std::fabs(c * den[i]);
        }
        rest[n] = 0;
        size[n] = 0;
    }
    return s;
}

std::string tf_cell(char letter, int i, double v) {
    std::string t(1, letter);
    t += i < 10 ? fmt::I(i, 1) + "= " : fmt::I(i, 2) + "=";
    return t + value_text(v);
}

std::string coef_text(int k, double c) {
    const std::string digits = fmt::I(k, k < 10 ? 1 : 2);
    // The value is the plain coefficient of s^k; the label writes it as c over k!, left out for k
    // = 0 and 1, where the factorial is 1.
    const std::string label = k < 2 ? "c" + digits + "=" : "c" + digits + "/(" + digits + "!)=";
    return label + value_text(c);
}

std::vector<std::string> errcoef_records(const ErrorTf& f, const ErrorSeries& c) {
    std::vector<std::string> r;
    r.push_back(fmt::X(18) + "Пеpедаточная функция для ошибки Фe(s)");
    r.push_back("");
    r.push_back(fmt::X(21) + "          n      n-1           ");
    r.push_back(fmt::X(21) + "      b0*S + b1*S   + ... + bn ");
    r.push_back(fmt::X(20) + "Фe(S)=────────────────────────── .");
    r.push_back(fmt::X(21) + "          n      n-1           ");
    r.push_back(fmt::X(21) + "      a0*S + a1*S   + ... + an ");
    r.push_back("");
    for (int i = 0; i <= f.n; ++i)
        r.push_back(record_cell('b', i, f.en(f.n - i)) + record_cell('a', i, f.ed(f.n - i)));
    r.push_back("");
    r.push_back(fmt::X(29) + "Коэффициенты ошибок");
    r.push_back("");
    for (int k = 0; k < ERR_TERMS; ++k)
        r.push_back(fmt::X(27) + coef_text(k, c.c[static_cast<std::size_t>(k)]));
    return r;
}

}  // namespace dplane
