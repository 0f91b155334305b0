#pragma once
// The calculator's arithmetic: its functions and its pending operations, each
// with the argument checks that refuse a value before anything is computed.
// Nothing here overflows to infinity or gives NaN: such a result is refused
// as an overflow instead.
#include <cstdint>

namespace dplane::calc {

// The pending operation, by the number the calculator keeps.
enum class Op : int32_t { None = 0, Add = 1, Sub = 2, Mul = 3, Div = 4, Pow = 5 };

// Functions of the display value; the last five are the second functions.
enum class Fn { Sin, Cos, Tan, Exp, Neg, Recip, Lg, Asin, Acos, Atan, Ln, Pow10 };

// Why a value was refused; each has its own message on the display.
enum class Fault {
    None,
    XAbove1E7,        // sin or cos of X > 10 000 000
    XAbove88_7,       // e^X
    XZero,            // 1/X
    XNotPositive,     // lg, ln, 10^X
    XAbove1,          // arcsin, arccos
    XBelowMinus1,     // arcsin, arccos
    XAbove38,         // 10^X
    DivisionByZero,   // M / 0
    BaseNotPositive,  // M^X with M <= 0
    PowerNegative,    // M^X with X < 0
    Overflow,         // the result is beyond the range of a double
};

// A result, or the fault that refused it; x is meaningful only without one.
struct Result {
    Fault fault = Fault::None;
    double x = 0;
    bool ok() const { return fault == Fault::None; }
};

// The largest argument of e^X: 88.7 as a single-precision value.
inline constexpr double EXP_LIMIT = static_cast<double>(88.7f);

// f(x) after its check.
Result apply(Fn f, double x);

// m OP x after its check; Op::None gives x back.
Result operate(Op op, double m, double x);

}  // namespace dplane::calc
