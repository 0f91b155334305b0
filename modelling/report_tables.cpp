/*
 * Builds the report versions of the studies' tables from results already stored, passing numbers
 * on as numbers instead of formatted text. The reports over CHARPT_t share one helper that puts
 * the argument first and then a column per value array. Several of them read the same arrays, so a
 * report fits its column names while its own study was the last to fill them.
 */
#include "modelling/report_tables.hpp"

#include <algorithm>
#include <string>

namespace dplane {

namespace {

ReportTable points(std::vector<std::string> columns,
                   std::initializer_list<const FArray<Real, 1, NCHPTS>*> values,
                   const CHARPT_t& ch) {
    ReportTable t;
    t.columns = std::move(columns);
    for (int j = 1; j <= NCHPTS; ++j) {
        std::vector<ReportCell> row{ch.PTARG(j)};
        // Each array adds one cell after PTARG, so columns needs one name more than values has
        // arrays.
        for (const auto* v : values) row.emplace_back((*v)(j));
        t.rows.push_back(std::move(row));
    }
    return t;
}

}  // namespace

ReportTable step_report(const CHARPT_t& ch) {
    return points({"t", "h(t)"}, {&ch.PTVAL}, ch);
}

ReportTable amplitude_report(const CHARPT_t& ch, bool log) {
    return points({"w", log ? "Lm(w)" : "A(w)", "FI(w)"}, {&ch.PTVAL, &ch.PTPH}, ch);
}

ReportTable nyquist_report(const CHARPT_t& ch) {
    return points({"w", "U(w)", "V(w)"}, {&ch.PTRE, &ch.PTIM}, ch);
}

ReportTable mikh_curve_report(const CHARPT_t& ch) {
    return points({"w", "X(w)", "Y(w)"}, {&ch.PTRE, &ch.PTIM}, ch);
}

ReportTable mikh_roots_report(const ROOTS_t& r) {
    ReportTable t;
    t.columns = {"X(w)=0 Re", "X(w)=0 Im", "Y(w)=0 Re", "Y(w)=0 Im"};
    const int np = std::clamp(r.NP, 0, 20), nz = std::clamp(r.NZ, 0, 20);
    for (int i = 1; i <= std::max(np, nz); ++i) {
        std::vector<ReportCell> row;
        auto pair = [&](bool have, double re, double im) {
            if (have) {
                row.emplace_back(re);
                row.emplace_back(im);
            } else {
                row.emplace_back(std::string());
                row.emplace_back(std::string());
            }
        };
        // Arguments are evaluated before pair runs, so the index is guarded here and not just by
        // have.
        pair(i <= np, i <= np ? r.PRE(i) : 0, i <= np ? r.PIM(i) : 0);
        pair(i <= nz, i <= nz ? r.ZRE(i) : 0, i <= nz ? r.ZIM(i) : 0);
        t.rows.push_back(std::move(row));
    }
    return t;
}

ReportTable error_tf_report(const ErrorTf& f) {
    ReportTable t;
    t.columns = {"i", "Числитель", "Знаменатель"};
    // Row i takes power n - i: with n = 3, row 0 shows the coefficients of s^3 and row 3 the free
    // terms.
    for (int i = 0; i <= f.n; ++i)
        t.rows.push_back({std::to_string(i), f.en(f.n - i), f.ed(f.n - i)});
    return t;
}

ReportTable error_series_report(const ErrorSeries& c) {
    ReportTable t;
    t.columns = {"Коэффициент", "Значение"};
    for (int k = 0; k < ERR_TERMS; ++k) {
        const std::string n = std::to_string(k);
        // 0! and 1! are 1, so the divisor shows from c2/(2!) on; it is part of the label, and the
        // value is passed as stored.
        t.rows.push_back(
            {k < 2 ? "c" + n : "c" + n + "/(" + n + "!)", c.c[static_cast<std::size_t>(k)]});
    }
    return t;
}

}  // namespace dplane
