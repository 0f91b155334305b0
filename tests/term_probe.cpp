// A small program on the terminal driver for the tmux test: a framed text
// screen that reports the last key, a picture on "g", the cursor toggled by
// "c", the end by Esc or Alt+X, a crash on "!".
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "model/cp866.hpp"
#include "platform/term/term_driver.hpp"

using namespace dplane;
using namespace dplane::platform;

namespace {

// Rows and columns count from 1. The text is turned into CP866 first, so that one byte is one
// cell, and is cut at the right edge.
void put(TextFrame& f, int row, int col, const std::string& utf8, uint8_t fg, uint8_t bg) {
    const std::string cp = utf8_to_cp866(utf8);
    for (std::size_t i = 0; i < cp.size() && col + int(i) <= TEXT_COLS; ++i) {
        Cell& c = f.cells[std::size_t((row - 1) * TEXT_COLS + col - 1) + i];
        c = {static_cast<uint8_t>(cp[i]), fg, bg};
    }
}

void draw(TextFrame& f, const KeyEvent& last) {
    for (auto& c : f.cells) c = {0xB0, 7, 3};  // the background pattern
    put(f, 2, 20, "┌────────────────────────────────────┐", 15, 5);
    put(f, 3, 20, "│      Проверка терминала  м²        │", 15, 5);
    put(f, 4, 20, "└────────────────────────────────────┘", 15, 5);
    // Colour 30 is 16 + 14: the 16 makes the cell blink, the 14 is yellow.
    put(f, 6, 20, "Мигает", 30, 1);
    char buf[64];
    std::snprintf(buf, sizeof buf, "KEY %d %d", last.scan, last.ascii);
    put(f, 8, 20, std::string(buf) + "      ", 14, 1);
    put(f, 25, 1, std::string(80, ' '), 0, 7);
    put(f, 25, 1, "Esc - выход", 0, 7);
}

}  // namespace

int main() {
    auto drv = make_terminal_driver();
    if (!drv) {
        std::fprintf(stderr, "no terminal\n");
        return 2;
    }
    TextFrame text;
    text.cursor_row = 8;
    text.cursor_col = 40;
    std::vector<uint8_t> pixels(640 * 480);
    // Sixteen vertical bars 40 pixels wide, colours 0 to 15 from left to right.
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) pixels[std::size_t(y * 640 + x)] = uint8_t((x / 40) % 16);
    // The frame only points into the pixels, so the vector must outlive it and keep its size.
    GraphicsFrame pic{640, 480, pixels.data(), {}};
    for (int i = 0; i < 16; ++i) pic.rgb[std::size_t(i)] = uint32_t(i * 0x101010);
    bool graphics = false;
    KeyEvent last;
    for (;;) {
        draw(text, last);
        Frame frame;
        if (graphics) {
            frame.mode = VideoMode::VGA;
            frame.graphics = &pic;
        } else {
            frame.text = &text;
        }
        drv->show(frame);
        KeyEvent ev;
        if (!drv->poll(ev)) {
            // Asked before waiting, so that the loop ends once no more keys can come.
            if (drv->input_closed()) break;
            drv->wait(-1);
            continue;
        }
        // Both scan code and character must match; Alt+X carries the character 0.
        if (ev == KeyEvent{key::ESC, 27} || ev == KeyEvent{key::ALT_X, 0}) break;
        // A key other than "g" thus brings the text screen back.
        graphics = false;
        if (ev.ascii == 'g') graphics = true;
        if (ev.ascii == 'c') text.cursor_on = !text.cursor_on;
        if (ev.ascii == '!') std::raise(SIGSEGV);  // a crash
        last = ev;
    }
    // The driver is shut down first, so that the last line is printed after it has let go of the
    // screen.
    drv->shutdown();
    std::printf("Stop - Program terminated.\n");
    return 0;
}
