#pragma once
#include <memory>

#include "platform/driver.hpp"

namespace dplane::platform {

// The driver for a terminal; nullptr when standard input or output is not one
// (or is a dumb one).
std::unique_ptr<Driver> make_terminal_driver();

}  // namespace dplane::platform
