#pragma once
// The error of the unity-feedback loop: its transfer function Фe(s) =
// E(s)/G(s), the power series Фe = C0 + C1 s + C2 s^2 + ... by long division
// in ascending powers, and the texts the screens and the results file show.
#include <array>
#include <string>
#include <vector>

#include "modelling/closing.hpp"

namespace dplane {

inline constexpr int ERR_TERMS = 21;  // C0..C20

// Фe = en / ed, both of order n, indexed by power.
struct ErrorTf {
    FArray<double, 0, 20> en, ed;
    int n = 1;
};

// Open loop W = N/D: Фe = D / (D + N); closed Ф = N/Dc: Фe = (Dc - N) / Dc.
// The same plant gives the same Фe either way.
ErrorTf error_tf(const WorkCopy& w);

enum class SeriesResult {
    Ok,
    PoleAtZero,  // Фe has a pole at s = 0 (ed(0) = 0 once a power of s common
                 // to both sides is cancelled) and no power series
};

struct ErrorSeries {
    SeriesResult result = SeriesResult::Ok;
    // A coefficient beyond the range of a double, and every one after it,
    // is infinite here and is shown as an overflow, never as a number.
    std::array<double, ERR_TERMS> c{};
};

// The series by long division: each step takes C(k) = rest(0)/ed(0), removes
// C(k) s^k and divides the rest by s. Works in extended precision, so that
// the eight printed digits hold for the later coefficients too.
ErrorSeries error_series(const ErrorTf& f);

// "b3= " or "b12=" and the value in G14.8 (18 characters): a line of the
// first screen's two columns. Display index i counts from the highest power.
std::string tf_cell(char letter, int i, double v);

// "c0=", "c1=", "c5/(5!)=", "c12/(12!)=" and the value in G14.8, or
// "переполнение" in its 14 places for one beyond range.
std::string coef_text(int k, double c);

// The records of a save in UTF-8: the heading and formula, one line of en
// beside ed per display index, then the coefficients as the screen shows
// them.
std::vector<std::string> errcoef_records(const ErrorTf& f, const ErrorSeries& c);

}  // namespace dplane
