#pragma once
// The help viewer: one full screen of text per topic from the help file, a
// file of fixed 1920-character records in code page 866 (24 lines of 80).
#include <cstdint>
#include <filesystem>
#include <istream>
#include <string>
#include <vector>

#include "model/colours.hpp"
#include "model/state.hpp"
#include "platform/display.hpp"

namespace dplane::ui {

inline constexpr int HELP_RECORD = 1920;
inline constexpr const char* HELP_FILE = "dplane.hlp";

// Where the help file is looked for, in order: the current folder, the
// installed data folder (share/dplane under the install prefix), the same
// folder found from the running program (an install moved elsewhere), then
// the folder of the running program (where the build puts it).
std::vector<std::filesystem::path> help_file_places();

// Record `topic` (1-based) of the first help file that can be opened; false
// when none can, or that file has no whole record of that number.
bool read_help_record(int32_t topic, std::string& rec);
bool read_help_record(const std::filesystem::path& file, int32_t topic, std::string& rec);
// The same from the help file's bytes in a stream.
bool read_help_record(std::istream& in, int32_t topic, std::string& rec);

// Shows topic TOPIC until a key is pressed, then clears the screen to
// colour 0. TOPIC becomes -1, and nothing is drawn, when the help file cannot
// be opened or has no such record. Alt+X ends the program. A topic that goes
// on over a second page names its record as NEXT: PgDn turns to it (when the
// file has it) and PgUp back; any other key ends.
void HELPVIEW(platform::Display& d, const COLORS_t& colors, int32_t& TOPIC, int32_t NEXT = 0);

// How a screen says that its help page cannot be shown: the menus' box over
// the pattern (until any key), or two lines at the top in a pair of screen
// colour roles, over the screen or on a cleared one (Alt+X ends the program).
struct HelpNotice {
    enum class Form { Box, Lines } form = Form::Lines;
    int bg_role = scol::TERROR_BG, fg_role = scol::TERROR_TEXT;
    bool clear = false;
    int margin = 1;       // blanks before the first line
    int indent = 7;       // blanks before the second
    bool cursor = false;  // the text cursor shown while the lines wait for a key
};

// F1 on a screen: the topic's page, or the notice when the help file fails.
void help_or_notice(platform::Display& d, const COLORS_t& colors, const DLGCOL_t& COLS,
                    int32_t topic, const HelpNotice& notice);

}  // namespace dplane::ui
