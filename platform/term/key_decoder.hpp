#pragma once
// Turns the bytes a terminal sends into key events of the PC keyboard: the
// scan code of the key's position and its character in code page 866.
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "platform/driver.hpp"
#include "platform/mouse.hpp"

namespace dplane::platform::term {

// What the terminal told about itself in answer to the start-up queries.
struct TerminalReplies {
    bool attributes = false;  // the primary device attributes came back
    bool sixel = false;       // ... and they list sixel graphics
    bool kitty = false;       // the kitty graphics query was answered OK
    bool keyboard = false;    // the kitty keyboard protocol's flags came back
};

class KeyDecoder {
  public:
    // A lone Esc is a key only when nothing follows it within this time:
    // short enough to feel at once, long enough for a sequence a terminal
    // sends in one write. A terminal with the kitty keyboard protocol sends
    // Esc as a sequence of its own, which needs no wait.
    static constexpr int64_t ESC_TIMEOUT_MS = 25;

    explicit KeyDecoder(int64_t esc_timeout_ms = ESC_TIMEOUT_MS);

    // A sequence the terminal's description names for a key. It is tried
    // before the common forms, so an unusual terminal still decodes.
    void add_sequence(std::string seq, KeyEvent ev);

    // Bytes as they arrived at time now_ms (any clock, milliseconds).
    void feed(std::string_view bytes, int64_t now_ms);

    // Lets time pass: an Esc or a half sequence older than the timeout is
    // decided (a lone Esc becomes the Esc key, other fragments are dropped).
    void tick(int64_t now_ms);

    // When tick() has something to decide; -1 when nothing is pending.
    int64_t deadline() const;

    // Keys, and the mouse as the terminal reports it in its SGR form: its
    // events carry terminal cells (x the column, y the row, from 1), which
    // the driver turns into pixels of the screen shown. A double click is
    // two presses of the left button in one cell within
    // ClickPairer::DOUBLE_CLICK_MS on the clock of feed.
    bool next(KeyEvent& ev);
    bool empty() const { return events_.empty(); }

    const TerminalReplies& replies() const { return replies_; }

  private:
    enum class Step { Done, NeedMore };
    Step decode_one(bool timed_out);
    Step decode_escape(bool timed_out);
    Step decode_csi(std::size_t start, bool timed_out);
    void decode_csi_u(std::string_view body);
    void decode_mouse(int button, int col, int row, bool release);
    Step decode_ss3(bool timed_out);
    Step decode_apc(bool timed_out);
    Step decode_utf8(bool timed_out, std::size_t at, bool alt);
    void emit(KeyEvent ev);
    void consume(std::size_t n) { buf_.erase(0, n); }
    void run(bool timed_out);

    struct Entry {
        std::string seq;
        KeyEvent ev;
    };
    std::vector<Entry> table_;
    int64_t esc_timeout_ms_;
    std::string buf_;
    int64_t pending_since_ = -1;
    bool skipping_ = false;  // inside a sequence too long to be a key
    std::deque<KeyEvent> events_;
    int64_t now_ms_ = 0;  // of the bytes being decoded
    ClickPairer clicks_;
    bool dragging_ = false;  // the right button is down, since (drag_col_, drag_row_)
    int drag_col_ = 0, drag_row_ = 0;
    TerminalReplies replies_;
};

// The key event of a character typed alone: scan code of its key on the PC
// keyboard (Russian letters at their ЙЦУКЕН places), the code-page-866 code.
// {0, 0} for a character the code page lacks.
KeyEvent char_key(char32_t u);

// The Esc timeout for a value of the environment variable that overrides
// it: whole milliseconds 0..1000 (0: a lone Esc is Esc at once); anything
// else gives the default.
int64_t esc_timeout_from(const char* value);

}  // namespace dplane::platform::term
