#pragma once
// The Mikhailov criterion's arithmetic: the characteristic polynomial C(s)
// of the closed loop, its real and imaginary parts on s = jw as polynomials
// in w^2, their roots in w, the curve C(jw) and the lines of its table and
// root table as the screens and the results file show them.
#include <string>
#include <vector>

#include "model/state.hpp"
#include "modelling/closing.hpp"

namespace dplane {

// What the working W(s) describes, as the user states it.
enum class MikhLoop { Closed = 1, Open = 2 };

// C(s) = c(0) + c(1) s + ... + c(n) s^n and its two parts on s = jw:
// X(w) = sum xc(k) (w^2)^k, Y(w) = w sum yc(k) (w^2)^k, k from 0 to
// nx - 1 and ny - 1 (the numbers of even and of odd powers in 0..n).
struct MikhPoly {
    FArray<double, 0, 20> c;
    int n = 1;
    FArray<double, 0, 10> xc, yc;
    int nx = 1, ny = 1;
};

// C = D of the closed loop, or D + N when W(s) is that of the open loop.
// Values beyond a double's range are held at its largest (NaN reads 0).
MikhPoly mikh_poly(const WorkCopy& w, MikhLoop loop);

// The roots w of X = 0 into r.PRE/PIM (r.NP of them) and of Y = 0 into
// r.ZRE/ZIM, the last of which is w = 0 (r.NZ of them, at least 1): the
// principal square roots of the roots in w^2, in the root finder's order.
// Zero leading coefficients are dropped first, so a lower degree gives its
// own roots; roots the finder did not converge to are left out. Returns
// the top frequency: twice the largest real part, at least 0.
double mikh_roots(const MikhPoly& p, ROOTS_t& r);

// The 101 points w = 0, dw, ... (dw = WT / 100 in single precision, summed
// in single precision) into PTARG, X(w) into PTRE and Y(w) into PTIM, all
// held within a real's range. PTARG(0) = 0: the arguments are w, not lg w.
void mikh_curve(const MikhPoly& p, double WT, CHARPT_t& ch);

// The value of C(jw) in double, never NaN for finite coefficients.
struct MikhPoint {
    double x = 0, y = 0;
};
MikhPoint mikh_at(const MikhPoly& p, double w);

// The root rows below the root table's head (UTF-8), written from column 1:
// one per root pair, X roots on the left, Y roots on the right, a cell of
// blanks where one side has no more roots.
std::vector<std::string> mikh_root_rows(const ROOTS_t& r);

// The 17 rows of the curve's table: points 1, 4, ..., 100, two per row.
std::vector<std::string> mikh_table_rows(const CHARPT_t& ch);

// The heads of the two tables: the root table's frame lines (from its
// column) and the curve table's.
inline constexpr const char* MIKH_ROOT_TOP =
    "┌───────────────────────────┬───────────────────────────┐";
inline constexpr const char* MIKH_ROOT_HEAD =
    "│          X(w)=0           │          Y(w)=0           │";
inline constexpr const char* MIKH_ROOT_SEP =
    "├───────────────────────────┼───────────────────────────┤";
inline constexpr const char* MIKH_ROOT_BOTTOM =
    "└───────────────────────────┴───────────────────────────┘";
inline constexpr const char* MIKH_TABLE_TOP =
    "┌────────────┬────────────┬────────────╥────────────┬────────────┬────────────┐";
inline constexpr const char* MIKH_TABLE_HEAD =
    "│      w     │    X(w)    │    Y(w)    ║      w     │    X(w)    │    Y(w)    │";
inline constexpr const char* MIKH_TABLE_SEP =
    "├────────────┼────────────┼────────────╫────────────┼────────────┼────────────┤";
inline constexpr const char* MIKH_TABLE_BOTTOM =
    "└────────────┴────────────┴────────────╨────────────┴────────────┴────────────┘";

// The records of one save: the root table, then the curve's table.
std::vector<std::string> mikh_records(const ROOTS_t& r, const CHARPT_t& ch);

}  // namespace dplane
