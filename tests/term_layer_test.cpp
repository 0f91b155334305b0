// Graphics screens in a terminal that shows block pictures: the program
// runs in memory on a key script, every frame it shows is encoded as the
// terminal driver encodes it and played on libvterm, and the emulator's
// cells are read back as text. The numbers are checked against the plot's
// state and against each other, the places against the screen's frame.
#include <gtest/gtest.h>

#ifndef DPLANE_HAVE_VTERM

TEST(TermLayer, NeedsLibvterm) {
    FAIL() << "built without libvterm: 'sh tools/install-deps.sh test' installs libvterm-dev;"
              " configure again after it";
}

#else

#include <vterm.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/title.hpp"
#include "model/cp866.hpp"
#include "model/format.hpp"
#include "model/state.hpp"
#include "platform/display.hpp"
#include "platform/headless.hpp"
#include "platform/term/picture_encoder.hpp"
#include "platform/term/screen_encoder.hpp"
#include "ui/kit.hpp"

using namespace dplane;
using namespace dplane::platform;
using namespace dplane::platform::term;

namespace {

using Screen = std::vector<std::u32string>;  // the emulator's rows

class Emulator {
  public:
    Emulator(int rows, int cols)
        : vt_(vterm_new(rows, cols), &vterm_free), rows_(rows), cols_(cols) {
        vterm_set_utf8(vt_.get(), 1);
        screen_ = vterm_obtain_screen(vt_.get());
        vterm_screen_reset(screen_, 1);
        feed("\x1b[?7l");
    }
    void feed(const std::string& bytes) {
        vterm_input_write(vt_.get(), bytes.data(), bytes.size());
        vterm_screen_flush_damage(screen_);
    }
    void resize(int rows, int cols) {
        rows_ = rows;
        cols_ = cols;
        vterm_set_size(vt_.get(), rows, cols);
    }
    Screen text() const {
        Screen s;
        for (int r = 0; r < rows_; ++r) {
            std::u32string line;
            for (int c = 0; c < cols_; ++c) {
                VTermScreenCell cell{};
                vterm_screen_get_cell(screen_, VTermPos{r, c}, &cell);
                line += cell.chars[0] ? char32_t(cell.chars[0]) : U' ';
            }
            s.push_back(line);
        }
        return s;
    }

  private:
    std::unique_ptr<VTerm, decltype(&vterm_free)> vt_;
    VTermScreen* screen_ = nullptr;
    int rows_, cols_;
};

// The headless driver whose frames also go to an emulated terminal, as the
// terminal driver sends them with block pictures.
class VtermDriver : public HeadlessDriver {
  public:
    VtermDriver(KeyScript script, int rows, int cols)
        : HeadlessDriver(std::move(script)), em_(rows, cols), rows_(rows), cols_(cols) {
        screen_.set_size(rows, cols);
    }

    void show(const Frame& f) override {
        HeadlessDriver::show(f);
        send(f);
    }
    // The emulator's screen and the text screen when each key was read.
    bool poll(KeyEvent& ev) override {
        const bool got = HeadlessDriver::poll(ev);
        if (got) {
            screens.push_back(em_.text());
            const Frame& f = last_frame();
            texts.push_back(f.text ? frame_text(*f.text) : std::string());
            if (resize_at == int(screens.size())) resize(new_rows, new_cols);
        }
        return got;
    }

    std::vector<Screen> screens;
    std::vector<std::string> texts;
    int resize_at = -1, new_rows = 0, new_cols = 0;

  private:
    void send(const Frame& f) {
        std::string out;
        if (f.graphics) {
            if (!picture_shown_) pictures_.invalidate();
            pictures_.encode(*f.graphics, rows_, cols_, 0, 0, out);
            picture_shown_ = true;
            screen_.invalidate();
        } else if (f.text) {
            if (picture_shown_) screen_.invalidate();
            picture_shown_ = false;
            screen_.encode(*f.text, out);
        }
        em_.feed(out);
    }
    // As the driver does on a resize: the new size, the last frame whole.
    void resize(int rows, int cols) {
        rows_ = rows;
        cols_ = cols;
        em_.resize(rows, cols);
        em_.feed("\x1b[H\x1b[2J");
        screen_.set_size(rows, cols);
        pictures_.invalidate();
        screen_.invalidate();
        send(last_frame());
    }

    Emulator em_;
    int rows_, cols_;
    ScreenEncoder screen_{ColorDepth::Palette256};
    PictureEncoder pictures_{GraphicsMode::Symbols, ColorDepth::Palette256, false};
    bool picture_shown_ = false;
};

struct ProgramRun {
    std::vector<Screen> screens;
    std::vector<std::string> texts;
};

ProgramRun run_program(State& s, const std::string& keys, int rows = TEXT_ROWS,
                       int cols = TEXT_COLS, int resize_at = -1, int new_rows = 0,
                       int new_cols = 0) {
    KeyScript script;
    std::string err;
    EXPECT_TRUE(parse_key_script(keys, script, err)) << err;
    VtermDriver drv(std::move(script), rows, cols);
    drv.resize_at = resize_at;
    drv.new_rows = new_rows;
    drv.new_cols = new_cols;
    Display d(drv);
    try {
        app::run(d, s);
    } catch (const ui::ProgramEnd&) {
    }
    return {std::move(drv.screens), std::move(drv.texts)};
}

std::u32string u32(const std::string& utf8) {
    std::u32string out;
    for (std::size_t i = 0; i < utf8.size();) out += next_code_point(utf8, i);
    return out;
}

std::string trim(const std::string& s) {
    const auto a = s.find_first_not_of(' ');
    if (a == std::string::npos) return {};
    return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

std::string dump(const Screen& sc) {
    std::string out;
    for (const std::u32string& l : sc) {
        for (char32_t u : l) append_utf8(out, u);
        out += '\n';
    }
    return out;
}

// The row (0-based) and column where a text stands, or -1 and npos.
std::pair<int, std::size_t> find(const Screen& sc, const std::string& text) {
    const std::u32string t = u32(text);
    for (std::size_t r = 0; r < sc.size(); ++r)
        if (const auto c = sc[r].find(t); c != std::u32string::npos) return {int(r), c};
    return {-1, std::u32string::npos};
}

// The numbers written with three decimals in a row, each with the column
// it ends at.
std::vector<std::pair<double, std::size_t> > numbers_in(const std::u32string& row) {
    std::vector<std::pair<double, std::size_t> > found;
    for (std::size_t c = 0; c < row.size();) {
        std::size_t e = c;
        std::string s;
        while (e < row.size() &&
               (row[e] == U'-' || row[e] == U'.' || (row[e] >= U'0' && row[e] <= U'9')))
            s += char(row[e++]);
        const auto dot = s.find('.');
        if (dot != std::string::npos && dot > 0 && s.size() - dot == 4) {
            char* end = nullptr;
            const double v = std::strtod(s.c_str(), &end);
            if (*end == 0) found.emplace_back(v, e);
        }
        c = e > c ? e : c + 1;
    }
    return found;
}

constexpr const char* TO_PLOT =
    "Space F1 0 Right 3 Enter 1 Enter "
    "Right Right 1 Down Left Left 1 Down Right 1 Down 1 Enter "
    "Right Right Right Enter Enter ";

}  // namespace

// The region plot: the readouts, the numbers of both axes and the K,T box
// read as characters where the picture has them.
TEST(TermLayer, PlotReadoutsAxesAndBoxReadAsText) {
    auto s = std::make_unique<State>();
    // Keys read: ... Enter (the plot), Right, F4 (the box opens), Esc.
    const ProgramRun run = run_program(*s, std::string(TO_PLOT) + "Right F4 Esc Alt+X");
    ASSERT_GE(run.screens.size(), 4u);
    const Screen& plot = run.screens[run.screens.size() - 3];  // when F4 was read
    const Screen& box = run.screens[run.screens.size() - 2];   // when Esc was read
    SCOPED_TRACE(dump(plot));
    const double K = s->PLOT.K, T = s->PLOT.T;

    // The main line: K= and T= with their values, in this order, on the
    // bottom row.
    const std::u32string& bar = plot[24];
    const auto k_at = bar.find(u32("K=")), t_at = bar.find(u32("T="));
    ASSERT_NE(k_at, std::u32string::npos);
    ASSERT_NE(t_at, std::u32string::npos);
    EXPECT_NE(bar.find(u32(trim(fmt::G(K, 13, 7))), k_at), std::u32string::npos);
    EXPECT_NE(bar.find(u32(trim(fmt::G(T, 13, 7))), t_at), std::u32string::npos);
    EXPECT_NE(bar.find(u32("-Выход")), std::u32string::npos);

    // T down the left edge, top to bottom, each in the first nine columns
    // as written; K under the rectangle, left to right, on one row.
    const KTWIN_t& w = s->KTWIN;
    int last_row = -1;
    for (int i = 0; i <= 4; ++i) {
        const std::string want = fmt::F(double(w.Tmax) - (double(w.Tmax) - w.Tmin) * i / 4, 9, 3);
        const auto [r, c] = find(plot, want);
        EXPECT_EQ(c, 0u) << want;
        EXPECT_GT(r, last_row) << want;
        last_row = r;
    }
    int k_row = -1;
    std::size_t last_col = 0;
    for (int i = 0; i <= 4; ++i) {
        const std::string want =
            trim(fmt::F(double(w.Kmin) + (double(w.Kmax) - w.Kmin) * i / 4, 9, 3));
        const auto [r, c] = find(plot, want);
        ASSERT_GE(r, 0) << want;
        if (k_row < 0) k_row = r;
        EXPECT_EQ(r, k_row) << want;
        EXPECT_GT(c + 1, last_col) << want;
        last_col = c + 1;
    }
    EXPECT_GT(k_row, last_row - 1) << "the K numbers stand below the T numbers";

    // The box: its two rows one above the other, the labels aligned, each
    // value whole.
    SCOPED_TRACE(dump(box));
    const auto [kr, kc] = find(box, trim("   K =" + fmt::G(K, 14, 8)));
    const auto [tr, tc] = find(box, trim("   T =" + fmt::G(T, 14, 8)));
    ASSERT_GE(kr, 0);
    ASSERT_GE(tr, 0);
    EXPECT_EQ(tr, kr + 1);
    EXPECT_EQ(tc, kc);
}

// A graph of characteristics: the title, the axis labels and every number
// of both scales, which run evenly.
TEST(TermLayer, GraphScalesReadAsText) {
    auto s = std::make_unique<State>();
    const ProgramRun run =
        run_program(*s,
                    "Space F2 0 Right 3 Enter 2 Right 1 Down 3 Down 3 Down 1 Enter "
                    "Right Right Enter Right Right Right Enter Right Enter Space Alt+X");
    ASSERT_GE(run.screens.size(), 2u);
    const Screen& g = run.screens[run.screens.size() - 2];  // when Space was read
    SCOPED_TRACE(dump(g));
    EXPECT_GE(find(g, "Переходная характеристика").first, 0);
    EXPECT_GE(find(g, "h(t)").first, 0);

    // The ordinate's numbers in the first nine columns, top to bottom.
    std::vector<double> ys;
    for (const std::u32string& row : g) {
        const auto n = numbers_in(row);
        if (!n.empty() && n.front().second == 9) ys.push_back(n.front().first);
    }
    ASSERT_EQ(ys.size(), 5u) << "four grid lines and the bottom";
    for (std::size_t i = 1; i < ys.size(); ++i) {
        EXPECT_LT(ys[i], ys[i - 1]);
        EXPECT_NEAR(ys[i - 1] - ys[i], ys[0] - ys[1], 0.0015);
    }
    EXPECT_EQ(ys.back(), 0.0) << "the response starts at 0";

    // The abscissa's numbers on the last row: XMIN and the four grid lines.
    std::vector<double> xs;
    for (const auto& [v, end] : numbers_in(g.back())) xs.push_back(v);
    ASSERT_EQ(xs.size(), 5u);
    EXPECT_EQ(xs[0], 0.0);
    for (std::size_t i = 2; i < xs.size(); ++i)
        EXPECT_NEAR(xs[i] - xs[i - 1], xs[1] - xs[0], 0.0015);
}

// The text title centred in a 40 x 120 terminal, the margin blank; then,
// resized to 31 x 101, centred there.
TEST(TermLayer, ScreenCentredAndAfterAResize) {
    auto s = std::make_unique<State>();
    // Keys read: Space (title picture), Down, Up (text title twice), Esc.
    const ProgramRun run = run_program(*s, "Space Down Up Esc", 40, 120, 2, 31, 101);
    ASSERT_EQ(run.screens.size(), 4u);
    struct Case {
        std::size_t key;
        int rows, cols;
    };
    for (const Case c : {Case{1, 40, 120}, Case{2, 31, 101}}) {
        const Screen& sc = run.screens[c.key];
        SCOPED_TRACE(dump(sc));
        ASSERT_EQ(int(sc.size()), c.rows);
        const int top = (c.rows - TEXT_ROWS) / 2, left = (c.cols - TEXT_COLS) / 2;
        const std::string& text = run.texts[c.key];
        ASSERT_FALSE(text.empty());
        std::size_t at = 0;
        for (int r = 0; r < c.rows; ++r) {
            const std::u32string& row = sc[std::size_t(r)];
            if (r < top || r >= top + TEXT_ROWS) {
                EXPECT_EQ(row, std::u32string(std::size_t(c.cols), U' ')) << "row " << r;
                continue;
            }
            const std::size_t end = text.find('\n', at);
            const std::u32string want = u32(text.substr(at, end - at));
            at = end + 1;
            EXPECT_EQ(row.substr(std::size_t(left), TEXT_COLS), want) << "row " << r;
            EXPECT_EQ(row.substr(0, std::size_t(left)), std::u32string(std::size_t(left), U' '));
            EXPECT_EQ(row.substr(std::size_t(left + TEXT_COLS)),
                      std::u32string(std::size_t(c.cols - left - TEXT_COLS), U' '));
        }
    }
}

#endif
