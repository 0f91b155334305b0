#pragma once
#include <memory>
#include <string>

#include "platform/driver.hpp"

namespace dplane::platform {

// The driver for a terminal; nullptr when standard input or output is not one
// (or is a dumb one). In a character set that cannot show the screens
// (DPLANE_CHARSET or the locale's) it is nullptr too, the terminal
// untouched, and refusal (when given) gets the message that says which
// locale to use.
std::unique_ptr<Driver> make_terminal_driver(std::string* refusal = nullptr);

}  // namespace dplane::platform
