// dplane: the command line, the choice of display, and the end of the
// program with its exit line.
#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "app/cli.hpp"
#include "app/title.hpp"
#include "model/state.hpp"
#include "platform/display.hpp"
#include "platform/headless.hpp"
#include "platform/term/term_driver.hpp"
#include "platform/window/window_driver.hpp"
#include "ui/kit.hpp"

namespace {

using namespace dplane;
using app::DisplayChoice;

// Blocks up to this size come from the heap and stay there once freed (the
// largest the C library allows: a full-screen window's picture fits).
constexpr int MALLOC_KEEP_BYTES = 32 << 20;

// The driver the options ask for; nullptr (with the reason on standard
// error) when none can be used. status gets the exit status for that case.
std::unique_ptr<platform::Driver> choose_driver(const app::Options& o, int& status) {
    status = 1;
    if (o.display == DisplayChoice::Headless) {
        platform::KeyScript script;
        std::string error;
        if (!o.keys.empty() && !platform::load_key_script(o.keys, script, error)) {
            std::cerr << "dplane: " << o.keys << ": " << error << "\n";
            status = 2;
            return nullptr;
        }
        std::string dir = o.snaps.empty() ? "." : o.snaps;
        std::error_code ec;
        std::filesystem::create_directories(dir, ec);
        if (!std::filesystem::is_directory(dir, ec)) {
            std::cerr << "dplane: the snap folder " << dir << " cannot be made\n";
            status = 2;
            return nullptr;
        }
        return std::make_unique<platform::HeadlessDriver>(std::move(script), dir);
    }
    if (o.display == DisplayChoice::Window ||
        (o.display == DisplayChoice::Auto && platform::graphical_display_present())) {
        std::string why;
        if (auto w = platform::make_window_driver(&why)) return w;
        std::cerr << "dplane: no window can be opened" << (why.empty() ? "" : " (" + why + ")")
                  << "; running in the terminal\n";
    }
    std::string refusal;
    if (auto t = platform::make_terminal_driver(&refusal)) return t;
    if (!refusal.empty()) {
        std::cerr << refusal;
        return nullptr;
    }
    std::cerr << "dplane: no display can be used: no window can be opened and standard "
                 "input and output are not a terminal (see dplane --help)\n";
    return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    // Frames, pictures and snaps are buffers of hundreds of kilobytes made
    // again for every redraw. By default each goes back to the system when
    // freed and comes back zeroed page by page at the next one: kept in the
    // heap instead, a redraw costs no page faults.
    mallopt(M_MMAP_THRESHOLD, MALLOC_KEEP_BYTES);
    mallopt(M_TRIM_THRESHOLD, 2 * MALLOC_KEEP_BYTES);
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    app::Options o = app::parse_args(args);
    if (!o.error.empty()) {
        std::cerr << "dplane: " << o.error << "\n" << app::usage_text();
        return 2;
    }
    if (o.help) {
        std::cout << app::usage_text();
        return 0;
    }
    if (o.version) {
        std::cout << app::version_text();
        return 0;
    }

    int status = 1;
    std::unique_ptr<platform::Driver> driver = choose_driver(o, status);
    if (!driver) return status;
    return app::run_on(*driver);
}
