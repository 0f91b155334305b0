#pragma once
// The bytes that bring a terminal from the text screen it shows to the next
// one: only changed cells, the cheapest cursor moves, the fewest colour
// changes. Pure: it keeps its own idea of the terminal and writes nothing.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/driver.hpp"

namespace dplane::platform::term {

// How a terminal takes colours.
enum class ColorDepth {
    Ansi8,       // 8 colours, bright text by bold (the Linux console)
    Ansi16,      // 16 colours, bright ones by 90..97
    Palette256,  // the 256-colour cube: the PC colours exactly, themes aside
    TrueColor,   // 24-bit
};

// What the terminal's description allows beyond moving the cursor and
// writing cells.
struct TextCaps {
    // Erase to the end of the line (EL) for trailing blanks; only where the
    // erased cells take the current background (bce): elsewhere they would
    // take the terminal's default one.
    bool erase_line = true;
    bool bce = true;
    // Erase characters (ECH), under the same rule: blanks that end before
    // the line does.
    bool erase_run = true;
    // A scroll region (DECSTBM) with index (LF) and reverse index (ESC M):
    // rows that moved up or down by one are scrolled, not sent again.
    bool scroll_region = true;
};

// Unicode for a screen cell: code page 866, with the PC's glyphs for the
// control codes so that no cell can send a control byte.
char32_t cell_glyph(uint8_t ch);

// The request shown in a terminal smaller than the text screen, centred
// and wrapped at blanks to its width (it fits 20 x 3).
inline constexpr const char* SMALL_TERMINAL_TEXT =
    "Увеличьте окно до 80×25 / Enlarge the terminal to 80×25";
// The text in lines of at most cols characters, at most rows of them.
std::vector<std::string> wrap_notice(std::string_view text, int cols, int rows);

class ScreenEncoder {
  public:
    explicit ScreenEncoder(ColorDepth depth = ColorDepth::TrueColor, TextCaps caps = {});

    // The terminal's size in cells; a change means the next frame is drawn
    // whole.
    void set_size(int rows, int cols);
    int rows() const { return rows_; }
    int cols() const { return cols_; }
    // Where the screen's first row and column are in the terminal, less one:
    // the 80 x 25 screen is centred in a larger terminal.
    int top() const { return top_; }
    int left() const { return left_; }
    bool too_small() const { return rows_ < TEXT_ROWS || cols_ < TEXT_COLS; }

    // Forget what the terminal shows (after a picture, a suspend, a
    // resize): the next frame is drawn whole.
    void invalidate();

    // Appends the bytes that show the frame.
    void encode(const TextFrame& frame, std::string& out);

  private:
    struct Sgr {
        bool known = false;
        uint8_t fg = 7, bg = 0;  // fg 0..31, bg 0..7
    };
    struct Cursor {
        int row = 0, col = 0;  // 0: not known
    };

    void full_redraw(const TextFrame& frame, std::string& out);
    void scroll(const TextFrame& frame, std::string& out);
    void update_row(const TextFrame& frame, int row, std::string& out);
    void write_row(const TextFrame& frame, int row, int erase_from, std::string& out);
    void write_by_colour(const TextFrame& frame, std::string& out);
    void erase(const TextFrame& frame, int row, int col, int end, std::string& out);
    void resend_gap(const TextFrame& frame, int row, int col, int only_colour, std::string& out);
    bool row_is(const TextFrame& frame, int row, int shown_row) const;
    void small_notice(std::string& out);
    void move(std::string& out, int row, int col);
    void put_cell(std::string& out, const Cell& c, int row, int col);
    void set_attr(std::string& out, Sgr& sgr, uint8_t fg, uint8_t bg) const;
    void cursor_state(std::string& out, const TextFrame& frame);
    std::string cell_bytes(const Cell& c, Sgr& sgr) const;

    ColorDepth depth_;
    TextCaps caps_;
    int rows_ = TEXT_ROWS, cols_ = TEXT_COLS;
    int top_ = 0, left_ = 0;
    bool valid_ = false;         // shown_ is on the terminal
    bool notice_shown_ = false;  // the small-terminal request is on it
    int cursor_visible_ = -1;    // -1 not known, 0 hidden, 1 shown
    Sgr sgr_;
    Cursor cur_;
    // What the terminal shows, each cell as it is sent (colours masked to
    // what they can be); UNKNOWN where that is not known.
    std::array<Cell, TEXT_ROWS * TEXT_COLS> shown_{};
};

}  // namespace dplane::platform::term
