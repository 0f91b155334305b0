#pragma once
// A driver for tests of the input services: it hands out a list of keys and
// keeps the text screen as it was at each key, so a test can look at every
// box that waited for one.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "model/cp866.hpp"
#include "platform/display.hpp"
#include "platform/headless.hpp"

namespace dplane::testing_ui {

class ScriptDriver : public platform::Driver {
  public:
    explicit ScriptDriver(std::vector<platform::KeyEvent> keys = {}) : keys_(std::move(keys)) {}

    void show(const platform::Frame& f) override {
        if (f.text) last_ = *f.text;
    }
    bool poll(platform::KeyEvent& ev) override {
        if (next_ >= keys_.size()) return false;
        screens.push_back(last_);
        ev = keys_[next_++];
        return true;
    }
    void wait(int) override {}
    platform::TimeOfDay now() override { return {}; }
    bool input_closed() const override { return next_ >= keys_.size(); }

    std::size_t keys_taken() const { return next_; }
    // The screen at key i (0-based), as the user saw it before pressing it.
    std::vector<platform::TextFrame> screens;

  private:
    std::vector<platform::KeyEvent> keys_;
    std::size_t next_ = 0;
    platform::TextFrame last_{};
};

// Keys of a headless key script ("abc" Enter Esc ...).
inline std::vector<platform::KeyEvent> script_keys(const std::string& script) {
    platform::KeyScript items;
    std::string error;
    std::vector<platform::KeyEvent> out;
    if (!platform::parse_key_script(script, items, error)) return out;
    for (const auto& it : items)
        if (it.kind == platform::ScriptItem::Kind::Key) out.push_back(it.key);
    return out;
}

// n characters of a screen row from col, in UTF-8.
inline std::string cells(const platform::TextFrame& t, int row, int col, int n) {
    std::string cp;
    for (int i = 0; i < n && col + i <= platform::TEXT_COLS; ++i)
        cp += static_cast<char>(t.at(row, col + i).ch);
    return cp866_to_utf8(cp);
}

// A fresh folder made the current one for the test, and removed after.
class InTempDir {
  public:
    InTempDir() {
        namespace fs = std::filesystem;
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        path_ = fs::temp_directory_path() / (std::string("dplane_ui_") + info->test_suite_name() +
                                             "_" + info->name() + "_" + std::to_string(::getpid()));
        fs::remove_all(path_);
        fs::create_directories(path_);
        old_ = fs::current_path();
        fs::current_path(path_);
    }
    ~InTempDir() {
        std::error_code ec;
        std::filesystem::current_path(old_, ec);
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }
    static void write(const std::filesystem::path& p, const std::string& bytes) {
        std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
    }
    static std::string read(const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

  private:
    std::filesystem::path path_, old_;
};

}  // namespace dplane::testing_ui
