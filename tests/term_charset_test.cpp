// The terminal's character set: which one the environment names, and how
// the screens' UTF-8 goes out in the others, byte for byte.
#include <gtest/gtest.h>

#include <string>

#include "platform/term/charset.hpp"

using namespace dplane::platform::term;

TEST(TermCharset, NamedByTheEnvironment) {
    struct Case {
        const char *dplane, *lc_all, *lc_ctype, *lang;
        const char* want;
    };
    for (const Case c : {
             Case{nullptr, nullptr, nullptr, "ru_RU.KOI8-R", "KOI8-R"},
             Case{nullptr, nullptr, nullptr, "ru_RU.CP1251@euro", "CP1251"},
             Case{nullptr, "ru_RU.ISO-8859-5", nullptr, "ru_RU.UTF-8", "ISO-8859-5"},
             Case{nullptr, "", "ru_RU.cp866", "en_US.UTF-8", "cp866"},
             Case{nullptr, nullptr, nullptr, "C", ""},
             Case{nullptr, nullptr, nullptr, "POSIX", ""},
             Case{nullptr, nullptr, nullptr, "ru_RU", ""},
             Case{nullptr, nullptr, nullptr, nullptr, ""},
             Case{"KOI8-R", nullptr, nullptr, "C.UTF-8", "KOI8-R"},
             Case{"UTF-8", "ru_RU.CP1251", nullptr, nullptr, "UTF-8"},
             Case{"", nullptr, nullptr, "ru_RU.CP1251", "CP1251"},
         }) {
        EXPECT_EQ(charset_from_environment(c.dplane, c.lc_all, c.lc_ctype, c.lang), c.want)
            << (c.lang ? c.lang : "(no LANG)");
    }
    for (const char* u : {"UTF-8", "utf8", "utf-8", "Utf_8"}) EXPECT_TRUE(is_utf8(u)) << u;
    for (const char* n : {"KOI8-R", "UTF-16", "", "utf"}) EXPECT_FALSE(is_utf8(n)) << n;
}

// Known bytes of each set: Ж, ж, the single and double lines; the box
// lines a set lacks come as the terminal's line drawing.
TEST(TermCharset, CyrillicAndBoxLinesInEachSet) {
    struct Case {
        const char* charset;
        std::string want;  // of "Жж─╗ A"
    };
    for (const Case& c : {
             Case{"KOI8-R", "\xF6\xD6\x80\xA8 A"},
             Case{"CP866", "\x86\xA6\xC4\xBB A"},
             Case{"CP1251", "\xC6\xE6\x1b(0qk\x1b(B A"},
             Case{"ISO-8859-5", "\xB6\xD6\x1b(0qk\x1b(B A"},
         }) {
        const auto cs = OutputCharset::open(c.charset);
        ASSERT_TRUE(cs) << c.charset;
        std::string out;
        cs->convert("Жж─╗ A", out);
        EXPECT_EQ(out, c.want) << c.charset;
        // Escape sequences pass as they are; a line-drawing run ends before
        // them; what has no form at all is a plain letter.
        out.clear();
        cs->convert("\x1b[1;2H═\x1b[0m×", out);
        const bool native = cs->has(U'═');
        EXPECT_EQ(out.substr(0, 6), "\x1b[1;2H") << c.charset;
        EXPECT_EQ(out.find("\x1b(0q\x1b(B\x1b[0m") != std::string::npos, !native) << c.charset;
        EXPECT_EQ(out.back(), 'x') << c.charset;
    }
}

TEST(TermCharset, SetsWithoutCyrillicAreRefused) {
    for (const char* n : {"ISO-8859-1", "ANSI_X3.4-1968", "no-such-set"})
        EXPECT_FALSE(OutputCharset::open(n)) << n;
    const std::string m = charset_refusal("ISO-8859-1");
    EXPECT_NE(m.find("ISO-8859-1"), std::string::npos);
    EXPECT_NE(m.find("UTF-8"), std::string::npos);
    EXPECT_NE(m.find("LANG="), std::string::npos);
}
