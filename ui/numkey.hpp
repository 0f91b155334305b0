#pragma once
// The numeric input field: a 14-character text with a sign place, edited one
// key at a time. The calling screen owns the key loop and the field state and
// passes every key that is not one of its own to NUMKEY.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "model/state.hpp"
#include "platform/display.hpp"

namespace dplane::ui {

inline constexpr int NUMLEN = 14;

// The fixed properties of a field.
struct NumProps {
    int32_t MAXLEN = 8;  // mantissa digits: 8 for reals; integers: digits, at most 13
    int32_t REAL = 1;    // non-zero: real (point, exponent, sign); 0: unsigned integer
    char FONT = 'T';     // 'T': text font at (ROW, COL); 'G': graphics font at pixel (X, Y)
    int16_t ROW = 1;     // row, or X in mode 'G'
    int16_t COL = 1;     // column, or Y in mode 'G'
    int16_t VIDEO = 1;   // video-mode index; 3 draws 'G' fields in fixed colours

    // Characters shown: 14 for reals, MAXLEN + 1 for integers.
    int shown_length() const;
};

// The field state, owned by the caller.
struct NumState {
    std::array<char, NUMLEN> BUF{};  // BUF(1) is the sign place
    int32_t POS = 1;                 // position of the last typed character
    int32_t COUNT = 1;               // 1 + mantissa digits typed; 9 once the exponent starts
    int32_t EXPCNT = 0;  // 0 before the exponent, 1 after "E", +1 per exponent character
    bool FRESH = true;   // an old value is shown: the first digit clears it

    NumState() { BUF.fill(' '); }

    // BUF(i), 1-based.
    char& buf(int i) { return BUF[static_cast<std::size_t>(i - 1)]; }
    char buf(int i) const { return BUF[static_cast<std::size_t>(i - 1)]; }

    // A field opened on a value: the old value's text (cut or padded to 14),
    // POS = COUNT = 1, EXPCNT = 0, FRESH = true.
    void start(std::string_view old_text);

    // The whole 14-character text.
    std::string_view text() const { return {BUF.data(), BUF.size()}; }

    // An exponent sign without digits has just been typed: the callers then
    // refuse to leave the field.
    bool sign_pending() const {
        return EXPCNT == 2 && POS >= 1 && POS <= NUMLEN && buf(POS) == '-';
    }
};

// NUMKEY's rules alone, without drawing: true when a rule took the key (the
// field is then shown again), false when the key was ignored.
bool numkey_rules(NumState& f, const NumProps& p, int32_t SCAN, int32_t ASCII);

// Draws the field: mode 'T' in the colours the caller has set, mode 'G' in
// the input-window highlight colours (COLORS 10 and 11; 1 and 0 when
// VIDEO = 3).
void numkey_show(platform::Display& d, const COLORS_t& colors, const NumState& f,
                 const NumProps& p);

// One key: the rules, then the redraw when a rule took it. Mode 'G' draws no
// text cursor; the graphics screens blink their own.
void NUMKEY(platform::Display& d, const COLORS_t& colors, int32_t SCAN, int32_t ASCII, NumState& f,
            const NumProps& p);

// Whether text cell (row, col) lies in a field of mode 'T' (a click there
// makes it the field edited, its text cursor where typing goes on).
bool numkey_hit(const NumProps& p, int row, int col);

// Before each key in mode 'T': the text cursor after the last typed
// character, at (ROW, COL + POS).
void numkey_place_cursor(platform::Display& d, const NumState& f, const NumProps& p);

// When the field is left: the value of a real field, read as one G14.8 field (all blanks and
// a lone "-" read 0). An "E" or "E-" without exponent digits adds nothing
// ("12.E" reads 12), where the format alone would find no number. A number
// beyond the range of v reads as the largest value of its sign. False, and
// v = 0, only for a text no key sequence gives (an old value put in BUF).
bool numkey_real(const NumState& f, float& v);
bool numkey_real(const NumState& f, double& v);
// An integer field's shown text as an integer (blanks around the digits
// ignored, all blanks read 0).
bool numkey_int(const NumState& f, const NumProps& p, int32_t& v);

}  // namespace dplane::ui
