#pragma once
// The few functions of the system's cairo that the vector pictures need,
// loaded when the first picture is written: Debian's cairo brings in X11,
// which the terminal and headless displays must start without. Declared
// here rather than taken from cairo's headers, so that the build needs only
// the runtime library; the types are cairo's own, as its ABI fixes them.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <string>

namespace dplane::platform::cairo {

struct surface_t;
struct context_t;
struct pattern_t;
struct font_face_t;

struct matrix_t {
    double xx, yx, xy, yy, x0, y0;
};
struct glyph_t {
    unsigned long index;
    double x, y;
};
struct text_cluster_t {
    int num_bytes, num_glyphs;
};
struct user_data_key_t {
    int unused;
};
using destroy_func_t = void (*)(void*);
using status_t = int;  // 0: success

inline constexpr int FORMAT_ARGB32 = 0;
inline constexpr int EXTEND_REPEAT = 1;
inline constexpr int FILTER_NEAREST = 3;
inline constexpr int LINE_CAP_BUTT = 0;
inline constexpr int SVG_UNIT_PX = 3;
inline constexpr int ANTIALIAS_NONE = 1;

struct Lib {
    surface_t* (*svg_surface_create)(const char*, double, double);
    void (*svg_surface_set_document_unit)(surface_t*, int);
    surface_t* (*pdf_surface_create)(const char*, double, double);
    surface_t* (*image_surface_create)(int, int, int);
    unsigned char* (*image_surface_get_data)(surface_t*);
    int (*image_surface_get_stride)(surface_t*);
    void (*surface_flush)(surface_t*);
    void (*surface_mark_dirty)(surface_t*);
    void (*surface_finish)(surface_t*);
    status_t (*surface_status)(surface_t*);
    void (*surface_destroy)(surface_t*);
    context_t* (*create)(surface_t*);
    void (*destroy)(context_t*);
    status_t (*status)(context_t*);
    void (*save)(context_t*);
    void (*restore)(context_t*);
    void (*set_source_rgb)(context_t*, double, double, double);
    void (*set_source)(context_t*, pattern_t*);
    void (*set_source_surface)(context_t*, surface_t*, double, double);
    pattern_t* (*get_source)(context_t*);
    void (*set_antialias)(context_t*, int);
    void (*rectangle)(context_t*, double, double, double, double);
    void (*fill)(context_t*);
    void (*clip)(context_t*);
    void (*paint)(context_t*);
    void (*move_to)(context_t*, double, double);
    void (*line_to)(context_t*, double, double);
    void (*stroke)(context_t*);
    void (*set_line_width)(context_t*, double);
    void (*set_line_cap)(context_t*, int);
    void (*set_dash)(context_t*, const double*, int, double);
    pattern_t* (*pattern_create_for_surface)(surface_t*);
    void (*pattern_set_extend)(pattern_t*, int);
    void (*pattern_set_filter)(pattern_t*, int);
    void (*pattern_destroy)(pattern_t*);
    font_face_t* (*ft_font_face_create_for_ft_face)(FT_Face, int);
    status_t (*font_face_set_user_data)(font_face_t*, const user_data_key_t*, void*,
                                        destroy_func_t);
    void (*font_face_destroy)(font_face_t*);
    void (*set_font_face)(context_t*, font_face_t*);
    void (*set_font_matrix)(context_t*, const matrix_t*);
    void (*show_text_glyphs)(context_t*, const char*, int, const glyph_t*, int,
                             const text_cluster_t*, int, int);
};

// The library, loaded on the first call; null where it cannot be had (not
// installed, too old, or a build without loading), and `why` then says so.
const Lib* lib(std::string& why);

}  // namespace dplane::platform::cairo
