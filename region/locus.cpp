// The root loci screen of the region plot (L): the closed loop's poles as K
// (or T) runs across the plot's window with the other parameter at the
// cursor, and where they cross the imaginary axis.
#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

#include "model/colours.hpp"
#include "model/format.hpp"
#include "region/plot_poles.hpp"
#include "ui/helpview.hpp"
#include "ui/kit.hpp"
#include "ui/video.hpp"

namespace dplane::regplot {

namespace {

using platform::Display;

constexpr int HELP_TOPIC = 13;
// Handed to root_locus as the number of steps from one end of the window to the other; a larger
// value costs more points in both compute and branches.
constexpr int LOCUS_STEPS = 500;
constexpr int SCREEN_W = 640;
constexpr int STATUS_H = 15;
constexpr int TITLE_H = 14;  // the title line above the frame
constexpr int ROW_H = 10;
constexpr int MARK = 3;  // half the side of a cross at a pole, of a square at a crossing
constexpr uint16_t DASHED = 0xF0F0, SOLID = 0xFFFF;

// The keys and the words are two strings drawn at the same x in different colours. The blanks of
// each leave room for the other, so a change of length in one must be matched in the other. The
// words name the parameter that L switches to, which is why WORDS_K, shown while K runs, says T.
constexpr std::string_view KEYS_K = "L          F1          Esc";
constexpr std::string_view WORDS_K = " -по T   │   -помощь │    -Выход";
constexpr std::string_view WORDS_T = " -по K   │   -помощь │    -Выход";

// Strips blanks only, at both ends; a string of nothing but blanks comes back empty.
std::string trimmed(std::string t) {
    while (!t.empty() && t.back() == ' ') t.pop_back();
    while (!t.empty() && t.front() == ' ') t.erase(t.begin());
    return t;
}

// Holds the results of compute between redraws, so draw can be repeated without solving for the
// roots again. The state and the look are only referred to and must outlive the object.
class LocusScreen {
  public:
    LocusScreen(Display& d, State& s, const Look& look) : d_(d), s_(s), look_(look) {}

    // Computes before the first drawing, then blocks on the keyboard. L changes the running
    // parameter, which alters the locus, the crossings and the box, so it needs compute and then
    // draw; help changes none of them and only redraws.
    void run() {
        compute();
        draw();
        for (;;) {
            int32_t scan = 0, ascii = 0;
            ui::KEYWAIT(d_, scan, ascii);
            if (ui::is_alt_x(scan, ascii)) ui::QUIT(d_, 1);
            if (scan == key::ESC && ascii == asc::ESC) return;
            if (letter_key(scan, ascii) == Letter::Loci) {
                param_ = param_ == LocusParam::K ? LocusParam::T : LocusParam::K;
                compute();
                draw();
            } else if (scan == key::F1 && ascii == asc::NONE) {
                help();
            }
        }
    }

  private:
    bool by_k() const { return param_ == LocusParam::K; }

    // Fills everything the drawing reads. The box comes last because it is fitted to the branches,
    // the cursor's poles and the crossings together.
    void compute() {
        const KTWIN_t& w = s_.KTWIN;
        const double held = by_k() ? s_.PLOT.T : s_.PLOT.K;
        const double from = by_k() ? w.Kmin : w.Tmin, to = by_k() ? w.Kmax : w.Tmax;
        const KtPoly q = kt_poly(s_.KTCOEF, s_.BNDTAB.n, s_.BNDTAB.m);
        locus_ = root_locus(q, param_, held, from, to, LOCUS_STEPS);
        // The crossings from the boundary's own polynomial, as the plot traces it.
        crossings_ = axis_crossings(kt_poly(s_.CHPOLY, s_.BNDTAB.n), param_, held, from, to);
        // These poles belong to the cursor's K and T, so they are the same whichever parameter
        // runs.
        cursor_ = closed_loop_poles(s_.KTCOEF, s_.BNDTAB.n, s_.BNDTAB.m, s_.PLOT.K, s_.PLOT.T);
        std::vector<Pole> marks = cursor_;
        for (const Crossing& c : crossings_) marks.emplace_back(0.0, c.w);
        box_ = locus_box(locus_, marks);
    }

    // Sets the frame and the screen height from the current video row. It has to run before
    // whole_screen or status_bar, which use height_.
    void frame_rect() {
        const ui::VideoRow& v = ui::video_row(look_.video);
        rect_ = PlotRect{v.plot.left, v.plot.right, v.plot.top + TITLE_H, v.plot.bottom};
        height_ = v.height;
    }

    void whole_screen() { d_.set_viewport(0, 0, SCREEN_W - 1, height_ - 1); }

    // Maps the complex plane onto the frame for the calls ending in _w. Each user goes back to
    // whole_screen afterwards, since the texts and the frame are placed in pixels of the full
    // screen.
    void plane_window() {
        d_.set_viewport(rect_.xl, rect_.yt, rect_.xr, rect_.yb);
        d_.set_window(true, box_.re1, box_.im1, box_.re2, box_.im2);
    }

    // Repaints everything from the mode switch on, so it also serves after help has left the
    // display in text mode. The background goes first and the marks follow the branches, so that
    // they stay on top.
    void draw() {
        frame_rect();
        d_.set_video_mode(ui::video_row(look_.video).graph);
        d_.set_font("COURIER h10 w8 f");
        whole_screen();
        d_.set_fill_mask(platform::SOLID_MASK);
        d_.set_line_style(SOLID);
        d_.clear_screen();
        if (!look_.mono) {
            d_.set_colour(look_.background);
            d_.rectangle(true, 0, 0, SCREEN_W - 1, height_ - 1);
        }
        const int ink = look_.grid;
        const PlotRect& r = rect_;
        d_.set_colour(ink);
        d_.rectangle(false, r.xl, r.yt, r.xr, r.yb);
        title();
        scales();
        branches();
        marks();
        crossing_list();
        status_bar();
    }

    void title() {
        const double held = by_k() ? s_.PLOT.T : s_.PLOT.K;
        const std::string what =
            by_k() ? "Корни при K от Kmin до Kmax,  T=" : "Корни при T от Tmin до Tmax,  K=";
        text_at(d_, rect_.xl, 2, look_.grid, what + trimmed(fmt::G(held, 13, 7)));
    }

    // The corner values, a dashed grid and the two axes.
    void scales() {
        const PlotRect& r = rect_;
        const int ink = look_.grid;
        const auto label = [](double v) { return fmt::F(v, 9, 3); };
        text_at(d_, 1, r.yt, ink, label(box_.im2));
        text_at(d_, 1, r.yb - 10, ink, label(box_.im1));
        text_at(d_, r.xr - 42, r.yb + 4, ink, label(box_.re2));
        text_at(d_, r.xl - 41, r.yb + 4, ink, label(box_.re1));
        d_.set_line_style(DASHED);
        for (int i = 1; i <= 3; ++i) {
            const int y = r.yt + i * (r.yb - r.yt) / 4;
            d_.set_colour(ink);
            d_.line(r.xl, y, r.xr, y);
            // Labels run down from im2 at the top: with im1 = -2 and im2 = 2, the line at i = 1 is
            // marked 2 - 4 * 1 / 4 = 1.
            text_at(d_, 1, y - 5, ink, label(box_.im2 - (box_.im2 - box_.im1) * i / 4));
            const int x = r.xl + i * (r.xr - r.xl) / 4;
            d_.set_colour(ink);
            d_.line(x, r.yt, x, r.yb);
            text_at(d_, x - 43, r.yb + 4, ink, label(box_.re1 + (box_.re2 - box_.re1) * i / 4));
        }
        // The axes below are solid to stand out from the dashed grid, and the later drawing counts
        // on this style too.
        d_.set_line_style(SOLID);
        plane_window();
        d_.set_colour(ink);
        d_.move_to_w(0, box_.im1);
        d_.line_to_w(0, box_.im2);
        d_.move_to_w(box_.re1, 0);
        d_.line_to_w(box_.re2, 0);
        whole_screen();
        text_at(d_, r.xr - 26, r.yt + 2, ink, "Re");
    }

    void branches() {
        plane_window();
        d_.set_colour(look_.curve);
        // The slot is the outer loop so that the pen follows one branch through all its steps. A
        // point not joined to its predecessor only moves the pen, which starts a new piece; an
        // invalid one leaves the pen where it was.
        for (int j = 0; j < locus_.slots; ++j)
            for (int k = 0; k < locus_.steps(); ++k) {
                const std::size_t i = locus_.at(k, j);
                if (!locus_.valid[i]) continue;
                const Pole z = locus_.z[i];
                if (locus_.joined[i])
                    d_.line_to_w(z.real(), z.imag());
                else
                    d_.move_to_w(z.real(), z.imag());
            }
        whole_screen();
    }

    // The poles at the cursor in crosses, the crossings in squares.
    void marks() {
        // window_to_pixel needs the plane's window in force, and the lines are then drawn in
        // pixels of that viewport. A point it refuses gets no mark.
        plane_window();
        const auto pixel = [&](double re, double im, int& x, int& y) {
            return d_.window_to_pixel(re, im, x, y);
        };
        d_.set_colour(look_.mono ? 1 : look_.cross);
        int x = 0, y = 0;
        for (const Pole& z : cursor_) {
            if (!pixel(z.real(), z.imag(), x, y)) continue;
            d_.line(x - MARK, y - MARK, x + MARK, y + MARK);
            d_.line(x - MARK, y + MARK, x + MARK, y - MARK);
        }
        d_.set_colour(second_colour());
        // The polynomial's coefficients are real, so a root at jw comes with one at -jw, and each
        // crossing gets two squares.
        for (const Crossing& c : crossings_)
            for (double im : {c.w, -c.w}) {
                if (!pixel(0, im, x, y)) continue;
                d_.rectangle(false, x - MARK, y - MARK, x + MARK, y + MARK);
            }
        whole_screen();
    }

    // The crossings as text in the frame's top left corner, as many as fit.
    void crossing_list() {
        const int x = rect_.xl + 4;
        int y = rect_.yt + 3;
        // The lowest y at which a row still fits. In a frame from 0 to 50 it is 37: the heading
        // stands at 3, rows follow at 13, 23 and 33, and the one at 43 is dropped.
        const int last = rect_.yb - 3 - ROW_H;
        const char* name = by_k() ? "K=" : "T=";
        if (crossings_.empty()) {
            text_at(d_, x, y, look_.grid, "Мнимую ось не пересекают");
            return;
        }
        text_at(d_, x, y, look_.grid, "Пересечения мнимой оси:");
        for (const Crossing& c : crossings_) {
            y += ROW_H;
            if (y > last) break;
            text_at(d_, x, y, second_colour(),
                    name + fmt::G(c.value, 13, 7) + " w=" + fmt::G(c.w, 13, 7));
        }
    }

    // Shared by the squares and their list, so that the text matches the marks.
    int second_colour() const {
        return look_.mono ? 1 : static_cast<int>(s_.COLORS.c(scol::CURVE_2));
    }

    // Coordinates here count from the bar's own top edge. The fill starts at row 1 to spare the
    // monochrome separator in row 0, and the texts must follow the fill.
    void status_bar() {
        d_.set_viewport(0, height_ - STATUS_H, SCREEN_W - 1, height_);
        d_.set_fill_mask(platform::SOLID_MASK);
        if (look_.mono) {
            d_.set_colour(1);
            d_.line(0, 0, SCREEN_W - 1, 0);
        }
        d_.set_colour(look_.hint_bg);
        d_.rectangle(true, 0, 1, SCREEN_W - 1, STATUS_H);
        text_at(d_, 60, 3, look_.hint_text, std::string(by_k() ? WORDS_K : WORDS_T));
        text_at(d_, 60, 3, look_.hint_head, std::string(KEYS_K));
        whole_screen();
    }

    void help() {
        d_.set_video_mode(platform::VideoMode::Text);
        ui::help_or_notice(d_, s_.COLORS, s_.DLGCOL, HELP_TOPIC, {.indent = 9, .cursor = true});
        draw();
    }

    Display& d_;
    State& s_;
    const Look& look_;
    LocusParam param_ = LocusParam::K;
    Locus locus_;
    std::vector<Crossing> crossings_;
    std::vector<Pole> cursor_;
    PlaneBox box_;
    PlotRect rect_{};
    // Only a starting value; frame_rect replaces it at every draw.
    int height_ = 480;
};

}  // namespace

// Returns on Esc with the locus still on the display, so the caller has to repaint its own
// picture.
void locus_screen(Display& d, State& s, const Look& look) {
    LocusScreen(d, s, look).run();
}

}  // namespace dplane::regplot
