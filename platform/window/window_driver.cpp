#include "platform/window/window_driver.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string_view>

#include "platform/report_files.hpp"
#include "platform/window/keymap.hpp"
#include "platform/window/window.hpp"
#include "platform/window/x_connection.hpp"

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
    const SdlApi* api = nullptr;
    void operator()(SDL_Window* w) const { api->DestroyWindow(w); }
};
struct FreeSurface {
    const SdlApi* api = nullptr;
    void operator()(SDL_Surface* s) const { api->FreeSurface(s); }
};

// At most as many keys wait as in the PC keyboard buffer; more are dropped
// (a held key must not run on long after it is let go).
constexpr std::size_t KEY_BUFFER = 15;
// Notches of one wheel event taken at most: a flung wheel must not zoom on
// for long.
constexpr int WHEEL_NOTCHES = 3;

// Asking the X server for events costs a handful of system calls; events
// asked for less than this long ago are not asked for again (a wait that
// just ended is followed by a poll at once). SDL's own queue is always read.
constexpr uint64_t PUMP_GAP_US = 1000;

// Events the driver has no use for: taken off the X connection by SDL and
// dropped there, so that they never end a wait (a key's release would cost
// a second round through the loop for every key).
constexpr Uint32 UNUSED_EVENTS[] = {SDL_KEYUP,       SDL_TEXTEDITING, SDL_TEXTINPUT,
                                    SDL_MOUSEMOTION, SDL_FINGERDOWN,  SDL_FINGERUP,
                                    SDL_FINGERMOTION};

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
    explicit Sdl(const SdlApi& sdl)
        : api(&sdl), video{&sdl}, window(nullptr, {&sdl}), staging(nullptr, {&sdl}) {}
    const SdlApi* api;
    struct Video {
        const SdlApi* api = nullptr;
        bool up = false;
        ~Video() {
            if (!up) return;
            api->QuitSubSystem(SDL_INIT_VIDEO);
            // The last one out lets SDL close what it opened for itself
            // (its D-Bus connection among them).
            if (api->WasInit(SDL_INIT_EVERYTHING) == 0) api->Quit();
        }
    } video;
    std::unique_ptr<SDL_Window, DestroyWindow> window;
    // The scaled picture when the window's own pixels are not 32-bit XRGB.
    std::unique_ptr<SDL_Surface, FreeSurface> staging;
    XConnection x;
};

std::unique_ptr<WindowDriver> WindowDriver::open(const WindowOptions& opts, std::string* why) {
    const SdlLibrary& library = system_sdl();
    const SdlApi* api = library.api();
    if (!api) {
        if (why)
            *why = "SDL 2 (" + std::string(SYSTEM_SDL) + ") cannot be loaded: " + library.error();
        return nullptr;
    }
    auto fail = [why, api](const char* what) -> std::unique_ptr<WindowDriver> {
        if (why) *why = std::string(what) + ": " + api->GetError();
        return nullptr;
    };
    // A tool left open for hours should not keep the screen saver away.
    api->SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    api->SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");

    auto sdl = std::make_unique<Sdl>(*api);
    if (api->InitSubSystem(SDL_INIT_VIDEO) != 0) return fail("no video");
    sdl->video.up = true;
    // SDL falls back to drivers that show nothing; a user would face a
    // program waiting behind no window. Only an explicit request gets them.
    {
        const char* chosen = api->GetCurrentVideoDriver();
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
        if (api->GetDisplayUsableBounds(0, &usable) != 0) api->GetDisplayBounds(0, &usable);
        size = start_size(usable.w, usable.h);
    }
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (opts.hidden) flags |= SDL_WINDOW_HIDDEN;
    sdl->window.reset(api->CreateWindow("DPLANE", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                        size.w, size.h, flags));
    if (!sdl->window) return fail("no window");
    api->SetWindowMinimumSize(sdl->window.get(), 320, 240);

    // On X (and off screen) the window's pixels go straight to the server:
    // a GL texture in between costs many times more where OpenGL is done in
    // software. Desktops without such a path (Wayland) keep SDL's texture.
    const std::string_view video = api->GetCurrentVideoDriver() ? api->GetCurrentVideoDriver() : "";
    const bool direct = video == "x11" || video == "offscreen" || video == "dummy";
    api->SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, direct ? "0" : "1");
    // (SDL decides this once, at the first surface.)
    if (!api->GetWindowSurface(sdl->window.get())) return fail("no window surface");

    // Keys come by position; an input method must not swallow them.
    api->StopTextInput();
    for (Uint32 type : UNUSED_EVENTS) api->EventState(type, SDL_IGNORE);
    sdl->x = XConnection::of(*api, sdl->window.get());
    return std::make_unique<WindowDriver>(Key{}, std::move(sdl), opts);
}

WindowDriver::WindowDriver(Key, std::unique_ptr<Sdl> sdl, const WindowOptions& opts)
    : api_(sdl->api),
      sdl_(std::move(sdl)),
      opts_(opts),
      start_ticks_(api_->GetTicks64()),
      ticks_per_us_(double(api_->GetPerformanceFrequency()) / 1e6) {
    looks_.fill(NO_LOOK);
}

WindowDriver::~WindowDriver() = default;

int64_t WindowDriver::elapsed_ms() const {
    return static_cast<int64_t>(api_->GetTicks64() - start_ticks_);
}

bool WindowDriver::take_frame(const Frame& frame) {
    const bool new_mode = !have_frame_ || frame.mode != frame_.mode;
    bool changed = new_mode;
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
        const int h = std::max(g.height, 0);
        const std::size_t w = std::size_t(std::max(g.width, 0));
        const std::size_t n = g.pixels ? w * std::size_t(h) : 0;
        if (changed || g.width != graphics_.width || g.height != graphics_.height ||
            g.rgb != graphics_.rgb || n != pixels_.size() ||
            (g.pixels == nullptr) != (graphics_.pixels == nullptr)) {
            pixels_.assign(g.pixels, g.pixels + n);
            graphics_ = g;
            graphics_.pixels = g.pixels ? pixels_.data() : nullptr;
            stale_.assign(std::size_t(h), 1);
            changed = true;
        } else if (n > 0) {
            // Only the rows that differ are taken, and drawn later.
            for (int y = 0; y < h; ++y) {
                const uint8_t* from = g.pixels + std::size_t(y) * w;
                uint8_t* to = pixels_.data() + std::size_t(y) * w;
                if (std::memcmp(from, to, w) == 0) continue;
                std::memcpy(to, from, w);
                stale_[std::size_t(y)] = 1;
                changed = true;
            }
        }
        frame_.graphics = &graphics_;
    }
    have_frame_ = true;
    if (changed) blinking_ = blinking(frame_);
    return changed;
}

void WindowDriver::update_picture() {
    const bool text = frame_.mode == VideoMode::Text && frame_.text;
    const bool graphics = frame_.mode != VideoMode::Text && frame_.graphics &&
                          graphics_.width > 0 && graphics_.height > 0;
    const int w = text ? TEXT_WIDTH : graphics ? graphics_.width : 0;
    const int h = text ? TEXT_HEIGHT : graphics ? graphics_.height : 0;
    if (w != picture_.width || h != picture_.height || !text) {
        if (w != picture_.width || h != picture_.height) {
            picture_.width = w;
            picture_.height = h;
            picture_.rgb.assign(std::size_t(w) * std::size_t(h), 0);
            dirty_.assign(std::size_t(h), Cols{0, w});
            need_present_ = true;
        }
        // Whatever the picture shows now, it is no text cell's look.
        if (looks_[0] != NO_LOOK) looks_.fill(NO_LOOK);
    }
    if (text) {
        // Each cell is drawn when its look changes: a blink costs the cells
        // that blink, a menu arrow the cells that moved.
        std::size_t i = 0;
        for (int r = 1; r <= TEXT_ROWS; ++r) {
            int first = TEXT_COLS + 1, last = 0;
            for (int c = 1; c <= TEXT_COLS; ++c, ++i) {
                const Look look = cell_look(text_, r, c, phase_);
                if (look == looks_[i]) continue;
                draw_cell(look, r, c, picture_);
                looks_[i] = look;
                first = std::min(first, c);
                last = c;
            }
            if (last == 0) continue;
            mark_dirty((r - 1) * CELL_H, r * CELL_H, (first - 1) * CELL_W, last * CELL_W);
        }
    } else if (graphics) {
        for (int y = 0; y < h; ++y) {
            if (!stale_[std::size_t(y)]) continue;
            int end = y + 1;
            while (end < h && stale_[std::size_t(end)]) ++end;
            draw_graphics_rows(graphics_, y, end, picture_);
            std::fill(stale_.begin() + y, stale_.begin() + end, uint8_t{0});
            mark_dirty(y, end, 0, w);
            y = end;
        }
    }
}

void WindowDriver::mark_dirty(int top, int bottom, int left, int right) {
    for (int y = top; y < bottom; ++y) {
        Cols& d = dirty_[std::size_t(y)];
        if (d.left >= d.right) {
            d = Cols{left, right};
        } else {
            d.left = std::min(d.left, left);
            d.right = std::max(d.right, right);
        }
    }
    need_present_ = true;
}

void WindowDriver::show(const Frame& frame) {
    if (!sdl_) return;
    const bool changed = take_frame(frame);
    const BlinkPhase phase = current_phase();
    if (changed || phase != phase_) {
        phase_ = phase;
        update_picture();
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
    const SDL_Surface* surface = api_->GetWindowSurface(sdl_->window.get());
    return surface ? Size{surface->w, surface->h} : Size{};
}

void WindowDriver::present() {
    need_present_ = false;
    if (!sdl_) return;
    SDL_Window* win = sdl_->window.get();
    SDL_Surface* surface = api_->GetWindowSurface(win);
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
            sdl_->staging.reset(api_->CreateRGBSurfaceWithFormat(0, surface->w, surface->h, 32,
                                                                 SDL_PIXELFORMAT_RGB888));
            need_full_ = true;
        }
        target = sdl_->staging.get();
        if (!target) return;
    }
    if (need_full_) std::fill(dirty_.begin(), dirty_.end(), Cols{0, picture_.width});

    // Each band of changed rows is scaled and sent on its own: a menu bar
    // and a status line do not take the screen between them along.
    rects_.clear();
    if (api_->LockSurface(target) == 0) {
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
        }
        // Only the columns that changed: a menu arrow moves a bar across
        // part of a row.
        const int h = int(dirty_.size());
        auto empty = [this](int y) {
            const Cols& d = dirty_[std::size_t(y)];
            return d.left >= d.right;
        };
        for (int y = 0; y < h; ++y) {
            if (empty(y)) continue;
            int end = y + 1;
            Cols cols = dirty_[std::size_t(y)];
            for (; end < h && !empty(end); ++end) {
                cols.left = std::min(cols.left, dirty_[std::size_t(end)].left);
                cols.right = std::max(cols.right, dirty_[std::size_t(end)].right);
            }
            const Scaler::Rows rows =
                scaler_.scale(picture_, y, end, px, pitch, cols.left, cols.right);
            y = end;
            if (rows.first >= rows.last) continue;
            // Bands may share the window row a source edge falls in.
            if (!rects_.empty() && rows.first <= rects_.back().y + rects_.back().h) {
                SDL_Rect& r = rects_.back();
                const int left = std::min(r.x, rows.left);
                const int right = std::max(r.x + r.w, rows.right);
                r = SDL_Rect{left, r.y, right - left, rows.last - r.y};
            } else {
                rects_.push_back(SDL_Rect{rows.left, rows.first, rows.right - rows.left,
                                          rows.last - rows.first});
            }
        }
        api_->UnlockSurface(target);
        if (need_full_) rects_.assign(1, SDL_Rect{0, 0, target->w, target->h});
    }
    std::fill(dirty_.begin(), dirty_.end(), Cols{});
    need_full_ = false;
    if (rects_.empty()) return;
    for (SDL_Rect& r : rects_) {
        rows_drawn_ += r.h;
        if (target != surface) api_->UpperBlit(target, &r, surface, &r);
    }
    api_->UpdateWindowSurfaceRects(win, rects_.data(), int(rects_.size()));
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
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
        case SDL_MOUSEWHEEL:
            if (!closed_) mouse(e);
            break;
        default:
            break;
    }
}

// Window pixels go back to the pixels of the screen shown; the left button
// clicks, the right one drags, the wheel turns. Events off the picture are
// dropped, but a drag may end anywhere (held at the picture's edge).
void WindowDriver::mouse(const SDL_Event& e) {
    const Placement p = placement();
    const int w = picture_.width, h = picture_.height;
    auto queue = [this](const KeyEvent& ev) {
        if (keys_.size() < KEY_BUFFER) keys_.push_back(ev);
    };
    int x = 0, y = 0;
    if (e.type == SDL_MOUSEWHEEL) {
        int turn = e.wheel.y;
        if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) turn = -turn;
        if (turn == 0 || !picture_pixel(p, w, h, e.wheel.mouseX, e.wheel.mouseY, x, y)) return;
        for (int i = 0; i < std::min(std::abs(turn), WHEEL_NOTCHES); ++i)
            queue(mouse_event(turn > 0 ? Mouse::WheelUp : Mouse::WheelDown, x, y));
        return;
    }
    const bool down = e.type == SDL_MOUSEBUTTONDOWN;
    const bool on = picture_pixel(p, w, h, e.button.x, e.button.y, x, y);
    if (e.button.button == SDL_BUTTON_LEFT && down && on) {
        queue(mouse_event(clicks_.press(x, y, e.button.timestamp), x, y));
    } else if (e.button.button == SDL_BUTTON_RIGHT) {
        if (down) {
            drag_ = on;
            drag_x_ = x;
            drag_y_ = y;
        } else if (drag_) {
            drag_ = false;
            if (!on && w > 0 && h > 0) {
                const Rect& d = p.dest;
                picture_pixel(p, w, h, std::clamp(e.button.x, d.x, d.x + d.w - 1),
                              std::clamp(e.button.y, d.y, d.y + d.h - 1), x, y);
            }
            KeyEvent ev = mouse_event(Mouse::Drag, x, y);
            ev.x0 = drag_x_;
            ev.y0 = drag_y_;
            queue(ev);
        }
    }
}

void WindowDriver::pumped() {
    pumped_at_ = api_->GetPerformanceCounter();
}

void WindowDriver::drain_events() {
    if (!sdl_) return;
    const uint64_t now = api_->GetPerformanceCounter();
    if (pumped_at_ == 0 || double(now - pumped_at_) >= double(PUMP_GAP_US) * ticks_per_us_) {
        api_->PumpEvents();
        pumped();
    }
    SDL_Event e;
    while (api_->PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) handle(e);
    check_full_screen();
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
        update_picture();
    }
}

int64_t WindowDriver::next_wake_ms() const {
    int64_t wake = frame_.mode != VideoMode::Text
                       ? -1
                       : next_blink_change(elapsed_ms(), blinking_.text, blinking_.cursor);
    if (full_screen_check_ms_ >= 0)
        wake = wake < 0 ? full_screen_check_ms_ : std::min(wake, full_screen_check_ms_);
    return wake;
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

        const int ms = sleep < 0 ? -1 : int(std::clamp<int64_t>(sleep, 1, INT32_MAX));
        if (sdl_->x) {
            // One poll on the connection; SDL reads it once there is news.
            sdl_->x.wait(ms);
            api_->PumpEvents();
            pumped();
            continue;
        }
        SDL_Event e;
        const int got = ms < 0 ? api_->WaitEvent(&e) : api_->WaitEventTimeout(&e, ms);
        // SDL has read the connection dry on its way out of the wait.
        pumped();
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
    return sdl_ && (api_->GetWindowFlags(sdl_->window.get()) & SDL_WINDOW_FULLSCREEN) != 0;
}

void WindowDriver::toggle_fullscreen() {
    if (!sdl_) return;
    SDL_Window* win = sdl_->window.get();
    if (fullscreen()) {
        api_->SetWindowFullscreen(win, 0);
        full_screen_check_ms_ = -1;
    } else {
        // Where no window manager grants it, SDL would take the desktop's
        // size for the window's while the window stays as it is: the
        // picture would land shifted and cropped. It is not asked for.
        if (sdl_->x && !sdl_->x.full_screen_offered()) return;
        api_->GetWindowSize(win, &windowed_.w, &windowed_.h);
        api_->SetWindowFullscreen(win, SDL_WINDOW_FULLSCREEN_DESKTOP);
        full_screen_check_ms_ = elapsed_ms() + FULL_SCREEN_ANSWER_MS;
    }
    need_full_ = need_present_ = true;
}

// A manager that said no leaves the window at its size: back to the window
// as it was, its picture in place.
void WindowDriver::check_full_screen() {
    if (full_screen_check_ms_ < 0 || elapsed_ms() < full_screen_check_ms_) return;
    full_screen_check_ms_ = -1;
    int xw = 0, xh = 0, w = 0, h = 0;
    if (!sdl_ || !fullscreen() || !sdl_->x.window_size(xw, xh)) return;
    SDL_Window* win = sdl_->window.get();
    api_->GetWindowSize(win, &w, &h);
    if (xw == w && xh == h) return;
    api_->SetWindowFullscreen(win, 0);
    api_->SetWindowSize(win, windowed_.w, windowed_.h);
    need_full_ = need_present_ = true;
}

std::string WindowDriver::screenshot() {
    if (!have_frame_) return {};
    // The number is shared with Ctrl+E's pictures and tables.
    const int n = next_report_number(opts_.screenshot_dir);
    if (n == 0) return {};
    const std::string path =
        (std::filesystem::path(opts_.screenshot_dir) / report_file_name(n, "png")).string();
    // The window has no place for notes; the terminal it was started from may.
    if (!write_screen_png(frame_, path)) {
        std::fprintf(stderr, "dplane: the screen could not be saved as %s\n", path.c_str());
        return {};
    }
    std::fprintf(stderr, "dplane: screen saved as %s\n", path.c_str());
    return path;
}

}  // namespace dplane::platform::window
