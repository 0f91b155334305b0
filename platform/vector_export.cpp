/*
 * Replays the recorded drawing operations of a graphics page through cairo, once into an SVG
 * surface and once into a PDF one. write_vector_pictures() checks the page and calls write_one()
 * for each format; there a Painter lays down the background, runs the live operations in recorded
 * order, and covers with an image the pixels that no operation explains. Faces opens font files
 * with FreeType and shares their lifetime with cairo by reference counts. Drawing calls are not
 * checked one by one: cairo keeps an error in the context or surface, and write_one() reads it at
 * the end.
 */
#include "platform/vector_export.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <system_error>
#include <utility>
#include <vector>

#include "model/cp866.hpp"
#include "platform/cairo_lib.hpp"
#include "platform/fonts.hpp"

namespace dplane::platform {

namespace {

namespace cr = cairo;

// Cells of the text grid: the bitmap font's advance and where its baseline
// lies in its rows, as the scalable face is set to stand for it.
constexpr double kCellAdvance = 8.0;
constexpr double kBaselineShare = 0.75;

// Picks the sequence length by the size of the code point, then puts six bits into each
// continuation byte. U+0416 takes the two-byte branch: 0xC0 | 0x10 gives 0xD0 and 0x80 | 0x16
// gives 0x96.
std::string utf8_of(char32_t u) {
    std::string s;
    if (u < 0x80) {
        s += static_cast<char>(u);
    } else if (u < 0x800) {
        s += static_cast<char>(0xC0 | (u >> 6));
        s += static_cast<char>(0x80 | (u & 0x3F));
    } else if (u < 0x10000) {
        s += static_cast<char>(0xE0 | (u >> 12));
        s += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (u & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | (u >> 18));
        s += static_cast<char>(0x80 | ((u >> 12) & 0x3F));
        s += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (u & 0x3F));
    }
    return s;
}

void set_rgb(const cr::Lib& c, cr::context_t* cx, uint32_t rgb) {
    c.set_source_rgb(cx, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0,
                     (rgb & 0xFF) / 255.0);
}

// FreeType faces for cairo; each goes with the cairo face that holds it.
class Faces {
  public:
    explicit Faces(const cr::Lib& c) : c_(c) {}
    ~Faces() {
        for (auto& [path, f] : faces_)
            if (f.cairo) c_.font_face_destroy(f.cairo);
    }
    Faces(const Faces&) = delete;
    Faces& operator=(const Faces&) = delete;

    struct Face {
        FT_Face ft = nullptr;
        cr::font_face_t* cairo = nullptr;
    };
    // Opens each path once. A failure is stored too, as an entry without a cairo face, so later
    // calls return null without trying the file again. The pointer stays good as long as this
    // object, since a std::map does not move its entries when others are added.
    const Face* get(const std::string& path) {
        auto it = faces_.find(path);
        if (it != faces_.end()) return it->second.cairo ? &it->second : nullptr;
        Face f;
        FT_Library lib = library();
        if (lib && FT_New_Face(lib, path.c_str(), 0, &f.ft) == 0) {
            f.cairo = c_.ft_font_face_create_for_ft_face(f.ft, 0);
            // cairo may keep the face past this export; the FreeType face
            // goes when cairo lets it go.
            if (c_.font_face_set_user_data(f.cairo, &key(), f.ft, done_face) != 0) {
                // The callback was not attached, so cairo will not release the FreeType face; both
                // are released here, the cairo face first because it refers to the other.
                c_.font_face_destroy(f.cairo);
                FT_Done_Face(f.ft);
                f = Face{};
            }
        }
        auto& slot = faces_[path] = f;
        return slot.cairo ? &slot : nullptr;
    }

  private:
    static void done_face(void* face) { FT_Done_Face(static_cast<FT_Face>(face)); }
    static const cr::user_data_key_t& key() {
        // cairo tells user data apart by the key's address, not its content, so there must be one
        // static object.
        static const cr::user_data_key_t k{};
        return k;
    }
    // One library for the run: faces cairo still holds outlive any export.
    static FT_Library library() {
        // Set up on the first call only. If that fails, the null is kept for the run, get() finds
        // no faces and glyphs() draws nothing.
        static FT_Library const lib = [] {
            FT_Library l = nullptr;
            return FT_Init_FreeType(&l) == 0 ? l : nullptr;
        }();
        return lib;
    }

    const cr::Lib& c_;
    std::map<std::string, Face> faces_;
};

// Draws one page into one context. It keeps references to the library table and the page, so both
// must outlive it.
class Painter {
  public:
    Painter(const cr::Lib& c, const VectorPage& p) : c_(c), p_(p), faces_(c) {}
    ~Painter() {
        for (cr::surface_t* s : surfaces_) c_.surface_destroy(s);
    }
    Painter(const Painter&) = delete;
    Painter& operator=(const Painter&) = delete;

    void paint(cr::context_t* cx) {
        cx_ = cx;
        set_rgb(c_, cx_, p_.rgb[0]);
        c_.rectangle(cx_, 0, 0, p_.width, p_.height);
        c_.fill(cx_);
        const DrawingRecord& rec = *p_.record;
        const std::vector<bool> alive = rec.live();
        for (std::size_t i = 0; i < rec.ops().size(); ++i)
            if (alive[i]) op(rec.ops()[i]);
        pixels_left();
    }

  private:
    // The mask keeps the index inside the 16 palette entries, for operation colours and raw pixel
    // bytes alike.
    uint32_t rgb(int index) const { return p_.rgb[static_cast<std::size_t>(index & 15)]; }

    void op(const DrawOp& o) {
        // Saving and restoring around each operation undoes its clip, and also its dash and font.
        // line() relies on this: it sets no dash of its own and would otherwise inherit the one
        // left by a patterned fill().
        c_.save(cx_);
        // Clip corners are inclusive pixels, while cairo measures between pixel edges, hence the
        // added 1: x1 = 0, x2 = 639 is 640 wide.
        c_.rectangle(cx_, o.clip.x1, o.clip.y1, o.clip.x2 - o.clip.x1 + 1.0,
                     o.clip.y2 - o.clip.y1 + 1.0);
        c_.clip(cx_);
        set_rgb(c_, cx_, rgb(o.colour));
        switch (o.kind) {
            case DrawOp::Kind::Line:
                line(o);
                break;
            case DrawOp::Kind::Fill:
                fill(o);
                break;
            case DrawOp::Kind::Text:
                text(o, p_.record->texts()[o.text]);
                break;
            case DrawOp::Kind::Cell:
                cell(o);
                break;
        }
        c_.restore(cx_);
    }

    // The pixels of a stepped line, in runs of the style's set bits, each
    // run a stroke through the pixels' centres from edge to edge.
    void line(const DrawOp& o) {
        // The longer side gives the number of steps, so a line has n + 1 pixels, and one of dx, dy
        // is 1 or -1 unless n is 0.
        const int n = std::max(std::abs(o.x2 - o.x1), std::abs(o.y2 - o.y1));
        const double dx = n ? double(o.x2 - o.x1) / n : 0, dy = n ? double(o.y2 - o.y1) / n : 0;
        unsigned phase = o.phase;
        int run = -1;
        auto emit = [&](int a, int b) {
            // A line of one pixel has no direction, and a stroke of no length with butt caps would
            // paint nothing, so the pixel is filled as a square.
            if (n == 0) {
                c_.rectangle(cx_, o.x1, o.y1, 1, 1);
                c_.fill(cx_);
                return;
            }
            // Half a step is added at both ends, so that the run covers its first and last pixels
            // whole. For a horizontal line from x = 10 to 14, the run 1..2 goes from 11.0 to 13.0,
            // which is pixels 11 and 12.
            const double ax = o.x1 + 0.5 + dx * (a - 0.5), ay = o.y1 + 0.5 + dy * (a - 0.5);
            const double bx = o.x1 + 0.5 + dx * (b + 0.5), by = o.y1 + 0.5 + dy * (b + 0.5);
            c_.move_to(cx_, ax, ay);
            c_.line_to(cx_, bx, by);
        };
        c_.set_line_width(cx_, 1.0);
        c_.set_line_cap(cx_, cr::LINE_CAP_BUTT);
        for (int k = 0; k <= n; ++k) {
            bool on = false;
            // The style is read from its top bit down and wraps after 16 pixels. When o.first is
            // false the starting pixel is neither drawn nor counted, so the phase moves on only
            // from the second pixel.
            if (k > 0 || o.first) on = (o.style >> (15 - (phase++ & 15))) & 1;
            if (on && run < 0) run = k;
            if (!on && run >= 0) {
                emit(run, k - 1);
                run = -1;
            }
        }
        // A run that reaches the last pixel has no clear bit after it to end it.
        if (run >= 0) emit(run, n);
        if (n) c_.stroke(cx_);
    }

    // A masked fill row by row, each row a stroke dashed as the mask's
    // byte for that row: every dash covers whole pixels, so that any
    // renderer draws exactly the pixels the mask sets.
    void fill(const DrawOp& o) {
        const bool solid =
            std::all_of(o.mask.begin(), o.mask.end(), [](uint8_t m) { return m == 0xFF; });
        if (solid) {
            c_.rectangle(cx_, o.x1, o.y1, o.x2 - o.x1 + 1.0, o.y2 - o.y1 + 1.0);
            c_.fill(cx_);
            return;
        }
        c_.set_line_width(cx_, 1.0);
        c_.set_line_cap(cx_, cr::LINE_CAP_BUTT);
        for (int y = o.y1; y <= o.y2; ++y) {
            const uint8_t m = o.mask[static_cast<std::size_t>(y & 7)];
            if (m == 0) continue;
            if (m == 0xFF) {
                c_.set_dash(cx_, nullptr, 0, 0);
            } else {
                // The bits from the first set one on, as runs: on, off, on ...
                auto bit = [m](int x) { return (m >> (7 - (x & 7))) & 1; };
                // Finds a set bit whose left neighbour, taken round the byte, is clear. One exists
                // because m is neither 0 nor 0xFF. Starting there, the runs begin with "on" and
                // end with "off", so their count is even and the pattern repeats every 8 pixels
                // without swapping dashes and gaps.
                int start = 0;
                while (!bit(start) || bit(start + 7)) ++start;
                std::array<double, 8> runs{};
                int count = 0;
                for (int k = 0; k < 8;) {
                    const int b = bit(start + k);
                    int len = 0;
                    while (k < 8 && bit(start + k) == b) {
                        ++len;
                        ++k;
                    }
                    runs[static_cast<std::size_t>(count++)] = len;
                }
                // The offset is how far into the pattern pixel x1 lies, kept in 0..7 even when x1
                // is less than start. For m = 0x3C, start is 2 and the runs are 4, 4; with x1 = 1
                // the offset is 7, the last pixel of the gap, so the first dash starts at x = 2.
                c_.set_dash(cx_, runs.data(), count, ((o.x1 - start) % 8 + 8) % 8);
            }
            c_.move_to(cx_, o.x1, y + 0.5);
            c_.line_to(cx_, o.x2 + 1.0, y + 0.5);
            c_.stroke(cx_);
        }
    }

    // Draws glyphs at their baseline points in the current source colour, with sx and sy as the
    // em's width and height. Characters the face lacks are skipped, and without a face nothing is
    // drawn.
    void glyphs(const std::string& path, double sx, double sy,
                const std::vector<RecordedGlyph>& gs) {
        const Faces::Face* face = faces_.get(path);
        if (!face || gs.empty()) return;
        std::vector<cr::glyph_t> out;
        std::vector<cr::text_cluster_t> clusters;
        std::string utf8;
        for (const RecordedGlyph& g : gs) {
            const FT_UInt index = FT_Get_Char_Index(face->ft, g.ch);
            if (!index) continue;
            const std::size_t before = utf8.size();
            utf8 += utf8_of(g.ch);
            out.push_back({index, double(g.x), double(g.y)});
            // Each cluster ties the bytes of one character to one glyph. The clusters must add up
            // to exactly the text and glyphs passed, so all three lists grow together, after the
            // check for a missing glyph.
            clusters.push_back({static_cast<int>(utf8.size() - before), 1});
        }
        if (out.empty()) return;
        c_.set_font_face(cx_, face->cairo);
        const cr::matrix_t m{sx, 0, 0, sy, 0, 0};
        c_.set_font_matrix(cx_, &m);
        c_.show_text_glyphs(cx_, utf8.data(), static_cast<int>(utf8.size()), out.data(),
                            static_cast<int>(out.size()), clusters.data(),
                            static_cast<int>(clusters.size()), 0);
    }

    // The operation itself is not needed: op() has already set its clip and colour.
    void text(const DrawOp&, const RecordedText& t) {
        glyphs(graphics_face_path(t.family), t.x_px, t.y_px, t.glyphs);
    }

    // Clears the whole cell to colour 0 first, so a blank or control character still erases what
    // was under it.
    void cell(const DrawOp& o) {
        set_rgb(c_, cx_, rgb(0));
        c_.rectangle(cx_, o.x1, o.y1, o.x2 - o.x1 + 1.0, o.y2 - o.y1 + 1.0);
        c_.fill(cx_);
        const char32_t u = cp866_to_unicode(o.ch);
        if (u <= 0x20 || u == 0x7F || u == 0xA0) return;
        set_rgb(c_, cx_, rgb(o.colour));
        const int rh = o.y2 - o.y1 + 1;
        const int fh = text_font(rh >= 19 ? 16 : rh).height();
        // Chosen so that one advance is 8 pixels: with a share of 0.6 the em is 13.33. The height
        // is scaled apart from it by fh / 16, so a lower font keeps the same cell width.
        const double em = kCellAdvance / cell_advance_share();
        // The font is centred in the row, then the baseline is set. With rh = 19 and fh = 16 it
        // lies 1 + 12 = 13 pixels below y1.
        const int base = o.y1 + (rh - fh) / 2 + static_cast<int>(std::lround(fh * kBaselineShare));
        glyphs(text_grid_face_path(), em, em * fh / 16.0, {{u, o.x1, base}});
    }

    // The grid face's advance as a share of its em.
    double cell_advance_share() {
        if (advance_share_ > 0) return advance_share_;
        // Stays in force when the face or its '0' cannot be loaded, and being above 0 it also
        // stops further attempts.
        advance_share_ = 0.6;
        if (const Faces::Face* f = faces_.get(text_grid_face_path())) {
            const FT_UInt gi = FT_Get_Char_Index(f->ft, '0');
            // Without scaling the advance comes in font units, so dividing by the units per em
            // gives the share: 600 of 1000 is 0.6.
            if (gi && FT_Load_Glyph(f->ft, gi, FT_LOAD_NO_SCALE) == 0 && f->ft->units_per_EM > 0)
                advance_share_ = double(f->ft->glyph->advance.x) / f->ft->units_per_EM;
        }
        return advance_share_;
    }

    // Pixels that no operation accounts for, as one picture on top, only
    // where they are.
    void pixels_left() {
        const std::vector<uint32_t>& owners = p_.record->owners();
        // The box starts inside out, so the first pixel found sets all four sides; x2 still at -1
        // means that there was none.
        int x1 = p_.width, y1 = p_.height, x2 = -1, y2 = -1;
        for (int y = 0; y < p_.height; ++y)
            for (int x = 0; x < p_.width; ++x)
                if (owners[static_cast<std::size_t>(y) * p_.width + x] == DrawingRecord::RASTER) {
                    x1 = std::min(x1, x);
                    x2 = std::max(x2, x);
                    y1 = std::min(y1, y);
                    y2 = std::max(y2, y);
                }
        if (x2 < 0) return;
        const int w = x2 - x1 + 1, h = y2 - y1 + 1;
        cr::surface_t* s = c_.image_surface_create(cr::FORMAT_ARGB32, w, h);
        // Handed over before the status check, so that the destructor releases the surface on the
        // early return too.
        surfaces_.push_back(s);
        if (c_.surface_status(s) != 0) return;
        c_.surface_flush(s);
        unsigned char* data = c_.image_surface_get_data(s);
        const int stride = c_.image_surface_get_stride(s);
        for (int y = 0; y < h; ++y) {
            // The stride is in bytes and may be more than 4 * w, so rows are found on the byte
            // pointer before the cast.
            auto* row = reinterpret_cast<uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
            for (int x = 0; x < w; ++x) {
                const std::size_t at = static_cast<std::size_t>(y + y1) * p_.width + (x + x1);
                // Pixels that belong to operations stay fully transparent and let the vector
                // drawing below show through. The others are opaque, so cairo's premultiplied
                // format needs no change to their colours.
                row[x] = owners[at] == DrawingRecord::RASTER ? 0xFF000000u | rgb(p_.pixels[at]) : 0;
            }
        }
        c_.surface_mark_dirty(s);
        c_.set_source_surface(cx_, s, x1, y1);
        // Keeps the pixels as sharp squares when the picture is enlarged, instead of blending
        // neighbours.
        c_.pattern_set_filter(c_.get_source(cx_), cr::FILTER_NEAREST);
        c_.paint(cx_);
    }

    const cr::Lib& c_;
    const VectorPage& p_;
    Faces faces_;
    cr::context_t* cx_ = nullptr;
    std::vector<cr::surface_t*> surfaces_;
    double advance_share_ = 0;
};

// One picture into `path`; false when cairo reports any failure.
bool write_one(const cr::Lib& c, const VectorPage& page, bool svg, const std::string& path) {
    cr::surface_t* s = svg ? c.svg_surface_create(path.c_str(), page.width, page.height)
                           : c.pdf_surface_create(path.c_str(), page.width, page.height);
    if (!s) return false;
    if (svg && c.surface_status(s) == 0) c.svg_surface_set_document_unit(s, cr::SVG_UNIT_PX);
    bool ok = c.surface_status(s) == 0;
    if (ok) {
        cr::context_t* cx = c.create(s);
        {
            // The painter goes before the context, which may still have its image as source;
            // cairo's reference counts keep that alive until then.
            Painter painter(c, page);
            painter.paint(cx);
        }
        ok = c.status(cx) == 0;
        c.destroy(cx);
        // Finishing writes out the rest of the file, so a write error may show only in the surface
        // status read after it.
        c.surface_finish(s);
        ok = ok && c.surface_status(s) == 0;
    }
    c.surface_destroy(s);
    return ok;
}

}  // namespace

bool write_vector_pictures(const VectorPage& page, const std::string& svg_path,
                           const std::string& pdf_path, std::string& why) {
    namespace fs = std::filesystem;
    const cr::Lib* c = cr::lib(why);
    if (!c) return false;
    // pixels_left() indexes the owners by y * width + x without a check, so there must be exactly
    // one per pixel: 224000 for a 640 x 350 page.
    if (!page.pixels || !page.record || page.width <= 0 || page.height <= 0 ||
        page.record->owners().size() != static_cast<std::size_t>(page.width) * page.height) {
        why = "нет картинки";
        return false;
    }
    // Both pictures are written under temporary names and renamed only when both are complete. If
    // the second rename fails, the SVG already in place is removed, so that one is not left
    // without the other.
    const std::string svg_tmp = svg_path + ".tmp", pdf_tmp = pdf_path + ".tmp";
    std::error_code ec;
    const bool ok = write_one(*c, page, true, svg_tmp) && write_one(*c, page, false, pdf_tmp);
    bool placed = false;
    if (ok) {
        fs::rename(svg_tmp, svg_path, ec);
        if (!ec) {
            fs::rename(pdf_tmp, pdf_path, ec);
            if (!ec)
                placed = true;
            else
                fs::remove(svg_path, ec);
        }
    }
    if (!placed) {
        fs::remove(svg_tmp, ec);
        fs::remove(pdf_tmp, ec);
        why = "ошибка записи файла";
        return false;
    }
    return true;
}

}  // namespace dplane::platform
