#pragma once
// Which screen the program shows, told from what is on it: the text cells in
// text mode, the text rows read back from the pixels in the graphics modes.
// Each screen has the keys it takes, with weights, for the soak's key choice.
#include <array>
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/driver.hpp"

namespace dplane::soak {

// Kinds of keys a screen takes; a screen's profile weighs each.
enum class KeyClass : std::uint8_t {
    Arrows,  // Up Down Left Right
    Paging,  // Home End PgUp PgDn
    Enter,
    Esc,
    FKeys,    // F1..F10
    Digits,   // 0..9 . - + e E
    Letters,  // a..z, A..Z
    Russian,  // Cyrillic letters, code page 866
    YesNo,    // y n Y N and the Cyrillic Д Н
    Tab,
    Backspace,
    Keypad,  // KP0..KP9
    Space,
    Any,     // any key the program knows but Alt+X
    Quit,    // q Q, which leave the calculator (its Esc opens its help)
    Number,  // a whole number typed at once, often at a limit of the formats
    Count
};
inline constexpr std::size_t KEY_CLASSES = static_cast<std::size_t>(KeyClass::Count);
using Profile = std::array<std::uint8_t, KEY_CLASSES>;

// A screen: its name in the coverage report, whether it is a graphics one,
// the texts that tell it (all must be on it), and its profile.
struct ScreenSig {
    const char* name;
    bool graphics;
    std::array<const char*, 3> needles;
    Profile profile;
};

// Every screen the soak tells, most particular first; the last two are the
// unknown text and graphics screens.
const std::vector<ScreenSig>& screens();
std::size_t screen_index(std::string_view name);  // screens().size() for none

// The screen's text: 25 lines joined by '\n', UTF-8. Graphics frames are
// read back cell by cell through the text font; a cell without one glyph
// in one colour reads as a blank.
class ScreenReader {
  public:
    ScreenReader();
    std::string text(const platform::Frame& f) const;

  private:
    std::array<std::unordered_map<std::uint64_t, std::uint8_t>, 3> glyphs_;  // 16, 14, 8 rows
};

// Where a graphics screen came from, for telling it: "\n@" and the title
// row of the last text screen, "\n#" and the item highlighted on its menu
// bar (row 3). The graphics screens' own texts are not on the text grid.
std::string menu_context(const platform::TextFrame& t);
inline constexpr std::string_view START_CONTEXT = "\n@start";

// The index of the screen the text shows (a graphics screen's text is
// followed by its menu_context).
std::size_t identify(std::string_view text, bool graphics);

// A key of the class, from the generator.
KeyEvent draw_key(KeyClass c, std::mt19937_64& rng);
// Keys for the screen: its profile weighs the classes, and a small share
// goes to any key. One key, or the keys that type a number.
std::vector<KeyEvent> choose_keys(const ScreenSig& s, std::mt19937_64& rng);

// The key-script token of a key ("Enter", "F3", "KP5", "a", ...).
std::string key_token(KeyEvent k);

}  // namespace dplane::soak
