// The C-library stand-ins for <charconv>'s floating-point conversions, used
// where the standard library lacks them (the browser build): the same texts
// and values as this build's to_chars and from_chars, which are the oracle.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "model/real_chars.hpp"

namespace {
using namespace dplane::fmt::detail;

// The result's error code is not looked at, so the buffer must hold the whole text. The longest
// fixed text asked for, a value below 1e30 with 17 decimals, takes at most 30 + 1 + 17 = 48
// characters. to_chars writes no terminating zero, so the returned end sets the length.
std::string std_text(double m, std::chars_format f, int d) {
    char buf[512];
    return std::string(buf, std::to_chars(buf, buf + sizeof buf, m, f, d).ptr);
}
std::string fixed_text(double m, int d) {
    char buf[512];
    return std::string(buf, printf_fixed(buf, buf + sizeof buf, m, d));
}
std::string sci_text(double m, int d) {
    char buf[512];
    return std::string(buf, printf_scientific(buf, buf + sizeof buf, m, d));
}

// Values of every size, ties of the decimal rounding among them.
std::vector<double> values() {
    std::vector<double> v = {0.0,     0.5,    1.5,    2.5,    0.125,       0.0625,
                             1e-7,    123.45, 1e22,   9.995,  0.000123456, 1.0 / 3,
                             2.0 / 3, 1e300,  5e-324, 1e-310, 65504.0,     999.9996};
    std::mt19937_64 rng(36);
    for (int i = 0; i < 2000; ++i) {
        // Clearing the top bit drops the sign, so no value here is negative. Random bits spread
        // the exponents over the whole range of double, subnormals included.
        uint64_t bits = rng() & 0x7FFFFFFFFFFFFFFFull;
        double x;
        std::memcpy(&x, &bits, sizeof x);
        // An exponent field of all ones is an infinity or a NaN and is left out.
        if (std::isfinite(x)) v.push_back(x);
        // A whole number below 100000 times 2^-60 to 2^19 is exact in binary, so ties can occur: 5
        // * 2^-1 = 2.5 with no decimals.
        v.push_back(
            std::ldexp(static_cast<double>(rng() % 100000), static_cast<int>(rng() % 80) - 60));
    }
    return v;
}

TEST(RealChars, FixedAndScientificTextsAreThoseOfToChars) {
    for (const double m : values()) {
        for (const int d : {0, 1, 3, 6, 8, 17}) {
            // Larger values are compared in scientific form only.
            if (m < 1e30) {
                ASSERT_EQ(fixed_text(m, d), std_text(m, std::chars_format::fixed, d)) << m;
            }
            ASSERT_EQ(sci_text(m, d), std_text(m, std::chars_format::scientific, d)) << m;
        }
    }
}

template <class T>
void reads_as_from_chars(const std::string& text) {
    T want{}, got{};
    const auto r = std::from_chars(text.data(), text.data() + text.size(), want);
    const char* end = nullptr;
    const std::errc ec = strto_real(text.data(), text.data() + text.size(), got, end);
    // A failed assertion leaves only this helper; the caller goes on to its next text. After an
    // error from_chars leaves its value unset, so value and end are compared only on success.
    ASSERT_EQ(ec, r.ec) << text;
    if (ec == std::errc()) {
        EXPECT_EQ(end, r.ptr) << text;
        // The very bits, the sign of a zero included.
        // NOLINTNEXTLINE(bugprone-suspicious-memory-comparison)
        EXPECT_EQ(std::memcmp(&got, &want, sizeof got), 0) << text;
    }
}

TEST(RealChars, DecimalTextsReadAsFromCharsReadsThem) {
    const char* texts[] = {"0",
                           "-0",
                           "1.5",
                           "0.1",
                           "3.4028235e38",
                           "3.5e38",
                           "1e39",
                           "1.4e-45",
                           "1e-46",
                           "1.17549e-38",
                           "1e-40",
                           "1.8e308",
                           "4.9e-324",
                           "2e-324",
                           "2.2250738585072014e-308",
                           "-7.25e3",
                           "123456789.123456789",
                           "1e-5000",
                           "1e5000"};
    for (const char* t : texts) {
        // The same text can take different paths: 3.5e38 is beyond the largest float but an
        // ordinary double.
        reads_as_from_chars<float>(t);
        reads_as_from_chars<double>(t);
    }
    for (const double m : values()) {
        // Eleven significant digits need not give m back; only the two readers must agree on the
        // text.
        const std::string t = std_text(m, std::chars_format::scientific, 10);
        reads_as_from_chars<float>(t);
        reads_as_from_chars<double>(t);
    }
}

}  // namespace
