#pragma once
#include <memory>
#include <string>

#include "platform/driver.hpp"

namespace dplane::platform {

// The driver for a desktop window; nullptr when no window can be opened,
// and then, when why is given, SDL's reason in one line.
std::unique_ptr<Driver> make_window_driver(std::string* why = nullptr);

// Whether a graphical desktop seems to be there to open a window on.
bool graphical_display_present();

}  // namespace dplane::platform
