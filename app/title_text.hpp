#pragma once
// The framed text of the text title screen: 24 rows of 80 characters.
#include <array>
#include <string>

namespace dplane::app {

// Row r (1..24) is element r-1, in UTF-8, 80 characters each.
const std::array<std::string, 24>& title_rows();

}  // namespace dplane::app
