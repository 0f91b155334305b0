#include "platform/window/window_driver.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string_view>

#include "platform/window/keymap.hpp"
#include "platform/window/window.hpp"

namespace dplane::platform {

std::unique_ptr<Driver> make_window_driver(std::string* why) {
    return window::WindowDriver::open(window::WindowOptions{}, why);
}

bool graphical_display_present() {
    for (const char* var : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* v = std::getenv(var);
        if (v && *v) return true;
    }
    return false;
}

}  // namespace dplane::platform

#if defined(__SANITIZE_ADDRESS__)
// libdbus, which SDL opens for the desktop's services, keeps a buffer it
// never frees; that is not ours to mend, and must not fail sanitizer runs
// of the program and the window tests.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:_dbus_read\n";
}
// libdbus has no frame pointers: only the slow unwinder reaches the named
// frame above.
extern "C" const char* __lsan_default_options() {
    return "fast_unwind_on_malloc=0";
}
#endif

namespace dplane::platform::window {
namespace {

struct DestroyWindow {
    void operator()(SDL_Window* w) const { SDL_DestroyWindow(w); }
};
struct FreeSurface {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};

// At most as many keys wait as in the PC keyboard buffer; more are dropped
// (a held key must not run on long after it is let go).
constexpr std::size_t KEY_BUFFER = 15;

Modifiers modifiers(uint16_t mod) {
    return Modifiers{.shift = (mod & KMOD_SHIFT) != 0,
                     .ctrl = (mod & KMOD_CTRL) != 0,
                     .alt = (mod & KMOD_ALT) != 0,
                     .caps_lock = (mod & KMOD_CAPS) != 0,
                     .num_lock = (mod & KMOD_NUM) != 0};
}

}  // namespace

// The SDL objects, in the order they must go: surfaces, window, then the
// video subsystem.
struct WindowDriver::Sdl {
    struct Video {
        bool up = false;
        ~Video() {
            if (!up) return;
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            // The last one out lets SDL close what it opened for itself
            // (its D-Bus connection among them).
            if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
        }
    } video;
    std::unique_ptr<SDL_Window, DestroyWindow> window;
    // The scaled picture when the window's own pixels are not 32-bit XRGB.
    std::unique_ptr<SDL_Surface, FreeSurface> staging;
};

std::unique_ptr<WindowDriver> WindowDriver::open(const WindowOptions& opts, std::string* why) {
    auto fail = [why](const char* what) -> std::unique_ptr<WindowDriver> {
        if (why) *why = std::string(what) + ": " + SDL_GetError();
        return nullptr;
    };
    // A tool left open for hours should not keep the screen saver away.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");

    auto sdl = std::make_unique<Sdl>();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return fail("no video");
    sdl->video.up = true;
    // SDL falls back to drivers that show nothing; a user would face a
    // program waiting behind no window. Only an explicit request gets them.
    {
        const char* chosen = SDL_GetCurrentVideoDriver();
        const std::string_view got = chosen ? chosen : "";
        const char* asked = std::getenv("SDL_VIDEODRIVER");
        if ((got == "offscreen" || got == "dummy" || got == "evdev") && !(asked && *asked)) {
            if (why) *why = "no graphical display (SDL found only '" + std::string(got) + "')";
            return nullptr;
        }
    }

    Size size = opts.size;
    if (size.w <= 0 || size.h <= 0) {
        SDL_Rect usable{0, 0, 1024, 768};
        if (SDL_GetDisplayUsableBounds(0, &usable) != 0) SDL_GetDisplayBounds(0, &usable);
        size = start_size(usable.w, usable.h);
    }
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (opts.hidden) flags |= SDL_WINDOW_HIDDEN;
    sdl->window.reset(SDL_CreateWindow("DPLANE", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                       size.w, size.h, flags));
    if (!sdl->window) return fail("no window");
    SDL_SetWindowMinimumSize(sdl->window.get(), 320, 240);

    // On X (and off screen) the window's pixels go straight to the server:
    // a GL texture in between costs many times more where OpenGL is done in
    // software. Desktops without such a path (Wayland) keep SDL's texture.
    const std::string_view video = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    const bool direct = video == "x11" || video == "offscreen" || video == "dummy";
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, direct ? "0" : "1");
    // (SDL decides this once, at the first surface.)
    if (!SDL_GetWindowSurface(sdl->window.get())) return fail("no window surface");

    // Keys come by position; an input method must not swallow them.
    SDL_StopTextInput();
    return std::make_unique<WindowDriver>(Key{}, std::move(sdl), opts);
}

WindowDriver::WindowDriver(Key, std::unique_ptr<Sdl> sdl, const WindowOptions& opts)
    : sdl_(std::move(sdl)), opts_(opts), start_ticks_(SDL_GetTicks64()) {}

WindowDriver::~WindowDriver() = default;

int64_t WindowDriver::elapsed_ms() const {
    return static_cast<int64_t>(SDL_GetTicks64() - start_ticks_);
}

bool WindowDriver::keep_frame(const Frame& frame) {
    bool changed = !have_frame_ || frame.mode != frame_.mode;
    frame_ = Frame{};
    frame_.mode = frame.mode;
    if (frame.text) {
        const TextFrame& t = *frame.text;
        if (!changed)
            changed = t.cells != text_.cells || t.cursor_on != text_.cursor_on ||
                      t.cursor_row != text_.cursor_row || t.cursor_col != text_.cursor_col;
        if (changed) text_ = t;
        frame_.text = &text_;
    } else if (frame.graphics) {
        const GraphicsFrame& g = *frame.graphics;
        const std::size_t n =
            g.pixels && g.width > 0 && g.height > 0 ? std::size_t(g.width) * g.height : 0;
        if (!changed)
            changed = g.width != graphics_.width || g.height != graphics_.height ||
                      g.rgb != graphics_.rgb || n != pixels_.size() ||
                      !std::equal(g.pixels, g.pixels + n, pixels_.begin());
        if (changed) {
            pixels_.assign(g.pixels, g.pixels + n);
            graphics_ = g;
            graphics_.pixels = g.pixels ? pixels_.data() : nullptr;
        }
        frame_.graphics = &graphics_;
    }
    have_frame_ = true;
    if (changed) blinking_ = blinking(frame_);
    return changed;
}

void WindowDriver::update_picture(bool frame_changed) {
    // Each phase of blinking is drawn once per frame and kept: a blink then
    // costs a comparison and the rows it changes, not a new drawing.
    if (frame_changed) phase_drawn_.fill(false);
    const std::size_t k = std::size_t(phase_.text_on) * 2 + std::size_t(phase_.cursor_on);
    Picture& next = phases_[k];
    if (!phase_drawn_[k]) {
        draw_picture(frame_, phase_, next, scratch_);
        phase_drawn_[k] = true;
    }
    if (next.width != picture_.width || next.height != picture_.height) {
        picture_ = next;
        dirty_top_ = 0;
        dirty_bottom_ = picture_.height;
        need_present_ = true;
        return;
    }
    // Only the rows that changed are copied and scaled again.
    const int w = picture_.width;
    int top = picture_.height, bottom = 0;
    for (int y = 0; y < picture_.height; ++y) {
        const auto a = picture_.rgb.begin() + std::ptrdiff_t(y) * w;
        const auto b = next.rgb.begin() + std::ptrdiff_t(y) * w;
        if (!std::equal(a, a + w, b)) {
            top = std::min(top, y);
            bottom = y + 1;
        }
    }
    if (top >= bottom) return;
    std::copy(next.rgb.begin() + std::ptrdiff_t(top) * w,
              next.rgb.begin() + std::ptrdiff_t(bottom) * w,
              picture_.rgb.begin() + std::ptrdiff_t(top) * w);
    if (dirty_top_ >= dirty_bottom_) {
        dirty_top_ = top;
        dirty_bottom_ = bottom;
    } else {
        dirty_top_ = std::min(dirty_top_, top);
        dirty_bottom_ = std::max(dirty_bottom_, bottom);
    }
    need_present_ = true;
}

void WindowDriver::show(const Frame& frame) {
    if (!sdl_) return;
    const bool changed = keep_frame(frame);
    const BlinkPhase phase = current_phase();
    if (changed || phase != phase_) {
        phase_ = phase;
        update_picture(changed);
    }
    if (need_present_) present();
}

Placement WindowDriver::placement() const {
    const Size out = output_size();
    return place(picture_.width, picture_.height, out.w, out.h);
}

Size WindowDriver::output_size() const {
    // The pixels drawn into, which on some desktops with scaling are fewer
    // than the screen's.
    if (!sdl_) return {};
    const SDL_Surface* surface = SDL_GetWindowSurface(sdl_->window.get());
    return surface ? Size{surface->w, surface->h} : Size{};
}

void WindowDriver::present() {
    need_present_ = false;
    if (!sdl_) return;
    SDL_Window* win = sdl_->window.get();
    SDL_Surface* surface = SDL_GetWindowSurface(win);
    if (!surface || surface->w <= 0 || surface->h <= 0) return;

    const Placement p = place(picture_.width, picture_.height, surface->w, surface->h);
    if (!scaler_.configured_for(picture_.width, picture_.height, p)) {
        scaler_.configure(picture_.width, picture_.height, p);
        need_full_ = true;
    }
    SDL_Surface* target = surface;
    if (surface->format->format != SDL_PIXELFORMAT_RGB888) {
        SDL_Surface* st = sdl_->staging.get();
        if (!st || st->w != surface->w || st->h != surface->h) {
            sdl_->staging.reset(SDL_CreateRGBSurfaceWithFormat(0, surface->w, surface->h, 32,
                                                               SDL_PIXELFORMAT_RGB888));
            need_full_ = true;
        }
        target = sdl_->staging.get();
        if (!target) return;
    }
    if (need_full_) {
        dirty_top_ = 0;
        dirty_bottom_ = picture_.height;
    }

    SDL_Rect changed{0, 0, 0, 0};
    if (SDL_LockSurface(target) == 0) {
        auto* px = static_cast<uint32_t*>(target->pixels);
        const int pitch = target->pitch / int(sizeof(uint32_t));
        if (need_full_) {
            // Black bars around the picture; the picture covers the rest.
            const Rect& d = p.dest;
            for (int y = 0; y < target->h; ++y) {
                uint32_t* row = px + std::ptrdiff_t(y) * pitch;
                if (y < d.y || y >= d.y + d.h || d.w <= 0) {
                    std::fill_n(row, target->w, 0u);
                } else {
                    std::fill_n(row, d.x, 0u);
                    std::fill_n(row + d.x + d.w, target->w - d.x - d.w, 0u);
                }
            }
            changed = SDL_Rect{0, 0, target->w, target->h};
        }
        const Scaler::Rows rows = scaler_.scale(picture_, dirty_top_, dirty_bottom_, px, pitch);
        if (!need_full_ && rows.first < rows.last)
            changed = SDL_Rect{p.dest.x, rows.first, p.dest.w, rows.last - rows.first};
        SDL_UnlockSurface(target);
    }
    dirty_top_ = dirty_bottom_ = 0;
    need_full_ = false;
    if (changed.w <= 0 || changed.h <= 0) return;
    rows_drawn_ += changed.h;
    if (target != surface) SDL_BlitSurface(target, &changed, surface, &changed);
    SDL_UpdateWindowSurfaceRects(win, &changed, 1);
}

void WindowDriver::handle(const SDL_Event& e) {
    switch (e.type) {
        case SDL_QUIT:
            // Closing the window is Alt+X: the program ends at once. What
            // was typed before is dropped, so nothing runs in between.
            if (!closed_) {
                closed_ = true;
                keys_.clear();
                keys_.push_back(KeyEvent{key::ALT_X, 0});
            }
            break;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                case SDL_WINDOWEVENT_CLOSE: {
                    SDL_Event quit{};
                    quit.type = SDL_QUIT;
                    handle(quit);
                    break;
                }
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                case SDL_WINDOWEVENT_EXPOSED:
                case SDL_WINDOWEVENT_SHOWN:
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_MAXIMIZED:
                    need_full_ = need_present_ = true;
                    break;
                default:
                    break;
            }
            break;
        case SDL_KEYDOWN: {
            if (closed_) break;
            const Modifiers mods = modifiers(e.key.keysym.mod);
            const WindowAction act = window_action(e.key.keysym.scancode, mods);
            if (act == WindowAction::ToggleFullscreen) {
                if (!e.key.repeat) toggle_fullscreen();
            } else if (act == WindowAction::Screenshot) {
                if (!e.key.repeat) screenshot();
            } else if (auto ev = map_key(e.key.keysym.scancode, mods)) {
                if (keys_.size() < KEY_BUFFER) keys_.push_back(*ev);
            }
            break;
        }
        default:
            break;
    }
}

void WindowDriver::drain_events() {
    if (!sdl_) return;
    SDL_Event e;
    while (SDL_PollEvent(&e)) handle(e);
}

bool WindowDriver::poll(KeyEvent& ev) {
    ev = KeyEvent{};
    drain_events();
    refresh_blink();
    if (need_present_) present();
    if (keys_.empty()) return false;
    ev = keys_.front();
    keys_.pop_front();
    return true;
}

BlinkPhase WindowDriver::current_phase() const {
    const BlinkPhase now = blink_phase(elapsed_ms());
    return BlinkPhase{!blinking_.text || now.text_on, !blinking_.cursor || now.cursor_on};
}

void WindowDriver::refresh_blink() {
    if (!have_frame_) return;
    const BlinkPhase phase = current_phase();
    if (phase != phase_) {
        phase_ = phase;
        update_picture(false);
    }
}

int64_t WindowDriver::next_wake_ms() const {
    if (frame_.mode != VideoMode::Text) return -1;
    return next_blink_change(elapsed_ms(), blinking_.text, blinking_.cursor);
}

void WindowDriver::wait(int timeout_ms) {
    if (!sdl_) return;
    const int64_t deadline = timeout_ms < 0 ? -1 : elapsed_ms() + timeout_ms;
    for (;;) {
        drain_events();
        if (!keys_.empty() || closed_) return;
        refresh_blink();
        if (need_present_) present();

        const int64_t t = elapsed_ms();
        if (deadline >= 0 && t >= deadline) return;
        int64_t sleep = deadline >= 0 ? deadline - t : -1;
        const int64_t wake = next_wake_ms();
        if (wake >= 0) sleep = sleep < 0 ? wake - t : std::min(sleep, wake - t);

        SDL_Event e;
        const int got = sleep < 0 ? SDL_WaitEvent(&e)
                                  : SDL_WaitEventTimeout(&e, int(std::max<int64_t>(sleep, 1)));
        if (got) handle(e);
    }
}

TimeOfDay WindowDriver::now() {
    using namespace std::chrono;
    const auto t = system_clock::now();
    const std::time_t secs = system_clock::to_time_t(t);
    std::tm tm{};
    localtime_r(&secs, &tm);
    const auto cs = duration_cast<milliseconds>(t.time_since_epoch()).count() % 1000 / 10;
    return TimeOfDay{tm.tm_hour, tm.tm_min, tm.tm_sec, int(cs)};
}

bool WindowDriver::input_closed() const {
    return closed_ && keys_.empty();
}

void WindowDriver::shutdown() {
    sdl_.reset();
}

bool WindowDriver::fullscreen() const {
    return sdl_ && (SDL_GetWindowFlags(sdl_->window.get()) & SDL_WINDOW_FULLSCREEN) != 0;
}

void WindowDriver::toggle_fullscreen() {
    if (!sdl_) return;
    SDL_SetWindowFullscreen(sdl_->window.get(), fullscreen() ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    need_full_ = need_present_ = true;
}

std::string WindowDriver::screenshot() {
    if (!have_frame_) return {};
    namespace fs = std::filesystem;
    for (int i = 1; i <= 999; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "dplane-%03d.png", i);
        const fs::path path = fs::path(opts_.screenshot_dir) / name;
        std::error_code ec;
        if (fs::exists(path, ec) || ec) continue;
        // The window has no place for notes; the terminal it was started
        // from may.
        if (!write_screen_png(frame_, path.string())) {
            std::fprintf(stderr, "dplane: the screen could not be saved as %s\n",
                         path.string().c_str());
            return {};
        }
        std::fprintf(stderr, "dplane: screen saved as %s\n", path.string().c_str());
        return path.string();
    }
    return {};
}

}  // namespace dplane::platform::window
