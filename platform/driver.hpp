#pragma once
// What a display driver (headless, terminal, window) sees of the program and
// what it gives back: frames to show, key events, the time of day.
#include <array>
#include <chrono>
#include <cstdint>

#include "model/keys.hpp"

namespace dplane::platform {

using dplane::KeyEvent;
using dplane::Mouse;
using dplane::mouse_event;
namespace key = dplane::key;

struct TimeOfDay {
    int hours = 0, minutes = 0, seconds = 0, hundredths = 0;
};

// The screen modes a driver may be asked to show.
enum class VideoMode {
    Text,  // 25 x 80 text screen, the mode found at start
    VGA,   // 640 x 480, 16 colours (0x12)
    EGA,   // 640 x 350, 16 colours (0x10)
    CGA2,  // 640 x 200, 2 colours (0x06)
    CGA4,  // 320 x 200, 4 colours, palette 1 (0x04)
};

inline constexpr int TEXT_ROWS = 25, TEXT_COLS = 80;

// The PC's 16 colours, 0xRRGGBB by colour index.
inline constexpr std::array<uint32_t, 16> PC_PALETTE = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

// One text cell: a code-page-866 character, text colour 0..31 (16..31 blink)
// and background 0..7.
struct Cell {
    uint8_t ch = ' ';
    uint8_t fg = 7;
    uint8_t bg = 0;
    friend bool operator==(const Cell&, const Cell&) = default;
};

struct TextFrame {
    std::array<Cell, TEXT_ROWS * TEXT_COLS> cells{};  // row-major, row 1 first
    bool cursor_on = true;
    int cursor_row = 1, cursor_col = 1;  // 1-based
    const Cell& at(int row, int col) const { return cells[(row - 1) * TEXT_COLS + (col - 1)]; }
};

// The texts of a graphics screen on the 25 x 80 grid: a cell holds a
// code-page-866 character in colour fg on bg (palette indices of the
// frame, 0..15), or ch 0 where only the picture shows.
struct TextLayer {
    TextLayer() { cells.fill(Cell{0, 0, 0}); }
    std::array<Cell, TEXT_ROWS * TEXT_COLS> cells;
    const Cell& at(int row, int col) const { return cells[(row - 1) * TEXT_COLS + (col - 1)]; }
    bool any() const {
        for (const Cell& c : cells)
            if (c.ch != 0) return true;
        return false;
    }
};

// The visible page of a graphics screen, palette-resolved by the display.
struct GraphicsFrame {
    int width = 0, height = 0;         // the mode's pixels
    const uint8_t* pixels = nullptr;   // width*height palette indices 0..15
    std::array<uint32_t, 16> rgb{};    // 0xRRGGBB for each index as shown now
    const TextLayer* layer = nullptr;  // its texts as characters
};

// What is on the screen now. Valid until the display changes.
struct Frame {
    VideoMode mode = VideoMode::Text;
    const TextFrame* text = nullptr;          // set in text mode
    const GraphicsFrame* graphics = nullptr;  // set in the graphics modes
};

class Driver {
  public:
    virtual ~Driver() = default;

    // Whether the driver can show a mode; the start-up falls back when not.
    virtual bool supports(VideoMode) const { return true; }

    // Show the frame. Called when the program polls or waits for a key.
    virtual void show(const Frame& frame) = 0;

    // Next key without waiting; false when none is waiting.
    virtual bool poll(KeyEvent& ev) = 0;

    // The key check of a computation between its steps (the Esc of a long
    // run): never waits. A driver that plays a script hands out only keys
    // that come before the next idle moment; a snap there belongs to the
    // wait that follows the computation, not to this check.
    virtual bool poll_busy(KeyEvent& ev) { return poll(ev); }

    // Sleeps in the operating system until timeout_ms has passed (-1: no
    // timeout; 0: only takes in the input already there). Returns early, as
    // soon as a key is waiting, the output was resized, a signal came or the
    // input closed; it may also return early for no such reason, so callers
    // poll and wait again with the time left. No fixed-interval polling: a
    // driver that blinks on its own (blinking text, the cursor) wakes itself
    // for each phase without returning. A key already waiting returns at once.
    virtual void wait(int timeout_ms) = 0;

    // Whether the frame shown at the next wait for a key is ever seen. Only
    // a driver that plays a script can tell that a key comes before anything
    // looks at the screen (no snap in between, or nothing left at all); the
    // program may then leave such a frame undrawn.
    virtual bool next_frame_seen() const { return true; }

    virtual TimeOfDay now() = 0;

    // A steady clock in microseconds (any origin) for telling a loop that
    // polls back to back from one that works between its polls. Reading it
    // moves no simulated clock.
    virtual int64_t steady_us() const {
        using namespace std::chrono;
        return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
    }

    // True once no key can ever come (the end of a key script, a closed
    // input); the program then ends as through an exit with flag 0.
    virtual bool input_closed() const { return false; }

    // Called once at the end of the program, before the exit line is written.
    virtual void shutdown() {}
};

}  // namespace dplane::platform
