#include "VectorFile.h"

#include "CairoLibrary.h"

#include <vector>


// What cairo writes goes to the sink once there is one; before that (a PDF
// begins at once) it waits here, so that a picture never written leaves
// nothing anywhere.
struct TVectorPicture::TCairo {
    const TCairoLibrary& C = CairoLibrary();
    cairo_surface_t* Surface = nullptr;
    cairo_t* Context = nullptr;
    TByteSink* Sink = nullptr;
    std::vector<unsigned char> Waiting;

    static cairo_status_t Write(void* Closure, const unsigned char* Data, unsigned int Length) {
        auto* self = static_cast<TCairo*>(Closure);
        if (self->Sink)
            self->Sink->Write(Data, Length);
        else
            self->Waiting.insert(self->Waiting.end(), Data, Data + Length);
        return CAIRO_STATUS_SUCCESS;
    }

    ~TCairo() {
        Sink = nullptr;  // an unwritten picture is dropped
        if (Context) C.cairo_destroy(Context);
        if (Surface) C.cairo_surface_destroy(Surface);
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
    : Cairo(std::make_unique<TCairo>()), Width(W), Height(H) {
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
    Sink.Write(c.Waiting.data(), c.Waiting.size());
    c.Waiting.clear();
    cairo_status_t status = C.cairo_status(c.Context);
    C.cairo_destroy(c.Context);
    c.Context = nullptr;
    C.cairo_surface_finish(c.Surface);
    if (status == CAIRO_STATUS_SUCCESS) status = C.cairo_surface_status(c.Surface);
    c.Sink = nullptr;
    if (status != CAIRO_STATUS_SUCCESS) return std::string("cairo: ") + C.cairo_status_to_string(status);
    return std::nullopt;
}
