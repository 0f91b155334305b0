// The region plot's screen: the frame, the boundary, the fills, the cursor,
// the status bar and the keys. Its arithmetic is plot_core's; the two input
// boxes are in plot_boxes.cpp.
#include "region/plot.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string_view>
#include <vector>

#include "model/colours.hpp"
#include "model/format.hpp"
#include "model/ktform.hpp"
#include "region/eta_core.hpp"
#include "region/labels_core.hpp"
#include "region/optmode.hpp"
#include "region/path_core.hpp"
#include "region/plot_core.hpp"
#include "region/plot_labels.hpp"
#include "region/plot_live.hpp"
#include "region/plot_mouse_core.hpp"
#include "region/plot_poles.hpp"
#include "region/trace_core.hpp"
#include "region/verdict_core.hpp"
#include "ui/helpview.hpp"
#include "ui/kit.hpp"
#include "ui/video.hpp"

namespace dplane {

namespace regplot {

Look look_of(const State& s) {
    Look l;
    l.video = static_cast<int16_t>(std::clamp(s.VIDEO, 1, 3));
    l.mono = l.video == 3;
    if (l.mono) return l;  // the defaults are the two-colour mode's
    const auto c = [&s](int role) { return static_cast<int>(s.COLORS.c(role)); };
    l.background = c(scol::GRAPH_BG);
    l.grid = c(scol::GRAPH_GRID);
    l.curve = c(scol::CURVE_1);
    l.cross = 12;
    l.hint_bg = c(scol::HINT_BG);
    l.hint_text = c(scol::HINT_TEXT);
    l.hint_head = c(scol::HINT_HEAD);
    l.input_bg = c(scol::INPUT_BG);
    l.input_text = c(scol::INPUT_TEXT);
    l.error_bg = c(scol::ERROR_BG);
    l.error_text = c(scol::ERROR_TEXT);
    return l;
}

void text_at(platform::Display& d, int x, int y, int c, std::string text) {
    ui::FONTXL(text, static_cast<int>(text.size()));
    d.set_colour(c);
    d.move_to(x, y);
    d.output_graphics_text(text);
}

}  // namespace regplot

namespace {

using platform::Display;
using platform::Image;
using regplot::Look;
using regplot::text_at;

constexpr int HELP_TOPIC = 8, HELP_MORE = 12;  // the keys of the plot, then the further ones
constexpr int SCREEN_W = 640;
constexpr int STATUS_H = 15;  // the status bar's height above the screen's bottom
constexpr int KEYPAD_STEP = 5;
constexpr int MARK = 4;  // half the side of the square on the point the optimiser found
constexpr uint16_t DASHED = 0xF0F0, SOLID = 0xFFFF;
constexpr const char* FONT = "COURIER h10 w8 f";
// V and R, also on the Russian layout (М and К of code page 866).
constexpr int32_t SCAN_V = 47, SCAN_R = 19;
constexpr int32_t CP866_M = 0x8C, CP866_m = 0xAC, CP866_K = 0x8A, CP866_k = 0xAA;

// The status bar's two lines: the descriptions first, the key names over them.
struct StatusLine {
    int x;
    std::string_view keys, words;
};
constexpr StatusLine MAIN_LINE{
    60, "F1          F2        K=                T=                  Esc",
    "  -помощь │   -меню │                 │                   │    -Выход"};
// The M of "Mеню" is a Latin letter, as the line has always had it.
constexpr StatusLine MENU_LINE{
    5, "F2        F3           F4             F5          F6             F7",
    "  -Mеню │   -Масштаб │   -Выбор К,Т │   -Модел. │   -Устой-сть │   -Оптимизация"};
// The main line while the cursor stands on a point of the walk: the same K
// and T readouts, the other texts closer together and the frequency last.
constexpr StatusLine FREQ_LINE{4,
                               "F1        F2      Esc        K=                T=               w=",
                               "  -помощь│  -меню│   -Выход│                 │                   "};
constexpr int FREQ_X = 532, FREQ_W = 13 * 8;  // the frequency readout, 13 characters

// The cursor keys; on the keypad with Num Lock they bring their digit and
// move farther.
struct Move {
    int32_t scan;
    char digit;
    int dx, dy;
};
constexpr std::array<Move, 8> MOVES{{{key::LEFT, '4', -1, 0},
                                     {key::RIGHT, '6', 1, 0},
                                     {key::UP, '8', 0, -1},
                                     {key::DOWN, '2', 0, 1},
                                     {key::HOME, '7', -1, -1},
                                     {key::PGUP, '9', 1, -1},
                                     {key::END, '1', -1, 1},
                                     {key::PGDN, '3', 1, 1}}};

// A whole-numbered pixel coordinate of the plot state as an int.
int pixel(Real v) {
    if (!std::isfinite(v)) return 0;
    return static_cast<int>(std::lround(std::clamp(v, -1.0e6f, 1.0e6f)));
}

// The 7 x 7 diagonal cross of the cursor, put by XOR.
Image cross_image(int colour) {
    constexpr int n = 7;
    Image img;
    img.width = img.height = n;
    img.pixels.assign(n * n, 0);
    for (int i = 0; i < n; ++i) {
        img.pixels[static_cast<std::size_t>(i * n + i)] = static_cast<uint8_t>(colour);
        img.pixels[static_cast<std::size_t>(i * n + (n - 1 - i))] = static_cast<uint8_t>(colour);
    }
    return img;
}

// The input boxes' text cursor, a 9 x 2 bar put by XOR in the top colour.
Image bar_image(int colour) {
    Image img;
    img.width = 9;
    img.height = 2;
    img.pixels.assign(18, static_cast<uint8_t>(colour));
    return img;
}

class PlotScreen {
  public:
    PlotScreen(Display& d, State& s, DLGCOL_t& cols, FixedText<80>& name, ModeCalls& modes)
        : d_(d), s_(s), cols_(cols), name_(name), modes_(modes) {}

    void run() {
        plot_entry(s_);
        set_up();
        draw();
        for (;;) {
            platform::KeyEvent ev;
            ui::wait_event(d_, ev);
            if (ev.is_mouse()) {
                mouse(ev);
                continue;
            }
            const int32_t scan = ev.scan, ascii = ev.ascii;
            if (ui::is_alt_x(scan, ascii)) ui::QUIT(d_, 1);
            if (scan == key::ESC && ascii == asc::ESC) break;
            if (move_key(scan, ascii)) continue;
            if (live_key(scan, ascii)) continue;
            if (letter(regplot::letter_key(scan, ascii))) continue;
            if (ascii != asc::NONE) continue;
            switch (scan) {
                case key::F1:
                    help();
                    break;
                case key::F2:
                    toggle_status();
                    break;
                case key::F3:
                    if (regplot::scale_box(d_, s_, look_, bar_) == regplot::BoxEnd::Accepted) {
                        // A span beyond the range of a real cannot be scaled.
                        widen_window(s_.KTWIN);
                        set_scale(s_.PLOT, s_.KTWIN, rect_);
                        new_view();
                        cursor_to_middle(s_.PLOT, s_.KTWIN, rect_);
                        pick_.reset();
                        draw();
                    }
                    break;
                case key::F4:
                    if (regplot::kt_box(d_, s_, look_, bar_) == regplot::BoxEnd::Accepted) {
                        xor_cross();
                        cursor_from_kt(s_.PLOT, s_.KTWIN, rect_);
                        xor_cross();
                        moved();
                    }
                    break;
                case key::F5:
                    modelling();
                    break;
                case key::F6:
                    stability();
                    break;
                case key::F7:
                    optimisation();
                    break;
                case key::F8:
                    toggle_labels();
                    break;
                case key::F9:
                    frequency();
                    break;
                case key::F10:
                    hatching_ = !hatching_;
                    redraw();
                    break;
                default:
                    break;
            }
        }
        d_.set_video_mode(platform::VideoMode::Text);
    }

  private:
    // The mode, the font, the scale and the cursor's pixel; every full
    // redraw begins here.
    void set_up() {
        look_ = regplot::look_of(s_);
        const ui::VideoRow& v = ui::video_row(look_.video);
        height_ = v.height;
        rect_ =
            live_.plane(PlotRect{v.plot.left, v.plot.right, v.plot.top, v.plot.bottom}, height_);
        d_.set_video_mode(v.graph);
        d_.set_font(FONT);
        widen_window(s_.KTWIN);
        set_scale(s_.PLOT, s_.KTWIN, rect_);
        new_view();
        if (s_.PLOTFL.w(2) == 0)
            cursor_to_middle(s_.PLOT, s_.KTWIN, rect_);
        else
            cursor_from_kt(s_.PLOT, s_.KTWIN, rect_);
        s_.PLOTFL.w(2) = 1;
        cross_ = cross_image(look_.cross);
        bar_ = bar_image(d_.max_colour());
    }

    // What depends on the window alone: the traced boundary, and the fills of
    // the stable points kept (the verdict of every pixel found when first
    // needed).
    void new_view() {
        trace_ = trace_boundary(s_.CHPOLY, s_.BNDTAB.n, s_.KTWIN, rect_);
        map_ = {};
        eta_.new_view(s_, rect_);
        fill_.clear();
        if (s_.PLOT.filled)
            fill_ = any_eta(s_.PLOT.STABPT) ? eta_stable_fill(s_.PLOT.STABPT, map_of())
                                            : stable_fill(root_map_(), s_.PLOT.STABPT);
        labels_.forget();
    }

    const RootMap& root_map_() {
        if (map_.empty()) map_ = root_map(s_, rect_);
        return map_;
    }

    // The fill in the 50 % pattern, row by row in runs of the mask.
    void paint_fill() {
        if (fill_.empty() || map_.empty()) return;
        whole_screen();
        d_.set_fill_mask(platform::HALF_MASK);
        d_.set_colour(look_.curve);
        const int w = map_.width();
        for (int y = 0; y < map_.height(); ++y) {
            const uint8_t* row = fill_.data() + static_cast<std::size_t>(y) * std::size_t(w);
            for (int x = 0; x < w;) {
                if (!row[x]) {
                    ++x;
                    continue;
                }
                int e = x;
                while (e + 1 < w && row[e + 1]) ++e;
                d_.rectangle(true, rect_.xl + x, rect_.yt + y, rect_.xl + e, rect_.yt + y);
                x = e + 1;
            }
        }
        d_.set_fill_mask(platform::SOLID_MASK);
    }

    void whole_screen() { d_.set_viewport(0, 0, SCREEN_W - 1, height_ - 1); }

    // The plot rectangle as the viewport, with K across and T up.
    void plot_window() {
        const KTWIN_t& w = s_.KTWIN;
        d_.set_viewport(rect_.xl, rect_.yt, rect_.xr, rect_.yb);
        d_.set_window(true, w.Kmin, w.Tmin, w.Kmax, w.Tmax);
    }

    // The fills first, under everything else drawn over the plane.
    void draw() {
        const KTWIN_t& w = s_.KTWIN;
        const PlotRect& r = rect_;
        whole_screen();
        d_.set_fill_mask(platform::SOLID_MASK);
        d_.set_line_style(SOLID);
        d_.clear_screen();
        if (!look_.mono) {
            d_.set_colour(look_.background);
            d_.rectangle(true, 0, 0, SCREEN_W - 1, height_ - 1);
        }
        const int ink = look_.grid;
        d_.set_colour(ink);
        d_.rectangle(false, r.xl, r.yt, r.xr, r.yb);

        // The labels are computed in double: a window as wide as the range
        // of a real would overflow in single precision.
        const double tmin = w.Tmin, tmax = w.Tmax;
        const auto label = [](double v) { return fmt::F(v, 9, 3); };
        text_at(d_, 1, 1, ink, label(tmax));
        text_at(d_, 1, r.yb - 10, ink, label(tmin));
        k_labels();

        d_.set_line_style(DASHED);
        for (int i = 1; i <= 3; ++i) {
            const int y = r.yt + i * (r.yb - r.yt) / 4;
            d_.set_colour(ink);
            d_.line(r.xl, y, r.xr, y);
            text_at(d_, 1, y - 5, ink, label(tmax - (tmax - tmin) * i / 4));
            const int x = r.xl + i * (r.xr - r.xl) / 4;
            d_.set_colour(ink);
            d_.line(x, r.yt, x, r.yb);
        }
        d_.set_line_style(SOLID);

        paint_fill();
        const std::vector<SingularLine> lines = singular_lines(s_.CHPOLY, s_.BNDTAB.n, w);
        plot_window();
        d_.set_colour(look_.curve);
        for (const PenStep& p : trace_steps(trace_)) {
            if (p.move)
                d_.move_to_w(p.K, p.T);
            else
                d_.line_to_w(p.K, p.T);
        }
        for (const SingularLine& l : lines) {
            d_.move_to_w(l.K1, l.T1);
            d_.line_to_w(l.K2, l.T2);
        }
        eta_.draw(d_, look_, path_colour());
        table_dots();
        if (hatching_) hatch();
        // The axis letters over the fill.
        whole_screen();
        text_at(d_, r.xl + 2, r.yt + 2, ink, "T");
        text_at(d_, r.xr - 10, r.yb - 12, ink, "K");
        plot_window();
        // The path under the labels, so that a label lifted off gives it back.
        draw_path();
        draw_labels();

        whole_screen();
        live_.draw(d_, s_, look_, full_rect(), height_);
        if (panel_.on()) panel_.draw(d_, s_, look_, rect_);
        xor_cross();
        s_.PLOT.status = 2;
        status_bar();
    }

    // The labels under the rectangle.
    void k_labels() {
        const KTWIN_t& w = s_.KTWIN;
        const PlotRect& r = rect_;
        const double kmin = w.Kmin, kmax = w.Kmax;
        const auto label = [](double v) { return fmt::F(v, 9, 3); };
        const int ink = look_.grid;
        text_at(d_, r.xr - 42, r.yb + 4, ink, label(kmax));
        text_at(d_, r.xl - 41, r.yb + 4, ink, label(kmin));
        for (int i = 1; i <= 3; ++i) {
            if (live_.on() && i != 2) continue;  // the narrower plane has room for the middle one
            const int x = r.xl + i * (r.xr - r.xl) / 4;
            text_at(d_, x - 43, r.yb + 4, ink, label(kmin + (kmax - kmin) * i / 4));
        }
    }

    // The table's own points over the traced curve, so that its edits show.
    void table_dots() {
        const BNDTAB_t& b = s_.BNDTAB;
        const KTWIN_t& w = s_.KTWIN;
        for (int i = 1; i <= std::clamp(b.NPTS1 - 1, 0, MAXPTS); ++i) {
            const double K = b.K(i), T = b.T(i);
            if (!(K >= w.Kmin && K <= w.Kmax && T >= w.Tmin && T <= w.Tmax)) continue;
            int x = 0, y = 0;
            if (!d_.window_to_pixel(K, T, x, y)) continue;
            d_.rectangle(true, x - TABLE_DOT, y - TABLE_DOT, x + TABLE_DOT, y + TABLE_DOT);
        }
    }

    // Short strokes on the side of each wall the roots cross to the left.
    // The strokes come in the rectangle's own pixels, the plot window's viewport.
    void hatch() {
        const auto px = [](double v) { return static_cast<int>(std::lround(v)); };
        for (const Stroke& k : hatch_strokes(trace_, s_.CHPOLY, s_.BNDTAB.n, s_.KTWIN, rect_))
            d_.line(px(k.x1), px(k.y1), px(k.x2), px(k.y2));
    }

    // A full redraw that keeps the state of the status bar.
    void redraw() {
        const int32_t status = s_.PLOT.status;
        draw();
        if (status != 2) toggle_status();
    }

    int path_colour() const {
        return look_.mono ? 1 : static_cast<int>(s_.COLORS.c(scol::CURVE_2));
    }

    // The last run's evaluations as a thin line, the point found in a
    // square; in the plot window, over the fills.
    void draw_path() {
        if (!path_.ran) return;
        plot_window();
        d_.set_line_style(SOLID);
        d_.set_colour(path_colour());
        for (const PenStep& p : path_steps(path_.points, s_.KTWIN)) {
            if (p.move)
                d_.move_to_w(p.K, p.T);
            else
                d_.line_to_w(p.K, p.T);
        }
        int x = 0, y = 0;
        if (pixel_of(s_.PLOT, s_.KTWIN, rect_, path_.best.K, path_.best.T, x, y)) {
            x -= rect_.xl;  // the viewport's own pixels, so that it clips the square
            y -= rect_.yt;
            d_.rectangle(false, x - MARK, y - MARK, x + MARK, y + MARK);
        }
        whole_screen();
    }

    // Centred on the cursor's pixel, the point whose K and T the readouts
    // show and F6 tests.
    void xor_cross() {
        d_.put_image(pixel(s_.PLOT.x) - 3, pixel(s_.PLOT.y) - 3, cross_, platform::PutMode::XOR);
    }

    // The bar in the state's line; the main line with the readouts.
    void status_bar() {
        const bool main = s_.PLOT.status == 2;
        bar_row(main ? (pick_ ? FREQ_LINE : MAIN_LINE) : MENU_LINE);
        if (main) readouts();
    }

    // The bar at the bottom.
    void bar_row(const StatusLine& l) {
        d_.set_viewport(0, height_ - STATUS_H, SCREEN_W - 1, height_);
        bar_text(l, STATUS_H);
    }

    // The bar's colours and texts in the viewport set, height h + 1.
    void bar_text(const StatusLine& l, int h) {
        d_.set_fill_mask(platform::SOLID_MASK);
        if (look_.mono) {
            d_.set_colour(1);
            d_.line(0, 0, SCREEN_W - 1, 0);
        }
        d_.set_colour(look_.hint_bg);
        d_.rectangle(true, 0, 1, SCREEN_W - 1, h);
        text_at(d_, l.x, h - 12, look_.hint_text, std::string(l.words));
        text_at(d_, l.x, h - 12, look_.hint_head, std::string(l.keys));
        whole_screen();
    }

    void readouts() {
        d_.set_viewport(260, height_ - STATUS_H, 514, height_);
        d_.set_fill_mask(platform::SOLID_MASK);
        d_.set_colour(look_.hint_bg);
        d_.rectangle(true, 0, 3, 104, 12);
        d_.rectangle(true, 144, 3, 248, 12);
        // G13.7 in a 14-character text, as the value's own field.
        text_at(d_, 1, 3, look_.hint_text, fmt::G(s_.PLOT.K, 13, 7) + " ");
        text_at(d_, 144, 3, look_.hint_text, fmt::G(s_.PLOT.T, 13, 7) + " ");
        if (pick_) {
            d_.set_viewport(FREQ_X, height_ - STATUS_H, SCREEN_W - 1, height_);
            d_.set_colour(look_.hint_bg);
            d_.rectangle(true, 0, 3, FREQ_W, 12);
            text_at(d_, 0, 3, look_.hint_text, frequency_text(pick_->w));
        }
        whole_screen();
    }

    void toggle_status() {
        s_.PLOT.status = s_.PLOT.status == 2 ? 1 : 2;
        status_bar();
    }

    // The cursor has moved by a key: the frequency no longer belongs to it.
    void moved() {
        live_.update(d_, s_, look_);
        update_panel();
        if (s_.PLOT.status != 2) {
            pick_.reset();
            return;
        }
        if (pick_) {
            pick_.reset();
            status_bar();
        } else {
            readouts();
        }
    }

    // F9: to the nearest point of the walk, or on along it from the point the
    // cursor stands on; the main line shows its frequency.
    void frequency() {
        const PLOTST_t& p = s_.PLOT;
        const std::optional<CurvePick> next = pick_
                                                  ? next_pick(s_, p, trace_, pick_->place, p.K, p.T)
                                                  : nearest_pick(s_, p, trace_, p.K, p.T);
        if (!next) return;  // nothing of the curve on the screen: the cursor stays
        xor_cross();
        s_.PLOT.K = next->K;
        s_.PLOT.T = next->T;
        cursor_from_kt(s_.PLOT, s_.KTWIN, rect_);
        xor_cross();
        pick_ = next;
        update_panel();
        s_.PLOT.status = 2;
        status_bar();
        live_.update(d_, s_, look_);
    }

    // V splits the screen and joins it again; R chooses the live view's
    // scales afresh at the cursor.
    bool live_key(int32_t scan, int32_t ascii) {
        if (scan == SCAN_V &&
            (ascii == 'V' || ascii == 'v' || ascii == CP866_M || ascii == CP866_m)) {
            live_.toggle();
            pick_.reset();  // the walk is traced again for the new rectangle
            set_up();
            redraw();
            return true;
        }
        if (scan == SCAN_R &&
            (ascii == 'R' || ascii == 'r' || ascii == CP866_K || ascii == CP866_k)) {
            if (live_.on()) live_.rescale(d_, s_, look_);
            return true;
        }
        return false;
    }

    PlotRect full_rect() const {
        const ui::VideoRow& v = ui::video_row(look_.video);
        return PlotRect{v.plot.left, v.plot.right, v.plot.top, v.plot.bottom};
    }

    bool move_key(int32_t scan, int32_t ascii) {
        for (const Move& m : MOVES) {
            if (scan != m.scan) continue;
            int step = 0;
            if (ascii == asc::NONE)
                step = 1;
            else if (ascii == m.digit)
                step = KEYPAD_STEP;
            else
                return false;
            xor_cross();
            move_cursor(s_.PLOT, s_.KTWIN, rect_, m.dx * step, m.dy * step);
            xor_cross();
            moved();
            return true;
        }
        return false;
    }

    void help() {
        d_.set_video_mode(platform::VideoMode::Text);
        int32_t topic = HELP_TOPIC;
        ui::HELPVIEW(d_, s_.COLORS, topic, HELP_MORE);
        if (topic == -1) {
            ui::screen_colours(d_, s_.COLORS, scol::TERROR_BG, scol::TERROR_TEXT);
            d_.set_text_position(1, 1);
            d_.output_text(" Отсутствует или испорчен файл dplane.hlp!");
            d_.set_text_position(2, 1);
            d_.output_text("         Нажмите любую клавишу...");
            d_.show_cursor(true);
            int32_t scan = 0, ascii = 0;
            ui::KEYWAIT(d_, scan, ascii);
            ui::quit_on_alt_x(d_, scan, ascii);
            d_.show_cursor(false);
        }
        set_up();
        draw();
    }

    void modelling() {
        d_.set_video_mode(platform::VideoMode::Text);
        modes_.model(
            d_, s_,
            PlainSystem::at_point(s_.KTCOEF, s_.BNDTAB.n, s_.BNDTAB.m, {s_.PLOT.K, s_.PLOT.T}));
        set_up();
        draw();
    }

    // The optimisation starts from the cursor and may move it; the window
    // may come back with the limits typed there.
    void optimisation() {
        d_.set_video_mode(platform::VideoMode::Text);
        cross_ = {};
        bar_ = {};
        OptPath run;
        OPTMODE(d_, s_, s_.PLOT.K, s_.PLOT.T, cols_, run);
        if (run.ran) path_ = std::move(run);
        pick_.reset();
        set_up();
        draw();
    }

    // Labels on: found for the view (once) and drawn; off: lifted off again.
    void toggle_labels() {
        xor_cross();
        if (labels_.on()) labels_.lift(d_, rect_);
        labels_.toggle();
        draw_labels();
        whole_screen();
        xor_cross();
        update_panel();
    }

    void draw_labels() {
        if (labels_.on()) labels_.draw(d_, s_, look_, rect_, root_map_(), trace_);
    }

    // A stable point's region is painted from the verdict of every pixel, so
    // that the fill goes exactly as far as the system stays stable; drawn
    // under the curves, the path and the labels.
    void stability() {
        PLOTST_t& p = s_.PLOT;
        const Real eta = eta_.eta();
        p.stable = point_within(s_.KTCOEF, s_.BNDTAB.n, s_.BNDTAB.m, p.K, p.T, eta);
        p.filled = true;
        if (!p.stable) return;
        note_stable(p.STABPT, p.K, p.T, eta);
        add_stable_fill(map_of()(eta), pixel(p.x), pixel(p.y), fill_);
        redraw();
    }

    // --- the mouse ---------------------------------------------------------
    // A click puts the cursor on the point, as F4 would with its K and T; the
    // second click of a double click tests it too (F6). The wheel zooms about
    // the pointer and the right button drags the plane, each a new window as
    // F3 would set it.
    void mouse(const platform::KeyEvent& ev) {
        switch (ev.mouse) {
            case Mouse::Click:
            case Mouse::DoubleClick:
                click(ev.x, ev.y, ev.mouse == Mouse::DoubleClick);
                break;
            case Mouse::WheelUp:
            case Mouse::WheelDown: {
                KTWIN_t w = s_.KTWIN;
                const double f = ev.mouse == Mouse::WheelUp ? 1 / WHEEL_ZOOM : WHEEL_ZOOM;
                if (zoom_window(w, rect_, ev.x, ev.y, f)) new_window(w, ev.x, ev.y);
                break;
            }
            case Mouse::Drag: {
                KTWIN_t w = s_.KTWIN;
                if (pan_window(w, rect_, ev.x0, ev.y0, ev.x, ev.y)) new_window(w, ev.x, ev.y);
                break;
            }
            case Mouse::Nothing:
                break;
        }
    }

    void click(int x, int y, bool test) {
        PLOTST_t moved_to = s_.PLOT;
        if (!cursor_to_pixel(moved_to, s_.KTWIN, rect_, x, y)) return;
        if (moved_to.x != s_.PLOT.x || moved_to.y != s_.PLOT.y) {
            xor_cross();
            s_.PLOT = moved_to;
            xor_cross();
            moved();
        }
        if (test) stability();
    }

    void new_window(const KTWIN_t& w, int x, int y) {
        s_.KTWIN = w;
        widen_window(s_.KTWIN);
        set_scale(s_.PLOT, s_.KTWIN, rect_);
        new_view();
        cursor_after_view(s_.PLOT, s_.KTWIN, rect_, x, y);
        pick_.reset();
        redraw();
    }

    // The root map of each degree of stability; the plain one is the plot's own.
    MapOf map_of() {
        return [this](double eta) -> const RootMap& {
            return eta == 0 ? root_map_() : eta_.map(s_, rect_, eta);
        };
    }

    // The panel over whatever was drawn, for the cursor where it is now.
    void update_panel() {
        if (!panel_.on()) return;
        xor_cross();
        panel_.draw(d_, s_, look_, rect_);
        xor_cross();
    }

    // P, L and E; false for any other key.
    bool letter(regplot::Letter l) {
        switch (l) {
            case regplot::Letter::Poles:
                panel_.toggle();
                if (panel_.on())
                    update_panel();
                else
                    redraw();
                return true;
            case regplot::Letter::Loci:
                regplot::locus_screen(d_, s_, look_);
                set_up();
                redraw();
                return true;
            case regplot::Letter::Eta: {
                Real eta = eta_.eta();
                if (regplot::eta_box(d_, s_, look_, bar_, eta) == regplot::BoxEnd::Accepted &&
                    eta != eta_.eta()) {
                    eta_.set(positive_zero(eta));
                    new_view();
                    redraw();
                }
                return true;
            }
            case regplot::Letter::None:
                break;
        }
        return false;
    }

    Display& d_;
    State& s_;
    DLGCOL_t& cols_;
    FixedText<80>& name_;
    ModeCalls& modes_;
    Look look_{};
    PlotRect rect_{};
    int height_ = 480;
    // The screen's own images, released when it is left.
    Image cross_, bar_;
    regplot::RegionLabels labels_;
    // The step and frequency responses at the cursor beside the plane (V;
    // off at every visit).
    regplot::LiveView live_;
    // The point of the walk the cursor stands on (F9), and the last
    // optimisation run's path; both end with the screen.
    std::optional<CurvePick> pick_;
    OptPath path_;
    // The boundary traced for the window shown, and whether it is hatched
    // (F10; off at every visit).
    std::vector<TracePoint> trace_;
    bool hatching_ = false;
    // The pole panel (P) and the degree of stability (E); off at every visit.
    regplot::PolePanel panel_;
    regplot::EtaLayer eta_;
    // The verdict of every pixel of the view, and the fills painted from it.
    RootMap map_;
    PixelMask fill_;
};

}  // namespace

void REGPLOT(Display& d, State& s, DLGCOL_t& COLS, FixedText<80>& NAME, PlotFrom from,
             ModeCalls& modes) {
    s.PLOTFL.w(1) = static_cast<int32_t>(from);
    PlotScreen(d, s, COLS, NAME, modes).run();
}

}  // namespace dplane
