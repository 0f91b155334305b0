#include "ui/numkey.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "model/colours.hpp"
#include "model/format.hpp"

namespace dplane::ui {

namespace {

bool is_digit(int32_t ascii) {
    return ascii >= '0' && ascii <= '9';
}

// A rule that would write past BUF(14) does not apply: the key is then
// ignored like any other that fits no rule (only fields whose MAXLEN leaves
// no room for the rest of the number get there).
bool fits(int i) {
    return i >= 1 && i <= NUMLEN;
}

void blank_from(NumState& f, int from) {
    for (int i = std::max(from, 1); i <= NUMLEN; ++i) f.buf(i) = ' ';
}

}  // namespace

int NumProps::shown_length() const {
    if (REAL != 0) return NUMLEN;
    return std::clamp(MAXLEN + 1, 1, NUMLEN);
}

void NumState::start(std::string_view old_text) {
    BUF.fill(' ');
    for (std::size_t i = 0; i < BUF.size() && i < old_text.size(); ++i) BUF[i] = old_text[i];
    POS = 1;
    COUNT = 1;
    EXPCNT = 0;
    FRESH = true;
}

bool numkey_rules(NumState& f, const NumProps& p, int32_t SCAN, int32_t ASCII) {
    // A state no rule can produce (a caller's own edit gone wrong) is
    // brought back into range first, so that no rule indexes outside BUF.
    f.POS = std::clamp(f.POS, 1, NUMLEN);

    // Backspace clears the whole field.
    if (SCAN == key::BACKSPACE && ASCII == asc::BACKSPACE) {
        f.BUF.fill(' ');
        f.POS = 1;
        f.COUNT = 1;
        f.EXPCNT = 0;
        return true;
    }
    const bool digit = is_digit(ASCII);
    const bool real = p.REAL != 0;
    // A mantissa digit.
    if (digit && f.COUNT <= p.MAXLEN && f.EXPCNT == 0 && fits(f.POS + 1)) {
        if (f.POS == 1 && f.FRESH) f.BUF.fill(' ');
        f.buf(f.POS + 1) = static_cast<char>(ASCII);
        blank_from(f, f.POS + 2);
        if (real && f.COUNT == f.POS && fits(f.POS + 2)) f.buf(f.POS + 2) = '.';
        ++f.POS;
        ++f.COUNT;
        return true;
    }
    // Integer fields take digits only.
    if (!real) return false;
    // The point already shown becomes typed.
    if (ASCII == '.' && f.COUNT > 1 && f.COUNT == f.POS && fits(f.POS + 1)) {
        ++f.POS;
        return true;
    }
    // The exponent letter.
    if (SCAN == key::E && (ASCII == 'E' || ASCII == 'e') && f.COUNT > 1 && f.EXPCNT == 0) {
        const int pos = f.COUNT == f.POS ? f.POS + 1 : f.POS;
        if (!fits(pos + 1)) return false;
        f.POS = pos;
        f.EXPCNT = 1;
        f.buf(f.POS + 1) = 'E';
        f.COUNT = 9;
        ++f.POS;
        return true;
    }
    // An exponent digit.
    if (digit && f.EXPCNT >= 1 && f.EXPCNT <= 3 && fits(f.POS + 1)) {
        f.buf(f.POS + 1) = static_cast<char>(ASCII);
        ++f.POS;
        ++f.EXPCNT;
        return true;
    }
    // The exponent's sign, right after "E".
    if (ASCII == '-' && f.EXPCNT == 1 && fits(f.POS + 1)) {
        f.buf(f.POS + 1) = '-';
        ++f.POS;
        f.EXPCNT = 2;
        return true;
    }
    // The number's sign, before anything is typed.
    if (ASCII == '-' && f.POS == 1) {
        f.BUF.fill(' ');
        f.buf(1) = '-';
        f.FRESH = false;
        return true;
    }
    // Anything else.
    return false;
}

void numkey_show(platform::Display& d, const COLORS_t& colors, const NumState& f,
                 const NumProps& p) {
    const std::string_view shown = f.text().substr(0, static_cast<std::size_t>(p.shown_length()));
    if (p.FONT == 'G') {
        const int x = p.ROW, y = p.COL;
        d.set_colour(p.VIDEO == 3 ? 1 : colors.c(scol::INPUT_HI_BG));
        // A dotted mask left by a region fill would show through the box.
        d.set_fill_mask(platform::SOLID_MASK);
        d.rectangle(true, x, y - 1, x + 111, y + 11);
        d.set_colour(p.VIDEO == 3 ? 0 : colors.c(scol::INPUT_HI_TEXT));
        d.move_to(x, y);
        d.output_graphics_text_cp866(shown);
    } else {
        d.set_text_position(p.ROW, p.COL);
        d.output_cp866(shown);
    }
}

void NUMKEY(platform::Display& d, const COLORS_t& colors, int32_t SCAN, int32_t ASCII, NumState& f,
            const NumProps& p) {
    if (numkey_rules(f, p, SCAN, ASCII)) numkey_show(d, colors, f, p);
}

bool numkey_hit(const NumProps& p, int row, int col) {
    return p.FONT == 'T' && row == p.ROW && col >= p.COL && col < p.COL + p.shown_length();
}

void numkey_place_cursor(platform::Display& d, const NumState& f, const NumProps& p) {
    d.set_text_position(p.ROW, p.COL + f.POS);
}

namespace {

// An exponent letter (and sign) without digits adds nothing: "12.E" is 12.
std::string readable(const NumState& f) {
    std::string t(f.text());
    if (f.EXPCNT == 1 || f.sign_pending()) {
        const std::size_t e = t.find('E');
        if (e != std::string::npos) t.replace(e, t.size() - e, t.size() - e, ' ');
    }
    return t;
}

// A typed number too large for its type ("1E99" in a 32-bit real) is the
// largest value of its sign the type holds, not the 0 of a failed read: the
// user then sees the number written back near what was typed.
template <class T>
bool saturated(const std::string& t, T& v) {
    const std::size_t e = t.find('E');
    if (e == std::string::npos) return false;
    double mantissa = 0;
    int32_t exponent = 0;
    if (!fmt::read_real(std::string_view(t).substr(0, e), mantissa, 8) ||
        !fmt::read_int(std::string_view(t).substr(e + 1), exponent))
        return false;
    if (mantissa == 0 || exponent <= 0) return false;
    v = std::copysign(std::numeric_limits<T>::max(), static_cast<T>(mantissa));
    return true;
}

template <class T>
bool read_field(const NumState& f, T& v) {
    const std::string t = readable(f);
    return fmt::read_real(t, v, 8) || saturated(t, v);
}

}  // namespace

bool numkey_real(const NumState& f, float& v) {
    return read_field(f, v);
}
bool numkey_real(const NumState& f, double& v) {
    return read_field(f, v);
}

bool numkey_int(const NumState& f, const NumProps& p, int32_t& v) {
    return fmt::read_int(f.text().substr(0, static_cast<std::size_t>(p.shown_length())), v);
}

}  // namespace dplane::ui
