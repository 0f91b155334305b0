#include "platform/web/web_driver.hpp"

#include <emscripten.h>

#include <chrono>
#include <ctime>
#include <deque>
#include <vector>

#include "platform/mouse.hpp"
#include "platform/render.hpp"
#include "platform/web/keymap.hpp"

// The page's side (web/glue.js) holds the canvas, the key listener and the
// stored files; these are its entry points.
EM_JS(void, web_put_frame, (const uint8_t* rgba, int w, int h),
      { Module.dplanePage.putFrame(HEAPU8.subarray(rgba, rgba + w * h * 4), w, h); });
EM_JS(int, web_steady, (), { return Module.dplanePage.steady ? 1 : 0; });
EM_JS(void, web_idle, (), { Module.dplanePage.idle(); });
EM_JS(void, web_ended, (), { Module.dplanePage.ended(); });
// The page hands keys to the driver it is given here, until it is given none.
EM_JS(void, web_attach, (void* driver), { Module.dplanePage.attach(driver); });
// Sleeps until a key comes or ms pass (ms < 0: until a key).
EM_ASYNC_JS(void, web_sleep, (int ms), { await Module.dplanePage.sleep(ms); });

namespace dplane::platform {
namespace {

using web::BlinkPhase;

// As in the window: at most a PC keyboard buffer of keys waits.
constexpr std::size_t KEY_BUFFER = 15;
// A computation that polls between its steps gives the page back this often,
// so that it is drawn and an Esc can reach it.
constexpr long long BUSY_YIELD_MS = 50;
// What the page's pointer events are (web/glue.js numbers them so).
constexpr int WEB_PRESS = 0, WEB_WHEEL_UP = 1, WEB_WHEEL_DOWN = 2, WEB_DRAG = 3;
constexpr int CLICK_NEAR = 4;  // screen pixels between a double click's two

long long now_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

class WebDriver final : public Driver {
  public:
    WebDriver() : start_ms_(now_ms()) { web_attach(this); }
    ~WebDriver() override { web_attach(nullptr); }
    WebDriver(const WebDriver&) = delete;
    WebDriver& operator=(const WebDriver&) = delete;

    void show(const Frame& frame) override {
        take(frame);
        draw();
    }

    bool poll(KeyEvent& ev) override {
        ev = KeyEvent{};
        if (keys_.empty()) return false;
        ev = keys_.front();
        keys_.pop_front();
        return true;
    }

    bool poll_busy(KeyEvent& ev) override {
        const long long t = now_ms();
        if (t - yielded_ms_ >= BUSY_YIELD_MS) {
            web_sleep(0);
            yielded_ms_ = now_ms();
        }
        return poll(ev);
    }

    void wait(int timeout_ms) override {
        const long long deadline = timeout_ms < 0 ? -1 : now_ms() + timeout_ms;
        for (;;) {
            if (!keys_.empty()) return;
            if (phase() != phase_) draw();
            const long long t = now_ms();
            if (deadline >= 0 && t >= deadline) return;
            long long sleep = deadline >= 0 ? deadline - t : -1;
            const long long wake = next_wake();
            if (wake >= 0) sleep = sleep < 0 ? wake - t : std::min(sleep, wake - t);
            web_idle();
            web_sleep(sleep < 0 ? -1 : static_cast<int>(std::clamp(sleep, 1LL, 1LL << 30)));
            yielded_ms_ = now_ms();
        }
    }

    TimeOfDay now() override {
        using namespace std::chrono;
        const auto t = system_clock::now();
        const std::time_t secs = system_clock::to_time_t(t);
        std::tm tm{};
        localtime_r(&secs, &tm);
        const auto cs = duration_cast<milliseconds>(t.time_since_epoch()).count() % 1000 / 10;
        return TimeOfDay{tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(cs)};
    }

    void shutdown() override {
        web_attach(nullptr);
        web_ended();
    }

    // From the page: a key pressed. False for a key the program never sees,
    // which the browser then keeps.
    bool key(const char* code, const char* key, web::Modifiers mods) {
        const auto ev = web::map_key(code, key, mods);
        if (!ev) return false;
        if (keys_.size() < KEY_BUFFER) keys_.push_back(*ev);
        return true;
    }

    // From the page: the mouse on the canvas at its pixel (x, y), at time
    // t_ms of the page's clock; a drag from (x0, y0). False for an event the
    // program does not take.
    bool mouse(int what, int x, int y, int x0, int y0, double t_ms) {
        if (!have_frame_ || rgb_.width <= 0 || rgb_.height <= 0) return false;
        // The canvas holds the picture as drawn; the program counts the
        // pixels of the screen's mode.
        const int w = frame_.graphics ? graphics_.width : rgb_.width;
        const int h = frame_.graphics ? graphics_.height : rgb_.height;
        const auto sx = [&](int v) {
            return static_cast<int>(static_cast<long long>(v) * w / rgb_.width);
        };
        const auto sy = [&](int v) {
            return static_cast<int>(static_cast<long long>(v) * h / rgb_.height);
        };
        KeyEvent ev;
        switch (what) {
            case WEB_PRESS:
                ev = mouse_event(clicks_.press(sx(x), sy(y), static_cast<int64_t>(t_ms)), sx(x),
                                 sy(y));
                break;
            case WEB_WHEEL_UP:
            case WEB_WHEEL_DOWN:
                ev = mouse_event(what == WEB_WHEEL_UP ? Mouse::WheelUp : Mouse::WheelDown, sx(x),
                                 sy(y));
                break;
            case WEB_DRAG:
                ev = mouse_event(Mouse::Drag, sx(x), sy(y));
                ev.x0 = sx(x0);
                ev.y0 = sy(y0);
                break;
            default:
                return false;
        }
        if (keys_.size() < KEY_BUFFER) keys_.push_back(ev);
        return true;
    }

    // From the page: the steady-screen setting changed.
    void redraw() {
        if (have_frame_) draw();
    }

  private:
    // The frame is the display's until it changes; the driver keeps its own
    // copy to draw the blink phases from.
    void take(const Frame& frame) {
        have_frame_ = true;
        frame_ = Frame{};
        frame_.mode = frame.mode;
        if (frame.text) {
            text_ = *frame.text;
            frame_.text = &text_;
        } else if (frame.graphics) {
            graphics_ = *frame.graphics;
            const std::size_t n = graphics_.pixels ? std::size_t(std::max(graphics_.width, 0)) *
                                                         std::size_t(std::max(graphics_.height, 0))
                                                   : 0;
            pixels_.assign(graphics_.pixels, graphics_.pixels + n);
            graphics_.pixels = n ? pixels_.data() : nullptr;
            frame_.graphics = &graphics_;
        }
        blink_text_ = blink_cursor_ = false;
        if (frame_.text) {
            blink_cursor_ = text_.cursor_on;
            for (const Cell& c : text_.cells) blink_text_ = blink_text_ || c.fg >= 16;
        }
    }

    BlinkPhase phase() const {
        if (!have_frame_ || web_steady()) return BlinkPhase{true, false};
        const BlinkPhase p = web::blink_phase(now_ms() - start_ms_);
        return BlinkPhase{!blink_text_ || p.text_on, blink_cursor_ && p.cursor_on};
    }

    long long next_wake() const {
        if (!frame_.text || web_steady()) return -1;
        const long long at =
            web::next_blink_change(now_ms() - start_ms_, blink_text_, blink_cursor_);
        return at < 0 ? -1 : at + start_ms_;
    }

    void draw() {
        phase_ = phase();
        render_into(frame_, RenderOptions{phase_.text_on, phase_.cursor_on}, rgb_);
        const std::size_t n = std::size_t(rgb_.width) * std::size_t(rgb_.height);
        rgba_.resize(n * 4);
        for (std::size_t i = 0; i < n; ++i) {
            rgba_[4 * i] = rgb_.rgb[3 * i];
            rgba_[4 * i + 1] = rgb_.rgb[3 * i + 1];
            rgba_[4 * i + 2] = rgb_.rgb[3 * i + 2];
            rgba_[4 * i + 3] = 255;
        }
        if (n) web_put_frame(rgba_.data(), rgb_.width, rgb_.height);
    }

    long long start_ms_ = 0;
    long long yielded_ms_ = 0;
    std::deque<KeyEvent> keys_;
    ClickPairer clicks_{CLICK_NEAR};
    bool have_frame_ = false;
    Frame frame_;
    TextFrame text_;
    GraphicsFrame graphics_;
    std::vector<uint8_t> pixels_;
    bool blink_text_ = false, blink_cursor_ = false;
    BlinkPhase phase_;
    RgbImage rgb_;
    std::vector<uint8_t> rgba_;
};

}  // namespace

extern "C" {

// Called by the page for each keydown; 1 when the program takes the key.
EMSCRIPTEN_KEEPALIVE int dplane_web_key(void* driver, const char* code, const char* key, int shift,
                                        int ctrl, int alt, int caps_lock) {
    const web::Modifiers mods{
        .shift = shift != 0, .ctrl = ctrl != 0, .alt = alt != 0, .caps_lock = caps_lock != 0};
    return driver && static_cast<WebDriver*>(driver)->key(code, key, mods) ? 1 : 0;
}

// Called by the page for the mouse on the canvas; 1 when the program takes it.
EMSCRIPTEN_KEEPALIVE int dplane_web_mouse(void* driver, int what, int x, int y, int x0, int y0,
                                          double t_ms) {
    return driver && static_cast<WebDriver*>(driver)->mouse(what, x, y, x0, y0, t_ms) ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE void dplane_web_redraw(void* driver) {
    if (driver) static_cast<WebDriver*>(driver)->redraw();
}

}  // extern "C"

std::unique_ptr<Driver> make_web_driver() {
    return std::make_unique<WebDriver>();
}

}  // namespace dplane::platform
