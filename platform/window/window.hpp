#pragma once
// The desktop-window driver itself, for the program through
// make_window_driver() and for tests and benchmarks that need a hidden one.
#include <SDL.h>

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/driver.hpp"
#include "platform/mouse.hpp"
#include "platform/window/layout.hpp"
#include "platform/window/picture.hpp"
#include "platform/window/scaler.hpp"
#include "platform/window/sdl_library.hpp"

namespace dplane::platform::window {

struct WindowOptions {
    bool hidden = false;
    Size size{};  // zero: fit the desktop
    std::string screenshot_dir = ".";
};

class WindowDriver final : public Driver {
  public:
    // Nullptr when SDL cannot open a window; why gets SDL's reason.
    static std::unique_ptr<WindowDriver> open(const WindowOptions& opts, std::string* why);
    // Made by open() only; the key keeps others out.
    class Key {
        friend class WindowDriver;
        Key() = default;
    };
    struct Sdl;
    WindowDriver(Key, std::unique_ptr<Sdl> sdl, const WindowOptions& opts);
    ~WindowDriver() override;
    WindowDriver(const WindowDriver&) = delete;
    WindowDriver& operator=(const WindowDriver&) = delete;

    void show(const Frame& frame) override;
    bool poll(KeyEvent& ev) override;
    void wait(int timeout_ms) override;
    TimeOfDay now() override;
    bool input_closed() const override;
    void shutdown() override;

    // The picture in the window now, before scaling.
    const Picture& picture() const { return picture_; }
    // Writes the screen as the next free dplane-NNN.png; the name, or "".
    std::string screenshot();
    bool fullscreen() const;
    void toggle_fullscreen();
    // Window pixels and where the picture lies in them.
    Size output_size() const;
    Placement placement() const;
    // Takes one SDL event as if it had come from the desktop.
    void handle(const SDL_Event& e);
    // Window rows put on the screen so far: what blinking costs.
    int64_t rows_drawn() const { return rows_drawn_; }

  private:
    bool take_frame(const Frame& frame);  // true when it may differ from the last
    void update_picture();                // draws what changed, marks its rows
    void mark_dirty(int top, int bottom, int left, int right);  // of picture_, to present
    void present();
    void drain_events();
    void mouse(const SDL_Event& e);    // a button or the wheel, to keys_
    void pumped();                     // the X connection has just been read dry
    BlinkPhase current_phase() const;  // of what blinks; the rest stays on
    void refresh_blink();              // redraws when that phase has turned
    int64_t elapsed_ms() const;
    int64_t next_wake_ms() const;
    void check_full_screen();  // once the manager has had time to answer

    // How long a window manager may take to make the window full screen.
    static constexpr int64_t FULL_SCREEN_ANSWER_MS = 500;
    static constexpr int CLICK_NEAR = 4;  // screen pixels between a double click's two
    int64_t full_screen_check_ms_ = -1;   // when to see whether it did; -1: not asked
    Size windowed_{};                     // the window's size before it was asked

    const SdlApi* api_;  // outlives sdl_: the clock is read after shutdown()
    std::unique_ptr<Sdl> sdl_;
    WindowOptions opts_;

    // The last frame shown, copied: the display may change before a redraw.
    Frame frame_{};
    TextFrame text_{};
    GraphicsFrame graphics_{};
    std::vector<uint8_t> pixels_;
    bool have_frame_ = false;
    Blinking blinking_{};
    BlinkPhase phase_{};

    Picture picture_;  // what the window shows
    // The look of each cell in picture_, or NO_LOOK where it shows no text.
    std::array<Look, std::size_t(TEXT_ROWS) * TEXT_COLS> looks_{};
    std::vector<uint8_t> stale_;  // graphics rows of pixels_ not yet in picture_
    struct Cols {
        int left = 0, right = 0;  // [left, right); none when left >= right
    };
    std::vector<Cols> dirty_;    // of each row of picture_, not yet in the window
    bool need_present_ = false;  // something to put on the window
    bool need_full_ = true;      // the whole window, letterbox included
    Scaler scaler_;
    std::vector<SDL_Rect> rects_;  // the window's rows written by one present
    int64_t rows_drawn_ = 0;

    std::deque<KeyEvent> keys_;
    ClickPairer clicks_{CLICK_NEAR};
    bool drag_ = false;  // the right button went down on the picture
    int drag_x_ = 0, drag_y_ = 0;
    bool closed_ = false;
    uint64_t start_ticks_ = 0;
    double ticks_per_us_ = 1;  // of SDL's performance counter
    uint64_t pumped_at_ = 0;   // that counter when the connection was last read
};

}  // namespace dplane::platform::window
