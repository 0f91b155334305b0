#pragma once
// The screen kit: key input, the background pattern and shadows, the sunken
// frame, the working box, text for the graphics fonts, message boxes and the
// orderly end of the program.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/colours.hpp"
#include "model/state.hpp"
#include "platform/display.hpp"

namespace dplane::ui {

using platform::Display;

// Thrown by QUIT and caught in main, so that destructors run (open files are
// closed, the driver gives the terminal back) before the exit line.
struct ProgramEnd {
    int status = 0;
};

// Sets both to 0, then takes the waiting key, if any. A single call never
// waits, so a computation may poll between its steps; a loop of calls with
// nothing done in between is a wait and sleeps in the driver (see
// Display::poll_key). A screen that changes by itself while it waits (a
// blinking cursor, a plot's cursor) polls in such a loop and says when it
// next needs to run with Display::wake_at or wake_after: the loop's sleep
// ends then. When no key can ever come (the key script has run out, the
// input is closed) the program ends as through QUIT with flag 0, since every
// caller polls in a loop until a key comes.
void KEYPOLL(Display& d, int32_t& SCAN, int32_t& ASCII);

// Sleeps until a key comes, without a timeout (a wake time set on the
// display only makes it look again); the driver keeps its own blinking.
void KEYWAIT(Display& d, int32_t& SCAN, int32_t& ASCII);

// KEYPOLL and KEYWAIT for a screen that takes the mouse too: a key or a
// mouse event (KeyEvent::is_mouse) in ev. The keys' own waits pass mouse
// events over, so that none is ever taken for a key.
bool poll_event(Display& d, platform::KeyEvent& ev);
void wait_event(Display& d, platform::KeyEvent& ev);

// KEYWAIT for a question whose text, written at (row, col), ends in "(Y/N)":
// a click on its Y or its N answers as that key typed; other clicks do
// nothing. Alt+X is left to the caller.
void wait_yes_no(Display& d, int row, int col, std::string_view text, int32_t& SCAN,
                 int32_t& ASCII);

// The text cell a mouse event points at; false for a key or off the grid.
bool event_cell(const Display& d, const platform::KeyEvent& ev, int& row, int& col);

// The wait of the screens: the next key, Alt+X having ended the program
// through QUIT(flag).
Key next_key(Display& d, int flag = 0);

// Alt+X, which ends the program from every menu bar and input loop.
inline bool is_alt_x(int32_t scan, int32_t ascii) {
    return scan == key::ALT_X && ascii == asc::NONE;
}

// Background and text colour from two roles of the screen colours (scol::)
// or of the menu colours (mcol::); the text colour alone.
void screen_colours(Display& d, const COLORS_t& c, int bg_role, int fg_role);
void screen_text(Display& d, const COLORS_t& c, int fg_role);
void menu_colours(Display& d, const DLGCOL_t& c, int bg_role, int fg_role);

// The box "Ошибка записи файла! Файл не сохранен." over the screen, until a
// key: a save that did not complete.
void write_error_box(Display& d, const DLGCOL_t& dlg);

// Rows R1..R2 from column COL, LEN pattern characters each, in the current
// text and background colours.
void SHADE(Display& d, int R1, int R2, int COL, int LEN);

// Sunken frame around the pixel rectangle (X1, Y1)-(X2, Y2).
void FRAME3D(Display& d, int X1, int Y1, int X2, int Y2);

// The "Работаю..." notice shown before a long computation.
void WORKBOX(Display& d, const DLGCOL_t& dlg);

// Text at (row, col) of the text window, in the colours set.
inline void write_at(Display& d, int row, int col, std::string_view text) {
    d.set_text_position(row, col);
    d.output_text(text);
}

// Prepares text for a graphics font. Our fonts follow the text's own
// character set, so the translation is the identity.
inline void FONTXL(std::string& TEXT, int N) {
    (void)TEXT;
    (void)N;
}

// The orderly end: FLAG 1 first restores the start-up (text) mode. Does not
// return.
[[noreturn]] void QUIT(Display& d, int FLAG);

// QUIT(0) when the key is Alt+X.
void quit_on_alt_x(Display& d, int32_t scan, int32_t ascii);

// Message boxes: fixed-width rows of box characters written at (row, col).
struct MessageBox {
    int row = 1, col = 1;
    std::vector<std::string> lines;  // UTF-8, all of the same width
    int height() const { return static_cast<int>(lines.size()); }
    int width() const;
};

// Rows of a box w columns wide: "┌─…─╖", one "│text║" per body text (padded
// or cut to w-2), "╘═…═╝". A title, when given, is set into the top line
// after its first two characters.
std::vector<std::string> box_lines(int w, const std::vector<std::string>& body,
                                   std::string_view title = {});

// Writes the box's rows in the current text and background colours.
void draw_box(Display& d, const MessageBox& box);

// The drop shadow one column right and one row below the box.
void draw_shadow(Display& d, const DLGCOL_t& dlg, const MessageBox& box);

// Paints the box and its shadow over with the background pattern.
void repaint_under(Display& d, const DLGCOL_t& dlg, const MessageBox& box);

// The whole cycle: the box in colours (fg, bg), its shadow when asked, a key,
// then the background pattern over the area. The key is returned.
platform::KeyEvent show_message(Display& d, const DLGCOL_t& dlg, const MessageBox& box, Colour fg,
                                Colour bg, bool shadow = true);

}  // namespace dplane::ui
