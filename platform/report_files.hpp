#pragma once
// The numbered files for reports: F12's dplane-NNN.png, Ctrl+E's .svg and
// .pdf of a graphics screen and .csv of a table share one count, so that a
// number names one screen whatever was written of it.
#include <string>
#include <string_view>

namespace dplane::platform {

inline constexpr int REPORT_NUMBER_MAX = 999;

// "dplane-007.svg"
std::string report_file_name(int number, std::string_view ext);

// The lowest number that no file of any of the kinds in `dir` has yet;
// 0 when all are taken.
int next_report_number(const std::string& dir);

// Writes the bytes as `path`, whole or not at all (a failure leaves no file
// and no stray one behind); false with the reason, for the screen.
bool write_report_file(const std::string& path, std::string_view bytes, std::string& why);

}  // namespace dplane::platform
