// The PC key table, key scripts, key events and the snaps of the headless driver.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/display.hpp"
#include "platform/headless.hpp"
#include "platform/keys.hpp"

using namespace dplane::platform;
namespace fs = std::filesystem;

namespace dplane::platform {
void PrintTo(const KeyCaps& k, std::ostream* os) {
    *os << "{'" << k.plain << "', '" << k.shifted << "'}";
}
}  // namespace dplane::platform

namespace {

TEST(KeyTokens, Events) {
    struct Case {
        const char* token;
        KeyEvent want;
    };
    const Case cases[] = {
        {"Esc", {1, 27}},   {"Enter", {28, 13}}, {"Backspace", {14, 8}}, {"Space", {57, 32}},
        {"F1", {59, 0}},    {"F10", {68, 0}},    {"Home", {71, 0}},      {"Up", {72, 0}},
        {"PgUp", {73, 0}},  {"Left", {75, 0}},   {"Right", {77, 0}},     {"End", {79, 0}},
        {"Down", {80, 0}},  {"PgDn", {81, 0}},   {"Alt+X", {45, 0}},     {"alt+x", {45, 0}},
        {"KP1", {79, '1'}}, {"KP5", {76, '5'}},  {"KP9", {73, '9'}},     {"E", {18, 'E'}},
        {"q", {16, 'q'}},   {"P", {25, 'P'}},    {"a", {30, 'a'}},       {"C", {46, 'C'}},
        {"x", {45, 'x'}},   {"1", {2, '1'}},     {"9", {10, '9'}},       {"0", {11, '0'}},
        {"=", {13, '='}},   {";", {39, ';'}},    {".", {52, '.'}},       {"-", {12, '-'}},
        {"Ж", {39, 0x86}},  {"я", {44, 0xEF}},
    };
    for (const Case& c : cases) {
        auto k = key_for_token(c.token);
        ASSERT_TRUE(k) << c.token;
        EXPECT_EQ(*k, c.want) << c.token;
    }
    for (const char* bad : {"F11", "Foo", "KP", "Alt+Y", "ab", "\x01", "☺"})
        EXPECT_FALSE(key_for_token(bad)) << bad;
    // A typed semicolon never looks like F1.
    EXPECT_NE(*key_for_token(";"), *key_for_token("F1"));
}

// The PC keyboard as it looks: each row of the main block from its first
// scan code on, with what the US layout types on it plain and shifted and
// the Russian letter there (a blank where the Russian layout has none).
TEST(KeyTable, PcLayout) {
    struct Row {
        int32_t first;
        const char *plain, *shifted;
        const char32_t* russian;
    };
    const Row rows[] = {
        {2, "1234567890-=", "!@#$%^&*()_+", U"            "},
        {16, "qwertyuiop[]", "QWERTYUIOP{}", U"йцукенгшщзхъ"},
        {30, "asdfghjkl;'", "ASDFGHJKL:\"", U"фывапролджэ"},
        {41, "`", "~", U"ё"},
        {43, "\\", "|", U" "},
        {44, "zxcvbnm,./", "ZXCVBNM<>?", U"ячсмитьбю "},
        {57, " ", " ", U" "},
    };
    for (const Row& r : rows) {
        const std::string_view plain = r.plain, shifted = r.shifted;
        const std::u32string_view russian = r.russian;
        ASSERT_EQ(plain.size(), shifted.size());
        ASSERT_EQ(plain.size(), russian.size());
        for (std::size_t i = 0; i < plain.size(); ++i) {
            const int32_t scan = r.first + int32_t(i);
            SCOPED_TRACE(scan);
            EXPECT_EQ(ascii_scan(char32_t(plain[i])), scan);
            EXPECT_EQ(ascii_scan(char32_t(shifted[i])), scan);
            EXPECT_EQ(key_caps(scan), (KeyCaps{plain[i], shifted[i]}));
            if (russian[i] == U' ') continue;
            EXPECT_EQ(russian_scan(russian[i]), scan);
            // The capital: А..Я are 0x20 below а..я, Ё 0x50 below ё.
            EXPECT_EQ(russian_scan(russian[i] - (russian[i] == U'ё' ? 0x50 : 0x20)), scan);
        }
    }
    // Keys that type nothing, characters no key types.
    for (const int32_t scan : {0, 1, 14, 15, 28, 42, 54, 56, 58, 59, 71, 200})
        EXPECT_EQ(key_caps(scan), KeyCaps{}) << scan;
    for (const char32_t c : {U'\0', U'\t', U'\n', U'\x1b', U'\x7f', U'\x80', U'é', U'й'})
        EXPECT_EQ(ascii_scan(c), 0) << int(c);
    for (const char32_t u : {U'a', U'Q', U'Є', U'ї', U'Ў', U'\x40f', U'\x450', U'\x452', U'№'})
        EXPECT_EQ(russian_scan(u), 0) << int(u);
}

TEST(KeyScripts, Parse) {
    KeyScript s;
    std::string err;
    ASSERT_TRUE(
        parse_key_script("F1 # a comment \"quoted\" Foo\n"
                         "\"12.5\" Enter Snap\n"
                         "  \"out file.txt\" \" Alt+X\n"
                         "\"Ая\"\"\"",
                         s, err))
        << err;
    std::vector<KeyEvent> keys;
    std::vector<int> snaps;
    for (const ScriptItem& it : s) {
        if (it.kind == ScriptItem::Kind::Snap)
            snaps.push_back(it.line);
        else
            keys.push_back(it.key);
    }
    EXPECT_EQ(snaps, std::vector<int>{2});
    ASSERT_EQ(keys.size(), 1u + 4 + 1 + 12 + 1 + 1 + 2);
    EXPECT_EQ(keys[0], (KeyEvent{59, 0}));
    EXPECT_EQ(keys[1], (KeyEvent{2, '1'}));
    EXPECT_EQ(keys[3], (KeyEvent{52, '.'}));
    EXPECT_EQ(keys[5], (KeyEvent{28, 13}));
    EXPECT_EQ(keys[9], (KeyEvent{57, ' '}));
    EXPECT_EQ(keys[18], (KeyEvent{40, '"'}));  // a lone quote types itself
    EXPECT_EQ(keys[19], (KeyEvent{45, 0}));
    EXPECT_EQ(keys[20], (KeyEvent{33, 0x80}));
    EXPECT_EQ(s.back().line, 4);

    struct Bad {
        const char* text;
        const char* error;
    };
    const Bad bad[] = {
        {"Esc\n\nF1 Bogus Enter", "line 3: unknown token 'Bogus'"},
        {"\"abc", "line 1: unclosed quoted string"},
        {"# only\nEnter\n\"x\ny\"", "line 3: unclosed quoted string"},
    };
    for (const Bad& b : bad) {
        EXPECT_FALSE(parse_key_script(b.text, s, err));
        EXPECT_EQ(err, b.error);
        EXPECT_TRUE(s.empty());
    }
    EXPECT_TRUE(parse_key_script("  \n# nothing\n", s, err));
    EXPECT_TRUE(s.empty());
    EXPECT_FALSE(load_key_script("/nonexistent/keys.txt", s, err));
    EXPECT_FALSE(err.empty());
}

// Key script files: what cannot be a hand-typed script is refused before it
// is read, so that neither a device without end nor a pipe without writer
// holds the program, and a folder is no empty script.
// The headless clock moves by what the program does, never by real time: a
// wait lets exactly its timeout pass when no key is left, and none while one
// is waiting.
TEST(HeadlessClock, WaitsMoveItByTheirTimeout) {
    KeyScript s;
    std::string err;
    ASSERT_TRUE(parse_key_script("Esc", s, err));
    HeadlessDriver drv(s);
    const long long t0 = drv.ticks();
    drv.wait(250);
    drv.wait(-1);
    EXPECT_EQ(drv.ticks(), t0);  // the key is there: at once
    KeyEvent ev;
    ASSERT_TRUE(drv.poll(ev));
    EXPECT_EQ(ev, (KeyEvent{key::ESC, 27}));
    const long long t1 = drv.ticks();
    EXPECT_TRUE(drv.input_closed());
    drv.wait(250);
    EXPECT_EQ(drv.ticks(), t1 + 25);
    drv.wait(-1);  // nothing can come: returns
    drv.wait(0);
    EXPECT_EQ(drv.ticks(), t1 + 25);
    EXPECT_EQ(drv.steady_us(), drv.ticks() * 10'000);
}

class KeyScriptFiles : public ::testing::Test {
  protected:
    fs::path dir = fs::temp_directory_path() / ("dplane_keyfiles_" + std::to_string(::getpid()));
    void SetUp() override {
        fs::remove_all(dir);
        fs::create_directories(dir / "folder");
    }
    void TearDown() override { fs::remove_all(dir); }
    void write(const char* name, const std::string& bytes) {
        std::ofstream(dir / name, std::ios::binary) << bytes;
    }
    static std::string slurp(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::ostringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
};

TEST_F(KeyScriptFiles, OnlyRegularFilesUpToTheLimitAreRead) {
    // Exactly at the limit: read; one byte more: refused.
    write("full", "Esc" + std::string(KEY_SCRIPT_MAX_BYTES - 3, ' '));
    write("over", "Esc" + std::string(KEY_SCRIPT_MAX_BYTES - 2, ' '));
    write("plain", "Enter");
    fs::create_symlink(dir / "plain", dir / "link");
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    struct Case {
        fs::path path;
        std::size_t keys;   // when read
        const char* error;  // when refused: a part of the message
    } cases[] = {
        {dir / "full", 1, nullptr},
        {dir / "link", 1, nullptr},
        {dir / "over", 0, "longer than 1048576 bytes"},
        {dir / "folder", 0, "is a folder"},
        {dir / "missing", 0, "cannot read"},
        // Last, as a reader that does not look first never gets past them.
        {"/dev/zero", 0, "is not a regular file"},
        {dir / "pipe", 0, "is not a regular file"},
    };
    for (const Case& c : cases) {
        KeyScript s(3);  // a refused file leaves no keys
        std::string err;
        const bool ok = load_key_script(c.path.string(), s, err);
        EXPECT_EQ(ok, c.error == nullptr) << c.path << ": " << err;
        EXPECT_EQ(s.size(), c.keys) << c.path;
        if (c.error) {
            EXPECT_NE(err.find(c.error), std::string::npos) << c.path << ": " << err;
        }
    }
}

// The program itself: status 2 and the reason on standard error, at once.
TEST_F(KeyScriptFiles, ProgramStopsOnAScriptItCannotRead) {
    const std::string bin = std::string(DPLANE_BINARY_DIR) + "/app/dplane";
    for (const std::string& keys : {std::string("/dev/zero"), (dir / "folder").string()}) {
        const std::string cmd = "cd '" + dir.string() + "' && timeout 60 env -u DISPLAY -u " +
                                "WAYLAND_DISPLAY '" + bin + "' --headless --keys '" + keys +
                                "' < /dev/null > out.log 2> err.log";
        const int rc = std::system(cmd.c_str());
        ASSERT_TRUE(WIFEXITED(rc)) << keys;
        EXPECT_EQ(WEXITSTATUS(rc), 2) << keys;
        const std::string err = slurp(dir / "err.log");
        EXPECT_EQ(err.rfind("dplane: " + keys + ": ", 0), 0u) << err;
        EXPECT_EQ(slurp(dir / "out.log"), "") << keys;
        EXPECT_FALSE(fs::exists(dir / "001.png")) << keys;
    }
}

class Snaps : public ::testing::Test {
  protected:
    fs::path dir;
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("dplane_snaps_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
               "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    static std::string slurp(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::ostringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    // Width and height from a PNG's header.
    static std::pair<int, int> png_size(const fs::path& p) {
        const std::string s = slurp(p);
        if (s.size() < 24 || s.substr(1, 3) != "PNG") return {0, 0};
        auto be = [&](std::size_t at) {
            return int(uint8_t(s[at])) << 24 | int(uint8_t(s[at + 1])) << 16 |
                   int(uint8_t(s[at + 2])) << 8 | int(uint8_t(s[at + 3]));
        };
        return {be(16), be(20)};
    }
};

TEST_F(Snaps, TextAndGraphicsScreens) {
    KeyScript s;
    std::string err;
    ASSERT_TRUE(parse_key_script("Snap Enter Snap Snap", s, err));
    HeadlessDriver drv(s, dir.string());
    Display d{drv};
    d.set_text_colour(16 + 14);
    d.set_background_colour(3);
    d.set_text_position(25, 79);
    d.output_text("Яz");
    KeyEvent ev;
    ASSERT_TRUE(d.poll_key(ev));  // writes snap 1, then hands out Enter
    EXPECT_EQ(ev, (KeyEvent{28, 13}));
    EXPECT_FALSE(d.input_closed());

    ASSERT_TRUE(fs::exists(dir / "001.png"));
    EXPECT_EQ(png_size(dir / "001.png"), (std::pair{640, 400}));
    const std::string txt = slurp(dir / "001.txt");
    const std::string attr = slurp(dir / "001.attr");
    std::istringstream tl(txt), al(attr);
    std::string line;
    int n = 0;
    while (std::getline(tl, line)) {
        ++n;
        if (n < 25)
            EXPECT_EQ(line, std::string(80, ' '));
        else
            EXPECT_EQ(line, std::string(78, ' ') + "Яz");
    }
    EXPECT_EQ(n, 25);
    n = 0;
    while (std::getline(al, line)) {
        ++n;
        ASSERT_EQ(line.size(), 240u);
        if (n == 25)
            EXPECT_EQ(line.substr(78 * 3), "1E31E3");
        else
            EXPECT_EQ(line.substr(0, 3), "070");
    }
    EXPECT_EQ(n, 25);

    // Snaps 2 and 3 of a graphics screen: a picture at the mode's pixels, and
    // its text on the grid: a text on a box, the box's colour round it,
    // where the text's middle falls (640 x 350: rows of 14 pixels).
    ASSERT_TRUE(d.set_video_mode(VideoMode::EGA));
    d.register_fonts("*.FON");
    ASSERT_GE(d.set_font("COURIER h10 w8 f"), 0);
    d.set_colour(2);
    d.rectangle(true, 72, 70, 200, 85);
    d.set_colour(14);
    d.move_to(80, 72);  // its middle at y 77: row 6
    d.output_graphics_text("K= 1.5");
    EXPECT_FALSE(d.poll_key(ev));
    EXPECT_TRUE(d.input_closed());
    EXPECT_EQ(drv.snaps_written(), 3);
    EXPECT_EQ(png_size(dir / "002.png"), (std::pair{640, 350}));
    EXPECT_EQ(png_size(dir / "003.png"), (std::pair{640, 350}));
    std::istringstream gt(slurp(dir / "002.txt")), ga(slurp(dir / "002.attr"));
    n = 0;
    while (std::getline(gt, line)) {
        ++n;
        EXPECT_EQ(line, n == 6 ? std::string(10, ' ') + "K= 1.5" + std::string(64, ' ')
                               : std::string(80, ' '))
            << n;
    }
    EXPECT_EQ(n, 25);
    n = 0;
    while (std::getline(ga, line)) {
        ++n;
        ASSERT_EQ(line.size(), 240u);
        EXPECT_EQ(line.substr(0, 3), "000") << n;  // the picture's black
        if (n == 6) {
            EXPECT_EQ(line.substr(10 * 3, 3), "0E2");  // yellow on the green box
            EXPECT_EQ(line.substr(12 * 3, 3), "0E2");  // the blank between: the box's
        }
    }
    EXPECT_EQ(n, 25);
    for (const auto& e : fs::directory_iterator(dir))
        EXPECT_NE(e.path().extension(), ".tmp");  // no leftovers
}

TEST_F(Snaps, UnwritableFolderDoesNotStopTheRun) {
    KeyScript s;
    std::string err;
    ASSERT_TRUE(parse_key_script("Snap Esc", s, err));
    HeadlessDriver drv(s, (dir / "missing" / "deeper").string());
    Display d{drv};
    KeyEvent ev;
    EXPECT_TRUE(d.poll_key(ev));
    EXPECT_EQ(ev, (KeyEvent{1, 27}));
    EXPECT_EQ(drv.snaps_written(), 1);
}

}  // namespace
