#pragma once
// The browser driver: frames on the page's canvas, keys from its keydown
// events, waits that give the page back to the browser (Asyncify).
#include <memory>

#include "platform/driver.hpp"

namespace dplane::platform {

std::unique_ptr<Driver> make_web_driver();

// The folder the page keeps in the browser's storage: the program's working
// folder, with its settings and the files a user saves.
inline constexpr const char* WEB_FILES_DIR = "/dplane";

}  // namespace dplane::platform
