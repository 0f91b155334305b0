#include "platform/window/window_driver.hpp"

namespace dplane::platform {

std::unique_ptr<Driver> make_window_driver() { return nullptr; }

}  // namespace dplane::platform
