// The plot's two input boxes over the plot: the scale box (the window) and
// the K,T box (the cursor's point), with their error boxes.
#include <array>
#include <string>
#include <string_view>

#include "model/format.hpp"
#include "region/eta_core.hpp"
#include "region/plot.hpp"
#include "ui/kit.hpp"
#include "ui/numkey.hpp"

namespace dplane::regplot {

namespace {

using platform::Display;
using platform::Image;

constexpr int ROW_X = 10;    // a row's text: the label and its value
constexpr int FIELD_X = 57;  // the edited value
// Row tops lie 14 pixels apart. A title takes the first of them, so a box with a title has room
// for three rows at most.
constexpr std::array<int, 4> ROW_Y{3, 17, 31, 45};
constexpr int BLINK_CS = 20;  // the text cursor's phase, in hundredths of a second
constexpr long long DAY_CS = 24LL * 60 * 60 * 100;

using ErrorText = std::array<std::string_view, 3>;  // the lines above "Нажмите любую клавишу."

constexpr ErrorText SCALE_ERROR{"      Ошибка!       ", "    Kmin > Kmax     ",
                                "    Tmin > Tmax     "};
constexpr ErrorText KT_ABOVE{"      Ошибка!       ", "    K > Kmax     ", "    T > Tmax     "};
constexpr ErrorText ETA_BELOW{"      Ошибка!       ", "    эта < 0         ", ""};
constexpr ErrorText KT_BELOW{"      Ошибка!       ", "    K < Kmin     ", "    T < Tmin     "};

// A box of rows: their labels and the values they edit, how tall it is, what
// it refuses and whether a refusal gives the old values back.
struct BoxSpec {
    int rows = 0;
    int height = BOX_H;
    std::array<std::string_view, 4> labels{};
    // Entries past rows may be null; the loops over the rows stop at rows, and nothing else may
    // dereference them.
    std::array<Real*, 4> values{};
    // Called on Enter with the typed values already written through the pointers. Null means
    // accepted; otherwise the result is the text to show, which must outlive the call.
    const ErrorText* (*refusal)(const State&, const std::array<Real*, 4>&) = nullptr;
    bool restore_on_refusal = false;
    std::string_view title;  // a line above the rows, which then start one row down
};

// Hundredths since midnight: 01:02:03.04 gives (62 * 60 + 3) * 100 + 4 = 372304.
long long centiseconds(const platform::TimeOfDay& t) {
    return ((t.hours * 60LL + t.minutes) * 60 + t.seconds) * 100 + t.hundredths;
}

// The inverse of centiseconds, wrapped into one day. A turn at 8639990 plus 20 is 8640010, which
// becomes 10, or 00:00:00.10 of the next day.
platform::TimeOfDay time_of(long long cs) {
    cs = ((cs % DAY_CS) + DAY_CS) % DAY_CS;
    return {static_cast<int>(cs / 360000), static_cast<int>(cs / 6000 % 60),
            static_cast<int>(cs / 100 % 60), static_cast<int>(cs % 100)};
}

void end_on_alt_x(Display& d, int32_t scan, int32_t ascii) {
    if (ui::is_alt_x(scan, ascii)) ui::QUIT(d, 1);
}

// Edits the values in place through the pointers of its BoxSpec. It holds references, so the
// BoxSpec, the look and the bar must live until run returns.
class BoxEditor {
  public:
    BoxEditor(Display& d, State& s, const Look& look, const Image& bar, const BoxSpec& b)
        : d_(d), s_(s), look_(look), bar_(bar), b_(b) {
        props_.FONT = 'G';
        props_.ROW = FIELD_X;
        props_.VIDEO = look.video;
    }

    BoxEnd run() {
        // Leaving a row writes its value at once, so Esc needs copies of all the rows, not just
        // the active one.
        std::array<Real, 4> saved{};
        for (int i = 0; i < b_.rows; ++i) saved[idx(i)] = *b_.values[idx(i)];
        d_.set_viewport(BOX_X, BOX_Y, BOX_X + BOX_W - 1, BOX_Y + BOX_H - 1);
        // Taken before anything is drawn, and at the full BOX_H even for a lower box, because the
        // error box covers the whole area.
        d_.get_image(0, 0, BOX_W - 1, BOX_H - 1, under_);
        draw_box();
        for (;;) {
            int32_t scan = 0, ascii = 0;
            ui::KEYPOLL(d_, scan, ascii);
            if (scan == 0 && ascii == 0) {
                blink();
                continue;
            }
            end_on_alt_x(d_, scan, ascii);
            if (scan == key::ESC && ascii == asc::ESC) {
                for (int i = 0; i < b_.rows; ++i) *b_.values[idx(i)] = saved[idx(i)];
                return leave(BoxEnd::Cancelled);
            }
            if ((scan == key::UP || scan == key::DOWN) && ascii == asc::NONE) {
                // While the field gives no number the key is ignored and the row stays active.
                if (!take()) continue;
                normal_row(active_);
                // Adding rows - 1 steps up without going negative: with four rows, Up from row 0
                // gives 3 % 4 = 3. With one row both keys come back to row 0.
                activate((active_ + (scan == key::UP ? b_.rows - 1 : 1)) % b_.rows);
                continue;
            }
            if (scan == key::ENTER && ascii == asc::ENTER) {
                if (!take()) continue;
                // The values are judged together here and not on Up or Down, so a window may pass
                // through Kmin > Kmax while its rows are being changed.
                const ErrorText* e = b_.refusal(s_, b_.values);
                if (e == nullptr) return leave(BoxEnd::Accepted);
                error_box(*e);
                // Without the restore the refused values stay for correction, and Esc can still
                // bring back the saved ones.
                if (b_.restore_on_refusal)
                    for (int i = 0; i < b_.rows; ++i) *b_.values[idx(i)] = saved[idx(i)];
                draw_box();
                continue;
            }
            if (ui::numkey_rules(field_, props_, scan, ascii)) show_field();
        }
    }

  private:
    static std::size_t idx(int i) { return static_cast<std::size_t>(i); }
    int row_y(int i) const { return ROW_Y[idx(i + (b_.title.empty() ? 0 : 1))]; }

    std::string row_text(int i) const {
        return fmt::A(b_.labels[idx(i)], 6) + fmt::G(*b_.values[idx(i)], 14, 8);
    }

    // The saved area under the box, then the box with row 1 active.
    void draw_box() {
        hide_bar();
        // Putting back the full area also wipes the part of an error box that reaches below a box
        // 32 pixels high.
        d_.put_image(0, 0, under_, platform::PutMode::PSET);
        d_.set_fill_mask(platform::SOLID_MASK);
        d_.set_line_style(0xFFFF);
        d_.set_colour(look_.input_bg);
        d_.rectangle(true, 0, 0, BOX_W - 1, b_.height - 1);
        d_.set_colour(look_.input_text);
        d_.rectangle(false, 1, 1, BOX_W - 2, b_.height - 2);
        if (!b_.title.empty())
            text_at(d_, ROW_X, ROW_Y[0], look_.input_text, std::string(b_.title));
        for (int i = 0; i < b_.rows; ++i)
            text_at(d_, ROW_X, row_y(i), look_.input_text, row_text(i));
        activate(0);
    }

    void normal_row(int i) {
        hide_bar();
        const int y = row_y(i);
        d_.set_fill_mask(platform::SOLID_MASK);
        d_.set_colour(look_.input_bg);
        // The 112 pixels cleared are the 14 characters of the value at 8 pixels each.
        d_.rectangle(true, FIELD_X, y - 1, FIELD_X + 111, y + 11);
        text_at(d_, ROW_X, y, look_.input_text, row_text(i));
    }

    void activate(int i) {
        active_ = i;
        // COL carries the field's pixel y and ROW its pixel x. blink also takes the bar's height
        // on the screen from COL, so it must be set before the field is shown.
        props_.COL = static_cast<int16_t>(row_y(i));
        field_.start(fmt::G(*b_.values[idx(i)], 14, 8));
        show_field();
    }

    void show_field() {
        hide_bar();
        ui::numkey_show(d_, s_.COLORS, field_, props_);
    }

    // The text cursor off, where it was drawn, before anything is drawn over
    // it.
    void hide_bar() {
        // A second XOR at the same place restores the pixels. The stored position is used because
        // the field's POS may have moved since the bar was drawn.
        if (bar_on_) d_.put_image(bar_x_, bar_y_, bar_, platform::PutMode::XOR);
        bar_on_ = false;
    }

    // The active field into its value; false, and the field stays, while an
    // exponent sign waits for its digits.
    bool take() {
        // Read into a local first, so a failed conversion leaves the edited value alone.
        Real v = 0;
        if (field_.sign_pending() || !ui::numkey_real(field_, v)) return false;
        *b_.values[idx(active_)] = v;
        return true;
    }

    // The text cursor under the character typed next, turned over every
    // phase; the wait sleeps until the next turn.
    void blink() {
        const long long now = centiseconds(d_.time_of_day());
        // Adding a day keeps the difference right across midnight: last 8639990 and now 10 give
        // 20, and the bar turns. The first call draws it without waiting.
        if (!started_ || (now - last_ + DAY_CS) % DAY_CS >= BLINK_CS) {
            started_ = true;
            last_ = now;
            if (bar_on_) {
                hide_bar();
            } else {
                // Characters are 8 pixels wide: POS 3 puts the bar at 57 + 24 = 81.
                bar_x_ = FIELD_X + 8 * field_.POS;
                bar_y_ = props_.COL + 10;
                d_.put_image(bar_x_, bar_y_, bar_, platform::PutMode::XOR);
                bar_on_ = true;
            }
        }
        d_.wake_at(time_of(last_ + BLINK_CS));
    }

    void error_box(const ErrorText& e) {
        hide_bar();
        d_.set_fill_mask(platform::SOLID_MASK);
        d_.set_colour(look_.error_bg);
        // Uses BOX_H and not the box's own height, since three lines and the prompt fill all four
        // rows. The caller must draw the box again afterwards.
        d_.rectangle(true, 0, 0, BOX_W - 1, BOX_H - 1);
        d_.set_colour(look_.error_text);
        d_.rectangle(false, 1, 1, BOX_W - 2, BOX_H - 2);
        for (std::size_t i = 0; i < e.size(); ++i)
            text_at(d_, ROW_X, ROW_Y[i], look_.error_text, std::string(e[i]));
        // Starts at 2 instead of ROW_X: 22 characters of 8 pixels take 176 of the 180 across, and
        // would run past the edge from 10.
        text_at(d_, 2, ROW_Y[3], look_.error_text, "Нажмите любую клавишу.");
        int32_t scan = 0, ascii = 0;
        // The key that closes the error box is used up here and does not reach the field.
        ui::KEYWAIT(d_, scan, ascii);
        end_on_alt_x(d_, scan, ascii);
    }

    BoxEnd leave(BoxEnd how) {
        d_.cancel_wake();
        // The image goes back at (0, 0) of the box's viewport, so this must come before the
        // viewport is reset to the whole screen.
        d_.put_image(0, 0, under_, platform::PutMode::PSET);
        d_.set_viewport(0, 0, d_.width() - 1, d_.height() - 1);
        return how;
    }

    Display& d_;
    State& s_;
    const Look& look_;
    const Image& bar_;
    const BoxSpec& b_;
    ui::NumProps props_;
    ui::NumState field_;
    int active_ = 0;
    Image under_;  // the screen under the box while it is open
    bool started_ = false, bar_on_ = false;
    int bar_x_ = 0, bar_y_ = 0;
    long long last_ = 0;  // the text cursor's last turn
};

const ErrorText* window_refusal(const State& s, const std::array<Real*, 4>&) {
    const KTWIN_t& w = s.KTWIN;
    // Equal ends are refused too: a zero span would make dK or dT zero in set_scale, and
    // cursor_from_kt divides by them.
    return w.Kmax > w.Kmin && w.Tmax > w.Tmin ? nullptr : &SCALE_ERROR;
}

// Reads the point from PLOT, where kt_box's values point, so it sees what was just typed. The
// window's edges are accepted. The upper bounds come first: K above Kmax with T below Tmin shows
// KT_ABOVE.
const ErrorText* point_refusal(const State& s, const std::array<Real*, 4>&) {
    const KTWIN_t& w = s.KTWIN;
    const PLOTST_t& p = s.PLOT;
    if (p.K > w.Kmax || p.T > w.Tmax) return &KT_ABOVE;
    if (p.K < w.Kmin || p.T < w.Tmin) return &KT_BELOW;
    return nullptr;
}

const ErrorText* eta_refusal(const State&, const std::array<Real*, 4>& v) {
    return eta_usable(*v[0]) ? nullptr : &ETA_BELOW;
}

}  // namespace

BoxEnd scale_box(Display& d, State& s, const Look& look, const Image& bar) {
    KTWIN_t& w = s.KTWIN;
    BoxSpec b;
    b.rows = 4;
    b.labels = {"Kmin =", "Tmin =", "Kmax =", "Tmax ="};
    // Each pointer must stand at the index of its label. restore_on_refusal stays false, so a
    // refused window remains in KTWIN while the box is open.
    b.values = {&w.Kmin, &w.Tmin, &w.Kmax, &w.Tmax};
    b.refusal = window_refusal;
    return BoxEditor(d, s, look, bar, b).run();
}

BoxEnd kt_box(Display& d, State& s, const Look& look, const Image& bar) {
    BoxSpec b;
    b.rows = 2;
    // Enough for two rows, at 3 and 17; eta_box uses the same height for its title and one row.
    b.height = 32;
    b.labels = {"   K =", "   T ="};
    b.values = {&s.PLOT.K, &s.PLOT.T, nullptr, nullptr};
    b.refusal = point_refusal;
    b.restore_on_refusal = true;
    return BoxEditor(d, s, look, bar, b).run();
}

BoxEnd eta_box(Display& d, State& s, const Look& look, const Image& bar, Real& eta) {
    BoxSpec b;
    b.rows = 1;
    b.height = 32;
    b.title = "Степень устойчивости";
    b.labels = {" эта ="};
    b.values = {&eta, nullptr, nullptr, nullptr};
    b.refusal = eta_refusal;
    b.restore_on_refusal = true;
    return BoxEditor(d, s, look, bar, b).run();
}

}  // namespace dplane::regplot
