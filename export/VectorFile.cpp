#include "VectorFile.h"

#include "CairoLibrary.h"

#include <charconv>
#include <vector>

#include "DecorationLayout.h"


// What cairo writes goes to the sink once there is one; before that (a PDF
// begins at once) it waits here, so that a picture never written leaves
// nothing anywhere.
struct TVectorPicture::TCairo {
    const TCairoLibrary& C = CairoLibrary();
    cairo_surface_t* Surface = nullptr;
    cairo_t* Context = nullptr;
    cairo_font_options_t* FontOptions = nullptr;
    TByteSink* Sink = nullptr;
    std::vector<unsigned char> Waiting;
    // An SVG's text elements, which go in before its closing tag: the end
    // of what cairo writes is held back until then.
    std::string SvgTexts;
    std::string Tail;
    static constexpr std::size_t TailKept = 64;

    static cairo_status_t Write(void* Closure, const unsigned char* Data, unsigned int Length) {
        static_cast<TCairo*>(Closure)->Emit(Data, Length);
        return CAIRO_STATUS_SUCCESS;
    }

    void Emit(const unsigned char* Data, std::size_t Length) {
        if (!Sink) {
            Waiting.insert(Waiting.end(), Data, Data + Length);
        } else if (SvgTexts.empty()) {
            Sink->Write(Data, Length);
        } else {
            Tail.append(reinterpret_cast<const char*>(Data), Length);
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
        Tail.insert(end == std::string::npos ? Tail.size() : end, SvgTexts);
        Sink->Write(Tail.data(), Tail.size());
        Tail.clear();
    }

    ~TCairo() {
        Sink = nullptr;  // an unwritten picture is dropped
        if (Context) C.cairo_destroy(Context);
        if (Surface) C.cairo_surface_destroy(Surface);
        if (FontOptions) C.cairo_font_options_destroy(FontOptions);
    }
};

namespace {

struct TPoint {
    double X, Y;
};

// Sutherland-Hodgman against one side: the part where Inside(p) >= 0, with
// Inside linear along an edge.
template <class Side>
int ClipSide(const TPoint* In, int Count, TPoint* Out, Side Inside) {
    int n = 0;
    for (int i = 0; i < Count; ++i) {
        const TPoint p = In[i], q = In[(i + 1) % Count];
        const double fp = Inside(p), fq = Inside(q);
        if (fp >= 0) Out[n++] = p;
        if ((fp >= 0) != (fq >= 0)) {
            const double t = fp / (fp - fq);
            Out[n++] = {p.X + (q.X - p.X) * t, p.Y + (q.Y - p.Y) * t};
        }
    }
    return n;
}

}  // namespace

TVectorPicture::TVectorPicture(TOutputFormat Format, int W, int H, double StrokeWidth)
    : Cairo(std::make_unique<TCairo>()), Width(W), Height(H), Format(Format) {
    TCairo& c = *Cairo;
    const TCairoLibrary& C = c.C;
    if (!C.Failed.empty()) return;
    if (Format == TOutputFormat::Svg) {
        c.Surface = C.cairo_svg_surface_create_for_stream(TCairo::Write, &c, W, H);
        C.cairo_svg_surface_set_document_unit(c.Surface, CAIRO_SVG_UNIT_PT);
    } else {
        c.Surface = C.cairo_pdf_surface_create_for_stream(TCairo::Write, &c, W, H);
        C.cairo_pdf_surface_set_metadata(c.Surface, CAIRO_PDF_METADATA_CREATOR, "Vorlane");
    }
    c.Context = C.cairo_create(c.Surface);
    cairo_t* cr = c.Context;
    C.cairo_rectangle(cr, 0, 0, W, H);
    C.cairo_set_source_rgb(cr, 1, 1, 1);
    C.cairo_fill_preserve(cr);
    C.cairo_clip(cr);
    C.cairo_set_line_width(cr, StrokeWidth);
    // Round joins: a mitred join would reach far beyond a thin triangle's corner.
    C.cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
}

TVectorPicture::~TVectorPicture() = default;

void TVectorPicture::Add(const TPaintedPolygon& Polygon) {
    if (!Cairo->Context) return;
    // Pixel centres lie half a pixel into the page. Cut to a little beyond
    // the page first: cairo holds coordinates in 24.8 fixed point, which a
    // corner far outside (the painter's range is 32 bits) would overflow.
    constexpr double Margin = 4;
    TPoint polygon[2][12];
    int count = Polygon.Count;
    for (int i = 0; i < count; ++i) polygon[0][i] = {Polygon.X[i] + 0.5, Polygon.Y[i] + 0.5};
    const double left = -Margin, top = -Margin, right = Width + Margin, bottom = Height + Margin;
    int current = 0;
    const auto clip = [&](auto Inside) {
        count = ClipSide(polygon[current], count, polygon[1 - current], Inside);
        current = 1 - current;
    };
    clip([&](TPoint p) { return p.X - left; });
    if (count >= 3) clip([&](TPoint p) { return right - p.X; });
    if (count >= 3) clip([&](TPoint p) { return p.Y - top; });
    if (count >= 3) clip([&](TPoint p) { return bottom - p.Y; });
    if (count < 3) return;

    const TCairoLibrary& C = Cairo->C;
    cairo_t* cr = Cairo->Context;
    C.cairo_move_to(cr, polygon[current][0].X, polygon[current][0].Y);
    for (int i = 1; i < count; ++i) C.cairo_line_to(cr, polygon[current][i].X, polygon[current][i].Y);
    C.cairo_close_path(cr);
    if (Polygon.Opacity < 1) {
        // A translucent fill alone: a stroke would lay the colour twice over
        // the seams, which show through anyway.
        C.cairo_set_source_rgba(cr, Polygon.Color.R / 255.0, Polygon.Color.G / 255.0, Polygon.Color.B / 255.0,
                                Polygon.Opacity);
        C.cairo_fill(cr);
        return;
    }
    C.cairo_set_source_rgb(cr, Polygon.Color.R / 255.0, Polygon.Color.G / 255.0, Polygon.Color.B / 255.0);
    if (C.cairo_get_line_width(cr) > 0) {
        C.cairo_fill_preserve(cr);
        C.cairo_stroke(cr);
    } else {
        C.cairo_fill(cr);
    }
}

std::optional<std::string> TVectorPicture::WriteTo(TByteSink& Sink) {
    TCairo& c = *Cairo;
    const TCairoLibrary& C = c.C;
    if (!C.Failed.empty()) return C.Failed;
    c.Sink = &Sink;
    std::vector<unsigned char> waiting;
    waiting.swap(c.Waiting);
    c.Emit(waiting.data(), waiting.size());
    cairo_status_t status = C.cairo_status(c.Context);
    C.cairo_destroy(c.Context);
    c.Context = nullptr;
    C.cairo_surface_finish(c.Surface);
    c.EndTail();
    if (status == CAIRO_STATUS_SUCCESS) status = C.cairo_surface_status(c.Surface);
    c.Sink = nullptr;
    if (status != CAIRO_STATUS_SUCCESS) return std::string("cairo: ") + C.cairo_status_to_string(status);
    return std::nullopt;
}

namespace {

// Cut to a little beyond the page, as polygons are.
constexpr double PageMargin = 4;

std::string Number(double Value) {
    char buffer[32];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, Value);
    return ec == std::errc() ? std::string(buffer, end) : "0";
}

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

}  // namespace

void TVectorPicture::AddLine(double X0, double Y0, double X1, double Y1, TColor Color, double Width) {
    if (!Cairo->Context) return;
    double t0, t1;
    const TPlanePoint a{X0, Y0}, b{X1, Y1};
    if (!ClipSegment(a, b, {-PageMargin, -PageMargin, this->Width + PageMargin, Height + PageMargin}, t0, t1)) return;
    const TCairoLibrary& C = Cairo->C;
    cairo_t* cr = Cairo->Context;
    const double stroke = C.cairo_get_line_width(cr);
    C.cairo_move_to(cr, X0 + (X1 - X0) * t0 + 0.5, Y0 + (Y1 - Y0) * t0 + 0.5);
    C.cairo_line_to(cr, X0 + (X1 - X0) * t1 + 0.5, Y0 + (Y1 - Y0) * t1 + 0.5);
    C.cairo_set_source_rgb(cr, Color.R / 255.0, Color.G / 255.0, Color.B / 255.0);
    C.cairo_set_line_width(cr, Width);
    C.cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    C.cairo_stroke(cr);
    C.cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    C.cairo_set_line_width(cr, stroke);
}

void TVectorPicture::AddRectangle(double Left, double Top, double Right, double Bottom, TColor Color) {
    if (!Cairo->Context) return;
    const TCairoLibrary& C = Cairo->C;
    cairo_t* cr = Cairo->Context;
    const auto x = [&](double v) { return std::clamp(v, -PageMargin, Width + PageMargin) + 0.5; };
    const auto y = [&](double v) { return std::clamp(v, -PageMargin, Height + PageMargin) + 0.5; };
    C.cairo_rectangle(cr, x(Left), y(Top), x(Right) - x(Left), y(Bottom) - y(Top));
    C.cairo_set_source_rgb(cr, Color.R / 255.0, Color.G / 255.0, Color.B / 255.0);
    C.cairo_fill(cr);
}

void TVectorPicture::AddText(const std::string& Text, double X, double Y, double Size, const std::string& Family,
                             TColor Color) {
    TCairo& c = *Cairo;
    if (!c.Context || Text.empty()) return;
    if (Format == TOutputFormat::Svg) {
        c.SvgTexts += "<text x=\"" + Number(X + 0.5) + "\" y=\"" + Number(Y + 0.5) + "\" font-family=\"" +
                      XmlEscaped(Family) + "\" font-size=\"" + Number(Size) + "\" fill=\"rgb(" +
                      std::to_string(Color.R) + "," + std::to_string(Color.G) + "," + std::to_string(Color.B) +
                      ")\" xml:space=\"preserve\">" + XmlEscaped(Text) + "</text>\n";
        return;
    }
    const TCairoLibrary& C = c.C;
    cairo_t* cr = c.Context;
    if (!c.FontOptions) {
        // Unhinted metrics, as the layout measured the texts.
        c.FontOptions = C.cairo_font_options_create();
        C.cairo_font_options_set_hint_metrics(c.FontOptions, CAIRO_HINT_METRICS_OFF);
        C.cairo_font_options_set_hint_style(c.FontOptions, CAIRO_HINT_STYLE_NONE);
    }
    C.cairo_select_font_face(cr, Family.c_str(), CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    C.cairo_set_font_size(cr, Size);
    C.cairo_set_font_options(cr, c.FontOptions);
    C.cairo_move_to(cr, X + 0.5, Y + 0.5);
    C.cairo_set_source_rgb(cr, Color.R / 255.0, Color.G / 255.0, Color.B / 255.0);
    C.cairo_show_text(cr, Text.c_str());
    C.cairo_new_path(cr);
}
