// What the terminal driver makes of the bytes terminals send.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/term/key_decoder.hpp"

using dplane::platform::KeyEvent;
using dplane::platform::term::KeyDecoder;

namespace {

std::vector<KeyEvent> decode(const std::string& bytes, KeyDecoder d = KeyDecoder()) {
    d.feed(bytes, 0);
    d.tick(1000);
    std::vector<KeyEvent> out;
    KeyEvent ev;
    while (d.next(ev)) out.push_back(ev);
    return out;
}

std::string show(const std::vector<KeyEvent>& evs) {
    std::string s;
    for (const auto& e : evs)
        s += '(' + std::to_string(e.scan) + ',' + std::to_string(e.ascii) + ')';
    return s;
}

struct Case {
    const char* what;
    std::string bytes;
    std::vector<KeyEvent> keys;
};

constexpr KeyEvent K(int scan, int ascii = 0) {
    return {scan, ascii};
}

TEST(TermKeys, EveryFormTerminalsSend) {
    const std::vector<Case> cases = {
        // F1..F10: SS3, CSI, the Linux console, modified.
        {"F1 SS3", "\x1bOP", {K(59)}},
        {"F2 SS3", "\x1bOQ", {K(60)}},
        {"F3 SS3", "\x1bOR", {K(61)}},
        {"F4 SS3", "\x1bOS", {K(62)}},
        {"F1 CSI", "\x1b[11~", {K(59)}},
        {"F4 CSI", "\x1b[14~", {K(62)}},
        {"F5", "\x1b[15~", {K(63)}},
        {"F6", "\x1b[17~", {K(64)}},
        {"F7", "\x1b[18~", {K(65)}},
        {"F8", "\x1b[19~", {K(66)}},
        {"F9", "\x1b[20~", {K(67)}},
        {"F10", "\x1b[21~", {K(68)}},
        {"F1 console", "\x1b[[A", {K(59)}},
        {"F5 console", "\x1b[[E", {K(63)}},
        {"F1 CSI letter", "\x1b[P", {K(59)}},
        {"Shift+F1", "\x1b[1;2P", {K(59)}},
        {"Shift+F1 old xterm", "\x1bO2P", {K(59)}},
        {"Ctrl+F5", "\x1b[15;5~", {K(63)}},
        {"F10 rxvt shift", "\x1b[21$", {K(68)}},
        // The cursor block in normal and application mode.
        {"Up", "\x1b[A", {K(72)}},
        {"Down app", "\x1bOB", {K(80)}},
        {"Right", "\x1b[C", {K(77)}},
        {"Left app", "\x1bOD", {K(75)}},
        {"Ctrl+Up", "\x1b[1;5A", {K(72)}},
        {"Home CSI H", "\x1b[H", {K(71)}},
        {"Home SS3", "\x1bOH", {K(71)}},
        {"Home vt220", "\x1b[1~", {K(71)}},
        {"Home rxvt", "\x1b[7~", {K(71)}},
        {"End CSI F", "\x1b[F", {K(79)}},
        {"End SS3", "\x1bOF", {K(79)}},
        {"End vt220", "\x1b[4~", {K(79)}},
        {"End rxvt", "\x1b[8~", {K(79)}},
        {"PgUp", "\x1b[5~", {K(73)}},
        {"PgDn", "\x1b[6~", {K(81)}},
        {"Delete", "\x1b[3~", {K(83)}},
        // The keypad in application mode: cursor scan codes, ASCII digits.
        {"KP0", "\x1bOp", {K(82, '0')}},
        {"KP1", "\x1bOq", {K(79, '1')}},
        {"KP2", "\x1bOr", {K(80, '2')}},
        {"KP3", "\x1bOs", {K(81, '3')}},
        {"KP4", "\x1bOt", {K(75, '4')}},
        {"KP5", "\x1bOu", {K(76, '5')}},
        {"KP6", "\x1bOv", {K(77, '6')}},
        {"KP7", "\x1bOw", {K(71, '7')}},
        {"KP8", "\x1bOx", {K(72, '8')}},
        {"KP9", "\x1bOy", {K(73, '9')}},
        {"KP point", "\x1bOn", {K(83, '.')}},
        {"KP Enter", "\x1bOM", {K(28, 13)}},
        // Alt as an Esc prefix.
        {"Alt+x", "\x1bx", {K(45)}},
        {"Alt+X", "\x1bX", {K(45)}},
        {"Alt+ч (Russian layout)", "\x1b\xd1\x87", {K(45)}},
        {"Alt+1",
         "\x1b"
         "1",
         {K(120)}},
        {"Alt+.", "\x1b.", {}},
        {"Alt+x as eight-bit meta", "\xc3\xb8", {K(45)}},
        // Control keys.
        {"Backspace DEL", "\x7f", {K(14, 8)}},
        {"Backspace ^H", "\x08", {K(14, 8)}},
        {"Enter CR", "\r", {K(28, 13)}},
        {"Enter LF", "\n", {K(28, 13)}},
        {"Tab", "\t", {K(15, 9)}},
        {"Shift+Tab", "\x1b[Z", {K(15)}},
        {"Ctrl+A", "\x01", {K(30, 1)}},
        // Characters with the scan code of their key.
        {"letters of the table",
         "EqPac",
         {K(18, 'E'), K(16, 'q'), K(25, 'P'), K(30, 'a'), K(46, 'c')}},
        {"digits", "190", {K(2, '1'), K(10, '9'), K(11, '0')}},
        {"= and blank", "= ", {K(13, '='), K(57, ' ')}},
        {"semicolon is not F1", ";", {K(39, ';')}},
        // Russian letters: code page 866 with their ЙЦУКЕН place.
        {"й", "\xd0\xb9", {K(16, 0xA9)}},
        {"Ч", "\xd0\xa7", {K(45, 0x97)}},
        {"ё", "\xd1\x91", {K(41, 0xF1)}},
        {"№ has no place", "\xe2\x84\x96", {K(0, 0xFC)}},
        {"a character the code page lacks", "\xe2\x82\xac", {}},
        // Unknown sequences and replies are dropped, never typed.
        {"unknown tilde", "\x1b[99~a", {K(30, 'a')}},
        {"bracketed paste mark", "\x1b[200~", {}},
        {"mouse release (the mouse has its own test)", "\x1b[<0;10;5m", {}},
        {"device attributes", "\x1b[?62;4;22c", {}},
        {"kitty reply", "\x1b_Gi=31;OK\x1b\\x", {K(45, 'x')}},
        {"unknown SS3", "\x1bOz", {}},
        {"CSI broken by a control", "\x1b[12\rq", {K(28, 13), K(16, 'q')}},
        {"bad UTF-8",
         "\xff\xc3(\x80",
         {
             K(10, '('),
         }},
        // A lone Esc, told apart from a sequence.
        {"Esc", "\x1b", {K(1, 27)}},
        {"Esc Esc", "\x1b\x1b", {K(1, 27), K(1, 27)}},
        {"Esc then Up", "\x1b\x1b[A", {K(1, 27), K(72)}},
        {"two keys at once", "\x1bOP\x1b[B", {K(59), K(80)}},
    };
    for (const auto& c : cases) EXPECT_EQ(show(decode(c.bytes)), show(c.keys)) << c.what;
}

TEST(TermKeys, EscTimeoutWithClock) {
    KeyDecoder d;
    KeyEvent ev;
    d.feed("\x1b", 1000);
    EXPECT_FALSE(d.next(ev));
    EXPECT_EQ(d.deadline(), 1000 + KeyDecoder::ESC_TIMEOUT_MS);
    d.tick(1000 + KeyDecoder::ESC_TIMEOUT_MS - 1);
    EXPECT_FALSE(d.next(ev));
    d.tick(1000 + KeyDecoder::ESC_TIMEOUT_MS);
    ASSERT_TRUE(d.next(ev));
    EXPECT_EQ(ev, K(1, 27));
    EXPECT_EQ(d.deadline(), -1);

    // A sequence split over two reads is still one key.
    d.feed("\x1b[", 2000);
    d.feed("1", 2010);
    d.feed("5~", 2020);
    ASSERT_TRUE(d.next(ev));
    EXPECT_EQ(ev, K(63));

    // An x long after the Esc is Esc and x, not Alt+X.
    d.feed("\x1b", 3000);
    d.feed("x", 3200);
    ASSERT_TRUE(d.next(ev));
    EXPECT_EQ(ev, K(1, 27));
    ASSERT_TRUE(d.next(ev));
    EXPECT_EQ(ev, K(45, 'x'));

    // A half sequence that never ends is dropped, and what follows decodes.
    d.feed("\x1b[1;", 4000);
    d.tick(4100);
    EXPECT_FALSE(d.next(ev));
    d.feed("a", 4200);
    ASSERT_TRUE(d.next(ev));
    EXPECT_EQ(ev, K(30, 'a'));
}

// The kitty keyboard protocol with escape codes disambiguated: each key the
// program uses comes out as the pair its legacy form gives.
TEST(TermKeys, KittyProtocolFormsAsTheLegacyOnes) {
    const std::vector<Case> cases = {
        {"Esc", "\x1b[27u", {K(1, 27)}},
        {"Esc with a modifier", "\x1b[27;5u", {K(1, 27)}},
        {"Esc, release reported", "\x1b[27;1:3u", {}},
        {"Esc, press and repeat", "\x1b[27;1:1u\x1b[27;1:2u", {K(1, 27), K(1, 27)}},
        {"Enter", "\x1b[13u", {K(28, 13)}},
        {"Alt+Enter", "\x1b[13;3u", {K(28, 13)}},
        {"Tab", "\x1b[9u", {K(15, 9)}},
        {"Shift+Tab", "\x1b[9;2u", {K(15)}},
        {"Backspace", "\x1b[127u", {K(14, 8)}},
        {"Ctrl+Backspace", "\x1b[127;5u", {K(14, 8)}},
        {"Alt+x", "\x1b[120;3u", {K(45)}},
        {"Alt+X (Shift)", "\x1b[120;4u", {K(45)}},
        {"Alt+X with alternates", "\x1b[120:88;4u", {K(45)}},
        {"Alt+ч", "\x1b[1095;3u", {K(45)}},
        {"Alt+1", "\x1b[49;3u", {K(120)}},
        {"Ctrl+A", "\x1b[97;5u", {K(30, 1)}},
        {"Ctrl+Shift+A", "\x1b[97;6u", {K(30, 1)}},
        {"Ctrl+[", "\x1b[91;5u", {K(1, 27)}},
        {"Ctrl+X", "\x1b[120;5u", {K(45, 24)}},
        {"Ctrl+Alt+F", "\x1b[102;7u", {K(33, 6)}},
        {"Ctrl+6", "\x1b[54;5u", {K(7, 0x1E)}},
        {"text reported as a key", "\x1b[97;2u", {K(30, 'A')}},
        {"lock modifiers set", "\x1b[120;195u", {K(45)}},
        // The keypad: keys of their own, as the SS3 forms give them.
        {"KP0", "\x1b[57399u", {K(82, '0')}},
        {"KP7", "\x1b[57406u", {K(71, '7')}},
        {"KP9", "\x1b[57408u", {K(73, '9')}},
        {"KP point", "\x1b[57409u", {K(83, '.')}},
        {"KP /", "\x1b[57410u", {K(53, '/')}},
        {"KP Enter", "\x1b[57414u", {K(28, 13)}},
        {"KP Left (Num Lock off)", "\x1b[57417u", {K(75)}},
        {"KP PgDn", "\x1b[57422u", {K(81)}},
        {"KP Begin", "\x1b[57427u", {K(76)}},
        // The cursor block and F keys keep their legacy forms in this mode.
        {"Up", "\x1b[A", {K(72)}},
        {"Alt+Up", "\x1b[1;3A", {K(72)}},
        {"F1", "\x1b[P", {K(59)}},
        {"F3", "\x1b[13~", {K(61)}},
        {"F12", "\x1b[24~", {K(134)}},
        {"Home", "\x1b[H", {K(71)}},
        {"PgUp", "\x1b[5~", {K(73)}},
        // Noise: keys without a meaning here, broken numbers, replies.
        {"Caps Lock", "\x1b[57358u", {}},
        {"F13", "\x1b[57376u", {}},
        {"a code past Unicode", "\x1b[99999999u", {}},
        {"a number too long", "\x1b[123456789012345678901u", {}},
        {"no number", "\x1b[;5u", {}},
        {"a control code", "\x1b[1u", {}},
        {"flags reply", "\x1b[?1u", {}},
        {"then a key", "\x1b[?1u\x1b[27u", {K(1, 27)}},
    };
    for (const auto& c : cases) EXPECT_EQ(show(decode(c.bytes)), show(c.keys)) << c.what;
}

// In the kitty protocol Esc is known the moment its sequence is read; a lone
// Esc byte waits for the timeout, which the environment may set.
TEST(TermKeys, EscAtOnceOrAfterItsTimeout) {
    KeyDecoder kitty;
    KeyEvent ev;
    kitty.feed("\x1b[27u", 500);
    ASSERT_TRUE(kitty.next(ev)) << "no tick needed";
    EXPECT_EQ(ev, K(1, 27));
    EXPECT_EQ(kitty.deadline(), -1);

    EXPECT_EQ(KeyDecoder::ESC_TIMEOUT_MS, 25);
    KeyDecoder slow(80);
    slow.feed("\x1b", 0);
    EXPECT_EQ(slow.deadline(), 80);
    slow.tick(79);
    EXPECT_FALSE(slow.next(ev));
    slow.tick(80);
    EXPECT_TRUE(slow.next(ev));

    struct Env {
        const char* value;
        int64_t ms;
    };
    for (const Env e : {Env{nullptr, 25}, Env{"", 25}, Env{"10", 10}, Env{"0", 0},
                        Env{"1000", 1000}, Env{"1001", 25}, Env{"-5", 25}, Env{"12ms", 25},
                        Env{"abc", 25}, Env{"99999999999999999999", 25}})
        EXPECT_EQ(dplane::platform::term::esc_timeout_from(e.value), e.ms)
            << (e.value ? e.value : "unset");
}

TEST(TermKeys, TerminfoSequencesComeFirst) {
    KeyDecoder d;
    d.add_sequence("\x1bOz", K(68));  // a terminal of its own kind
    d.add_sequence("\x1b[11~", K(62));
    EXPECT_EQ(show(decode("\x1bOz\x1b[11~\x1b[12~", d)), show({K(68), K(62), K(60)}));

    // A prefix of a known sequence waits for the rest.
    d.feed("\x1bO", 0);
    KeyEvent ev;
    EXPECT_FALSE(d.next(ev));
    d.feed("z", 10);
    ASSERT_TRUE(d.next(ev));
    EXPECT_EQ(ev, K(68));
}

TEST(TermKeys, RepliesAreNoted) {
    KeyDecoder d;
    d.feed("\x1b_Gi=31;OK\x1b\\\x1b[?1u\x1b[?62;22;4c", 0);
    EXPECT_TRUE(d.replies().kitty);
    EXPECT_TRUE(d.replies().keyboard);
    EXPECT_TRUE(d.replies().attributes);
    EXPECT_TRUE(d.replies().sixel);
    EXPECT_TRUE(d.empty());

    KeyDecoder plain;
    plain.feed("\x1b_Gi=31;ENOTSUPPORTED\x1b\\\x1b[?1;2c", 0);
    EXPECT_FALSE(plain.replies().kitty);
    EXPECT_FALSE(plain.replies().keyboard);
    EXPECT_TRUE(plain.replies().attributes);
    EXPECT_FALSE(plain.replies().sixel);
}

TEST(TermKeys, NoiseNeverHangsOrGrows) {
    KeyDecoder d;
    // A CSI that never ends, and a string that never ends.
    d.feed("\x1b[" + std::string(10000, '1'), 0);
    d.feed("\x1b_" + std::string(10000, 'x'), 0);
    d.tick(1000);
    EXPECT_EQ(d.deadline(), -1);
    d.feed("q", 2000);
    KeyEvent ev, last;
    while (d.next(ev)) last = ev;
    EXPECT_EQ(last, K(16, 'q'));
}

}  // namespace
