#include "platform/term/term_driver.hpp"

namespace dplane::platform {

std::unique_ptr<Driver> make_terminal_driver() { return nullptr; }

}  // namespace dplane::platform
