// cairo's SVG and PDF surfaces as a canvas. What cairo writes goes to the
// sink once there is one; before that (a PDF begins at once) it waits here,
// so that a picture never written leaves nothing anywhere.
#include "VectorCanvas.h"

#include <algorithm>
#include <charconv>
#include <vector>

#include "CairoLibrary.h"

namespace {

// Gives the shortest text that reads back as the same double. If the 32 bytes cannot hold it, the
// result is "0", so an attribute is never left empty.
std::string Number(double Value) {
    char buffer[32];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, Value);
    return ec == std::errc() ? std::string(buffer, end) : "0";
}

// Escapes the characters that could end a double-quoted attribute or open markup, so "a<b" becomes
// "a&lt;b". Apostrophes pass through, because every attribute written here is in double quotes.
std::string XmlEscaped(std::string_view Text) {
    std::string out;
    for (const char c : Text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

// Calls must come in this order: the constructor, any drawing calls, then WriteTo once. WriteTo
// destroys the context, so a drawing call made after it returns at its null check.
class TCairoCanvas : public TVectorCanvas {
public:
    TCairoCanvas(TCairoPage Page, int Width, int Height) : Page(Page) {
        // When cairo is missing, Surface and Context stay null: every drawing call returns at
        // once, and WriteTo reports C.Failed.
        if (!C.Failed.empty()) return;
        if (Page == TCairoPage::Svg) {
            // The closure is this, so the bytes cairo streams come back to this object's Emit.
            Surface = C.cairo_svg_surface_create_for_stream(Write, this, Width, Height);
            C.cairo_svg_surface_set_document_unit(Surface, CAIRO_SVG_UNIT_PT);
        } else {
            Surface = C.cairo_pdf_surface_create_for_stream(Write, this, Width, Height);
            C.cairo_pdf_surface_set_metadata(Surface, CAIRO_PDF_METADATA_CREATOR, "Vorlane");
        }
        Context = C.cairo_create(Surface);
        // The page is filled white, and the preserved rectangle then becomes the clip, so nothing
        // drawn outside Width x Height shows.
        C.cairo_rectangle(Context, 0, 0, Width, Height);
        C.cairo_set_source_rgb(Context, 1, 1, 1);
        C.cairo_fill_preserve(Context);
        C.cairo_clip(Context);
        // Round joins: a mitred join would reach far beyond a thin triangle's corner.
        C.cairo_set_line_join(Context, CAIRO_LINE_JOIN_ROUND);
    }

    ~TCairoCanvas() override {
        // Sink is cleared first. Whatever cairo writes while its objects are destroyed then lands
        // in Waiting, which dies with the canvas, instead of reaching a sink that may already be
        // gone.
        Sink = nullptr;  // an unwritten picture is dropped
        if (Context) C.cairo_destroy(Context);
        if (Surface) C.cairo_surface_destroy(Surface);
        if (FontOptions) C.cairo_font_options_destroy(FontOptions);
    }

    void Fill(std::span<const TPagePoint> Points, std::span<const int> Counts, TVectorPaint Paint,
              double Seal) override {
        if (!Context || Points.empty()) return;
        cairo_t* cr = Context;
        std::size_t from = 0;
        for (const int count : Counts) {
            C.cairo_move_to(cr, Points[from].X, Points[from].Y);
            for (int i = 1; i < count; ++i) C.cairo_line_to(cr, Points[from + i].X, Points[from + i].Y);
            C.cairo_close_path(cr);
            from += static_cast<std::size_t>(count);
        }
        // Begin is called only after the path is built, because a grouped paint copies that path
        // into its group.
        const bool grouped = Begin(Paint, Seal > 0);
        if (Seal > 0) {
            C.cairo_fill_preserve(cr);
            C.cairo_set_line_width(cr, Seal);
            C.cairo_stroke(cr);
        } else {
            C.cairo_fill(cr);
        }
        End(grouped, Paint);
    }

    void Stroke(std::span<const TPagePoint> Points, TVectorPaint Paint, double Width) override {
        if (!Context || Points.empty()) return;
        cairo_t* cr = Context;
        C.cairo_move_to(cr, Points[0].X, Points[0].Y);
        for (std::size_t i = 1; i < Points.size(); ++i) C.cairo_line_to(cr, Points[i].X, Points[i].Y);
        const bool grouped = Begin(Paint);
        C.cairo_set_line_width(cr, Width);
        C.cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        C.cairo_stroke(cr);
        // The cap goes back to butt, cairo's default, so a later sealed fill's stroke is not drawn
        // with round caps.
        C.cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
        End(grouped, Paint);
    }

    void Text(std::string_view Text, TPagePoint At, double Size, const std::string& Family,
              TVectorPaint Paint) override {
        if (!Context || Text.empty()) return;
        const TColor c = Paint.Color;
        if (Page == TCairoPage::Svg) {
            // cairo's SVG would hold the glyphs' outlines: a text element
            // goes in before the closing tag instead.
            SvgTexts += "<text x=\"" + Number(At.X) + "\" y=\"" + Number(At.Y) + "\" font-family=\"" +
                        XmlEscaped(Family) + "\" font-size=\"" + Number(Size) + "\" fill=\"rgb(" + std::to_string(c.R) +
                        "," + std::to_string(c.G) + "," + std::to_string(c.B) + ")\" xml:space=\"preserve\">" +
                        XmlEscaped(Text) + "</text>\n";
            // SVG text never touches the context; EndTail splices the collected elements in while
            // the picture is written.
            return;
        }
        cairo_t* cr = Context;
        // The options are made once, used by every later PDF text, and freed in the destructor.
        if (!FontOptions) {
            // Unhinted metrics, as the layout measured the texts.
            FontOptions = C.cairo_font_options_create();
            C.cairo_font_options_set_hint_metrics(FontOptions, CAIRO_HINT_METRICS_OFF);
            C.cairo_font_options_set_hint_style(FontOptions, CAIRO_HINT_STYLE_NONE);
        }
        C.cairo_select_font_face(cr, Family.c_str(), CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
        C.cairo_set_font_size(cr, Size);
        C.cairo_set_font_options(cr, FontOptions);
        C.cairo_move_to(cr, At.X, At.Y);
        const bool grouped = Begin(Paint);
        const std::string text(Text);  // cairo reads to the terminating 0
        C.cairo_show_text(cr, text.c_str());
        // Drops the path that show_text leaves behind, so the next Fill or Stroke starts from an
        // empty path.
        C.cairo_new_path(cr);
        End(grouped, Paint);
    }

    std::optional<std::string> WriteTo(TByteSink& Out) override {
        // Bytes cairo produced before a sink existed, such as the start of a PDF, are moved out of
        // Waiting and sent through Emit like any later bytes, so an SVG tail is still held back.
        if (!C.Failed.empty()) return C.Failed;
        Sink = &Out;
        std::vector<unsigned char> waiting;
        waiting.swap(Waiting);
        Emit(waiting.data(), waiting.size());
        // The context's status is read before it is destroyed, and it outranks the surface's
        // status. Destroying the context and finishing the surface make cairo write the rest
        // through Write, and EndTail then adds the held-back end.
        cairo_status_t status = C.cairo_status(Context);
        C.cairo_destroy(Context);
        Context = nullptr;
        C.cairo_surface_finish(Surface);
        EndTail();
        if (status == CAIRO_STATUS_SUCCESS) status = C.cairo_surface_status(Surface);
        // Out belongs to the caller, so no later write may reach it.
        Sink = nullptr;
        if (status != CAIRO_STATUS_SUCCESS) return std::string("cairo: ") + C.cairo_status_to_string(status);
        return std::nullopt;
    }

private:
    // The paint as the source. Below full opacity a single fill or stroke
    // takes it as the source's alpha; a sealed fill's fill and stroke are
    // drawn into a group of their own, laid down as one by End.
    bool Begin(TVectorPaint Paint, bool Twice = false) {
        const TColor c = Paint.Color;
        // Written as !(Opacity < 1) so that a NaN opacity counts as opaque too.
        if (!(Paint.Opacity < 1)) {
            C.cairo_set_source_rgb(Context, c.R / 255.0, c.G / 255.0, c.B / 255.0);
            return false;
        }
        if (!Twice) {
            // A negative opacity is raised to 0.
            C.cairo_set_source_rgba(Context, c.R / 255.0, c.G / 255.0, c.B / 255.0, std::max(0.0, Paint.Opacity));
            return false;
        }
        // The built path is carried into the group: it is copied, a new path is begun, and the
        // copy is appended. Both the fill and the stroke inside the group then draw exactly the
        // caller's outline.
        cairo_path_t* path = C.cairo_copy_path(Context);
        C.cairo_push_group(Context);
        C.cairo_new_path(Context);
        C.cairo_append_path(Context, path);
        C.cairo_path_destroy(path);
        C.cairo_set_source_rgb(Context, c.R / 255.0, c.G / 255.0, c.B / 255.0);
        return true;
    }
    // The group is laid down once at the paint's opacity, so where a fill and its seal overlap the
    // colour is not applied twice. At opacity 0.5 the overlap stays at 0.5, not 0.75.
    void End(bool Grouped, TVectorPaint Paint) {
        if (!Grouped) return;
        C.cairo_pop_group_to_source(Context);
        C.cairo_paint_with_alpha(Context, std::max(0.0, Paint.Opacity));
    }

    // Always reports success to cairo; a failure of the sink is kept by the sink itself and shows
    // when it is flushed.
    static cairo_status_t Write(void* Closure, const unsigned char* Data, unsigned int Length) {
        static_cast<TCairoCanvas*>(Closure)->Emit(Data, Length);
        return CAIRO_STATUS_SUCCESS;
    }

    void Emit(const unsigned char* Data, std::size_t Length) {
        if (!Sink) {
            Waiting.insert(Waiting.end(), Data, Data + Length);
        } else if (SvgTexts.empty()) {
            Sink->Write(Data, Length);
        } else {
            // The end of what cairo writes is held back for the text elements.
            Tail.append(reinterpret_cast<const char*>(Data), Length);
            // Once Tail passes 1024 bytes, all but its last 64 go out: 1100 held bytes send 1036
            // and keep 64. The end of what cairo writes, where "</svg>" is looked for, stays here
            // for EndTail.
            if (Tail.size() > 16 * TailKept) {
                Sink->Write(Tail.data(), Tail.size() - TailKept);
                Tail.erase(0, Tail.size() - TailKept);
            }
        }
    }

    // The rest of the held-back end, with the text elements before "</svg>".
    void EndTail() {
        if (SvgTexts.empty()) return;
        const std::size_t end = Tail.rfind("</svg>");
        // If "</svg>" is not among the held bytes, the text elements go at the very end.
        Tail.insert(end == std::string::npos ? Tail.size() : end, SvgTexts);
        Sink->Write(Tail.data(), Tail.size());
        Tail.clear();
    }

    // Taking the table here loads cairo, where it is loaded, when the first canvas is made.
    const TCairoLibrary& C = CairoLibrary();
    TCairoPage Page;
    cairo_surface_t* Surface = nullptr;
    cairo_t* Context = nullptr;
    cairo_font_options_t* FontOptions = nullptr;
    // Null until WriteTo sets it and again after WriteTo returns; while it is null, Emit collects
    // into Waiting.
    TByteSink* Sink = nullptr;
    std::vector<unsigned char> Waiting;
    // The SVG text elements, collected until the closing tag is written.
    std::string SvgTexts;
    std::string Tail;
    static constexpr std::size_t TailKept = 64;
};

}  // namespace

// Returns a canvas even when cairo is missing; the failure is reported by WriteTo.
std::unique_ptr<TVectorCanvas> CairoCanvas(TCairoPage Page, int Width, int Height) {
    return std::make_unique<TCairoCanvas>(Page, Width, Height);
}
