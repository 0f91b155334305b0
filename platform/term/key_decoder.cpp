#include "platform/term/key_decoder.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <utility>

#include "model/cp866.hpp"
#include "platform/keys.hpp"

namespace dplane::platform::term {
namespace {

constexpr uint8_t ESC_BYTE = 0x1B;
// Longer than any key sequence; a longer fragment is noise and is dropped.
constexpr std::size_t MAX_SEQUENCE = 256;
constexpr std::size_t MAX_STRING = 4096;

constexpr KeyEvent NO_KEY{};
constexpr KeyEvent K_ESC{key::ESC, 27};
constexpr KeyEvent K_ENTER{key::ENTER, 13};
constexpr KeyEvent K_BACKSPACE{key::BACKSPACE, 8};
constexpr KeyEvent K_TAB{15, 9};
constexpr KeyEvent K_BACKTAB{15, 0};
constexpr KeyEvent K_INSERT{82, 0}, K_DELETE{83, 0}, K_CENTRE{76, 0};
constexpr KeyEvent K_F11{133, 0}, K_F12{134, 0};

constexpr KeyEvent bare(int32_t scan) {
    return {scan, 0};
}

// Alt with a key: letters give the letter's scan code, the main-row digits
// and - = the BIOS codes 120..131, anything else nothing.
KeyEvent alt_key(char32_t u) {
    if (u < 0x80) {
        const char c = static_cast<char>(u);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return bare(ascii_scan(u));
        if (c >= '1' && c <= '9') return bare(120 + (c - '1'));
        if (c == '0') return bare(129);
        if (c == '-') return bare(130);
        if (c == '=') return bare(131);
        return NO_KEY;
    }
    const int32_t scan = russian_scan(u);
    return scan ? bare(scan) : NO_KEY;
}

KeyEvent control_key(uint8_t b) {
    switch (b) {
        case '\r':
        case '\n':
            return K_ENTER;
        case '\t':
            return K_TAB;
        case 0x08:
            return K_BACKSPACE;
        case 0x1C:
            return {43, 0x1C};
        case 0x1D:
            return {27, 0x1D};
        case 0x1E:
            return {7, 0x1E};
        case 0x1F:
            return {12, 0x1F};
        default:
            break;
    }
    if (b >= 1 && b <= 26) return {ascii_scan(U'a' + b - 1), b};
    return NO_KEY;
}

// The CSI final bytes of the vt220 editing and function keys: CSI n ~.
KeyEvent tilde_key(int n) {
    switch (n) {
        case 1:
        case 7:
            return bare(key::HOME);
        case 2:
            return K_INSERT;
        case 3:
            return K_DELETE;
        case 4:
        case 8:
            return bare(key::END);
        case 5:
            return bare(key::PGUP);
        case 6:
            return bare(key::PGDN);
        case 11:
        case 12:
        case 13:
        case 14:
        case 15:
            return bare(key::F1 + (n - 11));
        case 17:
        case 18:
        case 19:
        case 20:
        case 21:
            return bare(key::F6 + (n - 17));
        case 23:
            return K_F11;
        case 24:
            return K_F12;
        default:
            return NO_KEY;
    }
}

// Final bytes shared by the CSI and SS3 forms (cursor block, F1..F4).
KeyEvent letter_key(char f) {
    switch (f) {
        case 'A':
            return bare(key::UP);
        case 'B':
            return bare(key::DOWN);
        case 'C':
            return bare(key::RIGHT);
        case 'D':
            return bare(key::LEFT);
        case 'H':
            return bare(key::HOME);
        case 'F':
            return bare(key::END);
        case 'E':
            return K_CENTRE;
        case 'P':
            return bare(key::F1);
        case 'Q':
            return bare(key::F2);
        case 'R':
            return bare(key::F3);
        case 'S':
            return bare(key::F4);
        default:
            return NO_KEY;
    }
}

// SS3 forms of the keypad in application mode: the key's scan code with
// its character, as the PC keypad gives them with Num Lock on.
KeyEvent keypad_key(char f) {
    static constexpr std::string_view finals = "pqrstuvwxynMkmjolX";
    static constexpr std::array<KeyEvent, 18> keys = {{{82, '0'},
                                                       {79, '1'},
                                                       {80, '2'},
                                                       {81, '3'},
                                                       {75, '4'},
                                                       {76, '5'},
                                                       {77, '6'},
                                                       {71, '7'},
                                                       {72, '8'},
                                                       {73, '9'},
                                                       {83, '.'},
                                                       {28, 13},
                                                       {78, '+'},
                                                       {74, '-'},
                                                       {55, '*'},
                                                       {53, '/'},
                                                       {83, ','},
                                                       {13, '='}}};
    if (auto p = finals.find(f); p != std::string_view::npos) return keys[p];
    return NO_KEY;
}

// The kitty keyboard protocol's numbers for keys without a character of
// their own: the keypad (Num Lock on, then off), reported apart from the
// main keys; the same scan and character pairs as its SS3 forms.
constexpr int32_t KITTY_KP_FIRST = 57399, KITTY_KP_LAST = 57427;

KeyEvent kitty_keypad_key(int32_t code) {
    static constexpr std::array<KeyEvent, KITTY_KP_LAST - KITTY_KP_FIRST + 1> keys = {{
        {82, '0'},      {79, '1'},       {80, '2'},     {81, '3'},      {75, '4'},  // KP_0..KP_4
        {76, '5'},      {77, '6'},       {71, '7'},     {72, '8'},      {73, '9'},  // KP_5..KP_9
        {83, '.'},      {53, '/'},       {55, '*'},     {74, '-'},      {78, '+'},  // . / * - +
        {28, 13},       {13, '='},       {83, ','},  // Enter = separator
        {key::LEFT, 0}, {key::RIGHT, 0}, {key::UP, 0},  {key::DOWN, 0}, {key::PGUP, 0},
        {key::PGDN, 0}, {key::HOME, 0},  {key::END, 0}, K_INSERT,       K_DELETE,
        K_CENTRE,
    }};
    if (code < KITTY_KP_FIRST || code > KITTY_KP_LAST) return NO_KEY;
    return keys[static_cast<std::size_t>(code - KITTY_KP_FIRST)];
}

// Modifier bits of the kitty protocol, after its value minus one.
constexpr int KMOD_SHIFT = 1, KMOD_ALT = 2, KMOD_CTRL = 4;
constexpr int KITTY_RELEASE = 3;  // the event type of a key let go

struct Csi {
    char priv = 0;  // a private marker < = > ? before the numbers
    bool intermediate = false;
    std::array<int, 4> p{};  // first numbers; 0 when absent
    char final = 0;
};

Csi parse_params(std::string_view body, char final) {
    Csi c;
    c.final = final;
    std::size_t i = 0;
    if (!body.empty() && body[0] >= '<' && body[0] <= '?') c.priv = body[i++];
    std::size_t k = 0;
    for (; i < body.size(); ++i) {
        const char ch = body[i];
        if (ch >= '0' && ch <= '9') {
            if (k < c.p.size() && c.p[k] < 100000) c.p[k] = c.p[k] * 10 + (ch - '0');
        } else if (ch == ';' || ch == ':') {
            ++k;
        } else if (ch >= 0x20 && ch <= 0x2F) {
            c.intermediate = true;
        } else {
            c.priv = ch;  // stray marker inside: not a key
        }
    }
    return c;
}

}  // namespace

KeyEvent char_key(char32_t u) {
    if (u < 0x80) {
        if (u < 0x20 || u == 0x7F) return NO_KEY;
        return {ascii_scan(u), static_cast<int32_t>(u)};
    }
    const uint8_t c = unicode_to_cp866(u);
    if (c == '?') return NO_KEY;
    return {russian_scan(u), c};
}

int64_t esc_timeout_from(const char* value) {
    if (value == nullptr) return KeyDecoder::ESC_TIMEOUT_MS;
    const std::size_t n = std::strlen(value);
    int v = -1;
    const auto [end, err] = std::from_chars(value, value + n, v);
    if (err != std::errc() || end != value + n || n == 0 || v < 0 || v > 1000)
        return KeyDecoder::ESC_TIMEOUT_MS;
    return v;
}

KeyDecoder::KeyDecoder(int64_t esc_timeout_ms)
    : esc_timeout_ms_(std::clamp<int64_t>(esc_timeout_ms, 0, 1000)) {}

void KeyDecoder::add_sequence(std::string seq, KeyEvent ev) {
    if (seq.empty() || ev == NO_KEY) return;
    table_.push_back({std::move(seq), ev});
    // Longest first, so that a match is the longest one.
    std::stable_sort(table_.begin(), table_.end(),
                     [](const Entry& a, const Entry& b) { return a.seq.size() > b.seq.size(); });
}

void KeyDecoder::feed(std::string_view bytes, int64_t now_ms) {
    tick(now_ms);
    now_ms_ = now_ms;
    if (bytes.empty()) return;
    buf_.append(bytes);
    run(false);
    // The fragment waits for the next byte; the timeout counts from the last.
    pending_since_ = buf_.empty() ? -1 : now_ms;
}

void KeyDecoder::tick(int64_t now_ms) {
    now_ms_ = now_ms;
    if (pending_since_ >= 0 && now_ms - pending_since_ >= esc_timeout_ms_) {
        run(true);
        pending_since_ = -1;
    }
}

int64_t KeyDecoder::deadline() const {
    return pending_since_ < 0 ? -1 : pending_since_ + esc_timeout_ms_;
}

bool KeyDecoder::next(KeyEvent& ev) {
    if (events_.empty()) return false;
    ev = events_.front();
    events_.pop_front();
    return true;
}

void KeyDecoder::emit(KeyEvent ev) {
    if (ev != NO_KEY) events_.push_back(ev);
}

void KeyDecoder::run(bool timed_out) {
    while (!buf_.empty())
        if (decode_one(timed_out) == Step::NeedMore) break;
}

KeyDecoder::Step KeyDecoder::decode_one(bool timed_out) {
    if (skipping_) {
        // The rest of an over-long sequence, up to its final byte.
        const auto c = static_cast<uint8_t>(buf_[0]);
        if (c >= 0x20 && c <= 0x7E) {
            consume(1);
            if (c >= 0x40) skipping_ = false;
            return Step::Done;
        }
        skipping_ = false;
    }
    const std::string_view b = buf_;
    for (const auto& e : table_) {
        if (b.starts_with(e.seq)) {
            emit(e.ev);
            consume(e.seq.size());
            return Step::Done;
        }
    }
    if (!timed_out)
        for (const auto& e : table_)
            if (e.seq.size() > b.size() && std::string_view(e.seq).starts_with(b))
                return Step::NeedMore;

    const auto c = static_cast<uint8_t>(b[0]);
    if (c == ESC_BYTE) return decode_escape(timed_out);
    if (c == 0x7F) {
        emit(K_BACKSPACE);
        consume(1);
        return Step::Done;
    }
    if (c < 0x20) {
        emit(control_key(c));
        consume(1);
        return Step::Done;
    }
    if (c < 0x80) {
        emit(char_key(c));
        consume(1);
        return Step::Done;
    }
    return decode_utf8(timed_out, 0, false);
}

KeyDecoder::Step KeyDecoder::decode_escape(bool timed_out) {
    if (buf_.size() == 1) {
        if (!timed_out) return Step::NeedMore;
        emit(K_ESC);
        consume(1);
        return Step::Done;
    }
    const auto c = static_cast<uint8_t>(buf_[1]);
    if (c == '[') return decode_csi(2, timed_out);
    if (c == 'O') return decode_ss3(timed_out);
    if (c == '_') return decode_apc(timed_out);
    if (c < 0x20 || c == 0x7F) {
        // Esc, then a key of its own (another Esc, Enter, ...).
        emit(K_ESC);
        consume(1);
        return Step::Done;
    }
    if (c < 0x80) {
        emit(alt_key(c));
        consume(2);
        return Step::Done;
    }
    return decode_utf8(timed_out, 1, true);
}

KeyDecoder::Step KeyDecoder::decode_csi(std::size_t start, bool timed_out) {
    const std::string_view b = buf_;
    if (b.size() > start && b[start] == '[') {
        // The Linux console's F1..F5: ESC [ [ A .. ESC [ [ E.
        if (b.size() < start + 2) {
            if (!timed_out) return Step::NeedMore;
            consume(b.size());
            return Step::Done;
        }
        const char f = b[start + 1];
        if (f >= 'A' && f <= 'E') emit(bare(key::F1 + (f - 'A')));
        consume(start + 2);
        return Step::Done;
    }
    std::size_t i = start;
    while (i < b.size()) {
        const auto ch = static_cast<uint8_t>(b[i]);
        if (ch >= 0x40 && ch <= 0x7E) break;
        // rxvt ends shifted keys with $, elsewhere an intermediate byte.
        if (ch == '$' && i > start && b[i - 1] >= '0' && b[i - 1] <= '9' &&
            !(b[start] >= '<' && b[start] <= '?'))
            break;
        if (ch < 0x20 || ch > 0x7E) {
            // Broken off: drop what came so far, the byte starts anew.
            consume(i);
            return Step::Done;
        }
        if (i - start > MAX_SEQUENCE) {
            consume(i);
            skipping_ = true;
            return Step::Done;
        }
        ++i;
    }
    if (i == b.size()) {
        if (!timed_out) return Step::NeedMore;
        // ESC [ alone is Alt+[, which means nothing here; any fragment drops.
        consume(b.size());
        return Step::Done;
    }
    const std::string_view body = b.substr(start, i - start);
    const Csi csi = parse_params(body, b[i]);
    if (csi.priv == '?' && csi.final == 'c') {
        // Device attributes; 4 in the list is sixel graphics.
        replies_.attributes = true;
        std::size_t pos = 1;
        while (pos <= body.size()) {
            const std::size_t semi = std::min(body.find(';', pos), body.size());
            if (body.substr(pos, semi - pos) == "4") replies_.sixel = true;
            pos = semi + 1;
        }
    }
    if (csi.priv == '<' && !csi.intermediate && (csi.final == 'M' || csi.final == 'm')) {
        consume(i + 1);
        decode_mouse(csi.p[0], csi.p[1], csi.p[2], csi.final == 'm');
        return Step::Done;
    }
    // The kitty keyboard protocol's answer: its flags now.
    if (csi.priv == '?' && csi.final == 'u') replies_.keyboard = true;
    if (!csi.priv && !csi.intermediate && csi.final == 'u') {
        const std::string key_body(body);
        consume(i + 1);
        decode_csi_u(key_body);
        return Step::Done;
    }
    consume(i + 1);  // b and body end here
    if (csi.priv || csi.intermediate) return Step::Done;
    switch (csi.final) {
        case '~':
        case '^':
        case '$':
        case '@':
            emit(tilde_key(csi.p[0]));
            break;
        case 'Z':
            emit(K_BACKTAB);
            break;
        case 'G':
            emit(K_CENTRE);
            break;
        case 'P':
        case 'Q':
        case 'R':
        case 'S':
            // CSI 1;2P is a modified F1; other numbers are not keys.
            if (csi.p[0] <= 1) emit(letter_key(csi.final));
            break;
        default:
            emit(letter_key(csi.final));
            break;
    }
    return Step::Done;
}

// CSI < button ; column ; row M (pressed) or m (let go). The button's low
// bits name it (0 left, 2 right); 32 is a move with it held, 64 the wheel
// (64 up, 65 down). Shift, Alt and Ctrl (4, 8, 16) change nothing.
void KeyDecoder::decode_mouse(int button, int col, int row, bool release) {
    constexpr int MOTION = 32, WHEEL = 64, LEFT = 0, RIGHT = 2;
    if (col < 1 || row < 1) return;
    if (button & MOTION) return;
    const int which = button & 3;
    if (button & WHEEL) {
        if (!release && which <= 1)
            emit(mouse_event(which == 0 ? Mouse::WheelUp : Mouse::WheelDown, col, row));
        return;
    }
    if (which == LEFT && !release) {
        emit(mouse_event(clicks_.press(col, row, now_ms_), col, row));
    } else if (which == RIGHT) {
        if (!release) {
            dragging_ = true;
            drag_col_ = col;
            drag_row_ = row;
        } else if (dragging_) {
            dragging_ = false;
            KeyEvent ev = mouse_event(Mouse::Drag, col, row);
            ev.x0 = drag_col_;
            ev.y0 = drag_row_;
            emit(ev);
        }
    }
}

// CSI code[:alternates] ; modifiers[:event] ; text u: a key of the kitty
// keyboard protocol, made the pair the same key gives in the legacy forms.
void KeyDecoder::decode_csi_u(std::string_view body) {
    // The first number of the first field, and the two of the second; an
    // empty number is its default.
    auto number = [](std::string_view s, int32_t dflt) {
        int32_t v = 0;
        const auto [end, err] = std::from_chars(s.data(), s.data() + s.size(), v);
        return s.empty() || err != std::errc() || end != s.data() + s.size() ? dflt : v;
    };
    const std::size_t semi = body.find(';');
    const std::string_view key_field = body.substr(0, semi);
    const std::string_view mod_field =
        semi == std::string_view::npos ? std::string_view() : body.substr(semi + 1);
    const std::string_view mods_text = mod_field.substr(0, mod_field.find_first_of(";:"));
    const std::size_t colon = mod_field.substr(0, mod_field.find(';')).find(':');
    const int32_t code = number(key_field.substr(0, key_field.find(':')), -1);
    const int32_t mods = std::max(number(mods_text, 1) - 1, 0);
    const int32_t event =
        colon == std::string_view::npos
            ? 1
            : number(mod_field.substr(colon + 1, mod_field.find(';') - colon - 1), 1);
    if (code < 0 || event == KITTY_RELEASE) return;
    switch (code) {
        case 27:
            emit(K_ESC);
            return;
        case 13:
            emit(K_ENTER);
            return;
        case 9:
            emit(mods & KMOD_SHIFT ? K_BACKTAB : K_TAB);
            return;
        case 127:
        case 8:
            emit(K_BACKSPACE);
            return;
        default:
            break;
    }
    if (code >= KITTY_KP_FIRST && code <= KITTY_KP_LAST) {
        emit(kitty_keypad_key(code));
        return;
    }
    if (code < 0x20 || (code >= 0x7F && code < 0xA0) || code > 0x10FFFF) return;
    const auto u = static_cast<char32_t>(code);
    if (mods & KMOD_CTRL) {
        // Ctrl with a letter or one of @ [ \ ] ^ _: its control byte.
        const char32_t upper = u >= U'a' && u <= U'z' ? u - 0x20 : u;
        if (upper >= 0x40 && upper <= 0x5F) {
            const auto b = static_cast<uint8_t>(upper & 0x1F);
            emit(b == ESC_BYTE ? K_ESC : control_key(b));
        } else if (u == U'6' || u == U'-') {
            emit(control_key(u == U'6' ? 0x1E : 0x1F));
        }
        return;
    }
    if (mods & KMOD_ALT) {
        emit(alt_key(u));
        return;
    }
    // A key the terminal chose to report this way though it types a
    // character (Shift with a letter, say): the character.
    emit(char_key(mods & KMOD_SHIFT && u >= U'a' && u <= U'z' ? u - 0x20 : u));
}

KeyDecoder::Step KeyDecoder::decode_ss3(bool timed_out) {
    const std::string_view b = buf_;
    std::size_t i = 2;
    // Old xterms put modifiers in: ESC O 1 ; 2 P, or ESC O 2 P.
    while (i < b.size() && ((b[i] >= '0' && b[i] <= '9') || b[i] == ';') && i < 16) ++i;
    if (i == b.size()) {
        if (!timed_out) return Step::NeedMore;
        if (b.size() == 2) emit(alt_key('O'));
        consume(b.size());
        return Step::Done;
    }
    const char f = b[i];
    const auto fu = static_cast<uint8_t>(f);
    if (fu < 0x40 || fu > 0x7E) {
        consume(i);
        return Step::Done;
    }
    KeyEvent ev = letter_key(f);
    if (ev == NO_KEY) ev = keypad_key(f);
    emit(ev);
    consume(i + 1);
    return Step::Done;
}

KeyDecoder::Step KeyDecoder::decode_apc(bool timed_out) {
    // Application program command strings are only ever replies (the kitty
    // graphics query); they end with ST or BEL.
    const std::string_view b = buf_;
    std::size_t end = 2;
    std::size_t term_len = 0;
    for (; end < b.size(); ++end) {
        if (b[end] == '\a') {
            term_len = 1;
            break;
        }
        if (b[end] == '\x1b' && end + 1 < b.size() && b[end + 1] == '\\') {
            term_len = 2;
            break;
        }
    }
    if (term_len == 0) {
        if (!timed_out && b.size() < MAX_STRING) return Step::NeedMore;
        consume(b.size());
        return Step::Done;
    }
    const std::string_view body = b.substr(2, end - 2);
    if (body.starts_with("G") && body.find(";OK") != std::string_view::npos) replies_.kitty = true;
    consume(end + term_len);
    return Step::Done;
}

KeyDecoder::Step KeyDecoder::decode_utf8(bool timed_out, std::size_t at, bool alt) {
    const std::string_view b = buf_;
    const auto lead = static_cast<uint8_t>(b[at]);
    int extra;
    char32_t u;
    if (lead >= 0xC2 && lead <= 0xDF) {
        extra = 1;
        u = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        extra = 2;
        u = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        extra = 3;
        u = lead & 0x07;
    } else {
        consume(at + 1);
        return Step::Done;
    }
    for (int k = 1; k <= extra; ++k) {
        const std::size_t pos = at + static_cast<std::size_t>(k);
        if (pos >= b.size()) {
            if (!timed_out) return Step::NeedMore;
            consume(b.size());
            return Step::Done;
        }
        const auto cb = static_cast<uint8_t>(b[pos]);
        if ((cb & 0xC0) != 0x80) {
            consume(pos);  // the byte that broke it starts anew
            return Step::Done;
        }
        u = (u << 6) | (cb & 0x3F);
    }
    // xterm's eight-bit meta sends Alt+x as U+00F8: Alt with the letter 0x80
    // below. Code page 866 has none of these Latin letters, so none is lost.
    const bool meta_letter = (u >= 0xC1 && u <= 0xDA) || (u >= 0xE1 && u <= 0xFA);
    emit(alt ? alt_key(u) : meta_letter ? alt_key(u - 0x80) : char_key(u));
    consume(at + 1 + static_cast<std::size_t>(extra));
    return Step::Done;
}

}  // namespace dplane::platform::term
