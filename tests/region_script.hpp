#pragma once
// The region plot run on a key script in memory, with the screen and the
// plot's state kept at every key, for the tests of the plot and its keys.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "dpart/modes.hpp"
#include "model/state.hpp"
#include "platform/display.hpp"
#include "platform/headless.hpp"
#include "region/plot.hpp"
#include "ui/kit.hpp"

namespace dplane::testing_region {

// The screen when a key was read, and the plot's state then.
struct Shot {
    bool graphics = false;
    std::vector<uint8_t> px;  // the visible page, width x height, in graphics modes
    platform::TextFrame text{};
    bool cursor = false;  // the text cursor shown
    PLOTST_t plot;
    KTWIN_t win;
    int at(int x, int y) const { return px[static_cast<std::size_t>(y * 640 + x)]; }
};

class Camera : public platform::HeadlessDriver {
  public:
    using HeadlessDriver::HeadlessDriver;
    const platform::Display* d = nullptr;
    const State* s = nullptr;
    std::vector<Shot> shots;

    bool poll(platform::KeyEvent& ev) override {
        const bool got = HeadlessDriver::poll(ev);
        if (got && d && s) {
            Shot sh;
            sh.graphics = d->graphics();
            if (sh.graphics) {
                const uint8_t* p = d->page_pixels(d->visual_page());
                sh.px.assign(p, p + d->width() * d->height());
            }
            sh.text = d->text_screen();
            sh.cursor = d->cursor_shown();
            sh.plot = s->PLOT;
            sh.win = s->KTWIN;
            shots.push_back(std::move(sh));
        }
        return got;
    }
};

// Hands on nothing.
class NoModes : public ModeCalls {
  public:
    void region_plot(platform::Display&, State&, DLGCOL_t&, FixedText<80>&, PlotFrom) override {}
    void model(platform::Display&, State&, const PlainSystem&) override {}
};

struct PlotRun {
    std::vector<Shot> shots;  // shots[k]: the screen when key k was read
    bool ended = false;       // Alt+X, or the keys ran out
    bool text_after = false;  // the text screen was back when it ended
};

inline PlotRun run_region_plot(State& s, const std::string& keys, PlotFrom from, ModeCalls& modes) {
    platform::KeyScript script;
    std::string err;
    EXPECT_TRUE(platform::parse_key_script(keys, script, err)) << err;
    Camera cam(script);
    platform::Display d(cam);
    d.register_fonts("*.FON");  // as the start-up does
    cam.d = &d;
    cam.s = &s;
    PlotRun r;
    try {
        REGPLOT(d, s, s.MAIN.MENUCOL, s.MAIN.FNAME, from, modes);
    } catch (const ui::ProgramEnd&) {
        r.ended = true;
    }
    r.text_after = !d.graphics();
    r.shots = std::move(cam.shots);
    return r;
}

// A fresh display in the graphics mode of a screen `height` pixels high,
// with the plot's font.
inline void plot_mode(platform::Display& d, int height) {
    d.register_fonts("*.FON");
    d.set_video_mode(height == 480   ? platform::VideoMode::VGA
                     : height == 350 ? platform::VideoMode::EGA
                                     : platform::VideoMode::CGA2);
    d.set_font("COURIER h10 w8 f");
}

}  // namespace dplane::testing_region
