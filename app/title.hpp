#pragma once
// Start-up, the graphic title screen and the text title screen with its keys.
#include <array>
#include <string>

#include "model/state.hpp"
#include "platform/display.hpp"

namespace dplane::app {

using platform::Display;

// The title screen's geometry for one video-mode index; the mode itself and
// its size come from the video-mode table (ui/video.hpp).
struct ModeRow {
    platform::VideoMode graph;  // the mode of the index for graphs
    platform::VideoMode title;  // the mode the title screen uses
    int width, height;          // of the title mode
    int band;                   // height of the strip at the bottom
    const char* initials_font;
    int step;  // between the words
    const char* rest_font;
    int x_rest, y_first;
    int band_step;     // between the lines of the bottom band
    bool four_colour;  // colours replaced as the 4-colour palette needs
};

// Row of index 1..3.
const ModeRow& mode_row(int index);

struct Rect {
    int x1, y1, x2, y2;
    friend bool operator==(const Rect&, const Rect&) = default;
};

struct TitlePanels {
    Rect band, left, right;
};

TitlePanels title_panels(const ModeRow& row);

// The start-up: start values, colours, the video mode with its fallback. False when no graphics
// mode can be set (the message is then on the text screen).
bool start_up(Display& d, State& s);

// The graphic title: fonts, the picture on page 1, a key. Alt+X ends the
// program through QUIT with flag 1. The picture is left undrawn when the
// driver knows it will not be seen.
void graphic_title(Display& d, State& s);

// Draws the picture of the graphic title in the current mode (index VIDEO).
void draw_graphic_title(Display& d, const State& s);

// Draws the framed text title screen; any results file still open is closed.
void draw_text_title(Display& d, State& s);

// The text title's key loop; it returns only through QUIT.
[[noreturn]] void title_loop(Display& d, State& s);

// The whole program on a display: start-up, both titles and the loop. Ends
// by throwing ui::ProgramEnd; returns only when no graphics mode can be set.
void run(Display& d, State& s);

// The program on a driver, as every main runs it: a state and a display of
// its own, the driver shut down however it ends; the exit status, with the
// closing line (or the no-graphics message) on standard output.
int run_on(platform::Driver& driver);

// Texts of the bottom band of the graphic title.
const std::array<std::string, 3>& band_lines();

inline constexpr const char* NO_GRAPHICS = " Графический режим не устанавливается!";

}  // namespace dplane::app
