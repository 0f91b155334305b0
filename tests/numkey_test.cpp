#include "ui/numkey.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "model/cp866.hpp"
#include "platform/headless.hpp"

using namespace dplane;
using namespace dplane::ui;

namespace {

platform::KeyScript keys(const std::string& script) {
    platform::KeyScript out;
    std::string error;
    EXPECT_TRUE(platform::parse_key_script(script, out, error)) << error;
    return out;
}

// The field after a key script, started from an old value as the callers do.
NumState typed(const std::string& script, const NumProps& p, std::string_view old = "") {
    NumState f;
    f.start(old);
    for (const auto& k : keys(script)) numkey_rules(f, p, k.key.scan, k.key.ascii);
    return f;
}

// "[" + text without trailing blanks + "]", as the field is written about.
std::string bracketed(const NumState& f) {
    std::string t(f.text());
    while (!t.empty() && t.back() == ' ') t.pop_back();
    return "[" + t + "]";
}

constexpr NumProps REALF{8, 1, 'T', 5, 10, 1};
constexpr NumProps INT2{2, 0, 'T', 20, 34, 1};

struct Case {
    const char* script;
    NumProps props;
    const char* old;
    const char* text;
    int pos, count, expcnt;
    bool fresh;
};

TEST(Numkey, RulesInTheirOrder) {
    const Case cases[] = {
        // Digits in a fresh real field: the old value goes, a point follows.
        {R"("1")", REALF, " 2.5000000", "[ 1.]", 2, 2, 0, true},
        {R"("12")", REALF, " 2.5000000", "[ 12.]", 3, 3, 0, true},
        {R"("123")", REALF, " 2.5000000", "[ 123.]", 4, 4, 0, true},
        {R"("12.5")", REALF, "", "[ 12.5]", 5, 4, 0, true},
        {R"("1.25")", REALF, "", "[ 1.25]", 5, 4, 0, true},
        // The eight-digit limit; a ninth digit is ignored, "E" still taken.
        {R"("123456789")", REALF, "", "[ 12345678.]", 9, 9, 0, true},
        {R"("123456789E")", REALF, "", "[ 12345678.E]", 11, 9, 1, true},
        {R"("1234.56789")", REALF, "", "[ 1234.5678]", 10, 9, 0, true},
        // A point only after a digit, and only once.
        {R"(".")", REALF, " 7.0000000", "[ 7.0000000]", 1, 1, 0, true},
        {R"("1..")", REALF, "", "[ 1.]", 3, 2, 0, true},
        // The exponent: the shown point stays; "E" before a digit is ignored.
        {R"("12E")", REALF, "", "[ 12.E]", 5, 9, 1, true},
        {R"("12.E")", REALF, "", "[ 12.E]", 5, 9, 1, true},
        {R"("E")", REALF, " 3.0000000", "[ 3.0000000]", 1, 1, 0, true},
        {R"("3E-12")", REALF, "", "[ 3.E-12]", 7, 9, 4, true},
        {R"("3E-123")", REALF, "", "[ 3.E-12]", 7, 9, 4, true},
        {R"("3E--")", REALF, "", "[ 3.E-]", 5, 9, 2, true},
        {R"("125E3")", REALF, "", "[ 125.E3]", 7, 9, 2, true},
        {R"("1E1234")", REALF, "", "[ 1.E123]", 7, 9, 4, true},
        {R"("1E1-")", REALF, "", "[ 1.E1]", 5, 9, 2, true},
        {R"("1EE")", REALF, "", "[ 1.E]", 4, 9, 1, true},
        {R"("1e5")", REALF, "", "[ 1.E5]", 5, 9, 2, true},
        // The number's sign only first; the next digit keeps it.
        {R"("-")", REALF, " 2.5000000", "[-]", 1, 1, 0, false},
        {R"("-0.25")", REALF, " 2.5000000", "[-0.25]", 5, 4, 0, false},
        {R"("--5")", REALF, "", "[-5.]", 2, 2, 0, false},
        {R"("5-")", REALF, "", "[ 5.]", 2, 2, 0, true},
        // Backspace clears all, in the middle too; FRESH stays as it was.
        {R"("12" Backspace)", REALF, " 9.0000000", "[]", 1, 1, 0, true},
        {R"("-1" Backspace "7")", REALF, "", "[ 7.]", 2, 2, 0, false},
        {R"("1E-" Backspace "2")", REALF, "", "[ 2.]", 2, 2, 0, true},
        // Other keys change nothing.
        {R"("x" Left F1 Space "+")", REALF, " 4.0000000", "[ 4.0000000]", 1, 1, 0, true},
        // Integer fields: digits only, MAXLEN of them, no point.
        {R"("123")", INT2, " 0", "[ 12]", 3, 3, 0, true},
        {R"("7")", INT2, "  5", "[ 7]", 2, 2, 0, true},
        {R"("-" "." "E" "4")", INT2, "", "[ 4]", 2, 2, 0, true},
        {R"("4" Backspace "9")", INT2, "", "[ 9]", 2, 2, 0, true},
    };
    for (const auto& c : cases) {
        NumState f = typed(c.script, c.props, c.old);
        EXPECT_EQ(bracketed(f), c.text) << c.script;
        EXPECT_EQ(f.POS, c.pos) << c.script;
        EXPECT_EQ(f.COUNT, c.count) << c.script;
        EXPECT_EQ(f.EXPCNT, c.expcnt) << c.script;
        EXPECT_EQ(f.FRESH, c.fresh) << c.script;
    }
}

TEST(Numkey, TheExponentLetterNeedsItsKey) {
    // Only the E key (scan code 18) starts the exponent, not the code alone.
    NumState f = typed(R"("1")", REALF);
    EXPECT_FALSE(numkey_rules(f, REALF, 0, 'E'));
    EXPECT_TRUE(numkey_rules(f, REALF, 18, 'e'));
    EXPECT_EQ(bracketed(f), "[ 1.E]");
}

TEST(Numkey, TheLongestTextsStayInTheField) {
    // Eight digits, point, E, sign, two digits fill all 14 places; a real
    // field with a MAXLEN no caller uses cannot write past them either.
    NumState f = typed(R"("12345678.E-99")", REALF);
    EXPECT_EQ(bracketed(f), "[ 12345678.E-99]");
    EXPECT_EQ(f.POS, 14);
    NumProps wide = REALF;
    wide.MAXLEN = 13;
    f = typed(R"("1234567890123E12345")", wide);
    EXPECT_EQ(bracketed(f), "[ 1234567890123]");
    NumProps int13 = INT2;
    int13.MAXLEN = 13;
    f = typed(R"("12345678901234")", int13);
    EXPECT_EQ(bracketed(f), "[ 1234567890123]");
    EXPECT_EQ(int13.shown_length(), 14);
    // A position set out of range by a caller is taken back into the field.
    f.POS = 99;
    f.COUNT = 1;
    EXPECT_FALSE(numkey_rules(f, int13, 2, '1'));
}

TEST(Numkey, SignPendingBlocksLeaving) {
    EXPECT_TRUE(typed(R"("1E-")", REALF).sign_pending());
    EXPECT_FALSE(typed(R"("1E-5")", REALF).sign_pending());
    EXPECT_FALSE(typed(R"("1E5")", REALF).sign_pending());
    EXPECT_FALSE(typed(R"("-")", REALF).sign_pending());
}

TEST(Numkey, CallerReadsTheValue) {
    struct {
        const char* script;
        const char* old;
        double value;
        bool ok;
    } cases[] = {
        {R"("123")", "", 123.0, true},
        {R"("-0.25")", "", -0.25, true},
        {R"("3E-12")", "", 3e-12, true},
        {R"("125E3")", "", 125e3, true},
        {"", " 2.5000000", 2.5, true},         // the old value, untouched
        {"Backspace", " 2.5000000", 0, true},  // all blanks read 0
        {R"("-")", "", 0, true},
        {R"("12E")", "", 12, true},  // no exponent digits: none
        {R"("12.5E-")", "", 12.5, true},
        {"", " *************", 0, false},  // an old value that overflowed its field
    };
    for (const auto& c : cases) {
        NumState f = typed(c.script, REALF, c.old);
        double v = -1;
        EXPECT_EQ(numkey_real(f, v), c.ok) << c.script;
        EXPECT_DOUBLE_EQ(v, c.value) << c.script;
        float fv = -1;
        EXPECT_EQ(numkey_real(f, fv), c.ok) << c.script;
        EXPECT_FLOAT_EQ(fv, static_cast<float>(c.value)) << c.script;
    }
    int32_t n = -1;
    EXPECT_TRUE(numkey_int(typed(R"("1")", INT2, " 0"), INT2, n));
    EXPECT_EQ(n, 1);
    EXPECT_TRUE(numkey_int(typed(R"("20")", INT2, " 0"), INT2, n));
    EXPECT_EQ(n, 20);
    EXPECT_TRUE(numkey_int(typed("Backspace", INT2, " 3"), INT2, n));
    EXPECT_EQ(n, 0);
}

TEST(Numkey, NumbersBeyondTheTypeReadAsItsLargest) {
    // Every exponent can be typed; a 32-bit real cannot hold 1E99, a 64-bit
    // one not 1E999. Too small is zero, as for any read.
    constexpr float FMAX = std::numeric_limits<float>::max();
    constexpr double DMAX = std::numeric_limits<double>::max();
    const struct {
        const char* script;
        float f;
        double d;
    } cases[] = {
        {R"("1E99")", FMAX, 1e99},         {R"("-25E99")", -FMAX, -25e99},
        {R"("99999999E999")", FMAX, DMAX}, {R"("-1E999")", -FMAX, -DMAX},
        {R"("1E-99")", 0, 1e-99},          {R"("0E999")", 0, 0},
    };
    for (const auto& c : cases) {
        const NumState f = typed(c.script, REALF);
        float fv = -1;
        double dv = -1;
        EXPECT_TRUE(numkey_real(f, fv)) << c.script;
        EXPECT_EQ(fv, c.f) << c.script;
        EXPECT_TRUE(numkey_real(f, dv)) << c.script;
        EXPECT_DOUBLE_EQ(dv, c.d) << c.script;
    }
}

class NumkeyScreen : public ::testing::Test {
  protected:
    platform::HeadlessDriver driver;
    platform::Display d{driver};
    COLORS_t colors;
    void SetUp() override {
        for (int i = 1; i <= 24; ++i) colors.c(i) = static_cast<Colour>(i % 16);
    }
    std::string row_text(int row, int col, int n) {
        std::string cp;
        for (int i = 0; i < n; ++i) cp += static_cast<char>(d.cell(row, col + i).ch);
        return cp866_to_utf8(cp);
    }
};

TEST_F(NumkeyScreen, TextModeDrawsTheShownLengthInTheCallersColours) {
    d.set_text_colour(18);
    d.set_background_colour(7);
    NumState f;
    f.start(" 1.0000000");
    const NumProps p{8, 1, 'T', 6, 8, 1};
    for (const auto& k : keys(R"("2")")) NUMKEY(d, colors, k.key.scan, k.key.ascii, f, p);
    EXPECT_EQ(row_text(6, 8, 14), " 2.           ");
    for (int c = 8; c < 22; ++c) {
        EXPECT_EQ(d.cell(6, c).fg, 18);
        EXPECT_EQ(d.cell(6, c).bg, 7);
    }
    EXPECT_EQ(d.cell(6, 22).bg, 0);  // nothing beyond the field
    // An ignored key draws nothing.
    d.set_background_colour(3);
    NUMKEY(d, colors, 75, 0, f, p);
    EXPECT_EQ(d.cell(6, 8).bg, 7);
    numkey_place_cursor(d, f, p);
    EXPECT_EQ(d.text_row(), 6);
    EXPECT_EQ(d.text_col(), 10);

    // Integer fields show MAXLEN + 1 characters.
    const NumProps q{2, 0, 'T', 20, 34, 1};
    NumState g;
    g.start("  0");
    d.set_background_colour(2);
    NUMKEY(d, colors, 3, '2', g, q);
    EXPECT_EQ(row_text(20, 34, 3), " 2 ");
    EXPECT_EQ(d.cell(20, 36).bg, 2);
    EXPECT_EQ(d.cell(20, 37).bg, 0);
}

TEST_F(NumkeyScreen, GraphicsModeColours) {
    ASSERT_TRUE(d.set_video_mode(platform::VideoMode::VGA));
    struct {
        int16_t video;
        int box, text;
    } cases[] = {{1, 10, 11}, {3, 1, 0}};
    for (const auto& c : cases) {
        d.set_colour(0);
        d.rectangle(true, 0, 0, 639, 479);
        d.set_fill_mask(platform::HALF_MASK);
        NumState f;
        f.start("");
        const NumProps p{8, 1, 'G', 100, 50, c.video};
        NUMKEY(d, colors, 2, '1', f, p);
        EXPECT_EQ(d.get_pixel(100, 49), c.box) << c.video;
        EXPECT_EQ(d.get_pixel(211, 61), c.box) << c.video;
        EXPECT_EQ(d.get_pixel(101, 49), c.box) << c.video;
        EXPECT_EQ(d.get_pixel(212, 61), 0) << c.video;
        EXPECT_EQ(d.get_pixel(100, 48), 0) << c.video;
    }
}

}  // namespace
