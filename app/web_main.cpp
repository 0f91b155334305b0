// dplane in the browser: the page's canvas for a display, the page's stored
// folder for the working folder, no command line.
#include <sys/stat.h>

#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>

#include "app/title.hpp"
#include "model/state.hpp"
#include "platform/display.hpp"
#include "platform/web/web_driver.hpp"
#include "ui/kit.hpp"

int main() {
    using namespace dplane;
    // The page has mounted and read its stored folder before the program
    // starts; the settings and the user's files live there.
    // The browser's runtime starts with a mask of 0777, which would leave the
    // files the program writes unreadable to it; a login shell's mask instead.
    ::umask(022);
    std::error_code ec;
    std::filesystem::create_directories(platform::WEB_FILES_DIR, ec);
    std::filesystem::current_path(platform::WEB_FILES_DIR, ec);

    std::unique_ptr<platform::Driver> driver = platform::make_web_driver();
    return app::run_on(*driver);
}
