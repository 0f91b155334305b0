/*
 * Builds the text records of the coefficient file from the working copy: a heading and formula,
 * the orders, then the coefficients laid out in two columns.
 */
#include "modelling/coeffile.hpp"

#include "model/format.hpp"

namespace dplane {

namespace {

// "b3=" or "b12=" and the value: the two-digit index takes the place of
// nothing, so the value moves one column right.
std::string coef(char letter, int i, double v) {
    std::string t(1, letter);
    t += fmt::I(i, i < 10 ? 1 : 2);
    t += "=";
    t += fmt::G(v, 14, 8);
    return t;
}

}  // namespace

std::vector<std::string> coeffile_records(const WorkCopy& w, std::optional<KtPoint> kt) {
    const char* const fn = w.closed ? "Ф" : "W";
    std::vector<std::string> r;
    r.push_back("");
    r.push_back(fmt::X(28) + "Пеpедаточная функция  " + fn + "(s)");
    r.push_back("");
    r.push_back(fmt::X(21) + "          m      m-1           ");
    r.push_back(fmt::X(21) + "      b0*S + b1*S   + ... + bm ");
    r.push_back(fmt::X(21) + fn + "(S)=────────────────────────── .");
    r.push_back(fmt::X(21) + "          n      n-1           ");
    r.push_back(fmt::X(21) + "      a0*S + a1*S   + ... + an ");
    r.push_back("");
    // An empty record is pushed when there is no K and T, so the orders stay in the eleventh
    // record either way.
    r.push_back(kt ? fmt::X(23) + "при K=" + fmt::G(kt->K, 12, 6) + "  и T=" + fmt::G(kt->T, 12, 6)
                   : std::string());
    r.push_back(fmt::X(13) + "Поp. числителя m=" + fmt::I(w.m, 2) + fmt::X(13) +
                "Поp. знаменателя n=" + fmt::I(w.n, 2));
    // Storage is by power, display from the highest down: with m = 1 and n = 3, b0 is w.b(1) and
    // a0 is w.a(3).
    for (int i = 0; i <= w.m; ++i)
        r.push_back(fmt::X(15) + coef('b', i, w.b(w.m - i)) + fmt::X(15) +
                    coef('a', i, w.a(w.n - i)));
    // 47 blanks are 15 + 17 + 15, the two gaps and a one-digit b cell, which keeps a in its
    // column.
    for (int i = w.m + 1; i <= w.n; ++i) r.push_back(fmt::X(47) + coef('a', i, w.a(w.n - i)));
    return r;
}

}  // namespace dplane
