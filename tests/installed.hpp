#pragma once
// The outside programs the tests drive (Xvfb, xdotool, setxkbmap, tmux).
// The test packages bring them (sh tools/install-deps.sh test, which make
// test runs), so a missing one is a failure of the set-up, not a skip.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace dplane::testing {

inline ::testing::AssertionResult installed(const char* program) {
    const std::string cmd = std::string("command -v ") + program + " >/dev/null 2>&1";
    if (std::system(cmd.c_str()) == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << program
           << " is not installed: the test packages come with 'sh tools/install-deps.sh test'"
              " (make test runs it)";
}

}  // namespace dplane::testing
