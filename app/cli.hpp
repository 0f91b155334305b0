#pragma once
// The command line: which display to run on, and the automation options.
#include <string>
#include <vector>

namespace dplane::app {

enum class DisplayChoice { Auto, Terminal, Window, Headless };

struct Options {
    DisplayChoice display = DisplayChoice::Auto;
    std::string keys;   // key script (headless only); empty = no keys
    std::string snaps;  // folder for the snaps; empty = the current folder
    bool help = false;
    bool version = false;
    std::string error;  // set when the command line cannot be used
};

Options parse_args(const std::vector<std::string>& args);

std::string usage_text();
std::string version_text();

}  // namespace dplane::app
