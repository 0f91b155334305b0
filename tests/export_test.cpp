// Ctrl+E: the pictures read back by other programs' renderers (rsvg-convert,
// pdftoppm) against the headless snap of the same screen, the tables read
// back as CSV against the study's own results, and the numbered files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "model/cp866.hpp"
#include "model/format.hpp"
#include "model/report_table.hpp"
#include "platform/report_files.hpp"
#include "platform/window/picture.hpp"
#include "png_read.hpp"
#include "program_run.hpp"

namespace {

namespace fs = std::filesystem;
using dplane::testing_program::ProgramRun;
using dplane::testing_program::slurp;
using dplane::testing_program::TempDir;
using dplane::testing_program::write_keys;
using Picture = dplane::platform::window::Picture;

// The walks from the title to a screen.
const std::string MODELLING = R"(Space F2
0 Right 3 Enter
2 Right 1 Down 3 Down 3 Down 1 Enter
Right Right Enter
)";
const std::string STEP_MENU = MODELLING + "Right Right Right Enter\n";
const std::string REGION_FILLED = R"(Space F1
0 Right 3 Enter
1 Enter
Right Right 1 Down Left Left 1 Down Right 1 Down 1 Enter
Right Right Right Enter
Enter
KP6 KP6 KP6 KP6 KP6 KP6 KP6 KP6 KP6 KP6 KP6 KP6 KP6 KP6 KP6 KP6 KP6 KP6 KP6 KP6
KP6 KP6 KP6 KP6 KP6 KP6 KP6 KP6 KP6 KP6 KP6 KP6 KP6 KP6 KP6 KP6 KP6 KP6 KP6 KP6
F6
)";

bool run_keys(const fs::path& dir, const std::string& keys) {
    write_keys(dir, keys);
    ProgramRun run(dir);
    return run.started() && run.ended_well();
}

std::string quoted(const fs::path& p) {
    std::string q(1, '\'');
    q += p.string();
    q += '\'';
    return q;
}

// Renders the pictures back to 640 x 480 PNGs through the other programs.
bool render_svg(const fs::path& svg, const fs::path& png) {
    return std::system(("rsvg-convert " + quoted(svg) + " -o " + quoted(png)).c_str()) == 0;
}
bool render_pdf(const fs::path& pdf, const fs::path& png_stem) {
    return std::system(("pdftoppm -r 72 -png -singlefile " + quoted(pdf) + " " + quoted(png_stem))
                           .c_str()) == 0;
}

struct Rgb {
    double r, g, b;
};
Rgb rgb_of(uint32_t c) {
    return {double((c >> 16) & 0xFF), double((c >> 8) & 0xFF), double(c & 0xFF)};
}

constexpr double TOLERANCE = 24;    // per channel
constexpr double MIN_COVER = 0.25;  // of an antialiased pixel by the stroke it stands for

bool near(const Rgb& a, const Rgb& b) {
    return std::abs(a.r - b.r) <= TOLERANCE && std::abs(a.g - b.g) <= TOLERANCE &&
           std::abs(a.b - b.b) <= TOLERANCE;
}

// Whether p is a mix t·a + (1 - t)·b with t in [lo, 1].
bool mix_of(const Rgb& p, const Rgb& a, const Rgb& b, double lo) {
    const Rgb d{a.r - b.r, a.g - b.g, a.b - b.b};
    const double len = d.r * d.r + d.g * d.g + d.b * d.b;
    if (len == 0) return near(p, a);
    const double t = ((p.r - b.r) * d.r + (p.g - b.g) * d.g + (p.b - b.b) * d.b) / len;
    if (t < lo || t > 1) return false;
    return near(p, {b.r + t * d.r, b.g + t * d.g, b.b + t * d.b});
}

std::vector<Rgb> window(const Picture& p, int x, int y) {
    std::vector<Rgb> w;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const int xx = x + dx, yy = y + dy;
            if (xx >= 0 && yy >= 0 && xx < p.width && yy < p.height)
                w.push_back(rgb_of(p.rgb[std::size_t(yy) * p.width + xx]));
        }
    return w;
}

// The share of pixels that differ between the snap and a rendering, after
// a one-pixel dilation and with room for antialiasing: a rendered pixel is
// explained by a colour of the snap within one pixel, or by a blend of two
// of them; a snap pixel by a rendered pixel within one pixel of its colour,
// or one that blends its colour (at least a quarter of it) with another of
// the snap's colours there. A stroke missing, added or moved by two pixels
// is not explained either way.
double differing_share(const Picture& snap, const Picture& out) {
    if (snap.width != out.width || snap.height != out.height || snap.width == 0) return 1.0;
    long bad = 0;
    for (int y = 0; y < snap.height; ++y)
        for (int x = 0; x < snap.width; ++x) {
            const Rgb s = rgb_of(snap.rgb[std::size_t(y) * snap.width + x]);
            const Rgb o = rgb_of(out.rgb[std::size_t(y) * out.width + x]);
            const std::vector<Rgb> ws = window(snap, x, y), wo = window(out, x, y);
            bool rendered_ok = false;
            for (std::size_t i = 0; i < ws.size() && !rendered_ok; ++i)
                for (std::size_t j = i; j < ws.size() && !rendered_ok; ++j)
                    rendered_ok = mix_of(o, ws[i], ws[j], 0);
            bool snap_ok = false;
            for (std::size_t i = 0; i < wo.size() && !snap_ok; ++i)
                for (std::size_t j = 0; j < ws.size() && !snap_ok; ++j)
                    snap_ok = mix_of(wo[i], s, ws[j], MIN_COVER);
            bad += !(rendered_ok && snap_ok);
        }
    return double(bad) / (double(snap.width) * snap.height);
}

// Far below 1 %: the renderings differ from the snaps in a few hundredths of a
// per cent, and a picture without its texts in half a per cent.
constexpr double MAX_DIFFERING = 0.002;

struct PictureCase {
    const char* name;
    std::string keys;  // to the screen
    const char* text;  // a text of the screen the PDF holds as text
};

class ExportPicture : public ::testing::TestWithParam<PictureCase> {};

// The SVG and the PDF look as the snap of the screen; the screen stays (a
// graph that leaves on any key does not leave on Ctrl+E) and says what was
// written; the PDF's texts are text in an embedded font.
TEST_P(ExportPicture, RendersBackAsTheSnap) {
    const PictureCase& c = GetParam();
    TempDir tmp;
    const fs::path& dir = tmp.path();
    ASSERT_TRUE(run_keys(dir, c.keys + "Snap Ctrl+E Snap\n"));
    const fs::path svg = dir / "dplane-001.svg", pdf = dir / "dplane-001.pdf";
    ASSERT_TRUE(fs::exists(svg));
    ASSERT_TRUE(fs::exists(pdf));
    ASSERT_TRUE(render_svg(svg, dir / "svg.png"));
    ASSERT_TRUE(render_pdf(pdf, dir / "pdf"));
    Picture snap, from_svg, from_pdf;
    ASSERT_TRUE(dplane::testing_png::read_png(dir / "snaps" / "001.png", snap));
    ASSERT_TRUE(dplane::testing_png::read_png(dir / "svg.png", from_svg));
    ASSERT_TRUE(dplane::testing_png::read_png(dir / "pdf.png", from_pdf));
    EXPECT_EQ(from_svg.width, 640);
    EXPECT_EQ(from_svg.height, 480);
    const double svg_share = differing_share(snap, from_svg),
                 pdf_share = differing_share(snap, from_pdf);
    std::fprintf(stderr, "differing: SVG %.4f, PDF %.4f\n", svg_share, pdf_share);
    EXPECT_LE(svg_share, MAX_DIFFERING) << "SVG";
    EXPECT_LE(pdf_share, MAX_DIFFERING) << "PDF";

    const std::string before = slurp(dir / "snaps" / "001.txt");
    const std::string after = slurp(dir / "snaps" / "002.txt");
    EXPECT_NE(after.find("Записаны dplane-001.svg и dplane-001.pdf"), std::string::npos);
    // Every line but the bottom one as before.
    EXPECT_EQ(before.substr(0, before.rfind('\n', before.size() - 2)),
              after.substr(0, after.rfind('\n', after.size() - 2)));

    ASSERT_EQ(std::system(("pdftotext " + quoted(pdf) + " " + quoted(dir / "pdf.txt")).c_str()), 0);
    EXPECT_NE(slurp(dir / "pdf.txt").find(c.text), std::string::npos);
    ASSERT_EQ(std::system(("pdffonts " + quoted(pdf) + " > " + quoted(dir / "fonts.txt")).c_str()),
              0);
    EXPECT_NE(slurp(dir / "fonts.txt").find("DejaVu"), std::string::npos);
    EXPECT_EQ(slurp(dir / "fonts.txt").find(" no "), std::string::npos) << "a font not embedded";
}

INSTANTIATE_TEST_SUITE_P(
    Screens, ExportPicture,
    ::testing::Values(
        PictureCase{"RegionFilled", REGION_FILLED, "помощь"},
        PictureCase{"StepGraph", STEP_MENU + "Right Enter\n", "Переходная"},
        PictureCase{"NyquistGraph",
                    MODELLING + "Right Right Right Right Enter Enter Right Right Enter\n",
                    "Амплитудно-фазовая"},
        PictureCase{"MikhailovCurve",
                    MODELLING + "Right Right Right Right Right Enter Enter Right Enter\n",
                    "Михайлова"}),
    [](const auto& tc) { return std::string(tc.param.name); });

// --- tables ----------------------------------------------------------------

std::vector<std::vector<std::string>> parse_csv(const std::string& text) {
    std::vector<std::vector<std::string>> rows;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> cells;
        std::string cell;
        std::istringstream l(line);
        while (std::getline(l, cell, ',')) cells.push_back(cell);
        if (!line.empty() && line.back() == ',') cells.emplace_back();
        rows.push_back(cells);
    }
    return rows;
}

// The numbers of the results file's table lines (G12.4 fields between bars).
std::vector<double> table_numbers(const std::string& utf8) {
    std::vector<double> out;
    std::istringstream in(utf8);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("│", 0) != 0 || line.find("t ") != std::string::npos) continue;
        std::string spaced;
        for (std::size_t i = 0; i < line.size();) {
            const auto c = static_cast<unsigned char>(line[i]);
            if (c >= 0x80) {  // a bar
                spaced += ' ';
                i += c >= 0xE0 ? 3 : 2;
            } else {
                spaced += line[i++];
            }
        }
        std::istringstream nums(spaced);
        std::string t;
        while (nums >> t) {
            double v = 0;
            if (!dplane::fmt::read_real(t, v)) break;
            out.push_back(v);
        }
    }
    return out;
}

// The step table's CSV: every one of the 101 points, each number reading
// back to a float, and the points the results file holds agreeing with it
// to the file's four digits.
TEST(ExportTable, StepTableAgainstTheResultsFile) {
    TempDir tmp;
    const fs::path& dir = tmp.path();
    ASSERT_TRUE(run_keys(dir, STEP_MENU + "Right Right Enter Ctrl+E Snap Space\n"
                                          "Right Right Right Enter \"step.txt\" Enter\n"));
    EXPECT_NE(slurp(dir / "snaps" / "001.txt").find("Записан dplane-001.csv"), std::string::npos);
    const auto rows = parse_csv(slurp(dir / "dplane-001.csv"));
    ASSERT_EQ(rows.size(), 102u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"t", "h(t)"}));
    std::vector<float> t, h;
    for (std::size_t i = 1; i < rows.size(); ++i) {
        ASSERT_EQ(rows[i].size(), 2u) << i;
        for (const std::string& cell : rows[i]) {
            // The shortest text of a float: one digit fewer reads back wrong.
            const float v = std::strtof(cell.c_str(), nullptr);
            EXPECT_EQ(dplane::fmt::shortest(v), cell);
            EXPECT_EQ(cell.find_first_not_of("0123456789.e+-"), std::string::npos) << cell;
        }
        t.push_back(std::strtof(rows[i][0].c_str(), nullptr));
        h.push_back(std::strtof(rows[i][1].c_str(), nullptr));
    }
    EXPECT_EQ(t.front(), 0.0f);
    for (std::size_t i = 1; i < t.size(); ++i) EXPECT_GT(t[i], t[i - 1]);

    // The file: 17 lines of three (t, h) pairs, points 1, 3, 5 of each six,
    // the last line 97, 99 and 100.
    std::string file = slurp(dir / "step.txt");
    std::string utf8;
    for (char ch : file) utf8 += dplane::cp866_to_utf8(std::string(1, ch));
    const std::vector<double> nums = table_numbers(utf8);
    ASSERT_EQ(nums.size(), 17u * 6);
    std::vector<int> points;
    for (int j = 1; j <= 91; j += 6)
        for (int k : {0, 2, 4}) points.push_back(j + k);
    for (int j : {97, 99, 100}) points.push_back(j);
    for (std::size_t i = 0; i < points.size(); ++i) {
        const std::size_t p = static_cast<std::size_t>(points[i] - 1);
        for (int col = 0; col < 2; ++col) {
            const double csv = col == 0 ? t[p] : h[p];
            const double shown = nums[2 * i + static_cast<std::size_t>(col)];
            EXPECT_NEAR(csv, shown, 0.5e-3 * std::max(std::abs(csv), 1e-2))
                << "point " << points[i] << " column " << col;
        }
    }
}

struct TableCase {
    const char* name;
    std::string keys;
    std::vector<std::string> header;
    std::size_t rows;
};

class ExportTables : public ::testing::TestWithParam<TableCase> {};

TEST_P(ExportTables, HeaderAndEveryPoint) {
    const TableCase& c = GetParam();
    TempDir tmp;
    ASSERT_TRUE(run_keys(tmp.path(), c.keys + "Ctrl+E\n"));
    const auto rows = parse_csv(slurp(tmp.path() / "dplane-001.csv"));
    ASSERT_EQ(rows.size(), c.rows + 1);
    EXPECT_EQ(rows[0], c.header);
    for (std::size_t i = 1; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].size(), c.header.size()) << i;
        for (const std::string& cell : rows[i]) {
            char* end = nullptr;
            std::strtod(cell.c_str(), &end);
            EXPECT_TRUE(cell.empty() || cell[0] == 'c' || *end == '\0') << cell;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Screens, ExportTables,
    ::testing::Values(
        TableCase{"Nyquist",
                  MODELLING + "Right Right Right Right Enter Enter Right Right Right Enter\n",
                  {"w", "U(w)", "V(w)"},
                  101},
        TableCase{"Amplitude",
                  MODELLING + "Right Right Right Right Enter Enter Right Enter\n",
                  {"w", "A(w)", "FI(w)"},
                  101},
        TableCase{"MikhailovCurve",
                  MODELLING + "Right Right Right Right Right Enter Enter Enter\n",
                  {"w", "X(w)", "Y(w)"},
                  101},
        TableCase{"MikhailovRoots",
                  MODELLING + "Right Right Right Right Right Enter Enter Right Right Enter\n",
                  {"X(w)=0 Re", "X(w)=0 Im", "Y(w)=0 Re", "Y(w)=0 Im"},
                  2},
        TableCase{
            "ErrorSeries", MODELLING + "Left Left Enter Enter\n", {"Коэффициент", "Значение"}, 21}),
    [](const auto& tc) { return std::string(tc.param.name); });

// A screen without a table says so and writes nothing.
TEST(ExportTable, MenuHasNone) {
    TempDir tmp;
    ASSERT_TRUE(run_keys(tmp.path(), MODELLING + "Ctrl+E Snap\n"));
    EXPECT_NE(slurp(tmp.path() / "snaps" / "001.txt").find("нет таблицы"), std::string::npos);
    EXPECT_EQ(dplane::testing_program::names_in(tmp.path()),
              (std::set<std::string>{"keys", "out", "snaps"}));
}

// A write that fails (a file-size limit) says so and leaves no file, stray
// or not, whether a table or the pictures. The snap goes through FIFOs,
// which the limit does not stop.
TEST(ExportFailure, LeavesNothing) {
    using dplane::testing_program::SnapGate;
    const std::pair<const char*, std::string> cases[] = {
        {"table", STEP_MENU + "Right Right Enter Ctrl+E Snap\n"},
        {"pictures", STEP_MENU + "Right Enter Ctrl+E Snap\n"},
    };
    for (const auto& [what, keys] : cases) {
        TempDir tmp;
        write_keys(tmp.path(), keys);
        SnapGate picture(tmp.path() / "snaps", 1), text(tmp.path() / "snaps", 1, "txt");
        ASSERT_TRUE(picture.made() && text.made());
        ProgramRun run(tmp.path(), rlim_t{64});
        ASSERT_TRUE(picture.reached(run)) << what;
        picture.release();
        ASSERT_TRUE(text.reached(run)) << what;
        EXPECT_NE(text.release().find("не записан"), std::string::npos) << what;
        EXPECT_TRUE(run.ended_well()) << what;
        EXPECT_EQ(dplane::testing_program::names_in(tmp.path()),
                  (std::set<std::string>{"keys", "out", "snaps"}))
            << what;
    }
}

// --- numbers and texts ---------------------------------------------------

// F12's pictures and Ctrl+E's files share one count.
TEST(ReportNumbers, NextFreeOfAnyKind) {
    struct Case {
        std::vector<std::string> present;
        int next;
    };
    const Case cases[] = {
        {{}, 1},
        {{"dplane-001.png"}, 2},
        {{"dplane-001.csv", "dplane-002.svg"}, 3},
        {{"dplane-002.pdf"}, 1},
        {{"dplane-001.txt"}, 1},
    };
    for (const Case& c : cases) {
        TempDir tmp;
        for (const auto& n : c.present) dplane::testing_program::put(tmp.path() / n, "x");
        EXPECT_EQ(dplane::platform::next_report_number(tmp.path().string()), c.next)
            << (c.present.empty() ? "" : c.present[0]);
    }
}

TEST(Shortest, ReadsBackToTheSameValue) {
    const double doubles[] = {0.0,
                              -0.0,
                              0.1,
                              1.0 / 3,
                              1e-300,
                              5e-324,
                              1.7976931348623157e308,
                              -2.5e20,
                              123456789012345678.0};
    for (double v : doubles) {
        const std::string s = dplane::fmt::shortest(v);
        EXPECT_EQ(std::strtod(s.c_str(), nullptr), v) << s;
        EXPECT_EQ(std::signbit(std::strtod(s.c_str(), nullptr)), std::signbit(v)) << s;
    }
    const float floats[] = {0.1f, 1.0f / 3, 1e-45f, 3.4028235e38f, 0.04f, 16777217.0f};
    for (float v : floats) {
        const std::string s = dplane::fmt::shortest(v);
        EXPECT_EQ(std::strtof(s.c_str(), nullptr), v) << s;
        // No longer than needed: a float's 0.1 is "0.1", not its double digits.
    }
    EXPECT_EQ(dplane::fmt::shortest(0.1f), "0.1");
    EXPECT_EQ(dplane::fmt::shortest(0.04f), "0.04");
    EXPECT_EQ(dplane::fmt::shortest(1e-5), "1e-05");
    EXPECT_EQ(dplane::fmt::shortest(std::nan("")), "nan");
    EXPECT_EQ(dplane::fmt::shortest(-HUGE_VAL), "-inf");
}

TEST(Csv, QuotesWhatNeedsIt) {
    dplane::ReportTable t;
    t.columns = {"a,b", "say \"hi\"", "Якобиан"};
    t.rows = {{std::string("x"), 1.5f, 0.25}};
    EXPECT_EQ(dplane::csv_text(t), "\"a,b\",\"say \"\"hi\"\"\",Якобиан\nx,1.5,0.25\n");
}

}  // namespace
