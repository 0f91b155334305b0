/*
 * Converts text between UTF-8 and single code-page bytes, one code point at a time. Towards the
 * code page, next_code_point decodes and unicode_to_cp866 maps; the way back looks the byte up in
 * kHigh and encodes it with append_utf8. One table serves both directions, by index and by search.
 * The converters report no errors, so a caller that must refuse bad input asks well_formed_utf8
 * first.
 */
#include "model/cp866.hpp"

#include <array>

namespace dplane {
namespace {

// Indexed by byte - 0x80, so order is meaning. The positions of А..Я, а..п and р..я are also
// computed by arithmetic in unicode_to_cp866; the two must agree.
constexpr std::array<char16_t, 128> kHigh = {
    // 0x80..0xAF: А..Я, а..п
    u'А', u'Б', u'В', u'Г', u'Д', u'Е', u'Ж', u'З', u'И', u'Й', u'К', u'Л', u'М', u'Н', u'О', u'П',
    u'Р', u'С', u'Т', u'У', u'Ф', u'Х', u'Ц', u'Ч', u'Ш', u'Щ', u'Ъ', u'Ы', u'Ь', u'Э', u'Ю', u'Я',
    u'а', u'б', u'в', u'г', u'д', u'е', u'ж', u'з', u'и', u'й', u'к', u'л', u'м', u'н', u'о', u'п',
    // 0xB0..0xDF: shades and box drawing
    u'░', u'▒', u'▓', u'│', u'┤', u'╡', u'╢', u'╖', u'╕', u'╣', u'║', u'╗', u'╝', u'╜', u'╛', u'┐',
    u'└', u'┴', u'┬', u'├', u'─', u'┼', u'╞', u'╟', u'╚', u'╔', u'╩', u'╦', u'╠', u'═', u'╬', u'╧',
    u'╨', u'╤', u'╥', u'╙', u'╘', u'╒', u'╓', u'╫', u'╪', u'┘', u'┌', u'█', u'▄', u'▌', u'▐', u'▀',
    // 0xE0..0xEF: р..я
    u'р', u'с', u'т', u'у', u'ф', u'х', u'ц', u'ч', u'ш', u'щ', u'ъ', u'ы', u'ь', u'э', u'ю', u'я',
    // 0xF0..0xFF
    u'Ё', u'ё', u'Є', u'є', u'Ї', u'ї', u'Ў', u'ў', u'°', u'∙', u'·', u'√', u'№', u'²', u'■',
    u'\u00A0'};

}  // namespace

char32_t cp866_to_unicode(uint8_t c) {
    return c < 0x80 ? char32_t{c} : char32_t{kHigh[c - 0x80]};
}

uint8_t unicode_to_cp866(char32_t u) {
    if (u < 0x80) return static_cast<uint8_t>(u);
    if (u == 0x00A4) return 0xFD;
    // Cyrillic by range first: it is most of the text.
    if (u >= 0x0410 && u <= 0x043F) return static_cast<uint8_t>(0x80 + (u - 0x0410));
    // The lowercase letters split after п, as box characters fill 0xB0..0xDF: с, U+0441, gives
    // 0xE0 + 1 = 0xE1.
    if (u >= 0x0440 && u <= 0x044F) return static_cast<uint8_t>(0xE0 + (u - 0x0440));
    // Starts past А..п, handled above. Ё, U+0401, is outside both ranges and is found at index
    // 0x70, giving 0xF0.
    for (int i = 0x30; i < 0x80; ++i)
        if (kHigh[i] == u) return static_cast<uint8_t>(0x80 + i);
    return '?';
}

void append_utf8(std::string& out, char32_t u) {
    if (u < 0x80) {
        out += static_cast<char>(u);
    } else if (u < 0x800) {
        // Ж, U+0416: the top bits 0x10 give 0xD0, the low six 0x16 give 0x96.
        out += static_cast<char>(0xC0 | (u >> 6));
        out += static_cast<char>(0x80 | (u & 0x3F));
    } else if (u < 0x10000) {
        out += static_cast<char>(0xE0 | (u >> 12));
        out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (u & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (u >> 18));
        out += static_cast<char>(0x80 | ((u >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (u & 0x3F));
    }
}

char32_t next_code_point(std::string_view s, std::size_t& i) {
    auto b = static_cast<unsigned char>(s[i++]);
    if (b < 0x80) return b;
    int extra;
    char32_t u;
    if ((b & 0xE0) == 0xC0) {
        extra = 1;
        u = b & 0x1F;
    } else if ((b & 0xF0) == 0xE0) {
        extra = 2;
        u = b & 0x0F;
    } else if ((b & 0xF8) == 0xF0) {
        extra = 3;
        u = b & 0x07;
    } else {
        // A stray continuation byte or an impossible lead: one byte is consumed, so callers' loops
        // still advance.
        return '?';
    }
    for (int k = 0; k < extra; ++k) {
        // The byte that breaks the sequence is not consumed and starts the next character: 0xD0
        // followed by "A" reads as '?', then 'A'.
        if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return '?';
        u = (u << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
    }
    return u;
}

std::string utf8_to_cp866(std::string_view utf8) {
    std::string out;
    // Enough without regrowth: each code point takes at least one byte and yields exactly one.
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();)
        out += static_cast<char>(unicode_to_cp866(next_code_point(utf8, i)));
    return out;
}

std::string cp866_to_utf8(std::string_view cp) {
    std::string out;
    // Only an estimate: Cyrillic letters take two bytes, box characters three, and the string
    // grows if needed.
    out.reserve(cp.size() * 2);
    for (char c : cp) append_utf8(out, cp866_to_unicode(static_cast<uint8_t>(c)));
    return out;
}

// A malformed sequence counts as one, like the '?' it becomes, so this equals the size of
// utf8_to_cp866's result.
int utf8_length(std::string_view utf8) {
    int n = 0;
    for (std::size_t i = 0; i < utf8.size();) {
        next_code_point(utf8, i);
        ++n;
    }
    return n;
}

bool well_formed_utf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        // Length 0 marks a byte that cannot lead: a continuation byte, 0xC0 or 0xC1, which could
        // only encode values below 0x80, or anything from 0xF5 up.
        const std::size_t len = c < 0x80                 ? 1
                                : c >= 0xC2 && c <= 0xDF ? 2
                                : c >= 0xE0 && c <= 0xEF ? 3
                                : c >= 0xF0 && c <= 0xF4 ? 4
                                                         : 0;
        // Must come before the loop, which reads s[i + k] without a bounds check of its own.
        if (len == 0 || i + len > s.size()) return false;
        for (std::size_t k = 1; k < len; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += len;
    }
    return true;
}

// n counts copies, not bytes: ten of "─" make 30 bytes but ten cells.
std::string repeat(std::string_view s, int n) {
    std::string r;
    for (int i = 0; i < n; ++i) r += s;
    return r;
}

}  // namespace dplane
