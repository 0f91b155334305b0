#include "platform/term/charset.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

#include "model/cp866.hpp"

namespace dplane::platform::term {

namespace {

// The DEC special graphics character that stands for a box or shade
// character: double and mixed lines as single ones, every shade and block
// as the checkerboard, the full block as the solid one.
constexpr std::array<std::pair<char32_t, char>, 52> kLineDrawing = {{
    {U'─', 'q'}, {U'│', 'x'}, {U'┌', 'l'}, {U'┐', 'k'}, {U'└', 'm'}, {U'┘', 'j'}, {U'├', 't'},
    {U'┤', 'u'}, {U'┬', 'w'}, {U'┴', 'v'}, {U'┼', 'n'}, {U'═', 'q'}, {U'║', 'x'}, {U'╔', 'l'},
    {U'╗', 'k'}, {U'╚', 'm'}, {U'╝', 'j'}, {U'╠', 't'}, {U'╣', 'u'}, {U'╦', 'w'}, {U'╩', 'v'},
    {U'╬', 'n'}, {U'╒', 'l'}, {U'╓', 'l'}, {U'╕', 'k'}, {U'╖', 'k'}, {U'╘', 'm'}, {U'╙', 'm'},
    {U'╛', 'j'}, {U'╜', 'j'}, {U'╞', 't'}, {U'╟', 't'}, {U'╡', 'u'}, {U'╢', 'u'}, {U'╤', 'w'},
    {U'╥', 'w'}, {U'╧', 'v'}, {U'╨', 'v'}, {U'╪', 'n'}, {U'╫', 'n'}, {U'░', 'a'}, {U'▒', 'a'},
    {U'▓', 'a'}, {U'▀', 'a'}, {U'▄', 'a'}, {U'▌', 'a'}, {U'▐', 'a'}, {U'█', '0'}, {U'°', 'f'},
    {U'±', 'g'}, {U'·', '~'}, {U'π', '{'},
}};

// Plain letters for the few other characters the screens use.
constexpr std::array<std::pair<char32_t, char>, 14> kAscii = {{
    {U'×', 'x'},
    {U'²', '2'},
    {U'√', 'V'},
    {U'№', 'N'},
    {U'►', '>'},
    {U'◄', '<'},
    {U'▲', '^'},
    {U'▼', 'v'},
    {U'↑', '^'},
    {U'↓', 'v'},
    {U'→', '>'},
    {U'←', '<'},
    {U'•', '*'},
    {U'■', '#'},
}};

char ascii_for(char32_t u) {
    for (const auto& [from, to] : kAscii)
        if (from == u) return to;
    return '?';
}

// These escape sequences switch the terminal to DEC special graphics and back to ASCII; while the
// first is in force, a 'q' shows as a horizontal line.
constexpr std::string_view DEC_ON = "\x1b(0", DEC_OFF = "\x1b(B";

// 0 means no line-drawing form, which sends convert on to ascii_for.
char line_drawing(char32_t u) {
    for (const auto& [from, to] : kLineDrawing)
        if (from == u) return to;
    return 0;
}

// Drops punctuation and case, so "utf-8" and "UTF8" both become "UTF8".
std::string upper_alnum(std::string_view s) {
    std::string out;
    for (char c : s)
        if (std::isalnum(static_cast<unsigned char>(c)))
            out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

std::string charset_from_environment(const char* dplane_charset, const char* lc_all,
                                     const char* lc_ctype, const char* lang) {
    if (dplane_charset && *dplane_charset) return dplane_charset;
    // An empty variable counts as unset. The first one set decides alone: LC_ALL=C gives no
    // charset even when LANG names one.
    const char* locale = lc_all && *lc_all ? lc_all : lc_ctype && *lc_ctype ? lc_ctype : lang;
    if (!locale) return {};
    std::string_view l = locale;
    const auto at = l.find('@');
    // The modifier goes first, then all up to the dot: "ru_RU.KOI8-R@x" gives "KOI8-R".
    if (at != std::string_view::npos) l = l.substr(0, at);
    const auto dot = l.find('.');
    if (dot == std::string_view::npos) return {};
    return std::string(l.substr(dot + 1));
}

bool is_utf8(std::string_view charset) {
    return upper_alnum(charset) == "UTF8";
}

std::string charset_refusal(std::string_view charset) {
    return "dplane: the terminal's character set " + std::string(charset) +
           " has no Cyrillic letters, and every screen of the program is in Russian.\n"
           "Start it in a UTF-8 locale (LANG=C.UTF-8 or LANG=ru_RU.UTF-8), or in one whose "
           "character set\nis KOI8-R, CP866, CP1251 or ISO-8859-5 (LANG=ru_RU.KOI8-R); "
           "DPLANE_CHARSET=UTF-8 makes it\nwrite UTF-8 whatever the locale says.\n";
}

std::unique_ptr<OutputCharset> OutputCharset::open(const std::string& charset) {
    const iconv_t cd = iconv_open(charset.c_str(), "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) return nullptr;
    // Owned from here on, so the early return below closes the descriptor too.
    std::unique_ptr<OutputCharset> cs(new OutputCharset(cd));
    // Four letters, the ends of the alphabet among them in both cases, stand for the whole of it.
    for (char32_t u : {U'Ж', U'ж', U'Я', U'я'})
        if (!cs->has(u)) return nullptr;
    return cs;
}

OutputCharset::~OutputCharset() {
    iconv_close(cd_);
}

// An empty result is cached as well, so a lacking character is not tried again. The reference
// stays valid as the cache grows, since unordered_map does not move its elements.
const std::string& OutputCharset::native(char32_t u) {
    const auto it = cache_.find(u);
    if (it != cache_.end()) return it->second;
    std::string in;
    append_utf8(in, u);
    std::array<char, 16> buf{};
    char* src = in.data();
    std::size_t src_left = in.size();
    char* dst = buf.data();
    std::size_t dst_left = buf.size();
    // Back to the initial state, so that an earlier failed conversion cannot affect this one.
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    // The result counts characters converted irreversibly; only 0 is accepted below.
    const std::size_t r = iconv(cd_, &src, &src_left, &dst, &dst_left);
    std::string bytes;
    // A set that takes the character only "approximately" counts as lacking it.
    if (r == 0 && src_left == 0) bytes.assign(buf.data(), buf.size() - dst_left);
    return cache_.emplace(u, std::move(bytes)).first->second;
}

bool OutputCharset::has(char32_t u) {
    return !native(u).empty();
}

void OutputCharset::convert(std::string_view utf8, std::string& out) {
    // Whether the output so far leaves line drawing on; a run of box characters shares one switch,
    // so "──" becomes DEC_ON, "qq", DEC_OFF.
    bool dec = false;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        // ASCII needs no lookup, but line drawing must end first, or letters and escape sequences
        // would follow in the wrong set.
        if (c < 0x80) {
            if (dec) out += DEC_OFF;
            dec = false;
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        // Moves i past the character, which is why this branch has no increment of its own.
        const char32_t u = next_code_point(utf8, i);
        if (const std::string& b = native(u); !b.empty()) {
            if (dec) out += DEC_OFF;
            dec = false;
            out += b;
        } else if (const char d = line_drawing(u)) {
            if (!dec) out += DEC_ON;
            dec = true;
            out += d;
        } else {
            if (dec) out += DEC_OFF;
            dec = false;
            out += ascii_for(u);
        }
    }
    // Each call ends in the ordinary set, as the next one starts with dec false.
    if (dec) out += DEC_OFF;
}

}  // namespace dplane::platform::term
