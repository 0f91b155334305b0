#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "model/state.hpp"
#include "ui/settings.hpp"

using namespace dplane;
namespace fs = std::filesystem;

namespace {

// A fresh folder per test, removed afterwards.
class TempDir {
  public:
    TempDir() {
        path_ = fs::temp_directory_path() /
                ("dplane_kit_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                 "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }
    void write(const std::string& name, const std::string& text) const {
        std::ofstream(path_ / name, std::ios::binary) << text;
    }

  private:
    fs::path path_;
};

State defaults() {
    State s;
    set_default_colours(s);
    return s;
}

// The file's 33 values in order, as the settings screen writes them (25I3).
std::string file_25i3(const int (&v)[33]) {
    std::string out;
    char buf[8];
    for (int i = 0; i < 33; ++i) {
        std::snprintf(buf, sizeof buf, "%3d", v[i]);
        out += buf;
        if (i == 24 || i == 32) out += "\r\n";
    }
    return out;
}

constexpr int SAMPLE[33] = {1, 2, 3, 4, 5, 6, 7, 8, 9,  10, 11, 12, 13, 14, 15, 0, 1,
                            2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0,  1};

void expect_sample(const State& s) {
    for (int i = 1; i <= 9; ++i) EXPECT_EQ(s.MAIN.MENUCOL.c(i), SAMPLE[i - 1]) << "menu " << i;
    for (int i = 14; i <= 24; ++i) EXPECT_EQ(s.COLORS.c(i), SAMPLE[9 + i - 14]) << "screen " << i;
    for (int i = 1; i <= 13; ++i) EXPECT_EQ(s.COLORS.c(i), SAMPLE[20 + i - 1]) << "screen " << i;
    EXPECT_EQ(s.DLGCOL, s.MAIN.MENUCOL);
}

}  // namespace

TEST(Settings, MissingFileGivesDefaults) {
    TempDir d;
    State s;
    s.COLORS.c(3) = 99;
    EXPECT_FALSE(ui::load_settings(s, d.path()));
    State want = defaults();
    EXPECT_EQ(s.COLORS, want.COLORS);
    EXPECT_EQ(s.MAIN.MENUCOL, want.MAIN.MENUCOL);
    EXPECT_EQ(s.DLGCOL, want.DLGCOL);
}

TEST(Settings, FixedLayoutAndAnySpellingOfTheName) {
    for (const char* name : {"dplane.dat", "DPLANE.DAT", "Dplane.Dat"}) {
        TempDir d;
        d.write(name, file_25i3(SAMPLE));
        State s;
        EXPECT_TRUE(ui::load_settings(s, d.path())) << name;
        expect_sample(s);
    }
}

TEST(Settings, LowerCaseNameWinsAndFoldersAreSkipped) {
    TempDir d;
    fs::create_directories(d.path() / "DPLANE.DAT");
    d.write("Dplane.dat", "0 0 0");
    d.write("dplane.dat", file_25i3(SAMPLE));
    State s;
    EXPECT_TRUE(ui::load_settings(s, d.path()));
    expect_sample(s);
}

TEST(Settings, FreeFormSpacing) {
    std::string text;
    for (int v : SAMPLE) text += std::to_string(v) + (v % 3 ? "\n\n  " : ",\t");
    State s;
    EXPECT_EQ(ui::read_settings_text(text, s), 33);
    expect_sample(s);
}

// Each case: the file, and the values it should leave at positions 1..33
// of the file (-100 = the default of that position).
TEST(Settings, ShortEmptyGarbledAndOutOfRange) {
    State def = defaults();
    auto default_at = [&](int k) -> int {
        if (k < 9) return def.MAIN.MENUCOL.c(k + 1);
        if (k < 20) return def.COLORS.c(k - 9 + 14);
        return def.COLORS.c(k - 20 + 1);
    };
    struct Case {
        const char* name;
        std::string text;
        std::array<int, 33> want;
    };
    auto all_default = [] {
        std::array<int, 33> a;
        a.fill(-100);
        return a;
    };
    std::vector<Case> cases;
    cases.push_back({"empty", "", all_default()});
    cases.push_back({"blank lines", "\r\n\r\n   \n", all_default()});
    {
        auto w = all_default();
        w[0] = 1, w[1] = 2, w[2] = 3;
        cases.push_back({"short", "  1  2  3\r\n", w});
    }
    {
        auto w = all_default();
        w[0] = 9, w[2] = 4, w[4] = 6, w[5] = 7;
        cases.push_back({"garbled", "9 x 4 2.5 6 7 ~~ \x01\xff 1e3", w});
    }
    {
        auto w = all_default();
        w[0] = 16, w[1] = -1, w[2] = 255, w[3] = 32767, w[5] = -32768, w[6] = 31;
        cases.push_back({"out of range", "16 -1 255 32767 40000 -32768 +31 +-3", w});
    }
    {
        auto w = all_default();
        w[0] = 1;
        cases.push_back({"binary", std::string("1 \0\0\0", 5) + std::string(5000, '\x7f'), w});
    }
    for (const auto& c : cases) {
        State s;
        ui::read_settings_text(c.text, s);
        for (int k = 0; k < 33; ++k) {
            int want = c.want[k] == -100 ? default_at(k) : c.want[k];
            int got = k < 9 ? s.MAIN.MENUCOL.c(k + 1)
                            : (k < 20 ? s.COLORS.c(k - 9 + 14) : s.COLORS.c(k - 20 + 1));
            EXPECT_EQ(got, want) << c.name << " value " << k + 1;
        }
        EXPECT_EQ(s.DLGCOL, s.MAIN.MENUCOL) << c.name;
    }
}

TEST(Settings, ExtraValuesAfterThe33rdAreIgnored) {
    std::string text = file_25i3(SAMPLE) + " 7 7 7 7\r\n";
    State s;
    EXPECT_EQ(ui::read_settings_text(text, s), 33);
    expect_sample(s);
}
