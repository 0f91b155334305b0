/*
 * Draws a framed row of items and runs its key and mouse loop until the user makes a choice.
 * MENUBAR does the work: it turns the row into one-byte code-page text, so that offsets in the
 * string equal columns on the screen, and hands the outcome back as a number in SEL. The other
 * functions are layers over it: menu_bar pads plain UTF-8 texts into the lists it takes,
 * menu_screen first paints the background and the title, and menu_loop turns the number into an
 * action and then shows the menu again. Drawing must be complete before the bar, which keeps
 * control until it has a result.
 */
#include "ui/menubar.hpp"

#include <algorithm>
#include <iostream>
#include <vector>

#include "model/cp866.hpp"
#include "ui/helpview.hpp"
#include "ui/kit.hpp"

namespace dplane::ui {

namespace {

// A text cut or padded to n code-page characters.
std::string cp_width(std::string_view utf8, int n) {
    // Converting before the resize makes one byte one character, so the cut cannot split a UTF-8
    // sequence. A negative n counts as 0; cast as it stands it would become a huge size.
    std::string cp = utf8_to_cp866(utf8);
    cp.resize(static_cast<std::size_t>(std::max(n, 0)), ' ');
    return cp;
}

// The shadow of a bar that reaches column 80 has no room on the screen: the
// part beyond the grid is left out (SHADE itself would wrap it onto the
// frame or the next row).
void shade_on_screen(Display& d, int r1, int r2, int col, int len) {
    // With 80 columns, a one-wide shadow at column 81 gets length 0 and is dropped, and one of 80
    // characters from column 2 is cut to 79.
    len = std::min(len, platform::TEXT_COLS + 1 - col);
    r2 = std::min(r2, platform::TEXT_ROWS);
    if (len > 0 && col >= 1) SHADE(d, r1, r2, col, len);
}

}  // namespace

// L leaves out the two frame characters. L = 51 gives 27 / 2 = 13, a frame on columns 13..65; L =
// 77 or 78 gives 0, which is raised to 1, the first column.
int menubar_c0(int L) {
    const int c0 = (78 - L) / 2;
    return c0 == 0 ? 1 : c0;
}

void MENUBAR(Display& d, const COLORS_t& colors, int16_t& SEL, int16_t N, int16_t ILEN,
             std::span<const std::string> ITEMS, std::span<const int16_t> W, int16_t ROW,
             const DLGCOL_t& COLS, std::span<const std::string> HELP, int16_t SHOWHELP,
             int32_t TOPIC, int32_t EXTRA) {
    // The lists hold N entries; a shorter one is a caller's slip, and the
    // bar then has as many items as every list can give.
    const int n = std::min<int>({N, static_cast<int>(ITEMS.size()), static_cast<int>(W.size()),
                                 SHOWHELP >= 1 ? static_cast<int>(HELP.size()) : N});
    if (n < 1) return;

    // Layout.
    std::vector<int> width(static_cast<std::size_t>(n)), place(static_cast<std::size_t>(n));
    int L = 0;
    for (int i = 0; i < n; ++i) {
        width[i] = std::clamp<int>(W[i], 0, std::max<int>(ILEN, 0));
        // The 1-based place of the item in the row string, where place 1 is the left frame
        // character. Widths 5 and 8 give places 2 and 7.
        place[i] = 2 + L;
        L += width[i];
    }
    if (L > 78) {
        std::cerr << MENU_TOO_LONG << "\n";
        return;
    }
    const int c0 = menubar_c0(L);
    d.show_cursor(false);
    d.set_text_colour(COLS.c(mcol::TEXT));
    d.set_background_colour(COLS.c(mcol::BG));
    d.set_text_position(ROW - 1, c0);
    d.output_text("┌" + repeat("─", L) + "╖");
    d.set_text_position(ROW + 1, c0);
    d.output_text("╘" + repeat("═", L) + "╝");
    std::string line = utf8_to_cp866("│");
    for (int i = 0; i < n; ++i) line += cp_width(ITEMS[i], width[i]);
    line += utf8_to_cp866("║");
    d.set_text_position(ROW, c0);
    d.output_cp866(line);
    d.set_text_colour(COLS.c(mcol::PATTERN));
    d.set_background_colour(COLS.c(mcol::SHADOW_BG));
    // The shadow lies one column right of the frame and one row below it. For L = 51 and c0 = 13
    // it takes column 66 beside the frame and columns 14..66 under it, so the two strips meet at
    // the corner.
    shade_on_screen(d, ROW, ROW + 1, c0 + L + 2, 1);
    shade_on_screen(d, ROW + 2, ROW + 2, c0 + 1, L + 2);

    // The view points into line, which must therefore stay unchanged while the loop runs. Items
    // are numbered from 1 here, the vectors from 0.
    auto item = [&](int k) {
        return std::string_view(line).substr(static_cast<std::size_t>(place[k - 1] - 1),
                                             static_cast<std::size_t>(width[k - 1]));
    };
    auto draw_item = [&](int k, Colour fg, Colour bg) {
        d.set_text_colour(fg);
        d.set_background_colour(bg);
        d.set_text_position(ROW, c0 + place[k - 1] - 1);
        d.output_cp866(item(k));
    };
    auto highlight = [&](int k) {
        draw_item(k, COLS.c(mcol::HI_TEXT), COLS.c(mcol::HI_BG));
        if (SHOWHELP >= 1) {
            d.set_text_colour(COLS.c(mcol::HINT_TEXT));
            d.set_background_colour(COLS.c(mcol::HINT_BG));
            d.set_text_position(25, 1);
            // The full 79 characters are written each time, so a shorter help line wipes out the
            // longer one before it.
            d.output_cp866(cp_width(HELP[k - 1], 79));
            d.set_text_position(24, 35);
            d.output_text("F1 - помощь");
        }
    };

    int k = 1;
    highlight(k);
    for (;;) {
        // A poll until one of the bar's keys comes: the kit's wait, which
        // sleeps until a key (and ends the program when none can come).
        platform::KeyEvent ev;
        wait_event(d, ev);
        if (ev.is_mouse()) {
            // A click on an item is a move there and Enter; anything else of
            // the mouse, and a click beside the items, does nothing.
            int r = 0, c = 0;
            if ((ev.mouse != Mouse::Click && ev.mouse != Mouse::DoubleClick) ||
                !event_cell(d, ev, r, c) || r != ROW)
                continue;
            for (int i = 1; i <= n; ++i) {
                // An item at place 2 and 5 wide, with c0 = 13, answers to columns 14..18. An item
                // of width 0 can never be hit.
                const int first = c0 + place[i - 1] - 1;
                if (c < first || c >= first + width[i - 1]) continue;
                if (i != k) {
                    draw_item(k, COLS.c(mcol::TEXT), COLS.c(mcol::BG));
                    k = i;
                    highlight(k);
                }
                SEL = static_cast<int16_t>(k);
                return;
            }
            continue;
        }
        const int32_t scan = ev.scan, ascii = ev.ascii;
        quit_on_alt_x(d, scan, ascii);
        if (scan == key::ESC && ascii == asc::ESC) {
            // The special results count from the caller's N, not from the shortened n, so they
            // keep their meaning when a list is too short.
            SEL = static_cast<int16_t>(N + 1);
            return;
        }
        if (scan == key::ENTER && ascii == asc::ENTER) {
            SEL = static_cast<int16_t>(k);
            return;
        }
        if ((scan == key::LEFT || scan == key::RIGHT) && ascii == asc::NONE) {
            // The old item loses its highlight while k still names it. Movement wraps: Left from
            // item 1 goes to item n, and Right from n to 1.
            draw_item(k, COLS.c(mcol::TEXT), COLS.c(mcol::BG));
            if (scan == key::LEFT)
                k = k == 1 ? n : k - 1;
            else
                k = k == n ? 1 : k + 1;
            highlight(k);
            continue;
        }
        if (scan == key::F1 && ascii == asc::NONE) {
            if (TOPIC != 0) help_or_notice(d, colors, COLS, TOPIC, {HelpNotice::Form::Box});
            SEL = static_cast<int16_t>(N + 2);
            return;
        }
        // This test comes last, so an EXTRA equal to Left, Right or F1 never gets here.
        if (EXTRA != 0 && scan == EXTRA && ascii == asc::NONE) {
            SEL = static_cast<int16_t>(N + 3);
            return;
        }
    }
}

int16_t menu_bar(Display& d, const COLORS_t& colors, const DLGCOL_t& COLS,
                 std::span<const std::string_view> items, std::span<const std::string_view> help,
                 int16_t row, int32_t topic, int32_t extra) {
    constexpr int16_t ILEN = 16;
    auto pad = [](std::string_view t, int w) {
        std::string r(t);
        for (int n = utf8_length(t); n < w; ++n) r += ' ';
        return r;
    };
    const std::size_t n = std::min(items.size(), help.size());
    std::vector<std::string> padded(n), lines(n);
    std::vector<int16_t> widths(n);
    for (std::size_t i = 0; i < n; ++i) {
        padded[i] = pad(items[i], ILEN);
        // The width is taken from the unpadded text, so the fill up to 16 is not shown. An item
        // longer than 16 characters is cut to ILEN by MENUBAR.
        widths[i] = static_cast<int16_t>(utf8_length(items[i]));
        lines[i] = pad(help[i], 79);
    }
    const auto count = static_cast<int16_t>(n);
    // MENUBAR leaves sel alone when it draws no bar, and this preset is then the result.
    int16_t sel = static_cast<int16_t>(count + 2);
    MENUBAR(d, colors, sel, count, ILEN, padded, widths, row, COLS, lines, 1, topic, extra);
    return sel;
}

int16_t menu_screen(Display& d, const COLORS_t& colors, const DLGCOL_t& COLS,
                    std::string_view title, std::span<const std::string_view> items,
                    std::span<const std::string_view> help, int32_t topic, int32_t extra,
                    const std::function<void()>& decorate) {
    d.set_background_colour(0);
    d.clear_screen();
    menu_colours(d, COLS, mcol::SCREEN_BG, mcol::PATTERN);
    SHADE(d, 2, 24, 1, 79);
    menu_colours(d, COLS, mcol::HINT_BG, mcol::HINT_TEXT);
    write_at(d, 1, 1, title);
    // Drawn after the pattern and title, which would cover it, and before the bar, which returns
    // only with a result. It starts out in the hint-line colours.
    if (decorate) decorate();
    return menu_bar(d, colors, COLS, items, help, 3, topic, extra);
}

void menu_loop(Display& d, const COLORS_t& colors, const DLGCOL_t& COLS,
               const std::function<MenuTable()>& table) {
    for (;;) {
        // t must live until the action has run: the views in labels and help point into its items,
        // and so does chosen.
        const MenuTable t = table();
        std::vector<std::string_view> labels, help;
        for (const MenuItem& it : t.items) {
            labels.push_back(it.label);
            help.push_back(it.help);
        }
        const int n = static_cast<int>(t.items.size());
        const int sel =
            menu_screen(d, colors, COLS, t.title, labels, help, t.topic, t.extra_key, t.decorate);
        // With 4 items, 1..4 pick an item, 5 is Esc, 6 is F1 and 7 the extra key. F1 leaves chosen
        // null.
        const MenuItem* chosen = sel >= 1 && sel <= n ? &t.items[static_cast<std::size_t>(sel - 1)]
                                 : sel == n + 3       ? &t.extra
                                                      : nullptr;
        if (sel == n + 1 || (chosen && !chosen->action)) return;
        if (!chosen) continue;  // F1: the menu again
        if (!chosen->over_menu) {
            d.set_background_colour(0);
            d.clear_screen();
        }
        chosen->action();
    }
}

}  // namespace dplane::ui
