// Ctrl+E: the screen as it is now, for a report, and the notice that says
// what was written.
#include <algorithm>

#include "model/cp866.hpp"
#include "platform/display.hpp"
#include "platform/fonts.hpp"
#include "platform/report_files.hpp"
#include "platform/vector_export.hpp"

namespace dplane::platform {

namespace {

// The notice's colours: white on blue where there are 16 colours, the top
// colour on 0 in the CGA modes.
constexpr uint8_t kNoticeFg16 = 15, kNoticeBg16 = 1;
constexpr int kNoticeRow = TEXT_ROWS;

// Text row height in pixels; the default covers the 200-line modes, where 25 rows of 8 fill the
// screen.
int notice_row_height(VideoMode m) {
    switch (m) {
        case VideoMode::VGA:
            return 19;
        case VideoMode::EGA:
            return 14;
        default:
            return 8;
    }
}

}  // namespace

void Display::export_screen() {
    const int n = next_report_number(export_dir_);
    if (n == 0) {
        notice_ = "Ctrl+E: все номера файлов dplane-001 ... dplane-999 заняты";
        return;
    }
    const std::string dir = export_dir_ + "/";
    std::string why;
    if (graphics()) {
        const std::string svg = report_file_name(n, "svg"), pdf = report_file_name(n, "pdf");
        // The pixels come from the page itself and not from gframe_, which lay_notice can point at
        // a copy with the notice on it, so an earlier notice stays out of the picture.
        const VectorPage page{info_.width, info_.height, pages_[visual_].data(), gframe_.rgb,
                              &records_[visual_]};
        if (write_vector_pictures(page, dir + svg, dir + pdf, why))
            notice_ = "Записаны " + svg + " и " + pdf;
        else
            notice_ = "Ctrl+E: не записано (" + why + ")";
        return;
    }
    // Reached in text mode only: a graphics screen is written as a picture even when a table is
    // set.
    if (!table_) {
        notice_ = "Ctrl+E: на этом экране нет таблицы";
        return;
    }
    const std::string csv = report_file_name(n, "csv");
    const bool ok = write_report_file(dir + csv, csv_text(*table_), why);
    notice_ = ok ? "Записан " + csv : "Ctrl+E: не записан " + csv + " (" + why + ")";
}

// True means the key was used up here. Any other key clears a standing notice but is still handed
// on to the program.
bool Display::take_export_key(const KeyEvent& ev) {
    if (ev == EXPORT_KEY) {
        export_screen();
        touch();
        return true;
    }
    if (!notice_.empty()) {
        notice_.clear();
        touch();
    }
    return false;
}

// The notice over the bottom line of the frame, leaving the screen itself
// as it is.
void Display::lay_notice(Frame& f) {
    // Converted first, so that one byte is one cell and cp.size() counts columns.
    std::string cp = utf8_to_cp866(notice_);
    if (f.text) {
        // The copy lives in a member because the frame keeps a pointer to it after this returns;
        // text_ stays untouched.
        notice_text_ = *f.text;
        for (int c = 1; c <= TEXT_COLS; ++c) {
            const auto i = static_cast<std::size_t>(c - 1);
            notice_text_.cells[(kNoticeRow - 1) * TEXT_COLS + (c - 1)] =
                Cell{i < cp.size() ? static_cast<uint8_t>(cp[i]) : uint8_t{' '}, kNoticeFg16,
                     kNoticeBg16};
        }
        f.text = &notice_text_;
        return;
    }
    if (!f.graphics) return;
    const bool many = info_.colours == 16;
    const uint8_t fg = many ? kNoticeFg16 : static_cast<uint8_t>(max_colour());
    const uint8_t bg = many ? kNoticeBg16 : 0;
    const int w = info_.width, h = info_.height;
    notice_pixels_.assign(gframe_.pixels, gframe_.pixels + static_cast<std::size_t>(w) * h);
    const int rh = notice_row_height(mode_);
    // Measured from the bottom edge: in VGA the notice takes pixel rows 461 to 479, as 25 rows of
    // 19 fill only 475 of the 480.
    const int y0 = h - rh;
    const BitmapFont& font = text_font(rh >= 19 ? 16 : rh);
    // Centres the glyph: (19 - 16) / 2 = 1 in VGA, 0 where row and font are equally high.
    const int off = (rh - font.height()) / 2;
    notice_layer_ = *gframe_.layer;
    // 320 pixels hold 40 columns, so a longer notice is cut there.
    const int cols = std::min(TEXT_COLS, w / 8);
    for (int c = 0; c < cols; ++c) {
        const auto i = static_cast<std::size_t>(c);
        const uint8_t ch = i < cp.size() ? static_cast<uint8_t>(cp[i]) : uint8_t{' '};
        for (int yy = 0; yy < rh; ++yy) {
            const uint8_t bits = font.row(ch, yy - off);
            uint8_t* p = notice_pixels_.data() + static_cast<std::size_t>(y0 + yy) * w + c * 8;
            for (int xx = 0; xx < 8; ++xx) p[xx] = (bits >> (7 - xx)) & 1 ? fg : bg;
        }
        // The text layer gets the same characters, so that it agrees with the changed pixels.
        notice_layer_.cells[(kNoticeRow - 1) * TEXT_COLS + c] = Cell{ch, fg, bg};
    }
    gframe_.pixels = notice_pixels_.data();
    gframe_.layer = &notice_layer_;
}

}  // namespace dplane::platform
