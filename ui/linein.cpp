/*
 * Edits one line in place, with n as the number of characters typed so far. BUF stays blank from
 * position n on, so Enter can return it as it is, and each change writes the line again from COL.
 */
#include "ui/linein.hpp"

#include "ui/kit.hpp"

namespace dplane::ui {

void LINEIN(Display& d, FixedText<80>& BUF, Colour BK, Colour FG, int ROW, int COL) {
    BUF.blank();
    int n = 0;
    d.set_background_colour(BK);
    d.set_text_colour(FG);
    d.set_text_position(ROW, COL);
    auto text = [&](int len) {
        return std::string_view(BUF.c.data(), static_cast<std::size_t>(len));
    };
    for (;;) {
        auto [scan, ascii] = next_key(d);
        if (scan == key::ESC && ascii == asc::ESC) {
            BUF.blank();
            return;
        }
        if (scan == key::ENTER && ascii == asc::ENTER) return;
        if (scan == key::BACKSPACE && ascii == asc::BACKSPACE) {
            if (n >= 1) {
                BUF.c[static_cast<std::size_t>(n - 1)] = ' ';
                d.set_text_position(ROW, COL);
                // Writes the old length, so that the new blank wipes the deleted character from
                // the screen: after "abc", "ab" and a blank go out.
                d.output_cp866(text(n));
                --n;
                d.set_text_position(ROW, COL + n);
            }
            continue;
        }
        if (ascii >= 32 && ascii <= 126 && n < LINEIN_MAX) {
            BUF.c[static_cast<std::size_t>(n)] = static_cast<char>(ascii);
            d.set_text_position(ROW, COL);
            d.output_cp866(text(n + 1));
            ++n;
        }
    }
}

}  // namespace dplane::ui
