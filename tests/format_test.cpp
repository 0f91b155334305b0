#include "model/format.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace fmt = dplane::fmt;

namespace {

std::vector<std::string> split_tabs(const std::string& line) {
    std::vector<std::string> out;
    std::stringstream ss(line);
    std::string cell;
    while (std::getline(ss, cell, '\t')) out.push_back(cell);
    return out;
}

// "|text|" -> "text".
std::string unbar(const std::string& s) {
    return s.size() >= 2 && s.front() == '|' && s.back() == '|' ? s.substr(1, s.size() - 2) : s;
}

// The tables hold values as C99 hex floats ("-0x1.8p+3"), "inf", "-inf", "nan".
double parse_value(const std::string& s) {
    if (s == "nan") return std::numeric_limits<double>::quiet_NaN();
    if (s == "inf") return std::numeric_limits<double>::infinity();
    if (s == "-inf") return -std::numeric_limits<double>::infinity();
    const bool neg = s[0] == '-';
    const std::string h = s.substr(neg ? 3 : 2);  // after "0x"
    double v = 0;
    const auto r = std::from_chars(h.data(), h.data() + h.size(), v, std::chars_format::hex);
    EXPECT_TRUE(r.ec == std::errc() && r.ptr == h.data() + h.size()) << s;
    return neg ? -v : v;
}

std::vector<std::string> read_lines(const std::string& name) {
    std::ifstream in(std::string(DPLANE_TEST_DATA) + "/" + name);
    EXPECT_TRUE(in) << name;
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::string write_with(const std::string& desc, double v) {
    const int w = std::stoi(desc.substr(1));
    const size_t dot = desc.find('.');
    const int d = dot == std::string::npos ? 0 : std::stoi(desc.substr(dot + 1));
    switch (desc[0]) {
        case 'G':
            return fmt::G(v, w, d);
        case 'E':
            return fmt::E(v, w, d);
        case 'F':
            return fmt::F(v, w, d);
        case 'I':
            return fmt::I(static_cast<long long>(v), w);
    }
    return "?";
}

// Every case of the table gfortran wrote: REAL(4) values (widened), REAL(8)
// values and integers, each with every descriptor of its block.
TEST(FormatWrite, AgreesWithGfortranTable) {
    std::vector<std::string> descs;
    int cases = 0, bad = 0;
    for (const std::string& line : read_lines("format_write.tsv")) {
        const auto cells = split_tabs(line);
        if (cells.empty()) continue;
        if (cells[0] == "#") {
            descs.assign(cells.begin() + 2, cells.end());
            continue;
        }
        ASSERT_EQ(cells.size(), descs.size() + 2) << line;
        for (size_t k = 0; k < descs.size(); ++k) {
            std::string want = unbar(cells[k + 2]);
            std::string got;
            if (cells[0] == "I") {
                got = fmt::I(std::stoll(cells[1]), std::stoi(descs[k].substr(1)));
            } else {
                const double v = parse_value(cells[1]);
                got = write_with(descs[k], v);
                // Where gfortran writes a word for a non-finite value, the
                // program writes the field's asterisks.
                if (!std::isfinite(v)) want.assign(want.size(), '*');
            }
            ++cases;
            if (got != want && ++bad <= 25)
                ADD_FAILURE() << "REAL(" << cells[0] << ") " << cells[1] << " " << descs[k]
                              << ": expected |" << want << "| got |" << got << "|";
        }
    }
    EXPECT_EQ(bad, 0) << "of " << cases;
    EXPECT_GT(cases, 5000);
}

bool same(double a, double b) {
    return (std::isnan(a) && std::isnan(b)) ||
           std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b);
}

// gfortran's G14.8 reads, into REAL(4) and REAL(8). Where it gives a value we
// refuse, the table still says so: a finite text that overflows reads as
// Infinity there, and an exponent without a number ("E5", "--1") as zero.
TEST(FormatRead, AgreesWithGfortranTable) {
    int cases = 0, bad = 0;
    for (const std::string& line : read_lines("format_read.tsv")) {
        const auto cells = split_tabs(line);
        ASSERT_EQ(cells.size(), 3u) << line;
        const std::string field = unbar(cells[0]);
        const std::string text = field.substr(0, field.find_last_not_of(' ') + 1);
        const bool finite_text = field.find_first_of("iInN") == std::string::npos;
        const bool no_mantissa = text == "E5" || text == "D5" || text == ".E5" || text == "--1";
        for (int kind : {4, 8}) {
            const std::string& want = cells[kind == 4 ? 1 : 2];
            bool ok_want = want != "ERR";
            double v_want = ok_want ? parse_value(want) : 0;
            if ((std::isinf(v_want) && finite_text) || no_mantissa) ok_want = false, v_want = 0;
            double v = -1;
            bool ok;
            if (kind == 4) {
                float f = -1;
                ok = fmt::read_real(field, f);
                v = f;
            } else {
                ok = fmt::read_real(field, v);
            }
            ++cases;
            if ((ok != ok_want || !same(v, v_want)) && ++bad <= 25)
                ADD_FAILURE() << "REAL(" << kind << ") |" << field << "|: expected " << ok_want
                              << " " << want << " got " << ok << " " << std::hexfloat << v;
        }
    }
    EXPECT_EQ(bad, 0) << "of " << cases;
}

// The rules in brief, each with a case that shows it.
TEST(FormatWrite, HandPickedRules) {
    struct Case {
        std::string got, want;
    };
    const Case cases[] = {
        {fmt::G(0.1f, 14, 8), "0.10000000    "},  // a float's value, not its double digits
        {fmt::G(9.9999999, 14, 8), " 9.9999999    "},
        {fmt::G(9.99999996, 14, 8), " 10.000000    "},  // rounds to 10: one digit less
        {fmt::G(std::nextafter(1.0f, 0.0f), 13, 7), " 1.000000    "},  // a float's boundary
        {fmt::G(99999999.4, 14, 8), " 99999999.    "},
        {fmt::G(99999999.5, 14, 8), "0.10000000E+09"},
        {fmt::G(0.0, 14, 8), " 0.0000000    "},
        {fmt::G(-0.0, 14, 8), "-0.0000000    "},
        {fmt::G(1e300, 14, 8), "0.10000000+301"},   // three exponent digits, no letter
        {fmt::G(-1e100, 14, 8), "-.10000000+101"},  // no room for the leading zero
        {fmt::G(5.0, 14, 8), " 5.0000000    "},
        {fmt::E(0.0, 14, 8), "0.00000000E+00"},
        {fmt::E(-0.5, 14, 8), "-.50000000E+00"},
        {fmt::F(0.0625, 6, 3), " 0.062"},  // exact tie: to even
        {fmt::F(0.1875, 6, 3), " 0.188"},
        {fmt::F(-0.0001, 6, 3), "-0.000"},
        {fmt::F(-10.5, 6, 3), "******"},
        {fmt::F(1e300, 9, 3), "*********"},
        // Non-finite values fit no field: asterisks, not gfortran's words.
        {fmt::G(std::nan(""), 14, 8), "**************"},
        {fmt::G(-INFINITY, 14, 8), "**************"},
        {fmt::E(INFINITY, 14, 8), "**************"},
        {fmt::F(INFINITY, 6, 3), "******"},
        {fmt::F(-INFINITY, 3, 1), "***"},
        {fmt::I(-100, 3), "***"},
        {fmt::I(LLONG_MIN, 20), "-9223372036854775808"},
        {fmt::I(7, 2), " 7"},
        {fmt::X(3), "   "},
        {fmt::A("ab", 5), "   ab"},
        {fmt::A("abcd", 2), "ab"},
        {fmt::A("Фe(s)", 3), "Фe("},  // counts characters, not bytes
        {fmt::A("│", 3), "  │"},
        {fmt::G(1.0, 0, 8), ""},  // no field
        {fmt::G(1.0, 3, 8), "***"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(FormatRead, HandPickedRules) {
    struct Case {
        const char* field;
        int d;
        bool ok;
        double v;
    };
    const Case cases[] = {
        {"              ", 8, true, 0.0},
        {" 12.5", 8, true, 12.5},
        {"12345", 8, true, 0.00012345},  // implied decimals
        {"12345", 2, true, 123.45},
        {"1.5+3", 8, true, 1500.0},  // exponent without its letter
        {"1.5D2", 8, true, 150.0},
        {" 1 . 5 ", 8, true, 1.5},  // blanks are nothing
        {"-", 8, true, 0.0},
        {"1.5E-", 8, false, 0.0},
        {"1.5x", 8, false, 0.0},
        {"E5", 8, false, 0.0},
        {"1.E39", 8, true, 1e39},
        {"1.E400", 8, false, 0.0},  // too large: refused, not Infinity
        {"-1.E-400", 8, true, -0.0},
        {"1,5", 8, false, 0.0},
    };
    for (const auto& c : cases) {
        double v = -1;
        EXPECT_EQ(fmt::read_real(c.field, v, c.d), c.ok) << c.field;
        EXPECT_TRUE(same(v, c.v)) << c.field << " " << v;
    }
    float f = -1;
    EXPECT_FALSE(fmt::read_real("1.E39", f));  // beyond float
    EXPECT_EQ(f, 0.0f);
    EXPECT_TRUE(fmt::read_real("1.E-46", f));
    EXPECT_EQ(f, 0.0f);
    // A long field (callers cut fields out of records) takes the heap path.
    EXPECT_TRUE(fmt::read_real(std::string(200, ' ') + "2.5" + std::string(100, '0'), f));
    EXPECT_EQ(f, 2.5f);
}

TEST(FormatRead, Integers) {
    struct Case {
        const char* field;
        bool ok;
        int32_t v;
    };
    // Blanks around the digits are nothing (not zeros: " 2 " is 2, not 20).
    const Case cases[] = {
        {"", true, 0},
        {"   ", true, 0},
        {" 2 ", true, 2},
        {"  -17", true, -17},
        {"+5", true, 5},
        {"1 2", false, 0},
        {"-", false, 0},
        {"m= 2", false, 0},
        {"2147483647", true, 2147483647},
        {"-2147483648", true, INT32_MIN},
        {"2147483648", false, 0},
        {"99999999999999999999", false, 0},
        {"1.0", false, 0},
    };
    for (const auto& c : cases) {
        int32_t v = -1;
        EXPECT_EQ(fmt::read_int(c.field, v), c.ok) << c.field;
        EXPECT_EQ(v, c.v) << c.field;
    }
}

TEST(FormatRead, FreeFormIntegers) {
    int32_t out[5] = {-1, -1, -1, -1, -1};
    EXPECT_EQ(fmt::read_ints_free("  7  1 15\r\n 3,4", out, 5), 5);
    EXPECT_EQ(out[4], 4);
    EXPECT_EQ(fmt::read_ints_free(" 1 2 x 3", out, 5), 2);  // stops at the bad item
    EXPECT_EQ(fmt::read_ints_free("1 2 / 3", out, 5), 2);   // a slash ends the list
    EXPECT_EQ(fmt::read_ints_free("1 2 3 4 5 6", out, 3), 3);
    EXPECT_EQ(fmt::read_ints_free("", out, 3), 0);
}

}  // namespace
