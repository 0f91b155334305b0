#pragma once
// The optimisation mode's arithmetic apart from its screen: the integral of
// the square of a sum of exponentials and the quality estimate of the
// closed loop's step response at one scaled point (K / K range, T / T range),
// with its penalties for unstable points and points outside the limits.
#include <complex>
#include <cstdint>
#include <span>
#include <string>

#include "model/state.hpp"

namespace dplane::opt {

using Complex = std::complex<double>;

// -[ sum R(i)^2 / (2 P(i)) + sum over i < j of 2 R(i) R(j) / (P(i) + P(j)) ],
// the integral from 0 to infinity of (sum R(i) e^(P(i) t))^2 when every P(i)
// has a negative real part. P and R have the same length.
Complex SQINT(std::span<const Complex> P, std::span<const Complex> R);

// The penalties and the values that mark a point as one no method should
// keep. A point whose estimate cannot be formed (a pole lost at infinity, a
// root finder that gave up, an integral that diverges) gets UNSTABLE, the
// least penalty an unstable point can get.
inline constexpr double UNSTABLE = 1.0e8;
inline constexpr double OUTSIDE = 1.0e4;

// What one evaluation found, for the progress row.
struct Estimate {
    double I = 0;        // the estimate
    Real K = 0, T = 0;   // the point
    int32_t count = 0;   // the evaluation counter after it
    int root_error = 0;  // the root finder's code when it was not 0
};

// The estimate at X = (K / K range, T / T range) for the system in
// s.KTCOEF with the orders of s.BNDTAB, the limits and ranges of s.KTWIN, the
// settings of s.OPTSET and the stable side of s.SINGINF. Raises
// s.OPTSET.NEVAL. The result is always finite.
Estimate quality_estimate(State& s, double X1, double X2);

// Whether (K, T) lies on the stable side of the singular line at infinity
// (a point on the line does not).
bool on_stable_side(const SINGINF_t& si, Real K, Real T);

// The progress row: I5, then " │ " and G14.8 for K, T and I (56 characters).
std::string progress_row(int32_t count, double K, double T, double I);

// The root finder's line, "  ОШИБКА В POLRT=" and I3, padded to 56.
std::string root_error_row(int code);

// The checks before a run. The message is that of the first check that
// fails; the field the user is sent to is that of the last one.
struct FormValues {
    int32_t kind = 1;  // integrand kind
    Real tp = 1, est = 0.05f;
    Real Ko = 0, To = 0, Kmin = 0, Kmax = 0, Tmin = 0, Tmax = 0;
    int32_t N = 300;
    double eps = 1.193e-7;
};
enum class FormFault { None, Tp, Est, Limits, Start, Budget, Eps };
struct FormCheck {
    FormFault fault = FormFault::None;
    int item = 1, column = 1;  // where the form goes on
};
FormCheck check_form(const FormValues& v);

// The 69-character message of a fault (empty for None).
std::string_view fault_message(FormFault f);

// The smallest accuracy the form accepts (exclusive), and eps on entry.
inline constexpr double EPS_LIMIT = 1.192e-7, EPS_START = 1.193e-7;

// A text padded with blanks (or cut) to the table's 56 characters.
std::string table_row(std::string_view text);
inline constexpr int TABLE_WIDTH = 56;

}  // namespace dplane::opt
