#pragma once
// The studies' tables as a report takes them (Ctrl+E): every point the study
// holds, in the screens' column names.
#include "model/report_table.hpp"
#include "model/state.hpp"
#include "modelling/errcoef_core.hpp"

namespace dplane {

// t and h(t) at all 101 points.
ReportTable step_report(const CHARPT_t& ch);

// w and A(w) (or Lm(w) when `log`) with FI(w); or w, U(w), V(w). PTARG must
// hold w, not lg w.
ReportTable amplitude_report(const CHARPT_t& ch, bool log);
ReportTable nyquist_report(const CHARPT_t& ch);

// w, X(w) and Y(w) of the Mikhailov curve.
ReportTable mikh_curve_report(const CHARPT_t& ch);
// The roots of X(w) = 0 and of Y(w) = 0 side by side, as the screen shows
// them (ROOTS_t as the Mikhailov study leaves it, w = 0 among Y's).
ReportTable mikh_roots_report(const ROOTS_t& r);

// Фe's numerator and denominator from the highest power, and the error
// coefficients.
ReportTable error_tf_report(const ErrorTf& f);
ReportTable error_series_report(const ErrorSeries& c);

}  // namespace dplane
