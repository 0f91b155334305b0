#pragma once
// The optimisation mode's arithmetic apart from its screen: the integral of
// the square of a sum of exponentials and the quality estimate of the
// closed loop's step response at one scaled point (K / K range, T / T range),
// with its penalties for unstable points and points outside the limits.
#include <complex>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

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
// least penalty an unstable point can get. Each penalty grows by
// PENALTY_SLOPE per unit of r (or of 1 / r) or of the distance beyond the
// limits, so that the methods are led back.
inline constexpr double UNSTABLE = 1.0e8;
inline constexpr double OUTSIDE = 1.0e4;
inline constexpr double PENALTY_SLOPE = 100.0;

// What the estimate at a point is: a true estimate, or which penalty.
enum class Verdict { Inside, Outside, Unstable };

// What one evaluation found, for the progress row.
struct Estimate {
    double I = 0;        // the estimate
    Real K = 0, T = 0;   // the point
    int32_t count = 0;   // the evaluation counter after it
    int root_error = 0;  // the root finder's code when it was not 0
    Verdict verdict = Verdict::Inside;
};

// The point (K, T) that X = (K / K range, T / T range) stands for; beyond
// the range of a real, the largest one of its sign.
void point_of(const KTWIN_t& w, double X1, double X2, Real& K, Real& T);

// The estimate at X for the system in s.KTCOEF with the orders of s.BNDTAB,
// the limits and ranges of s.KTWIN, the settings of s.OPTSET and the stable
// side of s.SINGINF, without counting it (count is 0). Always finite.
Estimate estimate_at(const State& s, double X1, double X2);

// The same as one evaluation of a run: raises s.OPTSET.NEVAL.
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

// How a run ended: at a point with a true estimate, or at a penalty (no
// stable point inside the limits was found; the start is kept then).
enum class ResultKind { Minimum, NoStablePoint };
ResultKind result_kind(Verdict v);

// The search limits a point lies on, within a rounding of the scaling.
struct OnLimits {
    bool Kmin = false, Kmax = false, Tmin = false, Tmax = false;
    bool any() const { return Kmin || Kmax || Tmin || Tmax; }
};
OnLimits on_limits(const KTWIN_t& w, Real K, Real T);

// The rows the run screen writes after the progress rows, each of the
// table's width: what was found, the counter, K, T and the estimate in the
// form of a progress row, and the wait for a key.
struct RunResult {
    ResultKind kind = ResultKind::Minimum;
    int32_t count = 0;
    Real K = 0, T = 0;  // the point found, or the start kept
    double I = 0;       // its estimate
};
std::vector<std::string> result_rows(const RunResult& r, const KTWIN_t& w);

}  // namespace dplane::opt
