#pragma once
// The colour-scheme and video-mode settings: the settings file (33 colour
// values, menu colours first, read at start) and the settings screen.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/state.hpp"
#include "platform/display.hpp"

namespace dplane::ui {

inline constexpr int SETTINGS_VALUES = 33;

// The settings file in folder dir, its name matched without regard to case
// ("dplane.dat" itself is preferred when several spellings exist); nothing
// when there is none.
std::optional<std::filesystem::path> find_settings_file(const std::filesystem::path& dir);

// Reads the 33 values free-form (separated by blanks, commas or line ends)
// into the colour records, in the file's order: DLGCOL 1..9, COLORS 14..24,
// COLORS 1..13. The records start from the defaults, so a short file or a
// value that is no integer of 16 bits leaves that value at its default; the
// values after a bad one are still read. Returns how many values were taken.
int read_settings_text(std::string_view text, State& s);

// The start-up's step: the defaults, then the settings file of dir if there
// is one. A file that cannot be read is like no file. True when one was found.
bool load_settings(State& s, const std::filesystem::path& dir);

// The file's two records for these colours: 25 and 8 values in fields of
// three characters, in the order the start-up reads them.
std::vector<std::string> settings_records(const DLGCOL_t& menu, const COLORS_t& colors);

// The name a save writes in dir: the settings file already there, whatever
// its spelling, so that the start-up reads what was saved; else DPLANE.DAT.
std::filesystem::path settings_save_path(const std::filesystem::path& dir);

// Writes the settings file of dir whole, or leaves the old one exactly as it
// was and returns false.
bool save_settings(const DLGCOL_t& menu, const COLORS_t& colors, const std::filesystem::path& dir);

// The settings screen: the menu colours DLGCOL (changed in place), the
// screen colours and the video mode VIDEO of the run, which cannot go above
// the index START that the start-up could set. The caller sets the mode.
void SETUPCOL(platform::Display& d, State& s, DLGCOL_t& DLGCOL, int32_t& START);

}  // namespace dplane::ui
