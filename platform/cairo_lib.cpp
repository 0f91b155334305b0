/*
 * Resolves the cairo functions at run time into one table of pointers, so the program itself does
 * not link to cairo. The first call to lib runs load, which opens the shared library and binds the
 * names one after another; the result is kept in a function static that later calls reuse. A
 * caller gets either a complete table or null with a reason. Under Emscripten load does nothing
 * but give the reason.
 */
#include "platform/cairo_lib.hpp"

#if !defined(__EMSCRIPTEN__)
#include <dlfcn.h>
#endif

namespace dplane::platform::cairo {

namespace {

// The outcome of the one load attempt. The table may be partly filled when ok is false, so lib
// tests ok before giving out its address.
struct Loaded {
    Lib lib{};
    bool ok = false;
    std::string why;
};

#if !defined(__EMSCRIPTEN__)
template <class F>
bool bind(void* so, const char* name, F& f) {
    // F is deduced from the member passed in, so the cast takes its signature from Lib; nothing
    // checks that against the library's real function.
    f = reinterpret_cast<F>(dlsym(so, name));
    return f != nullptr;
}

Loaded load() {
    Loaded l;
    // Kept for the whole run: cairo's caches live as long as the program.
    void* so = dlopen("libcairo.so.2", RTLD_NOW | RTLD_LOCAL);
    // With RTLD_NOW a library whose own symbols cannot be resolved fails here too, not at a later
    // call.
    if (!so) {
        l.why = "нет библиотеки cairo (libcairo2)";
        return l;
    }
    Lib& c = l.lib;
    // The chain stops at the first missing name, and the pointers after it stay null from Lib{}. A
    // member added to Lib needs its own bind here, or it stays null while ok is true.
    l.ok =
        bind(so, "cairo_svg_surface_create", c.svg_surface_create) &&
        bind(so, "cairo_svg_surface_set_document_unit", c.svg_surface_set_document_unit) &&
        bind(so, "cairo_pdf_surface_create", c.pdf_surface_create) &&
        bind(so, "cairo_image_surface_create", c.image_surface_create) &&
        bind(so, "cairo_image_surface_get_data", c.image_surface_get_data) &&
        bind(so, "cairo_image_surface_get_stride", c.image_surface_get_stride) &&
        bind(so, "cairo_surface_flush", c.surface_flush) &&
        bind(so, "cairo_surface_mark_dirty", c.surface_mark_dirty) &&
        bind(so, "cairo_surface_finish", c.surface_finish) &&
        bind(so, "cairo_surface_status", c.surface_status) &&
        bind(so, "cairo_surface_destroy", c.surface_destroy) &&
        bind(so, "cairo_create", c.create) && bind(so, "cairo_destroy", c.destroy) &&
        bind(so, "cairo_status", c.status) && bind(so, "cairo_save", c.save) &&
        bind(so, "cairo_restore", c.restore) &&
        bind(so, "cairo_set_source_rgb", c.set_source_rgb) &&
        bind(so, "cairo_set_source", c.set_source) &&
        bind(so, "cairo_set_source_surface", c.set_source_surface) &&
        bind(so, "cairo_get_source", c.get_source) &&
        bind(so, "cairo_set_antialias", c.set_antialias) &&
        bind(so, "cairo_rectangle", c.rectangle) && bind(so, "cairo_fill", c.fill) &&
        bind(so, "cairo_clip", c.clip) && bind(so, "cairo_paint", c.paint) &&
        bind(so, "cairo_move_to", c.move_to) && bind(so, "cairo_line_to", c.line_to) &&
        bind(so, "cairo_stroke", c.stroke) && bind(so, "cairo_set_line_width", c.set_line_width) &&
        bind(so, "cairo_set_line_cap", c.set_line_cap) && bind(so, "cairo_set_dash", c.set_dash) &&
        bind(so, "cairo_pattern_create_for_surface", c.pattern_create_for_surface) &&
        bind(so, "cairo_pattern_set_extend", c.pattern_set_extend) &&
        bind(so, "cairo_pattern_set_filter", c.pattern_set_filter) &&
        bind(so, "cairo_pattern_destroy", c.pattern_destroy) &&
        bind(so, "cairo_ft_font_face_create_for_ft_face", c.ft_font_face_create_for_ft_face) &&
        bind(so, "cairo_font_face_set_user_data", c.font_face_set_user_data) &&
        bind(so, "cairo_font_face_destroy", c.font_face_destroy) &&
        bind(so, "cairo_set_font_face", c.set_font_face) &&
        bind(so, "cairo_set_font_matrix", c.set_font_matrix) &&
        bind(so, "cairo_show_text_glyphs", c.show_text_glyphs);
    if (!l.ok) l.why = "библиотека cairo без функций SVG и PDF";
    return l;
}
#else
Loaded load() {
    Loaded l;
    l.why = "SVG и PDF в браузере не записываются";
    return l;
}
#endif

}  // namespace

const Lib* lib(std::string& why) {
    // Loaded once and never changed afterwards.
    static const Loaded loaded = load();
    // Overwritten on each call: a success empties it, a failure repeats the first reason, as
    // loading is not tried again.
    why = loaded.why;
    return loaded.ok ? &loaded.lib : nullptr;
}

}  // namespace dplane::platform::cairo
