#pragma once
#include <memory>

#include "platform/driver.hpp"

namespace dplane::platform {

// The driver for a desktop window; nullptr when no window can be opened.
std::unique_ptr<Driver> make_window_driver();

}  // namespace dplane::platform
