#pragma once
// The headless driver, which runs the program in memory on a key script,
// and the parser of key scripts.
#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/driver.hpp"

namespace dplane::platform {

// One step of a key script: a key to hand out, or a snapshot to write.
struct ScriptItem {
    enum class Kind { Key, Snap };
    Kind kind = Kind::Key;
    KeyEvent key{};
    int line = 0;  // line of the script it came from
    friend bool operator==(const ScriptItem&, const ScriptItem&) = default;
};
using KeyScript = std::vector<ScriptItem>;

// The key of a token (Esc, F1, Alt+X, KP5, a single printable character
// ...), or none.
std::optional<KeyEvent> key_for_token(std::string_view token);
// The key that types a code-page-866 character (letters with their PC scan
// codes; characters without a key of their own get scan code 0).
KeyEvent key_for_char(unsigned char c);

// Whitespace-separated tokens, "quoted strings" typing their characters
// (UTF-8, typed as code page 866), Snap, # comments to the line end, and
// the mouse: Click X Y, DoubleClick X Y (a click, then the double click),
// WheelUp X Y, WheelDown X Y and Drag X1 Y1 X2 Y2 (the right button), in
// pixels of the screen shown, the numbers on the word's line. On an
// unknown token or an unclosed quote: false, and `error` names the line
// ("line 3: unknown token 'Foo'").
bool parse_key_script(std::string_view text, KeyScript& out, std::string& error);
// A key script is typed by hand; a larger file is refused.
inline constexpr std::size_t KEY_SCRIPT_MAX_BYTES = 1024 * 1024;

// parse_key_script on a file. An error too: a file that cannot be read, one
// that is no regular file (a folder, a device, a pipe) and one longer than
// KEY_SCRIPT_MAX_BYTES; `error` then says which.
bool load_key_script(const std::string& path, KeyScript& out, std::string& error);

class HeadlessDriver : public Driver {
  public:
    explicit HeadlessDriver(KeyScript script = {}, std::string snap_dir = ".");

    // Make supports() refuse a mode (tests of the start-up fallback).
    void refuse(VideoMode m) { refused_.insert(m); }

    bool supports(VideoMode m) const override { return !refused_.count(m); }
    void show(const Frame& frame) override;  // keeps it for snaps
    // Writes the snaps that come before the next key, then hands out the key.
    bool poll(KeyEvent& ev) override;
    // The next key when the script's next item is one; a snap stays in
    // place for the next wait.
    bool poll_busy(KeyEvent& ev) override;
    // Sleeps on the simulated clock only: with a key waiting (a script item
    // left) it returns at once; otherwise the clock moves on by exactly the
    // timeout (-1: the input is closed, so nothing to wait for).
    void wait(int timeout_ms) override;
    // Only a snap before the next key sees the frame.
    bool next_frame_seen() const override {
        return next_ < script_.size() && script_[next_].kind == ScriptItem::Kind::Snap;
    }
    // Starts at 12:00:00.00 and advances 1/100 s with every poll and reading,
    // so that a loop watching the clock always gets on.
    TimeOfDay now() override;
    int64_t steady_us() const override { return ms_ * 1000; }
    bool input_closed() const override { return next_ >= script_.size(); }

    // Writes snap k (k.png, k.txt and k.attr; for a graphics screen those
    // two from its text layer) of the frame last shown; false when a file cannot be written or
    // nothing was shown.
    bool snap();
    int snaps_written() const { return snaps_; }
    const Frame& last_frame() const { return frame_; }
    int shows() const { return shows_; }
    long long ticks() const { return ms_ / 10; }  // hundredths since 12:00

  private:
    KeyScript script_;
    std::string dir_;
    std::size_t next_ = 0;
    std::set<VideoMode> refused_;
    Frame frame_{};
    int snaps_ = 0, shows_ = 0;
    long long ms_ = 0;  // the simulated clock, milliseconds since 12:00
};

// The text of a text frame: 25 lines of 80 characters, UTF-8, each ended by
// '\n'; and its colours: 25 lines of 80 cells "FFB" (text colour in two hex
// digits, background in one).
std::string frame_text(const TextFrame& t);
std::string frame_attr(const TextFrame& t);

// A graphics frame's text layer as a text screen: its texts in their
// colours (palette indices), and a blank in the commonest colour of its
// pixels in every other cell.
TextFrame layer_frame(const GraphicsFrame& g);

}  // namespace dplane::platform
