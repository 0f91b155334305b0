/*
 * Computes the calculator's results in double. A call first refuses non-finite operands, then
 * checks the argument limits of the chosen function or operation, and only then computes. The
 * number goes out through value(), which turns an infinity or NaN into Overflow; a refused result
 * carries x = 0. Nothing is kept between calls: the operation and both operands come in as
 * arguments.
 */
#include "model/calc_ops.hpp"

#include <cmath>

namespace dplane::calc {

namespace {

// A result the display can show: finite, and never a negative zero (-0 + 0
// is +0), which the format would write with its sign.
Result value(double x) {
    if (!std::isfinite(x)) return {Fault::Overflow, 0};
    return {Fault::None, x + 0.0};
}

Result refused(Fault f) {
    return {f, 0};
}

}  // namespace

Result apply(Fn f, double x) {
    // A display value is always finite; anything else is refused outright.
    if (!std::isfinite(x)) return refused(Fault::Overflow);
    switch (f) {
        case Fn::Sin:
            if (x > 1e7) return refused(Fault::XAbove1E7);
            return value(std::sin(x));
        case Fn::Cos:
            if (x > 1e7) return refused(Fault::XAbove1E7);
            return value(std::cos(x));
        case Fn::Tan:
            return value(std::tan(x));
        case Fn::Exp:
            if (x > EXP_LIMIT) return refused(Fault::XAbove88_7);
            return value(std::exp(x));
        case Fn::Neg:
            // Negating 0 gives -0 here, which value() turns back into 0.
            return value(-x);
        case Fn::Recip:
            // Catches -0 as well. A tiny x passes and is caught later: 1 / 1e-310 is infinite, so
            // value() gives Overflow.
            if (x == 0) return refused(Fault::XZero);
            return value(1 / x);
        case Fn::Lg:
            if (x <= 0) return refused(Fault::XNotPositive);
            return value(std::log10(x));
        case Fn::Asin:
            if (x > 1) return refused(Fault::XAbove1);
            if (x < -1) return refused(Fault::XBelowMinus1);
            return value(std::asin(x));
        case Fn::Acos:
            if (x > 1) return refused(Fault::XAbove1);
            if (x < -1) return refused(Fault::XBelowMinus1);
            return value(std::acos(x));
        case Fn::Atan:
            return value(std::atan(x));
        case Fn::Ln:
            if (x <= 0) return refused(Fault::XNotPositive);
            return value(std::log(x));
        case Fn::Pow10:
            if (x <= 0) return refused(Fault::XNotPositive);
            if (x > 38) return refused(Fault::XAbove38);
            return value(std::pow(10.0, x));
    }
    // Reached only by a number that is no enumerator of Fn, since each case above returns.
    return refused(Fault::Overflow);
}

Result operate(Op op, double m, double x) {
    if (!std::isfinite(m) || !std::isfinite(x)) return refused(Fault::Overflow);
    switch (op) {
        // m is ignored here, yet a non-finite m has already been refused above.
        case Op::None:
            return value(x);
        case Op::Add:
            return value(m + x);
        case Op::Sub:
            return value(m - x);
        case Op::Mul:
            return value(m * x);
        case Op::Div:
            if (x == 0) return refused(Fault::DivisionByZero);
            return value(m / x);
        case Op::Pow:
            if (m <= 0) return refused(Fault::BaseNotPositive);
            if (x < 0) return refused(Fault::PowerNegative);
            // Tests the decimal exponent of the result before computing it; log10 needs the m > 0
            // check above. With m = 100, x = 19 gives 38 and passes, while x = 20 gives 40 and is
            // refused, although a double could hold 1e40.
            if (std::log10(m) * x > 38) return refused(Fault::Overflow);
            return value(std::pow(m, x));
    }
    return refused(Fault::Overflow);
}

}  // namespace dplane::calc
