#pragma once
// The frequency characteristics of the working W(s): the range swept, the
// 101 points of U, V, A or Lm and the continuous phase, and the tables and
// records that show them.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "model/state.hpp"
#include "modelling/closing.hpp"

namespace dplane::freq {

// FM: the ordinary characteristics (A, FI) or the logarithmic ones (Lm, FI).
enum class Kind : int16_t { Ordinary = 1, Logarithmic = 2 };

// The frequencies swept: w = x on a linear grid, w = 10^x on a logarithmic
// one, x running from x0 by h.
struct Range {
    Real w0 = 0, wk = 0;  // as the range dialog shows them
    double x0 = 0, h = 0;
    Real WM = 10;  // the top frequency that chose the grid
    bool log = false;
};

// A pole at s = 0: the denominator has no constant term.
bool zero_pole(const WorkCopy& w);

// The range on entry: WM from the first n imaginary parts of the poles as the
// last root computation left them (10 when none is positive). Where that
// gives a linear range far below every pole and zero, the range runs instead
// from a decade below the smallest of them to a decade above the largest.
Range default_range(const WorkCopy& w, const ROOTS_t& roots, Kind fm);
// The first rule alone.
Range top_pole_range(const WorkCopy& w, const ROOTS_t& roots, Kind fm);

// The w0 the range dialog offers: the range's own, or on a grid from 0 its
// first frequency above 0, which the dialog accepts.
Real dialog_w0(const Range& r);

// The range typed in the dialog, or false for w0 >= wk or w0 <= 0.
bool typed_range(Real w0, Real wk, Kind fm, bool zp, Range& r);

// The root finder's codes for the denominator and the numerator, 0 when it
// found all roots or was not called.
struct RootErrors {
    int den = 0, num = 0;
    bool found() const { return den == 0 && num == 0; }
};
// The code of roots that neither finder found although the Newton one
// reported none.
inline constexpr int NOT_FOUND = 3;

// For n >= 2 the poles, and for m >= 2 the zeros, into roots; then the 101
// points into ch with the log flag cleared. A value beyond the range of a
// real is kept as an infinity and one that is undefined (W at a pole on the
// grid) as NaN: the tables and records show either as asterisks and the
// graphs leave the point out.
RootErrors compute(const WorkCopy& w, const Range& r, Kind fm, ROOTS_t& roots, CHARPT_t& ch);

// The 101 points alone, from the roots as they are.
void sweep(const WorkCopy& w, const Range& r, Kind fm, const ROOTS_t& roots, CHARPT_t& ch);

// The console line of a root-finder error ('A' the denominator, 'B' the
// numerator).
std::string root_error_line(char which, int code);

// The abscissa in decades for a graph (once: the log flag says it is done),
// and back to w, to the values the computation gave.
using Frequencies = std::array<Real, NCHPTS>;
Frequencies frequencies(const CHARPT_t& ch);  // as computed, before any graph
void to_decades(CHARPT_t& ch);
void to_frequencies(CHARPT_t& ch, const Frequencies& w);

// A number of a table: G12.4, twelve asterisks for a value that is not finite.
std::string cell(Real v);

enum class Table { Amplitude, Nyquist };  // A or Lm with FI; U with V

// The table's frame and head (rows 2..4), its 17 lines of the points 1, 4,
// ..., 100 (w converted back beforehand) and its bottom line.
std::array<std::string, 3> table_head(Table t, Kind fm);
std::vector<std::string> table_lines(const CHARPT_t& ch, Table t);
extern const char* const TABLE_BOTTOM;

// The records of a save, UTF-8; the second is a blank and one of the titles.
extern const char* const SAVE_TITLE_LM;
extern const char* const SAVE_TITLE_A;
std::vector<std::string> records(const CHARPT_t& ch, Kind fm);

}  // namespace dplane::freq
