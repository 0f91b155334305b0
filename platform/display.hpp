#pragma once
// The virtual display: the 25 x 80 text screen and the pixel screens of the
// graphics modes, with every drawing operation the program needs, the key
// read and the time of day. Drivers only ever see the Frame it builds.
//
// Conventions:
// - text rows and columns count from 1; pixel coordinates from 0, x right,
//   y down, relative to the viewport origin;
// - a graphics operation in text mode does nothing; text output works in
//   every mode (on the 25 x 80 grid of the mode's pixels in graphics modes);
// - text in graphics modes: 640x480 rows of 19 px with the 8x16 font (glyph
//   1 px below the row's top), 640x350 rows of 14 px with 8x14, the 200-line
//   modes rows of 8 px with 8x8; columns are 8 px, so 320x200 shows 40.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "model/report_table.hpp"
#include "platform/drawing_record.hpp"
#include "platform/driver.hpp"
#include "platform/text_layer.hpp"

namespace dplane::platform {

// How put_image combines the image with the screen.
enum class PutMode { PSET, XOR };

// A saved screen rectangle: palette indices, row-major.
struct Image {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;
};

using FillMask = std::array<uint8_t, 8>;
inline constexpr FillMask SOLID_MASK{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
inline constexpr FillMask HALF_MASK{0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};

// Pixel size and colour count of a mode (Text: 640 x 400, the picture size).
struct ModeInfo {
    int width = 640, height = 400;
    int colours = 16;  // 16, 4 or 2
};
ModeInfo mode_info(VideoMode m);

class GraphicsFonts;  // FreeType faces (fonts.hpp)

class Display {
  public:
    explicit Display(Driver& driver);
    ~Display();
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    Driver& driver() { return driver_; }

    // --- modes and pages ---------------------------------------------------
    // Switches and clears; false (nothing changed) when the driver cannot show
    // the mode. Resets the graphics state: colour = top colour, solid line
    // and mask, viewport and clip = whole screen, no window, pages 0/0,
    // background 0, palette 1; in text mode also the text window and cursor.
    bool set_video_mode(VideoMode m);
    VideoMode video_mode() const { return mode_; }
    bool graphics() const { return mode_ != VideoMode::Text; }
    int width() const { return info_.width; }
    int height() const { return info_.height; }
    int max_colour() const { return info_.colours - 1; }

    void set_active_page(int page);  // 0 or 1; others ignored
    void set_visual_page(int page);
    int active_page() const { return active_; }
    int visual_page() const { return visual_; }

    // CGA 320x200 palettes 0..3 (1: light cyan, light magenta, white).
    void select_palette(int palette);

    // --- text (every mode) -------------------------------------------------
    // Relative to the text window; positions outside it are clamped into it.
    void set_text_position(int row, int col);
    int text_row() const { return row_; }  // within the window
    int text_col() const { return col_; }

    // UTF-8 text, converted to code page 866 per character. Wraps at the
    // window's right edge; writing past its last row scrolls the window up.
    void output_text(std::string_view utf8);
    // Code-page-866 bytes, as typed by the user or read from a file.
    void output_cp866(std::string_view cp);

    // Text mode: 16..31 blink (any value is taken modulo 32); graphics
    // modes: an index above the top colour is the top colour.
    void set_text_colour(int c);
    int text_colour() const { return text_colour_; }
    // Text mode: cell background (modulo 8) and what clear fills with;
    // graphics: the colour shown for pixel value 0 (0..15).
    void set_background_colour(int c);
    int background_colour() const { return background_; }

    // Whole screen: text cells with blanks in the background colour, or the
    // active page to pixel value 0. The text position goes to (1, 1).
    void clear_screen();

    void show_cursor(bool on);
    bool cursor_shown() const { return text_.cursor_on; }

    // Rows top..bottom, columns left..right of the grid (corners in either
    // order, clamped to the screen); the position goes to (1, 1) of it.
    void set_text_window(int top, int left, int bottom, int right);

    // The cell of the 25 x 80 grid (1-based) that holds a pixel of the mode
    // shown, where a mouse event points; false off the grid.
    bool cell_at(int x, int y, int& row, int& col) const;

    // The text screen's cells (text mode content; graphics modes leave it).
    const TextFrame& text_screen() const { return text_; }
    const Cell& cell(int row, int col) const { return text_.at(row, col); }

    // --- graphics drawing (active page) -------------------------------------
    void set_colour(int c);  // above the top colour: top colour; below 0: 0
    int colour() const { return colour_; }
    // Bit 15 first; the phase runs on along line_to chains and restarts at
    // move_to and at a new style.
    void set_line_style(uint16_t pattern);
    uint16_t line_style() const { return style_; }
    // Row y & 7 of the mask, bit 7 - (x & 7), in screen coordinates; a 0 bit
    // leaves the pixel as it is.
    void set_fill_mask(const FillMask& mask);
    const FillMask& fill_mask() const { return mask_; }

    void move_to(int x, int y);
    void line_to(int x, int y);  // the target becomes the position
    int pos_x() const;           // current graphics position (pixels)
    int pos_y() const;
    // A line with its own pattern phase; the position is not changed.
    void line(int x1, int y1, int x2, int y2);

    // Outline in the line style, or inside filled with colour and fill mask.
    void rectangle(bool filled, int x1, int y1, int x2, int y2);

    void set_pixel(int x, int y);
    int get_pixel(int x, int y) const;  // -1 outside the screen

    // Fills the 4-connected area around (x, y) bounded by pixels of colour
    // `border` and by the clip region, with the colour and fill mask. The
    // area is found first, so any content (the fill colour included) works.
    // Nothing happens when the seed is outside the clip or of colour border.
    void flood_fill(int x, int y, int border);

    // Clip only, in screen coordinates (corners in either order).
    void set_clip_region(int x1, int y1, int x2, int y2);
    // Origin at (x1, y1) (the lesser corners) and clip to the rectangle.
    void set_viewport(int x1, int y1, int x2, int y2);
    int viewport_x() const { return org_x_; }
    int viewport_y() const { return org_y_; }

    // --- real-valued window onto the viewport ----------------------------
    // (x1, y1) maps to the viewport's left/top edge and (x2, y2) to its
    // right/bottom one, or y1 to the bottom when y_up. A degenerate window
    // gives NaN/inf coordinates, which are drawn safely (not at all).
    void set_window(bool y_up, double x1, double y1, double x2, double y2);
    void move_to_w(double x, double y);
    void line_to_w(double x, double y);
    void set_pixel_w(double x, double y);
    void flood_fill_w(double x, double y, int border);
    // Pixel (viewport-relative) of a window point; false when not finite.
    bool window_to_pixel(double x, double y, int& px, int& py) const;

    // --- images --------------------------------------------------------
    // Bytes an image of the rectangle takes (corners in either order).
    std::size_t image_size(int x1, int y1, int x2, int y2) const;
    // Saves the rectangle (viewport coordinates); pixels off the screen read 0.
    void get_image(int x1, int y1, int x2, int y2, Image& out) const;
    // Top-left corner at (x, y), clipped to the clip region.
    void put_image(int x, int y, const Image& img, PutMode mode);

    // --- graphics fonts ------------------------------------------------
    // Registers the typefaces the pattern names ("*.FON": all; a name such as
    // "COURBR.FON": that family). Our faces are Debian fonts found at their
    // system paths. Returns the number registered, negative when none.
    int register_fonts(std::string_view pattern);
    // Options: t'name' typeface, hN height, wN width in pixels, b best fit,
    // f fixed pitch; a bare word is a typeface name. Returns a font index
    // >= 0, or negative when no registered font fits.
    int set_font(std::string_view options);
    // The text's top-left corner at the graphics position, in the current
    // colour, clipped; cell backgrounds are not painted. The position stays.
    void output_graphics_text(std::string_view utf8);
    void output_graphics_text_cp866(std::string_view cp);
    int graphics_text_width(std::string_view utf8) const;  // 0 without a font

    // --- showing, keys, time ---------------------------------------------
    // What is visible now; valid until the display changes.
    Frame frame();
    // Hands the frame to the driver when the screen changed since the last
    // show.
    void show();
    // Shows, then reads a key; false and {0, 0} when none. A single poll
    // never waits, so a computation that checks for a key between its steps
    // runs at full speed. A pure wait loop is told from it and made to sleep
    // in the driver: an empty poll that follows an empty poll back to back
    // (within POLL_GAP_US of its return) with nothing drawn in between
    // waits. The first POLL_PROBES waits of such a loop last POLL_PROBE_MS;
    // after that the loop sleeps until a key or the wake time (below).
    // Drawing between polls only skips the wait of that poll; any key, or
    // work between polls longer than the gap, starts afresh. A computation
    // that polls between steps of under a millisecond and draws nothing looks
    // like a wait loop: poll every few steps instead.
    bool poll_key(KeyEvent& ev);
    // Shows, then takes a key for a computation that checks for one between
    // its steps (Driver::poll_busy): never waits and never counts as a wait
    // loop, and the end of the input does not end the program.
    bool poll_busy_key(KeyEvent& ev);
    // Shows, then sleeps until a key comes (true, the key in ev), the wake
    // time comes or no key can come any more (false, {0, 0}).
    bool wait_key(KeyEvent& ev);
    bool input_closed() const { return driver_.input_closed(); }
    TimeOfDay time_of_day() { return driver_.now(); }

    // --- the screen's own timer --------------------------------------------
    // A screen that changes by itself while it waits for a key (a blinking
    // text cursor drawn from the time of day, a plot's cursor) says when it
    // next needs to run: the waits of poll_key and wait_key then return by
    // that time of day (the driver's clock) with no key. One wake time at a
    // time, a new one replacing the old; it is used up when a wait finds it
    // reached. A loop that draws from the time of day sets it on each turn:
    //
    //     for (;;) {
    //         KEYPOLL(d, scan, ascii);
    //         if (scan || ascii) break;
    //         const TimeOfDay t = d.time_of_day();
    //         draw_cursor(t);              // draws only when its phase changed
    //         d.wake_at(next_phase(t));    // sleeps until then, not a frame more
    //     }
    //
    // A time more than 12 hours ahead counts as past (it is reached at once).
    void wake_at(TimeOfDay t);
    void wake_after(int ms);  // ms <= 0: at once
    void cancel_wake() { wake_cs_ = -1; }
    bool wake_pending() const { return wake_cs_ >= 0; }

    // How poll_key tells a wait loop (see there).
    static constexpr int64_t POLL_GAP_US = 1000;
    static constexpr int POLL_PROBES = 12;
    static constexpr int POLL_PROBE_MS = 10;

    // The visible page's pixels (tests, pictures).
    const uint8_t* page_pixels(int page) const;
    // How a page was drawn, for its vector pictures.
    const DrawingRecord& record(int page) const { return records_[page == 1 ? 1 : 0]; }
    // The palette of the graphics frame as shown now.
    const std::array<uint32_t, 16>& shown_rgb() const { return gframe_.rgb; }

    // --- pictures and tables for reports (Ctrl+E) ----------------------------
    // The key, taken by the display on every screen: a graphics screen is
    // written as dplane-NNN.svg and .pdf, a screen that has named its table
    // (below) as dplane-NNN.csv, in the current folder; a notice on the
    // bottom line says what was written until the next key.
    static constexpr KeyEvent EXPORT_KEY{18, 5};
    // The table of the text screen now shown; the screen names it once it
    // has drawn it (ShownTable), and clearing the text screen forgets it.
    // Its points may be more than the screen shows.
    void set_table(ReportTable table) { table_ = std::move(table); }
    void clear_table() { table_.reset(); }
    bool has_table() const { return table_.has_value(); }
    // Ctrl+E itself; the notice it leaves, empty when none.
    void export_screen();
    const std::string& notice() const { return notice_; }
    // The folder the files go to (tests); "." unless set.
    void set_export_dir(std::string dir) { export_dir_ = std::move(dir); }

  private:
    struct Clip {
        int x1 = 0, y1 = 0, x2 = -1, y2 = -1;  // inclusive, screen coordinates
    };
    uint8_t* active_pixels() { return pages_[active_].data(); }
    void put_cell_graphics(int row, int col, uint8_t ch, uint8_t fg);
    void put_char(uint8_t ch);
    void scroll_window();
    void plot_styled(int x, int y);
    void bresenham(int x1, int y1, int x2, int y2, bool first);
    void segment(double x1, double y1, double x2, double y2, bool first);  // viewport pixels
    void flood_abs(int x, int y, int border);
    bool graphics_text_start(long long& pen, long long& base) const;
    void graphics_glyph(char32_t ch, long long& pen, long long base);
    void note_text_begin(long long pen, long long base);
    void note_text_end();
    void fill_span(int y, int x1, int x2);
    void record_fill(int x1, int y1, int x2, int y2);
    uint32_t record(DrawOp op);
    bool take_export_key(const KeyEvent& ev);
    void lay_notice(Frame& f);
    void update_rgb();
    void touch() { dirty_ = true; }

    Driver& driver_;
    VideoMode mode_ = VideoMode::Text;
    ModeInfo info_{};

    TextFrame text_{};
    int text_colour_ = 7, background_ = 0;
    int win_top_ = 1, win_left_ = 1, win_bottom_ = TEXT_ROWS, win_right_ = TEXT_COLS;
    int row_ = 1, col_ = 1;

    // Pages are mapped zeroed from the system and never filled with zeros by
    // hand: a page nobody draws on (page 0 under the title) touches no memory.
    struct ZeroedAllocator {
        using value_type = uint8_t;
        template <class U>
        struct rebind {
            static_assert(std::is_same_v<U, uint8_t>);
            using other = ZeroedAllocator;
        };
        uint8_t* allocate(std::size_t n);
        void deallocate(uint8_t* p, std::size_t) noexcept;
        void construct(uint8_t*) noexcept {}  // already 0
        void construct(uint8_t* p, uint8_t v) noexcept { *p = v; }
        friend bool operator==(const ZeroedAllocator&, const ZeroedAllocator&) = default;
    };
    using Page = std::vector<uint8_t, ZeroedAllocator>;
    std::array<Page, 2> pages_;
    int active_ = 0, visual_ = 0;
    int palette_ = 1;
    GraphicsFrame gframe_{};
    int colour_ = 15;
    uint16_t style_ = 0xFFFF;
    unsigned phase_ = 0;
    bool chain_ = false;  // a line_to drew the current position's pixel
    FillMask mask_ = SOLID_MASK;
    double gx_ = 0, gy_ = 0;  // graphics position, viewport pixels (may be far off)
    Clip clip_{};
    int org_x_ = 0, org_y_ = 0, vp_w_ = 0, vp_h_ = 0;
    bool window_set_ = false, window_up_ = false;
    double wx1_ = 0, wy1_ = 0, wx2_ = 1, wy2_ = 1;

    // Reused by flood_fill, so that a fill allocates nothing once warm.
    std::vector<uint32_t> fill_stack_;
    std::vector<uint32_t> fill_spans_;
    std::vector<uint8_t> fill_seen_;

    std::unique_ptr<GraphicsFonts> fonts_;

    // How each page was drawn, and the operation whose pixels are being set.
    std::array<DrawingRecord, 2> records_;
    uint32_t op_ = DrawingRecord::RASTER;

    std::optional<ReportTable> table_;
    std::string notice_;
    std::string export_dir_ = ".";
    TextFrame notice_text_{};
    std::vector<uint8_t> notice_pixels_;
    TextLayer notice_layer_;

    // What each page's texts and boxes are, for the text layer of frames.
    std::array<TextLayerNotes, 2> notes_;
    TextLayer layer_;
    std::vector<uint8_t> ink_;  // one glyph's ink as it is noted

    // The wait's timeout for the wake time: -1 without one, 0 (and the wake
    // time used up) when it has come.
    int wake_timeout();
    void reset_wait_loop() { empty_polls_ = probes_ = 0; }

    bool dirty_ = true;
    int empty_polls_ = 0;       // empty polls in a row, drawing between only the first
    int probes_ = 0;            // waits of the wait loop so far
    int64_t last_poll_us_ = 0;  // steady time when poll_key last returned
    long long wake_cs_ = -1;    // hundredths since midnight, -1: none
};

// Names a screen's table to Ctrl+E for as long as the screen shows it.
class ShownTable {
  public:
    ShownTable(Display& d, ReportTable t) : d_(d) { d_.set_table(std::move(t)); }
    ~ShownTable() { d_.clear_table(); }
    ShownTable(const ShownTable&) = delete;
    ShownTable& operator=(const ShownTable&) = delete;
    // The table after an edit.
    void update(ReportTable t) { d_.set_table(std::move(t)); }

  private:
    Display& d_;
};

}  // namespace dplane::platform
