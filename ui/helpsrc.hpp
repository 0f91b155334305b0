#pragma once
// The help file's source: UTF-8 text of the help screens, compiled into the
// fixed records of dplane.hlp. A line "@ N" starts topic N (1, 2, ... in
// order); the 24 lines after it are its screen, each at most 80 characters
// (shorter ones are padded with blanks). Lines starting with "#" before a
// topic are comments.
#include <string>
#include <string_view>
#include <vector>

namespace dplane::ui {

inline constexpr int HELP_ROWS = 24, HELP_COLS = 80;
// Columns of line 1 the viewer writes its title over.
inline constexpr int HELP_TITLE_COL = 38, HELP_TITLE_LEN = 7;

// The records (code page 866, 1920 characters each) of the source, in topic
// order; false and a message naming the line when the source breaks a rule:
// a missing or out-of-order topic mark, a screen with too few lines, a line
// too long, a character the code page lacks, or text at columns 38..44 of
// line 1.
bool compile_help(std::string_view source, std::vector<std::string>& records, std::string& error);

}  // namespace dplane::ui
