#pragma once
// Number formats: every number on a screen or in a file is written and read
// here, with the classic edit descriptors. The texts agree character for
// character with gfortran's formatted I/O for the same descriptor (the test
// tables were written by it), including asterisks for values that do not fit,
// "NaN" and "Infinity", signed zeros and the exponent form without the letter
// E for exponents beyond 99. A width of 0 or less gives an empty text.
#include <cstdint>
#include <string>
#include <string_view>

namespace dplane::fmt {

// Iw: right-aligned integer.
std::string I(long long v, int w);

// Fw.d: fixed point with d decimals.
std::string F(double v, int w, int d);

// Ew.d: 0.ddd...E+xx (0.ddd...+xxx when the exponent has three digits).
std::string E(double v, int w, int d);

// Gw.d: fixed point with d significant digits and four trailing blanks when
// the value rounded to d digits lies in [0.1, 10^d), else Ew.d. A value that
// is exactly a float takes the boundaries gfortran uses for a REAL(4), which
// it computes in single precision: G13.7 of the float just below 1 is
// " 1.000000    ", of that value as a REAL(8) "0.9999999    ".
std::string G(double v, int w, int d);

// The shortest decimal text that reads back to the same float or double
// ("0.1", "1e-05", "-2.5e+20"), with a point; "nan", "inf", "-inf" for
// values that are no number.
std::string shortest(float v);
std::string shortest(double v);

// nX: n blanks.
std::string X(int n);

// Aw: a UTF-8 text in w characters (code points, i.e. screen cells): a
// shorter text right-aligned after blanks, a longer one cut to its first w
// characters. w < 0 gives the text as it is.
std::string A(std::string_view s, int w);

// Reads a real field as a Gw.d input field: blanks are ignored, the point and
// an exponent (E, D, Q or a bare sign: "1.5+3") are taken as typed, a field
// without a point has d implied decimals, an all-blank field reads 0, and
// "NaN", "Inf" and "Infinity" read as such. The float form rounds the decimal
// text once, straight to float. Returns false and sets v = 0 for a text that
// is no number, and for a finite text too large for the type.
bool read_real(std::string_view field, float& v, int d = 8);
bool read_real(std::string_view field, double& v, int d = 8);

// Reads an integer field: an optional sign and digits, with blanks before
// and after them. An empty or all-blank field reads 0. Returns false and sets
// v = 0 for anything else (embedded blanks included) and on overflow.
bool read_int(std::string_view field, int32_t& v);

// Free-form reading of up to n integers separated by blanks, tabs, commas or
// line ends, as for the settings file. A slash ends the list. Reading stops
// at the first item that is no integer. Returns how many were read.
int read_ints_free(std::string_view text, int32_t* out, int n);

}  // namespace dplane::fmt
