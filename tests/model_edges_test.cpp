// The helpers of model/ at inputs the screens seldom give them: characters
// beyond the Basic Multilingual Plane and cut-off sequences in a record typed
// in a UTF-8 editor, empty fields, and the calculator's operations on values
// that are not numbers. The expected bytes are written out by hand from the
// UTF-8 encoding rules, not computed.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "model/calc_ops.hpp"
#include "model/cp866.hpp"
#include "model/records.hpp"

using namespace dplane;

namespace {

// Every character of a typed record takes one column, whatever its length in
// UTF-8, so that the numbers after it stay in their columns; what cannot be
// decoded, or has no code-page-866 letter, is one '?'.
TEST(Utf8Records, EachCharacterOneColumn) {
    struct Case {
        std::string utf8, cp866;
        bool well_formed;
    } cases[] = {
        {"a\xF0\x9F\x98\x80z", "a?z", true},  // U+1F600, four bytes
        {"\xD0\x9A", "\x8A", true},           // К
        {"ab\xE2\x82", "ab?", false},         // a three-byte sequence cut at the end
        {"\xD0", "?", false},                 // a lead byte alone at the end
        {"\xD0x1", "?x1", false},             // a lead byte before a digit keeps the digit
        {"\xF0\x9F\x98", "?", false},         // a four-byte sequence cut at the end
        {"\xF5\x80\x80\x80", "?", false},     // beyond U+10FFFF
        {"\x80", "?", false},                 // a continuation byte alone
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.utf8));
        EXPECT_EQ(well_formed_utf8(c.utf8), c.well_formed);
        EXPECT_EQ(utf8_to_cp866(c.utf8), c.cp866);
        EXPECT_EQ(utf8_length(c.utf8), static_cast<int>(c.cp866.size()));
    }
    // Overlong forms are no UTF-8 either: such a record is read as it stands.
    EXPECT_FALSE(well_formed_utf8("\xC1\x81"));
    EXPECT_FALSE(well_formed_utf8("\xC0\xAF"));
}

TEST(Utf8Records, AppendWritesEveryLength) {
    struct Case {
        char32_t u;
        std::string bytes;
    } cases[] = {
        {U'\x7F', "\x7F"},
        {U'\x80', "\xC2\x80"},
        {U'\x7FF', "\xDF\xBF"},
        {U'\x800', "\xE0\xA0\x80"},
        {U'\xFFFF', "\xEF\xBF\xBF"},
        {U'\x10000', "\xF0\x90\x80\x80"},
        {U'\x1F600', "\xF0\x9F\x98\x80"},
        {U'\x10FFFF', "\xF4\x8F\xBF\xBF"},
    };
    for (const Case& c : cases) {
        std::string out = "<";
        append_utf8(out, c.u);
        EXPECT_EQ(out, "<" + c.bytes) << static_cast<uint32_t>(c.u);
        EXPECT_TRUE(well_formed_utf8(c.bytes));
        EXPECT_EQ(utf8_length(c.bytes), 1);
    }
}

TEST(Records, EmptyFieldsAndBlankNames) {
    EXPECT_EQ(field("abc", 1, 0), "");
    EXPECT_EQ(field("abc", 1, -3), "");
    EXPECT_EQ(field("abc", -5, 3), "   ");
    EXPECT_EQ(path_from_cp866(""), "");
    EXPECT_EQ(path_from_cp866("      "), "");
    EXPECT_EQ(path_from_cp866(" a b "), "a b");
}

// A value that is not a number never reaches the arithmetic: each operation,
// the pending "none" too, refuses it as an overflow instead of showing NaN.
TEST(CalculatorArithmetic, NonFiniteOperandsAreRefused) {
    using calc::Fault;
    using calc::Op;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (Op op : {Op::None, Op::Add, Op::Sub, Op::Mul, Op::Div, Op::Pow}) {
        SCOPED_TRACE(static_cast<int>(op));
        EXPECT_EQ(calc::operate(op, nan, 2).fault, Fault::Overflow);
        EXPECT_EQ(calc::operate(op, 2, nan).fault, Fault::Overflow);
        EXPECT_EQ(calc::operate(op, inf, 2).fault, Fault::Overflow);
        EXPECT_EQ(calc::operate(op, 2, -inf).fault, Fault::Overflow);
    }
    // With nothing pending the display value comes back as it is, a negative
    // zero as a plain one.
    EXPECT_EQ(calc::operate(Op::None, 5, -3.25).x, -3.25);
    EXPECT_FALSE(std::signbit(calc::operate(Op::None, 5, -0.0).x));
    for (calc::Fn f : {calc::Fn::Tan, calc::Fn::Neg, calc::Fn::Atan, calc::Fn::Ln})
        EXPECT_EQ(calc::apply(f, inf).fault, Fault::Overflow);
}

}  // namespace
