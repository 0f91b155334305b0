#pragma once
// What the tests of the modelling mode and its studies share: a state as the
// program starts it, a screen run on a key script, the records as a file
// holds them, and the text fixtures under tests/data.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "model/cp866.hpp"
#include "model/state.hpp"
#include "modelling/model.hpp"
#include "platform/display.hpp"
#include "screen_script.hpp"
#include "ui/kit.hpp"

namespace dplane::testing_modelling {

// Start values and the default colours, as the program starts.
inline State fresh() {
    State s;
    init_start_values(s);
    set_default_colours(s);
    return s;
}

struct Outcome {
    std::vector<platform::TextFrame> shots;  // shots[k]: the screen when key k was read
    bool ended = false;                      // the program was ended (Alt+X, or keys ran out)
};

// A screen on a script driver; the end of the program is noted, not thrown.
inline Outcome run_script(const std::string& keys,
                          const std::function<void(platform::Display&)>& screen) {
    testing_ui::ScriptDriver drv(testing_ui::script_keys(keys));
    platform::Display d(drv);
    Outcome r;
    try {
        screen(d);
    } catch (const ui::ProgramEnd&) {
        r.ended = true;
    }
    r.shots = drv.screens;
    return r;
}

// W = num/den of the orders in BNDTAB as a caller hands it to the modelling
// mode: from the title screen (MODE 1) in the plain arrays as typed; from the
// D-partition as the plain form at (MAIN.K, MAIN.T) of a K,T form of free
// parts alone, which is W itself at any point.
inline PlainSystem handed(State& s, const Coefs& den, const Coefs& num,
                          ModelFrom from = ModelFrom::Dpartition) {
    KTCOEF_t& c = s.KTCOEF;
    if (from == ModelFrom::Title) {
        s.MODE = static_cast<int32_t>(ModelFrom::Title);
        const PlainSystem w = PlainSystem::from_title(s.BNDTAB.n, s.BNDTAB.m);
        w.den(c) = den;
        w.num(c) = num;
        return w;
    }
    for (Coefs* x : {&c.B, &c.C, &c.D, &c.E}) x->fill(0);
    c.A = num;
    c.F = den;
    return PlainSystem::at_point(c, s.BNDTAB.n, s.BNDTAB.m, {s.MAIN.K, s.MAIN.T});
}

// The modelling mode on w, as its callers open it.
inline Outcome run_model(State& s, const PlainSystem& w, const std::string& keys) {
    return run_script(keys, [&](platform::Display& d) { MODEL(d, s, w); });
}

// The modelling mode on W = num/den handed over from `from`.
inline Outcome run_model(State& s, const Coefs& den, const Coefs& num, const std::string& keys,
                         ModelFrom from = ModelFrom::Dpartition) {
    return run_model(s, handed(s, den, num, from), keys);
}

inline std::string at(const platform::TextFrame& f, int row, int col, int n) {
    return testing_ui::cells(f, row, col, n);
}

// The first shot from `from` on with the text at (row, col); -1 for none.
inline int find_shot(const std::vector<platform::TextFrame>& shots, std::size_t from, int row,
                     int col, const std::string& text) {
    for (std::size_t k = from; k < shots.size(); ++k)
        if (at(shots[k], row, col, utf8_length(text)) == text) return static_cast<int>(k);
    return -1;
}

// The records as the file holds them: code page 866, CR LF.
inline std::string as_file(const std::vector<std::string>& records) {
    std::string out;
    for (const auto& r : records) out += utf8_to_cp866(r) + "\r\n";
    return out;
}

// The records as a fixture holds them: UTF-8 lines ended by LF.
inline std::string lines_text(const std::vector<std::string>& records) {
    std::string t;
    for (const auto& r : records) t += r + "\n";
    return t;
}

// Compares with tests/data/<folder>/<name>; with DPLANE_REGEN set in the
// environment the fixture is written instead.
inline void expect_fixture(const std::string& folder, const std::string& text,
                           const std::string& name) {
    const std::filesystem::path p = std::filesystem::path(DPLANE_TEST_DATA) / folder / name;
    if (std::getenv("DPLANE_REGEN")) {
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
        return;
    }
    EXPECT_EQ(text, testing_ui::InTempDir::read(p)) << name;
}

}  // namespace dplane::testing_modelling
