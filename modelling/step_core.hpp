#pragma once
// The step response by residues, apart from its screens: the poles of W(s),
// the residues of W(s)/s at them, the default time interval, the 101 values,
// and the texts of the expression, the table and the saves.
#include <array>
#include <complex>
#include <string>
#include <string_view>
#include <vector>

#include "model/state.hpp"
#include "modelling/closing.hpp"

namespace dplane::step {

enum class Status {
    Ok,
    TwoZeroPoles,   // s^2 divides D: only the frequency characteristics apply
    RepeatedPoles,  // poles so close that neither residues nor multiple poles give the values
    LeadingZero,    // the coefficient of s^n is 0: no denominator of degree n
    NoPoles,        // the poles could not be found at all
};

using Complex = std::complex<double>;

inline constexpr std::string_view TITLE = "Переходная характеристика";
// The table's frame; the saved head has its last "h(t)" one place right.
inline constexpr std::string_view TOP =
    "┌────────────┬────────────╥────────────┬────────────╥────────────┬────────────┐";
inline constexpr std::string_view HEAD =
    "│      t     │    h(t)    ║      t     │    h(t)    ║      t     │    h(t)    │";
inline constexpr std::string_view FILE_HEAD =
    "│      t     │    h(t)    ║      t     │    h(t)    ║      t     │     h(t)   │";
inline constexpr std::string_view MID =
    "├────────────┼────────────╫────────────┼────────────╫────────────┼────────────┤";
inline constexpr std::string_view BOTTOM =
    "└────────────┴────────────╨────────────┴────────────╨────────────┴────────────┘";

// h(t) = R0 + sum R(i) t^k(i) exp(p(i) t), or with a pole at zero divided
// out (zero1) h(t) = C0 + R0 t + sum R(i) t^k(i) exp(p(i) t). A pole of
// multiplicity m takes m slots, k = 0 .. m-1 (a pair's two members next to
// each other for each k); k is 0 throughout while the poles are distinct.
struct Response {
    Status status = Status::Ok;
    int polrt_err = 0;  // the root finder's code, 0 when it was not needed
    bool used_polrt = false;
    bool multiple = false;  // the poles were taken with their multiplicities
    bool zero1 = false;
    int np = 0;  // slots held in p
    std::array<Complex, 20> p{}, R{};
    std::array<int, 20> k{};
    double R0 = 0;
    Complex C0{};
    // The same poles, residues and C0 as they were computed, in long double,
    // for the sums of the values: close poles cancel many digits there.
    std::array<std::complex<long double>, 20> lp{}, lR{};
    long double lR0 = 0, lC0 = 0;
    float sigma_max = 0;  // the largest real part, at least 0
};

// Poles and residues of w. The poles also go into roots (PRE, PIM, NP),
// where the frequency characteristics read them.
Response analyse(const WorkCopy& w, ROOTS_t& roots);

// The time grid: from t0 in steps of dt.
struct Grid {
    float t0 = 0;
    double dt = 0;
};

// The interval the study starts with: about four time constants of the
// slowest decay, or five periods of the slowest oscillation when all poles
// are complex, and no further than e^80 growth.
Grid default_grid(const Response& r);

// The 101 values from grid.t0 into PTARG(1..101) and PTVAL(1..101); values
// beyond the range of a real are held to the largest of their sign.
void values(const Response& r, const Grid& grid, CHARPT_t& ch);

// The end of the interval the dialog accepts for tk: tk, or 80/sigma_max
// when growth beyond e^80 would come first (limited is then true).
struct End {
    double end = 0;
    bool limited = false;
};
End interval_end(const Response& r, float tk);

// The time of the last point: t0 + 100 dt, as the dialog shows it.
float last_time(const Grid& grid);

// The lines of the expression (UTF-8, without the screen column).
std::vector<std::string> expression_lines(const Response& r);

// The records of the expression's save.
std::vector<std::string> expression_records(const Response& r);

// The 17 value lines of the table: points 1, 3, 5 ... 91, 93, 95 by three
// a line, then 97, 99, 100.
std::vector<std::string> table_lines(const CHARPT_t& ch);

// The records of the table's save.
std::vector<std::string> table_records(const CHARPT_t& ch);

}  // namespace dplane::step
