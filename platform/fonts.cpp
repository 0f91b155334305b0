/*
 * Supplies glyphs from two sources. Text-grid fonts are built once from console font files: each
 * is decompressed, its glyphs are rearranged from code points into code-page-866 order, missing
 * mixed box lines are drawn from the font's own strokes, and remaining gaps are filled from a
 * second font. Graphics text goes through FreeType: registering marks the faces that may be used,
 * selecting parses an option string and makes one face and size current, and asking for a glyph
 * renders and caches it at that size. The order matters: selecting fails until a face is
 * registered, and glyphs are null until a selection succeeds.
 */
#include "platform/fonts.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <unordered_map>

#include "model/cp866.hpp"

namespace dplane::platform {

namespace {

constexpr const char* kConsoleFonts = "/usr/share/consolefonts/";
constexpr const char* kFontDir = "/usr/share/fonts/truetype/dejavu/";

// The whole (decompressed) file, empty on any failure; gzread reads plain
// files as they are.
std::vector<uint8_t> read_gz(const std::string& path) {
    std::vector<uint8_t> data;
    gzFile f = gzopen(path.c_str(), "rb");
    if (!f) return data;
    uint8_t buf[16384];
    for (;;) {
        int n = gzread(f, buf, sizeof buf);
        if (n <= 0) break;
        data.insert(data.end(), buf, buf + n);
        // Tested after the append, so the buffer can pass 8 MiB by less than one piece; what was
        // read so far is returned.
        if (data.size() > (8u << 20)) break;  // no console font is this large
    }
    gzclose(f);
    return data;
}

// Decodes one UTF-8 code point at p (< end); advances p.
char32_t next_utf8(const uint8_t*& p, const uint8_t* end) {
    uint8_t c = *p++;
    if (c < 0x80) return c;
    // n is the number of continuation bytes, and the mask below keeps the payload bits of the lead
    // byte. The bytes E2 95 96 give n = 2 and u = 2, then 0x95, then 0x2556, which is ╖. A stray
    // continuation byte is consumed and yields 0xFFFD, so the caller's loop still moves on.
    int n = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : -1;
    if (n < 0) return 0xFFFD;
    char32_t u = c & (0x3F >> n);
    for (int i = 0; i < n; ++i) {
        // The byte that breaks the sequence stays unread, so a 0xFF that ends a glyph's entry is
        // still seen by the loop in load.
        if (p >= end || (*p & 0xC0) != 0x80) return 0xFFFD;
        u = (u << 6) | (*p++ & 0x3F);
    }
    return u;
}

}  // namespace

BitmapFont BitmapFont::load(const std::string& path) {
    BitmapFont font;
    std::vector<uint8_t> d = read_gz(path);
    // Little-endian on any host. It checks no bounds; the test for 32 bytes covers the last header
    // field, which starts at byte 28.
    auto u32 = [&](std::size_t at) {
        return uint32_t(d[at]) | uint32_t(d[at + 1]) << 8 | uint32_t(d[at + 2]) << 16 |
               uint32_t(d[at + 3]) << 24;
    };
    std::size_t glyphs = 0, charsize = 0, offset = 0, height = 0, stride = 1;
    // Filled with emplace, so when several glyphs claim a code point the first one keeps it. It
    // stays empty when the font has no table, and glyph_of relies on that.
    std::map<char32_t, std::size_t> index;  // code point -> glyph
    if (d.size() >= 4 && d[0] == 0x36 && d[1] == 0x04) {
        glyphs = (d[2] & 1) ? 512 : 256;
        charsize = height = d[3];
        offset = 4;
        // The Unicode table follows the glyph data: 256 glyphs of 16 bytes put it at 4 + 4096 =
        // 4100.
        std::size_t at = offset + glyphs * charsize;
        if ((d[2] & 6) && at <= d.size()) {
            for (std::size_t g = 0; g < glyphs && at + 1 < d.size(); ++g) {
                bool seq = false;
                while (at + 1 < d.size()) {
                    char32_t u = d[at] | d[at + 1] << 8;
                    at += 2;
                    // 0xFFFF closes the list of this glyph. 0xFFFE opens sequences of combined
                    // characters; their members are skipped, since none of them alone stands for
                    // the glyph.
                    if (u == 0xFFFF) break;
                    if (u == 0xFFFE) seq = true;
                    if (!seq) index.emplace(u, g);
                }
            }
        }
    } else if (d.size() >= 32 && u32(0) == 0x864ab572u) {
        offset = u32(8);
        uint32_t flags = u32(12);
        glyphs = u32(16);
        charsize = u32(20);
        height = u32(24);
        std::size_t width = u32(28);
        stride = (width + 7) / 8;
        // charsize has to match the row layout, because rows are later addressed as r * stride.
        // The limit on glyphs also keeps the product below far from overflowing a 64-bit size.
        if (height == 0 || height > 64 || stride == 0 || charsize != stride * height ||
            glyphs > 65536 || offset > d.size())
            return font;
        std::size_t at = offset + glyphs * charsize;
        if ((flags & 1) && at <= d.size()) {
            const uint8_t* p = d.data() + at;
            const uint8_t* end = d.data() + d.size();
            for (std::size_t g = 0; g < glyphs && p < end; ++g) {
                bool seq = false;
                while (p < end) {
                    if (*p == 0xFF) {
                        ++p;
                        break;
                    }
                    if (*p == 0xFE) {
                        seq = true;
                        ++p;
                        continue;
                    }
                    char32_t u = next_utf8(p, end);
                    if (!seq) index.emplace(u, g);
                }
            }
        }
    } else {
        return font;
    }
    // Both formats pass through here. The glyph data must lie wholly inside the file, which keeps
    // the row copy below in bounds, as glyph_of returns numbers below glyphs only.
    if (height == 0 || height > 64 || offset + glyphs * charsize > d.size()) return font;

    font.height_ = static_cast<int>(height);
    font.rows_.assign(256 * height, 0);
    // Without a table the glyph number is taken to be the code point itself, so 'A' is glyph 65.
    // Returns -1 when there is no such glyph.
    auto glyph_of = [&](char32_t u) -> long {
        auto it = index.find(u);
        if (it != index.end()) return static_cast<long>(it->second);
        if (index.empty() && u < glyphs) return static_cast<long>(u);
        return -1;
    };
    for (int c = 0; c < 256; ++c) {
        char32_t u = cp866_to_unicode(static_cast<uint8_t>(c));
        if (u < 0x20 || u == 0x7F) continue;  // control codes show blank
        long g = glyph_of(u);
        if (g < 0 && u == 0x00A0) g = glyph_of(' ');
        // A missing character borrows the replacement glyph, then the question mark; if the font
        // has neither, its rows stay zero.
        if (g < 0) g = glyph_of(0xFFFD);
        if (g < 0) g = glyph_of('?');
        if (g < 0) continue;
        const uint8_t* src = d.data() + offset + static_cast<std::size_t>(g) * charsize;
        // Takes the first byte of each row, so a font wider than 8 pixels keeps its leftmost 8
        // columns.
        for (std::size_t r = 0; r < height; ++r) font.rows_[c * height + r] = src[r * stride];
        // True only for the character's own glyph. A borrowed picture stays marked as missing, so
        // that complete_box_lines and merge can still replace it.
        font.have_[c] = glyph_of(u) >= 0;
    }
    return font;
}

// Works on its own copy of first. With unequal heights the row offsets would not line up, so first
// comes back unchanged; an empty second has height 0 and ends the same way.
BitmapFont BitmapFont::merge(BitmapFont first, const BitmapFont& second) {
    if (first.empty()) return second;
    if (second.height_ != first.height_) return first;
    for (int c = 0; c < 256; ++c) {
        if (first.have_[c] || !second.have_[c]) continue;
        std::copy_n(second.rows_.begin() + c * first.height_, first.height_,
                    first.rows_.begin() + c * first.height_);
        first.have_[c] = true;
    }
    return first;
}

// Measures where the four plain lines run and composes the missing glyphs from those positions, so
// the new strokes join their neighbours. If a plain line is missing or its shape can't be
// measured, the font is left as it is.
void BitmapFont::complete_box_lines() {
    if (empty()) return;
    for (const int c : {0xC4, 0xCD, 0xB3, 0xBA})  // ─ ═ │ ║
        if (!have_[c]) return;
    const int h = height_;
    auto glyph = [&](uint8_t c) { return &rows_[static_cast<std::size_t>(c) * h]; };
    // Rows of the single and the double horizontal line, and the column
    // patterns of the single and the double vertical line.
    int hr = -1, d1 = -1, d2 = -1;
    // hr is the first lit row of the single line; d1 and d2 are the first and last lit rows of the
    // double one. Strokes in rows 6 and 8 give d1 = 6 and d2 = 8, while a lone lit row leaves d2
    // at -1 and is rejected below.
    for (int r = 0; r < h; ++r) {
        if (glyph(0xC4)[r] && hr < 0) hr = r;
        if (glyph(0xCD)[r]) (d1 < 0 ? d1 : d2) = r;
    }
    const uint8_t v1 = glyph(0xB3)[h / 2], v2 = glyph(0xBA)[h / 2];
    // The zero tests matter beyond the shape: first_bit and last_bit loop until they meet a set
    // bit and would not end on 0.
    if (hr < 0 || d1 < 0 || d2 <= d1 || !v1 || !v2) return;
    auto first_bit = [](uint8_t v) {  // leftmost set column, 0..7
        int i = 0;
        while (!((v << i) & 0x80)) ++i;
        return i;
    };
    auto last_bit = [](uint8_t v) {
        int i = 7;
        while (!((v >> (7 - i)) & 1)) --i;
        return i;
    };
    // Masks that include the named column: left_to(4) is 0xF8, columns 0 to 4, and right_from(3)
    // is 0x1F, columns 3 to 7.
    auto left_to = [](int col) { return static_cast<uint8_t>(0xFF << (7 - col)); };
    auto right_from = [](int col) { return static_cast<uint8_t>(0xFF >> col); };
    struct Recipe {
        uint8_t code;
        uint8_t above, line, between, below;  // rows above / on / between / below the lines
        bool doubled;                         // the horizontal part is double
    };
    // "in" stops at the near stroke of the double vertical and keeps the gap between the strokes;
    // "out" runs on to the far stroke. For v2 = 0x36 (columns 2, 3, 5, 6), l_in2 is 0xE0 | 0x36 =
    // 0xF6, l_out2 is 0xFE and r_out2 is 0x3F.
    const uint8_t l_in2 = left_to(first_bit(v2)) | v2, l_out2 = left_to(last_bit(v2));
    const uint8_t l_out1 = left_to(last_bit(v1)), r_out2 = right_from(first_bit(v2));
    const uint8_t r_in2 = right_from(last_bit(v2)) | v2;
    const Recipe recipes[] = {
        {0xB6, v2, l_in2, v2, v2, false},                                // ╢
        {0xB7, 0, l_out2, v2, v2, false},                                // ╖
        {0xB8, 0, l_out1, v1, v1, true},                                 // ╕
        {0xBD, v2, l_out2, 0, 0, false},                                 // ╜
        {0xD1, 0, 0xFF, 0, v1, true},                                    // ╤
        {0xD2, 0, 0xFF, v2, v2, false},                                  // ╥
        {0xD6, 0, r_out2, v2, v2, false},                                // ╓
        {0xD7, v2, static_cast<uint8_t>(l_in2 | r_in2), v2, v2, false},  // ╫
    };
    for (const Recipe& rc : recipes) {
        if (have_[rc.code]) continue;
        uint8_t* g = glyph(rc.code);
        for (int r = 0; r < h; ++r) {
            // A single line has one line row, so the recipe's "between" value is not used here.
            if (!rc.doubled) {
                g[r] = r < hr ? rc.above : r == hr ? rc.line : rc.below;
            } else {
                g[r] = r < d1               ? rc.above
                       : r == d1 || r == d2 ? rc.line
                       : r < d2             ? rc.between
                                            : rc.below;
            }
        }
        // Marked as present, so a later merge keeps the drawn glyph instead of taking the second
        // font's.
        have_[rc.code] = true;
    }
}

const BitmapFont& text_font(int height) {
    // Loaded once and never changed afterwards.
    auto load = [](const char* size) {
        const std::string dir = kConsoleFonts;
        BitmapFont full = BitmapFont::load(dir + "FullCyrSlav-VGA" + size + ".psf.gz");
        // Has to run before the merge: a box glyph copied from the second font would count as
        // present and would not be drawn to fit this font's strokes.
        full.complete_box_lines();
        return BitmapFont::merge(std::move(full),
                                 BitmapFont::load(dir + "Uni2-VGA" + size + ".psf.gz"));
    };
    // The first call loads all three sizes, whichever height it asks for. The references returned
    // stay valid until the program ends.
    static const BitmapFont f16 = load("16");
    static const BitmapFont f14 = load("14");
    static const BitmapFont f8 = load("8");
    if (height >= 16) return f16;
    if (height >= 14) return f14;
    return f8;
}

// --- graphics fonts --------------------------------------------------------

namespace {

// The values index the per-family arrays and are also what select and family return.
enum Family { ROMAN = 0, COURIER = 1, FAMILIES = 2 };
constexpr const char* kFamilyFile[FAMILIES] = {"DejaVuSerif.ttf", "DejaVuSansMono.ttf"};

std::string lower(std::string_view s) {
    std::string r(s);
    for (char& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return r;
}

// The monospace words are tested first, so a name holding both "mono" and "serif" gives COURIER.
// Returns -1 for a name with none of the words.
int family_of_name(std::string_view name) {
    std::string n = lower(name);
    if (n.find("cour") != std::string::npos || n.find("mono") != std::string::npos ||
        n.find("modern") != std::string::npos)
        return COURIER;
    if (n.find("roman") != std::string::npos || n.find("tms") != std::string::npos ||
        n.find("times") != std::string::npos || n.find("serif") != std::string::npos)
        return ROMAN;
    return -1;
}

}  // namespace

// Faces are opened, and FreeType set up, only when a text is drawn in them:
// registering costs a look at the files. Glyphs are kept for every size
// asked for, so that a screen that selects its fonts again on each redraw
// renders each letter once in a run.
struct GraphicsFonts::Impl {
    // A face at one pixel size, as FT_Set_Pixel_Sizes takes it.
    struct SizeKey {
        // The default family -1 equals no real key, so the first use of a face always sets its
        // size.
        int family = -1, xpx = 0, ypx = 0;
        // The check takes the defaulted comparison for a literal 0.
        auto operator<=>(const SizeKey&) const = default;  // NOLINT(modernize-use-nullptr)
    };
    struct Sized {
        int ascent = 0;
        std::unordered_map<char32_t, MonoGlyph> glyphs;
    };
    // More sizes than any run of the program selects; past it the oldest
    // glyphs go rather than the memory.
    static constexpr std::size_t MAX_SIZES = 64;

    FT_Library lib = nullptr;
    // The "tried" flags make a failed start of FreeType or a failed open final for this object,
    // rather than repeated at each text.
    bool lib_tried = false;
    FT_Face faces[FAMILIES] = {nullptr, nullptr};
    bool face_tried[FAMILIES] = {false, false};
    bool registered[FAMILIES] = {false, false};
    double zero_advance[FAMILIES] = {-1, -1};  // of '0', in em; < 0: not yet read
    SizeKey face_size[FAMILIES];               // the size each face is set to now
    // A map keeps its nodes in place while others are added, so current may point into it;
    // clearing the map is what invalidates that pointer.
    std::map<SizeKey, Sized> sizes;
    Sized* current = nullptr;
    SizeKey current_key;
    int line = 0;  // the asked height: ascent to descent

    // Faces go before the library, because FT_Done_FreeType destroys the faces still open and
    // leaves their handles dangling.
    ~Impl() {
        for (FT_Face f : faces)
            if (f) FT_Done_Face(f);
        if (lib) FT_Done_FreeType(lib);
    }

    static std::string path_of(int fam) { return std::string(kFontDir) + kFamilyFile[fam]; }

    FT_Face face(int fam) {
        if (!face_tried[fam]) {
            face_tried[fam] = true;
            if (!lib_tried) {
                lib_tried = true;
                if (FT_Init_FreeType(&lib) != 0) lib = nullptr;
            }
            if (lib && FT_New_Face(lib, path_of(fam).c_str(), 0, &faces[fam]) != 0)
                faces[fam] = nullptr;
        }
        return faces[fam];
    }

    // The face of key at key's size, set when it is not already.
    FT_Face sized_face(const SizeKey& key) {
        FT_Face f = face(key.family);
        if (!f) return nullptr;
        // One FT_Face serves every size of its family, so moving between sizes sets it again.
        // After a failure the old key stays recorded and the next call tries anew.
        if (face_size[key.family] != key) {
            if (FT_Set_Pixel_Sizes(f, static_cast<FT_UInt>(key.xpx),
                                   static_cast<FT_UInt>(key.ypx)) != 0)
                return nullptr;
            face_size[key.family] = key;
        }
        return f;
    }
};

GraphicsFonts::GraphicsFonts() : impl_(std::make_unique<Impl>()) {}
// Defined here because destroying the unique_ptr needs the complete Impl, which the header only
// declares.
GraphicsFonts::~GraphicsFonts() = default;

// A pattern with a wildcard registers each family whose file is readable, whatever else it says;
// otherwise the family is taken from the name. Registrations add up over calls, and the result is
// the total so far, or -1 if there is none.
int GraphicsFonts::register_fonts(std::string_view pattern) {
    bool wild = pattern.find_first_of("*?") != std::string_view::npos;
    int fam = family_of_name(pattern);
    for (int f = 0; f < FAMILIES; ++f)
        if ((wild || f == fam) && access(Impl::path_of(f).c_str(), R_OK) == 0)
            impl_->registered[f] = true;
    int n = 0;
    for (bool r : impl_->registered) n += r;
    return n > 0 ? n : -1;
}

bool GraphicsFonts::selected() const {
    return impl_->current != nullptr;
}
int GraphicsFonts::ascent() const {
    return impl_->current ? impl_->current->ascent : 0;
}
int GraphicsFonts::line_height() const {
    return impl_->line;
}
int GraphicsFonts::family() const {
    return impl_->current ? impl_->current_key.family : -1;
}
int GraphicsFonts::x_pixels() const {
    return impl_->current ? impl_->current_key.xpx : 0;
}
int GraphicsFonts::y_pixels() const {
    return impl_->current ? impl_->current_key.ypx : 0;
}

std::string graphics_face_path(int family) {
    if (family < 0 || family >= FAMILIES) return {};
    return std::string(kFontDir) + kFamilyFile[family];
}

std::string text_grid_face_path() {
    return graphics_face_path(COURIER);
}

// Options are single letters with numbers, plus an optional typeface: t'courier'h16w8b asks for
// COURIER, height 16, width 8 and best fit. A run of two or more letters counts as a typeface
// name, so adjacent flags need a separator. On failure it returns -1 and the previous selection
// stays in force.
int GraphicsFonts::select(std::string_view opt) {
    int h = 0, w = 0;
    bool best = false, fixed = false;
    int fam = -1;
    bool named = false;
    std::size_t i = 0;
    // Leaves v alone when no digit follows, and caps the value at 100000 so that long digit runs
    // cannot overflow.
    auto number = [&](int& v) {
        long n = 0;
        bool any = false;
        while (i < opt.size() && std::isdigit(static_cast<unsigned char>(opt[i]))) {
            n = std::min(n * 10 + (opt[i] - '0'), 100000L);
            ++i;
            any = true;
        }
        if (any) v = static_cast<int>(n);
    };
    while (i < opt.size()) {
        char c = static_cast<char>(std::tolower(static_cast<unsigned char>(opt[i])));
        if (c == 't' && i + 1 < opt.size() && opt[i + 1] == '\'') {
            std::size_t end = opt.find('\'', i + 2);
            if (end == std::string_view::npos) end = opt.size();
            named = true;
            fam = family_of_name(opt.substr(i + 2, end - i - 2));
            i = end + 1;
            continue;
        }
        if (std::isalpha(static_cast<unsigned char>(c))) {
            std::size_t j = i;
            while (j < opt.size() && std::isalpha(static_cast<unsigned char>(opt[j]))) ++j;
            if (j - i >= 2) {  // a bare typeface name
                named = true;
                fam = family_of_name(opt.substr(i, j - i));
                i = j;
                continue;
            }
            ++i;
            if (c == 'h')
                number(h);
            else if (c == 'w')
                number(w);
            else if (c == 'b')
                best = true;
            else if (c == 'f')
                fixed = true;
            else if (c == 'n') {
                int dummy = 0;
                number(dummy);
            }
            continue;
        }
        ++i;
    }
    Impl& m = *impl_;
    // A face whose file is there but will not open counts as missing.
    auto ok = [&](int f) { return f >= 0 && m.registered[f] && m.face(f); };
    // A named face that is there wins; otherwise only best fit (or no name at
    // all) lets another face stand in.
    int chosen = -1;
    if (ok(fam)) {
        chosen = fam;
    } else if (!named || best) {
        if (fixed && ok(COURIER)) chosen = COURIER;
        for (int f = 0; f < FAMILIES && chosen < 0; ++f)
            if (ok(f)) chosen = f;
    }
    if (chosen < 0) return -1;
    if (h <= 0 && w <= 0) h = 16;
    // With only a width given, the height is twice the width: w8 acts as h16.
    if (h <= 0) h = 2 * w;
    h = std::clamp(h, 1, 1000);
    w = std::clamp(w, 0, 1000);

    FT_Face face = m.faces[chosen];
    // h spans ascender to descender, but FreeType is told the em size, so h is scaled. With
    // ascender 950, descender -250 and an em of 1000, h = 24 gives 24 * 1000 / 1200 = 20 pixels.
    double units = static_cast<double>(face->ascender - face->descender);
    if (units <= 0) units = face->units_per_EM;
    int ypx = std::max(1, static_cast<int>(std::lround(h * face->units_per_EM / units)));
    int xpx = ypx;
    if (w > 0) {
        double& adv = m.zero_advance[chosen];
        // The width asked for is that of a character, so it is divided by the advance of '0' in
        // em: w = 12 at 0.6 em gives xpx = 20. Unscaled loading makes the figure independent of
        // the size now set, and 0.6 remains if it can't be read.
        if (adv < 0) {
            adv = 0.6;
            FT_UInt gi = FT_Get_Char_Index(face, '0');
            if (gi && FT_Load_Glyph(face, gi, FT_LOAD_NO_SCALE) == 0 && face->units_per_EM > 0)
                adv = static_cast<double>(face->glyph->advance.x) / face->units_per_EM;
        }
        if (adv > 0.05) xpx = std::max(1, static_cast<int>(std::lround(w / adv)));
    }
    const Impl::SizeKey key{chosen, xpx, ypx};
    auto it = m.sizes.find(key);
    if (it == m.sizes.end()) {
        FT_Face sized = m.sized_face(key);
        if (!sized) return -1;
        if (m.sizes.size() >= Impl::MAX_SIZES) {
            // Drops every cached size at once, and with them the MonoGlyph pointers handed out
            // earlier. current pointed into the map, so it is reset until the new entry exists.
            m.sizes.clear();
            m.current = nullptr;
        }
        Impl::Sized fresh;
        // FreeType metrics count 64ths of a pixel; adding 32 before the shift rounds to the
        // nearest, so 1184 (18.5 pixels) becomes 19.
        fresh.ascent = static_cast<int>((sized->size->metrics.ascender + 32) >> 6);
        it = m.sizes.emplace(key, std::move(fresh)).first;
    }
    m.current = &it->second;
    m.current_key = key;
    m.line = h;
    return chosen;
}

const MonoGlyph* GraphicsFonts::glyph(char32_t c) {
    Impl& m = *impl_;
    if (!m.current) return nullptr;
    auto& cache = m.current->glyphs;
    auto it = cache.find(c);
    if (it != cache.end()) return &it->second;
    // If the face or the character can't be loaded, this empty glyph with advance 0 is cached too,
    // so the load is not repeated.
    MonoGlyph g;
    // The face may still be set to another size, since select makes no FreeType size call when it
    // finds the size cached.
    FT_Face face = m.sized_face(m.current_key);
    if (face &&
        FT_Load_Char(face, c, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME) == 0) {
        FT_GlyphSlot s = face->glyph;
        g.advance = static_cast<int>((s->advance.x + 32) >> 6);
        g.left = s->bitmap_left;
        g.top = s->bitmap_top;
        const FT_Bitmap& b = s->bitmap;
        g.width = static_cast<int>(b.width);
        g.height = static_cast<int>(b.rows);
        g.bits.assign(static_cast<std::size_t>(g.width) * g.height, 0);
        for (int y = 0; y < g.height; ++y) {
            // Rows are stepped by pitch, which may include padding beyond the pixels.
            const unsigned char* row = b.buffer + static_cast<std::ptrdiff_t>(y) * b.pitch;
            for (int x = 0; x < g.width; ++x) {
                // Monochrome rows pack eight pixels a byte, leftmost in the high bit: x = 10 is
                // bit 5 of byte 1. Other modes are read as one byte a pixel and cut at half
                // coverage.
                bool on = b.pixel_mode == FT_PIXEL_MODE_MONO ? (row[x >> 3] >> (7 - (x & 7))) & 1
                                                             : row[x] >= 128;
                g.bits[static_cast<std::size_t>(y) * g.width + x] = on;
            }
        }
    }
    return &cache.emplace(c, std::move(g)).first->second;
}

}  // namespace dplane::platform
