/*
 * Runs the program on a driver, from start-up to the exit status. run_on creates the State and the
 * Display and calls run, which sets a graphics mode, shows the graphic title until a key comes,
 * switches to text and stays in the title loop. The normal way out is the ProgramEnd exception, so
 * a plain return from run means that no graphics mode could be set. start_up must come first,
 * since the VIDEO index it settles selects the geometry and fonts for the drawing.
 */
#include "app/title.hpp"

#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string_view>

#include "app/modes.hpp"
#include "app/title_text.hpp"
#include "model/outfile.hpp"
#include "ui/kit.hpp"
#include "ui/settings.hpp"
#include "ui/video.hpp"

#ifndef DPLANE_VERSION
#define DPLANE_VERSION "0.1.0"
#endif

namespace dplane::app {

using platform::VideoMode;

namespace {

// The title's own geometry by index, on the modes of the video-mode table.
struct TitleGeometry {
    int band;
    const char* initials_font;
    int step;
    const char* rest_font;
    int x_rest, y_first, band_step;
};

// The last of the six words starts at 1 + 5 * step, which is y 311, 231 and 121 in the three rows,
// so step and font height must fit the left panel together.
constexpr TitleGeometry GEOMETRY[3] = {
    {100, "t'roman' h56w28b", 62, "t'roman' h36w18b", 42, 16, 30},
    {70, "t'roman' h40w28b", 46, "t'roman' h26w18b", 42, 12, 22},
    {40, "t'roman' h22w14b", 24, "t'roman' h18w10b", 28, 4, 12},
};

// The index counts from 1, GEOMETRY from 0. ModeRow is filled by position, so this order must
// follow its fields.
constexpr ModeRow title_row(int index) {
    const ui::VideoRow& v = ui::video_row(index);
    const TitleGeometry& g = GEOMETRY[index - 1];
    return {v.graph, v.title,     v.title_width, v.title_height, g.band,      g.initials_font,
            g.step,  g.rest_font, g.x_rest,      g.y_first,      g.band_step, v.title_four_colour};
}

constexpr ModeRow ROWS[3] = {title_row(1), title_row(2), title_row(3)};

// Fonts of the bottom band's lines, by index. At 10 pixels the serif face
// runs its letters together, so the 200-line mode takes the fixed one.
constexpr const char* BAND_FONTS[3] = {"t'roman' h22w10", "t'roman' h17w8", "COURIER h10 w6"};

constexpr std::string_view WORDS[6] = {"Dynamic", "Parameter", "Locus",
                                       "And",     "Nyquist",   "Explorer"};

// The title's colours; the 4-colour palette of index 3 takes its own.
int title_colour(const ModeRow& row, int c) {
    // In the 4-colour mode the panels' 15 becomes 1, while 1 and 5 both become 0 and so stay
    // readable on it; 3 passes unchanged.
    if (!row.four_colour) return c;
    switch (c) {
        case 15:
            return 1;
        case 4:
            return 2;
        case 1:
            return 0;
        case 5:
            return 0;
        default:
            return c;
    }
}

void graphics_text(Display& d, std::string text) {
    ui::FONTXL(text, static_cast<int>(text.size()));
    d.output_graphics_text(text);
}

void viewport(Display& d, const Rect& r) {
    d.set_viewport(r.x1, r.y1, r.x2, r.y2);
}

// Keeps table lookups in bounds whatever VIDEO holds: 0 gives 1, and 7 gives 3.
int checked_index(int index) {
    return index < 1 ? 1 : index > 3 ? 3 : index;
}

}  // namespace

const ModeRow& mode_row(int index) {
    return ROWS[checked_index(index) - 1];
}

TitlePanels title_panels(const ModeRow& row) {
    const int w = row.width, h = row.height, b = row.band;
    // For a width of 640 the left panel ends at x 254 and the right one starts at 259, leaving a
    // gap of four pixels.
    const int split_left = static_cast<int>(w / 2.5 - 2);
    const int split_right = static_cast<int>(w / 2.5 + 3);
    return {{6, h - b, w - 5, h - 5},
            {6, 6, split_left, h - b - 6},
            {split_right, 6, w - 5, h - b - 6}};
}

const std::array<std::string, 3>& band_lines() {
    // Built at the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::array<std::string, 3> lines = {
        "DPLANE",
        "Анализ линейных САУ методом D-разбиения",
        std::string("Версия ") + DPLANE_VERSION,
    };
    return lines;
}

bool start_up(Display& d, State& s) {
    init_start_values(s);
    std::error_code ec;
    std::filesystem::path here = std::filesystem::current_path(ec);
    if (ec) here = ".";
    ui::load_settings(s, here);

    // Falls back towards higher indices only: a VIDEO of 2 tries 2 and then 3, not 1. The index
    // that works is stored in both fields.
    for (int index = s.VIDEO;; ++index) {
        if (d.set_video_mode(mode_row(index).title)) {
            s.VIDEO = index;
            s.MAIN.IVIDEO = index;
            return true;
        }
        if (index >= 3) break;
    }
    return false;
}

void draw_graphic_title(Display& d, const State& s) {
    const ModeRow& row = mode_row(s.VIDEO);
    const int w = d.width(), h = d.height();
    const TitlePanels p = title_panels(row);
    auto colour = [&](int c) { d.set_colour(title_colour(row, c)); };

    if (row.four_colour) d.select_palette(1);
    d.set_line_style(0xFFFF);
    colour(3);
    // The mask stays in force until it is changed, so it goes back to solid before the panels are
    // filled.
    d.set_fill_mask(platform::HALF_MASK);
    d.rectangle(true, 0, 0, w, h);
    d.set_fill_mask(platform::SOLID_MASK);

    colour(15);
    d.rectangle(true, p.band.x1, p.band.y1, p.band.x2, p.band.y2);
    d.rectangle(true, p.left.x1, p.left.y1, p.left.x2, p.left.y2);
    d.rectangle(true, p.right.x1, p.right.y1, p.right.x2, p.right.y2);

    // The initials and the rest of the words read down as an acrostic.
    viewport(d, p.left);
    d.set_font(row.initials_font);
    colour(4);
    for (int k = 0; k < 6; ++k) {
        d.move_to(12, 1 + k * row.step);
        graphics_text(d, std::string(WORDS[k].substr(0, 1)));
    }
    d.set_font(row.rest_font);
    colour(1);
    for (int k = 0; k < 6; ++k) {
        // The same step as for the initials keeps each rest beside its letter: in the first row, k
        // = 2 puts them at y 125 and 140.
        d.move_to(row.x_rest, row.y_first + k * row.step);
        graphics_text(d, std::string(WORDS[k].substr(1)));
    }

    viewport(d, p.band);
    d.set_font(BAND_FONTS[checked_index(s.VIDEO) - 1]);
    colour(5);
    for (int k = 0; k < 3; ++k) {
        d.move_to(22, 1 + k * row.band_step);
        graphics_text(d, band_lines()[static_cast<std::size_t>(k)]);
    }

    // Two branches of the hyperbola K*T = 20 over the axes.
    viewport(d, p.right);
    d.set_window(true, -50, -10, 50, 10);
    d.set_colour(0);
    d.move_to_w(-50, 0);
    d.line_to_w(50, 0);
    d.move_to_w(0, -10);
    d.line_to_w(0, 10);
    d.move_to_w(50, 0.3f);
    // K runs from 0.4 to 10 in steps of 0.2, so T = 20 / K falls from 50 to 2; the other branch
    // mirrors this with negative values.
    for (int i = 0; i < 49; ++i) {
        float v = static_cast<float>(4 + 2 * i) / 10.0f;
        d.line_to_w(20.0f / v, v);
    }
    d.move_to_w(-50, -0.1f);
    for (int i = 0; i < 49; ++i) {
        float v = -static_cast<float>(4 + 2 * i) / 10.0f;
        d.line_to_w(20.0f / v, v);
    }

    colour(5);
    d.set_fill_mask(platform::HALF_MASK);
    // The fills are bounded by colour 0, so the axes and both branches must be drawn first. At
    // (-10, -5) the product is 50, beyond the lower branch; at (1, 1) it is 1, between the axes
    // and the upper branch.
    d.flood_fill_w(-10, -5, 0);
    d.flood_fill_w(1, 1, 0);
    d.set_fill_mask(platform::SOLID_MASK);

    d.set_font("COURIER h10 w8 f");
    d.move_to_w(-2, 0.5f);
    graphics_text(d, "0");
    d.move_to_w(-2, 9);
    graphics_text(d, "K");
    d.move_to_w(49.5f, -1);
    graphics_text(d, "T");
}

void graphic_title(Display& d, State& s) {
    d.register_fonts("*.FON");
    // Drawing goes to page 1 before that page is made visible, so the picture appears finished.
    d.set_active_page(1);
    // A key script that leaves the title at once never looks at it, and its
    // glyphs and fills would be most of such a run.
    if (d.driver().next_frame_seen()) draw_graphic_title(d, s);
    d.set_visual_page(1);
    ui::next_key(d, 1);
}

void draw_text_title(Display& d, State& s) {
    d.set_background_colour(0);
    d.set_text_window(1, 1, platform::TEXT_ROWS, platform::TEXT_COLS);
    d.clear_screen();
    // Taken afresh from the menu colours at each return here, so that what a mode left in DLGCOL
    // does not carry over.
    s.DLGCOL = s.MAIN.MENUCOL;
    close_output(s);

    d.set_background_colour(s.COLORS.c(scol::TABLE_BG));
    d.show_cursor(false);
    d.set_text_colour(s.COLORS.c(scol::TABLE_TEXT));
    std::string run;
    // The rows are joined without line breaks and rely on wrapping at the window's edge; a row
    // that is not 80 characters long would shift all those after it.
    for (const auto& r : title_rows()) run += r;
    d.set_text_position(1, 1);
    d.output_text(run);
    d.set_text_position(1, 38);
    d.set_text_colour(s.COLORS.c(scol::TABLE_HEAD));
    d.output_text("DPLANE");
}

void title_loop(Display& d, State& s) {
    using namespace platform::key;
    for (;;) {
        draw_text_title(d, s);
        for (bool redraw = false; !redraw;) {
            const auto [scan, ascii] = ui::next_key(d);
            if (scan == ESC && ascii == asc::ESC) ui::QUIT(d, 0);
            // Only keys without a character go on to the F-key tests. Should QUIT return, Esc ends
            // up here too and the screen is not redrawn.
            if (ascii != asc::NONE) continue;
            if (scan == F3) {
                ui::SETUPCOL(d, s, s.MAIN.MENUCOL, s.MAIN.IVIDEO);
                redraw = true;
            } else if (scan == F1 || scan == F2) {
                // MODE must be set before the call, as the orders screen takes its form from it.
                s.MODE = scan == F1 ? 0 : 1;
                enter_orders_screen(d, s);
                redraw = true;
            }
        }
    }
}

void run(Display& d, State& s) {
    if (!start_up(d, s)) return;
    graphic_title(d, s);
    d.set_video_mode(VideoMode::Text);
    title_loop(d, s);
}

int run_on(platform::Driver& driver) {
    bool ended = false;
    try {
        auto state = std::make_unique<State>();
        Display display(driver);
        // The inner try takes ProgramEnd as the normal end; other standard exceptions reach the
        // outer one and give status 1.
        try {
            run(display, *state);
        } catch (const ui::ProgramEnd&) {
            ended = true;
        }
    } catch (const std::exception& e) {
        driver.shutdown();
        std::cerr << "dplane: " << e.what() << "\n";
        return 1;
    }
    // The Display is already destroyed here, and the driver is shut down before the closing text
    // is written, as in the failure path above.
    driver.shutdown();
    if (!ended) {
        // No graphics mode could be set: the program stops with its message.
        std::cout << NO_GRAPHICS << std::endl;
        return 1;
    }
    std::cout << "Stop - Program terminated." << std::endl;
    return 0;
}

}  // namespace dplane::app
