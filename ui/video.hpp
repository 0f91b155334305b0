#pragma once
// The video modes by index 1..3: the graphics mode and its size for the
// plot, the graphs and the graph-colour screen, the title screen's mode
// (4 colours at index 3), the frames the plot and the graphs draw in, and
// the settings screen's line for the mode.
#include <string_view>

#include "platform/driver.hpp"

namespace dplane::ui {

struct PlotArea {
    int left, right, top, bottom;  // pixels
};

struct VideoRow {
    platform::VideoMode graph;  // the mode of the plot, the graphs and the graph colours
    int width, height;          // of the graph mode
    platform::VideoMode title;  // the mode the title screen uses
    int title_width, title_height;
    bool title_four_colour;  // the title replaces its colours for the 4-colour palette
    PlotArea plot;           // the region plot's frame
    PlotArea graph_frame;    // the frame of the graphs of characteristics
    std::string_view label;  // the settings screen's choice
};

inline constexpr VideoRow VIDEO_MODES[3] = {
    {platform::VideoMode::VGA,
     640,
     480,
     platform::VideoMode::VGA,
     640,
     480,
     false,
     {76, 608, 5, 445},
     {76, 564, 15, 463},
     "  VGA - 640*480, цветной     "},
    {platform::VideoMode::EGA,
     640,
     350,
     platform::VideoMode::EGA,
     640,
     350,
     false,
     {76, 608, 5, 316},
     {76, 564, 15, 333},
     "  EGA - 640*350, цветной     "},
    {platform::VideoMode::CGA2,
     640,
     200,
     platform::VideoMode::CGA4,
     320,
     200,
     true,
     {76, 608, 5, 169},
     {76, 564, 15, 183},
     "  CGA - 640*200, черно-белый "},
};

// The row of a video-mode index; an index outside 1..3 takes the nearest.
constexpr const VideoRow& video_row(int index) {
    return VIDEO_MODES[index < 1 ? 0 : index > 3 ? 2 : index - 1];
}

}  // namespace dplane::ui
