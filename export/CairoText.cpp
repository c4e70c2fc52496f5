/*
 * Measures and renders text through cairo in one font family. A TCairo holds a 1x1 A8 surface and
 * its context only for measuring, plus font options that every context it sets up shares. Measure
 * reads extents on that context. Render measures the ink there, then draws onto a new A8 surface
 * just large enough for it and copies the rows into a mask. When cairo could not be had, the
 * constructor leaves the context null and both return empty results.
 */
#include "CairoText.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "CairoLibrary.h"

// One context on a pixel of its own does the measuring; each rendered text
// gets a surface of its size.
struct TCairoText::TCairo {
    const TCairoLibrary& C = CairoLibrary();
    cairo_surface_t* Surface = nullptr;
    cairo_t* Context = nullptr;
    cairo_font_options_t* Options = nullptr;

    // The context is destroyed before the surface it draws on.
    ~TCairo() {
        if (Context) C.cairo_destroy(Context);
        if (Surface) C.cairo_surface_destroy(Surface);
        if (Options) C.cairo_font_options_destroy(Options);
    }

    // The family and size chosen on a context, with grey antialiasing and
    // no hinting.
    void Choose(cairo_t* Cr, const std::string& Family, double Size) const {
        C.cairo_select_font_face(Cr, Family.c_str(), CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
        C.cairo_set_font_size(Cr, Size);
        C.cairo_set_font_options(Cr, Options);
    }
};

TCairoText::TCairoText(std::string Family) : Cairo(std::make_unique<TCairo>()), FamilyName(std::move(Family)) {
    TCairo& c = *Cairo;
    if (!c.C.Failed.empty()) return;
    c.Options = c.C.cairo_font_options_create();
    c.C.cairo_font_options_set_antialias(c.Options, CAIRO_ANTIALIAS_GRAY);
    c.C.cairo_font_options_set_hint_style(c.Options, CAIRO_HINT_STYLE_NONE);
    c.C.cairo_font_options_set_hint_metrics(c.Options, CAIRO_HINT_METRICS_OFF);
    // The measuring context needs a surface, and a single A8 pixel is the smallest one there is.
    c.Surface = c.C.cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
    c.Context = c.C.cairo_create(c.Surface);
}

TCairoText::~TCairoText() = default;

const std::string& TCairoText::Failed() const { return Cairo->C.Failed; }

TTextMetrics TCairoText::Measure(std::string_view Text, double Size) const {
    const TCairo& c = *Cairo;
    // Without cairo, every metric is zero.
    if (!c.Context) return {};
    c.Choose(c.Context, FamilyName, Size);
    cairo_font_extents_t font;
    c.C.cairo_font_extents(c.Context, &font);
    cairo_text_extents_t text;
    const std::string copy(Text);  // cairo reads to the terminating 0
    c.C.cairo_text_extents(c.Context, copy.c_str(), &text);
    // The advance comes from the text, but ascent and descent come from the font, so every text of
    // one size gets the same line height.
    return {text.x_advance, font.ascent, font.descent};
}

TTextMask TCairoText::Render(std::string_view Text, double Size, double X, double Y, int Width, int Height) const {
    TTextMask mask;
    const TCairo& c = *Cairo;
    if (!c.Context || Text.empty()) return mask;
    const std::string copy(Text);
    c.Choose(c.Context, FamilyName, Size);
    cairo_text_extents_t ink;
    c.C.cairo_text_extents(c.Context, copy.c_str(), &ink);
    // Text with no ink, such as spaces only, gives an empty mask.
    if (ink.width <= 0 || ink.height <= 0) return mask;
    // The ink's box, a pixel more on every side for the antialiasing, within the picture.
    const auto within = [](double v, int Last) { return static_cast<int>(std::clamp(v, 0.0, static_cast<double>(Last))); };
    mask.Left = within(std::floor(X + ink.x_bearing) - 1, Width);
    mask.Top = within(std::floor(Y + ink.y_bearing) - 1, Height);
    mask.Width = within(std::ceil(X + ink.x_bearing + ink.width) + 1, Width) - mask.Left;
    mask.Height = within(std::ceil(Y + ink.y_bearing + ink.height) + 1, Height) - mask.Top;
    // The text lies wholly outside the picture.
    if (mask.Width <= 0 || mask.Height <= 0) return {};
    cairo_surface_t* surface = c.C.cairo_image_surface_create(CAIRO_FORMAT_A8, mask.Width, mask.Height);
    cairo_t* cr = c.C.cairo_create(surface);
    c.Choose(cr, FamilyName, Size);
    // The origin is shifted so the mask's top left corner is pixel 0, 0 of the small surface.
    c.C.cairo_move_to(cr, X - mask.Left, Y - mask.Top);
    c.C.cairo_show_text(cr, copy.c_str());
    // Flushed before the pixels are read directly.
    c.C.cairo_surface_flush(surface);
    const unsigned char* data = c.C.cairo_image_surface_get_data(surface);
    const int stride = c.C.cairo_image_surface_get_stride(surface);
    if (data && c.C.cairo_status(cr) == CAIRO_STATUS_SUCCESS) {
        mask.Coverage.resize(static_cast<std::size_t>(mask.Width) * mask.Height);
        // Rows are copied one by one because cairo pads each row to its stride, which can exceed
        // Width.
        for (int y = 0; y < mask.Height; ++y)
            std::memcpy(mask.Coverage.data() + static_cast<std::size_t>(y) * mask.Width,
                        data + static_cast<std::ptrdiff_t>(y) * stride, static_cast<std::size_t>(mask.Width));
    } else {
        // A failed draw gives a zero-sized mask with no coverage.
        mask.Width = mask.Height = 0;
    }
    c.C.cairo_destroy(cr);
    c.C.cairo_surface_destroy(surface);
    return mask;
}
