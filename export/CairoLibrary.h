// The cairo functions the vector writer and the decorations' text call,
// reached through one table. The window program links cairo; vorlane-render
// loads it only when it first makes a vector picture or draws text, since
// loading cairo with the font and X libraries it brings would add some 6 ms
// to every run. A program links exactly one of the two definitions of
// CairoLibrary.
#pragma once

#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>

#include <string>

#define VORLANE_CAIRO_FUNCTIONS(X)                                                                                   \
    X(cairo_svg_surface_create_for_stream) X(cairo_svg_surface_set_document_unit)                                  \
    X(cairo_pdf_surface_create_for_stream) X(cairo_pdf_surface_set_metadata) X(cairo_create) X(cairo_destroy)       \
    X(cairo_status) X(cairo_status_to_string) X(cairo_surface_finish) X(cairo_surface_status)                      \
    X(cairo_surface_destroy) X(cairo_rectangle) X(cairo_move_to) X(cairo_line_to) X(cairo_close_path)              \
    X(cairo_set_source_rgb) X(cairo_set_source_rgba) X(cairo_set_line_width) X(cairo_get_line_width) X(cairo_set_line_join) X(cairo_clip)    \
    X(cairo_fill) X(cairo_fill_preserve) X(cairo_stroke) X(cairo_set_line_cap) X(cairo_image_surface_create)         \
    X(cairo_image_surface_get_data) X(cairo_image_surface_get_stride) X(cairo_surface_flush)                       \
    X(cairo_select_font_face) X(cairo_set_font_size) X(cairo_font_extents) X(cairo_text_extents) X(cairo_show_text)  \
    X(cairo_font_options_create) X(cairo_font_options_destroy) X(cairo_font_options_set_antialias)               \
    X(cairo_font_options_set_hint_style) X(cairo_font_options_set_hint_metrics) X(cairo_set_font_options) X(cairo_new_path)  \
    X(cairo_copy_path) X(cairo_append_path) X(cairo_path_destroy) X(cairo_push_group) X(cairo_pop_group_to_source)     \
    X(cairo_paint_with_alpha)

struct TCairoLibrary {
#define VORLANE_POINTER(name) decltype(&::name) name = nullptr;
    VORLANE_CAIRO_FUNCTIONS(VORLANE_POINTER)
#undef VORLANE_POINTER
    std::string Failed;  // why cairo could not be had; empty when every function is there
};

// The table, filled on the first call.
const TCairoLibrary& CairoLibrary();
