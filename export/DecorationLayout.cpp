#include "DecorationLayout.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "Ticks.h"

namespace {

double& At(TVector& P, int Axis) { return Axis == 0 ? P.x : Axis == 1 ? P.y : P.z; }
double At(const TVector& P, int Axis) { return Axis == 0 ? P.x : Axis == 1 ? P.y : P.z; }

TPlanePoint operator+(TPlanePoint a, TPlanePoint b) { return {a.X + b.X, a.Y + b.Y}; }
TPlanePoint operator-(TPlanePoint a, TPlanePoint b) { return {a.X - b.X, a.Y - b.Y}; }
TPlanePoint operator*(TPlanePoint a, double k) { return {a.X * k, a.Y * k}; }
double Dot(TPlanePoint a, TPlanePoint b) { return a.X * b.X + a.Y * b.Y; }
double Length(TPlanePoint a) { return std::hypot(a.X, a.Y); }

// Everything is laid out in the picture's pixels for labels of one size.
struct TLayoutContext {
    const TDraw3D& View;
    const TTextMeasure& Measure;
    TLabelSpacing Spacing;
    TPlaneBox Picture;
};

TDecorationText MakeText(const TLayoutContext& c, std::string Text, double Size, TPlanePoint Origin,
                         TDecorationText::TRole Role, int Axis = -1) {
    const TTextMetrics m = c.Measure.Measure(Text, Size);
    TDecorationText t;
    t.Text = std::move(Text);
    t.Size = Size;
    t.Origin = Origin;
    t.Box = {Origin.X, Origin.Y - m.Ascent, Origin.X + m.Advance, Origin.Y + m.Descent};
    t.Role = Role;
    t.Axis = Axis;
    return t;
}

void MoveTo(TDecorationText& Text, double Left, double Top) {
    const double dx = Left - Text.Box.Left, dy = Top - Text.Box.Top;
    Text.Origin = Text.Origin + TPlanePoint{dx, dy};
    Text.Box = {Text.Box.Left + dx, Text.Box.Top + dy, Text.Box.Right + dx, Text.Box.Bottom + dy};
}

// The text placed beyond Anchor in the unit direction Out: its box touches
// the anchor with the side facing back along Out, so that the whole box
// lies on Out's side of any line through the anchor across Out.
void PlaceBeyond(TDecorationText& Text, TPlanePoint Anchor, TPlanePoint Out) {
    const double w = Text.Box.Right - Text.Box.Left, h = Text.Box.Bottom - Text.Box.Top;
    const double inf = std::numeric_limits<double>::infinity();
    const double tx = std::fabs(Out.X) > 1e-12 ? w / 2 / std::fabs(Out.X) : inf;
    const double ty = std::fabs(Out.Y) > 1e-12 ? h / 2 / std::fabs(Out.Y) : inf;
    const TPlanePoint centre = Anchor + Out * std::min(tx, ty);
    MoveTo(Text, centre.X - w / 2, centre.Y - h / 2);
}

// Moved the least into the picture; a text wider than the picture starts at its left.
void KeepInside(TDecorationText& Text, const TPlaneBox& Picture) {
    double left = Text.Box.Left, top = Text.Box.Top;
    left = std::min(left, Picture.Right - (Text.Box.Right - Text.Box.Left));
    top = std::min(top, Picture.Bottom - (Text.Box.Bottom - Text.Box.Top));
    MoveTo(Text, std::max(left, Picture.Left), std::max(top, Picture.Top));
}

bool OverlapsAny(const TPlaneBox& Box, const std::vector<TDecorationText>& Placed, double Gap) {
    const TPlaneBox grown = Box.Grown(Gap / 2);
    return std::any_of(Placed.begin(), Placed.end(), [&](const TDecorationText& t) { return grown.Overlaps(t.Box.Grown(Gap / 2)); });
}

// The box's extent along each axis: the surface's, or with the axes the
// ticks' (which reach a little beyond it).
struct TAxisRange {
    double Low = 0, High = 0;
    TTicks Ticks;
};

// A segment of model space as it falls in the picture, cut where it comes
// closer to the eye than the exact rasteriser's near plane.
struct TPlaneSegment {
    TPicturePoint A, B;
};
std::optional<TPlaneSegment> ProjectSegment(const TDraw3D& View, TVector P, TVector Q) {
    const double near = NearDistance(View) * 1.001;
    const double wp = EyeDistance(View, P), wq = EyeDistance(View, Q);
    if (!(wp >= near) && !(wq >= near)) return std::nullopt;
    const auto cut = [&](TVector& From, double wFrom, const TVector& To, double wTo) {
        const double t = (near - wFrom) / (wTo - wFrom);
        From = {From.x + (To.x - From.x) * t, From.y + (To.y - From.y) * t, From.z + (To.z - From.z) * t};
    };
    if (!(wp >= near)) cut(P, wp, Q, wq);
    else if (!(wq >= near)) cut(Q, wq, P, wp);
    const auto a = PicturePoint(View, P), b = PicturePoint(View, Q);
    if (!a || !b) return std::nullopt;
    return TPlaneSegment{*a, *b};
}

TDecorationLine LineOf(const TPlaneSegment& s, bool Behind) {
    return {{s.A.X, s.A.Y}, {s.B.X, s.B.Y}, s.A.W, s.B.W, Behind};
}

// The box: its corners by bits (x the lowest), its edges by axis and the
// corner they start from (the axis's bit clear).
struct TBox {
    std::array<TAxisRange, 3> Range;
    TVector Eye;

    TVector Corner(int Bits) const {
        TVector p;
        for (int a = 0; a < 3; ++a) At(p, a) = (Bits >> a & 1) ? Range[a].High : Range[a].Low;
        return p;
    }
    // Whether the eye sees the outside of the face where Axis is at its
    // High (Side 1) or Low (Side 0) end.
    bool FaceSeen(int Axis, int Side) const {
        return Side ? At(Eye, Axis) > Range[Axis].High : At(Eye, Axis) < Range[Axis].Low;
    }
    // How many of the two faces along the edge the eye sees: 0 at the back
    // of the box, 1 on its outline, 2 in front.
    int FacesSeen(int Axis, int Start) const {
        int seen = 0;
        for (int b = 0; b < 3; ++b)
            if (b != Axis) seen += FaceSeen(b, Start >> b & 1);
        return seen;
    }
};

// The four edges along Axis by the corner each starts from.
std::array<int, 4> EdgesAlong(int Axis) {
    std::array<int, 4> starts{};
    int n = 0;
    for (int bits = 0; bits < 8; ++bits)
        if (!(bits >> Axis & 1)) starts[n++] = bits;
    return starts;
}

struct TAxisEdge {
    TVector A, B;         // model space, A at the axis's Low end
    TPlaneSegment Plane;  // in the picture
    TPlanePoint Out;      // unit, away from the box in the picture
};

// The edge an axis is drawn along: of the edges on the box's outline, for
// x and y the lowest in the picture, for z the leftmost; any edge where the
// eye is inside the box and sees no outline.
std::optional<TAxisEdge> AxisEdge(const TLayoutContext& c, const TBox& Box, int Axis, TPlanePoint Centre) {
    std::optional<TAxisEdge> best;
    double bestScore = -std::numeric_limits<double>::infinity();
    for (const bool outlineOnly : {true, false}) {
        for (const int start : EdgesAlong(Axis)) {
            if (outlineOnly && Box.FacesSeen(Axis, start) != 1) continue;
            TAxisEdge e;
            e.A = Box.Corner(start);
            e.B = Box.Corner(start | 1 << Axis);
            const auto plane = ProjectSegment(c.View, e.A, e.B);
            if (!plane) continue;
            e.Plane = *plane;
            const double midX = (plane->A.X + plane->B.X) / 2, midY = (plane->A.Y + plane->B.Y) / 2;
            const double score = Axis == 2 ? -midX : midY;
            if (score > bestScore) {
                bestScore = score;
                best = e;
            }
        }
        if (best) break;
    }
    if (!best) return best;
    // Across the edge, on the side away from the box's centre.
    const TPlanePoint a{best->Plane.A.X, best->Plane.A.Y}, b{best->Plane.B.X, best->Plane.B.Y};
    const TPlanePoint along = b - a, away = (a + b) * 0.5 - Centre;
    TPlanePoint out;
    if (Length(along) >= 1) {
        out = TPlanePoint{-along.Y, along.X} * (1 / Length(along));
        if (Dot(out, away) < 0) out = out * -1;
    } else if (Length(away) >= 1) {
        out = away * (1 / Length(away));
    } else {
        out = Axis == 2 ? TPlanePoint{-1, 0} : TPlanePoint{0, 1};
    }
    best->Out = out;
    return best;
}

// An axis's ticks and labels along its edge; the lines go to Lines, the
// tick labels (thinned so that they do not overlap) to Labels. Returns how
// far beyond the edge the labels reach.
double LayOutTicks(const TLayoutContext& c, const TAxisRange& Range, const TAxisEdge& Edge, int Axis,
                   std::vector<TDecorationLine>& Lines, std::vector<TDecorationText>& Labels) {
    const TLabelSpacing& s = c.Spacing;
    std::vector<TDecorationText> labels;
    std::vector<TPlanePoint> at;
    for (const double v : Range.Ticks.Values) {
        const double t = Range.High > Range.Low ? (v - Range.Low) / (Range.High - Range.Low) : 0.5;
        const TVector p{Edge.A.x + (Edge.B.x - Edge.A.x) * t, Edge.A.y + (Edge.B.y - Edge.A.y) * t,
                        Edge.A.z + (Edge.B.z - Edge.A.z) * t};
        const auto q = PicturePoint(c.View, p);
        if (!q) continue;
        const TPlanePoint base{q->X, q->Y}, tip = base + Edge.Out * s.Tick;
        Lines.push_back({base, tip, q->W, q->W, false});
        TDecorationText label = MakeText(c, TickLabel(v, Range.Ticks), s.Font, {}, TDecorationText::TickLabel, Axis);
        PlaceBeyond(label, tip + Edge.Out * s.Gap, Edge.Out);
        labels.push_back(std::move(label));
        at.push_back(base);
    }
    // Every k-th label, for the least k that leaves a gap between neighbours.
    std::size_t k = 1;
    for (; k < labels.size(); ++k) {
        bool apart = true;
        for (std::size_t i = k; i < labels.size() && apart; i += k)
            apart = !labels[i].Box.Grown(s.Gap / 2).Overlaps(labels[i - k].Box.Grown(s.Gap / 2));
        if (apart) break;
    }
    double reach = s.Tick + s.Gap;
    for (std::size_t i = 0; i < labels.size(); i += k) {
        const TPlaneBox& b = labels[i].Box;
        for (const TPlanePoint corner : {TPlanePoint{b.Left, b.Top}, TPlanePoint{b.Right, b.Top},
                                         TPlanePoint{b.Left, b.Bottom}, TPlanePoint{b.Right, b.Bottom}})
            reach = std::max(reach, Dot(corner - at[i], Edge.Out));
        Labels.push_back(std::move(labels[i]));
    }
    return reach;
}

// The axis label beyond the tick labels, at the first place along Out
// where it overlaps no text placed; where there is none, at the nearest,
// and tick labels in its way give way.
void PlaceAxisLabel(const TLayoutContext& c, TDecorationText Label, const TAxisEdge& Edge, double Reach,
                    std::vector<TDecorationText>& Placed) {
    const TLabelSpacing& s = c.Spacing;
    const TPlanePoint mid{(Edge.Plane.A.X + Edge.Plane.B.X) / 2, (Edge.Plane.A.Y + Edge.Plane.B.Y) / 2};
    std::optional<TDecorationText> nearest;
    for (int step = 0; step < 40; ++step) {
        TDecorationText candidate = Label;
        PlaceBeyond(candidate, mid + Edge.Out * (Reach + s.Gap * (1 + step)), Edge.Out);
        KeepInside(candidate, c.Picture);
        if (!nearest) nearest = candidate;
        if (!OverlapsAny(candidate.Box, Placed, s.Gap)) {
            Placed.push_back(std::move(candidate));
            return;
        }
    }
    const TPlaneBox box = nearest->Box.Grown(s.Gap / 2);
    std::erase_if(Placed, [&](const TDecorationText& t) {
        return t.Role == TDecorationText::TickLabel && box.Overlaps(t.Box.Grown(s.Gap / 2));
    });
    if (!OverlapsAny(nearest->Box, Placed, s.Gap)) Placed.push_back(std::move(*nearest));
}

void LayOutColorBar(const TLayoutContext& c, const TDecorations& Decorations, const TColorScale& Scale,
                    const TMargins& Margins, TDecorationLayout& Layout) {
    const TLabelSpacing& s = c.Spacing;
    const TPlaneBox& p = c.Picture;
    const double room = 2 * s.Gap + s.Bar + s.Tick + s.Gap + 5 * 0.64 * s.Font + s.Gap;
    const double left = p.Right - std::min(room, Margins.Right) + 2 * s.Gap;
    TColorBarLayout bar;
    bar.Rect = {left, p.Top + std::max(Margins.Top, BarNameRoom(s)), left + s.Bar,
                p.Bottom - std::max(Margins.Bottom, s.Gap)};
    bar.Scale = Scale;
    const TPlaneBox& r = bar.Rect;
    if (r.Bottom - r.Top < s.Font) return;
    const std::array<TPlanePoint, 4> corners{TPlanePoint{r.Left, r.Top}, {r.Right, r.Top}, {r.Right, r.Bottom}, {r.Left, r.Bottom}};
    for (int i = 0; i < 4; ++i) Layout.Lines.push_back({corners[i], corners[(i + 1) % 4], 0, 0, false});

    const TTicks ticks = NiceTicks(Scale.Low, Scale.High, Decorations.Ticks);
    const double low = std::min(Scale.Low, Scale.High), high = std::max(Scale.Low, Scale.High);
    std::vector<TDecorationText> labels;
    for (const double v : ticks.Values) {
        if (v < low || v > high) continue;  // the bar spans the range itself
        const double y = high > low ? r.Bottom - (v - low) / (high - low) * (r.Bottom - r.Top) : (r.Top + r.Bottom) / 2;
        Layout.Lines.push_back({{r.Right, y}, {r.Right + s.Tick, y}, 0, 0, false});
        TDecorationText label = MakeText(c, TickLabel(v, ticks), s.Font, {}, TDecorationText::BarLabel);
        PlaceBeyond(label, {r.Right + s.Tick + s.Gap, y}, {1, 0});
        if (labels.empty() || !label.Box.Grown(s.Gap / 2).Overlaps(labels.back().Box.Grown(s.Gap / 2)))
            labels.push_back(std::move(label));
    }
    for (TDecorationText& label : labels) Layout.Texts.push_back(std::move(label));
    if (!Scale.Name.empty()) {
        TDecorationText name = MakeText(c, Scale.Name, s.Font, {}, TDecorationText::BarLabel);
        // Above the top tick's label, which reaches half a line above the bar.
        PlaceBeyond(name, {(r.Left + r.Right) / 2, r.Top - s.Line / 2 - s.Gap}, {0, -1});
        KeepInside(name, p);
        if (!OverlapsAny(name.Box, Layout.Texts, s.Gap)) Layout.Texts.push_back(std::move(name));
    }
    Layout.Bar = std::move(bar);
}

}  // namespace

TDecorationLayout LayOutDecorations(const TDraw3D& View, const TBounds& Bounds, const TDecorations& Decorations,
                                    const TTextMeasure& Measure, const TColorScale* Scale) {
    TDecorationLayout layout;
    const int width = View.ViewWidth(), height = View.ViewHeight();
    const TLayoutContext c{View, Measure, TLabelSpacing(LabelPixels(Decorations, width, height)),
                           {-0.5, -0.5, width - 0.5, height - 0.5}};
    const TLabelSpacing& s = c.Spacing;
    layout.LineWidth = std::max(1.0, s.Font / 12);
    layout.Font = Decorations.Font;

    if (!Decorations.Title.empty()) {
        TDecorationText title = MakeText(c, Decorations.Title, TitleScale * s.Font, {}, TDecorationText::Title);
        const double w = title.Box.Right - title.Box.Left;
        MoveTo(title, (width - 1) / 2.0 - w / 2, c.Picture.Top + s.Gap);
        KeepInside(title, c.Picture);
        layout.Texts.push_back(std::move(title));
    }
    const bool bar = Decorations.ColorBar && Scale && Scale->Map;
    if (bar) LayOutColorBar(c, Decorations, *Scale, DecorationMargins(Decorations, width, height, true), layout);
    if (Bounds.Empty || !(Decorations.Box || Decorations.Axes)) return layout;

    TBox box;
    box.Eye = View.Center;
    const TBounds decorated = DecoratedBox(Decorations, Bounds);
    for (int a = 0; a < 3; ++a) {
        TAxisRange& r = box.Range[a];
        r.Low = At(decorated.Min, a);
        r.High = At(decorated.Max, a);
        if (Decorations.Axes) r.Ticks = NiceTicks(At(Bounds.Min, a), At(Bounds.Max, a), Decorations.Ticks);
    }

    if (Decorations.Box) {
        for (int a = 0; a < 3; ++a)
            for (const int start : EdgesAlong(a))
                if (const auto plane = ProjectSegment(View, box.Corner(start), box.Corner(start | 1 << a)))
                    layout.Lines.push_back(LineOf(*plane, box.FacesSeen(a, start) == 0));
    }
    if (!Decorations.Axes) return layout;

    TPlanePoint centre{};
    int seen = 0;
    for (int bits = 0; bits < 8; ++bits)
        if (const auto p = PicturePoint(View, box.Corner(bits))) {
            centre = centre + TPlanePoint{p->X, p->Y};
            ++seen;
        }
    if (seen == 0) return layout;
    centre = centre * (1.0 / seen);

    // Tick labels x, y, z in turn, each kept only where it overlaps no
    // text placed before it; then the axis labels.
    const std::array<const std::string*, 3> names{&Decorations.XLabel, &Decorations.YLabel, &Decorations.ZLabel};
    std::array<std::optional<TAxisEdge>, 3> edges;
    std::array<double, 3> reach{};
    for (int a = 0; a < 3; ++a) {
        edges[a] = AxisEdge(c, box, a, centre);
        if (!edges[a]) continue;
        const TAxisEdge& e = *edges[a];
        const bool flat = box.Range[a].High == box.Range[a].Low;
        const double length = Length(TPlanePoint{e.Plane.B.X - e.Plane.A.X, e.Plane.B.Y - e.Plane.A.Y});
        // An axis seen end-on has no room for its ticks.
        if (!flat && length < s.Font) {
            edges[a].reset();
            continue;
        }
        if (!Decorations.Box) layout.Lines.push_back(LineOf(e.Plane, false));
        std::vector<TDecorationText> labels;
        reach[a] = LayOutTicks(c, box.Range[a], e, a, layout.Lines, labels);
        for (TDecorationText& label : labels) {
            KeepInside(label, c.Picture);
            if (!OverlapsAny(label.Box, layout.Texts, s.Gap)) layout.Texts.push_back(std::move(label));
        }
    }
    for (int a = 0; a < 3; ++a)
        if (edges[a] && !names[a]->empty())
            PlaceAxisLabel(c, MakeText(c, *names[a], s.Font, {}, TDecorationText::AxisLabel, a), *edges[a], reach[a],
                           layout.Texts);
    return layout;
}

TMeshLineLayout LayOutMeshLines(const TDraw3D& View, std::span<const TMeshSegment> Segments, const TSurfaceLook& Look) {
    TMeshLineLayout layout;
    layout.Color = Look.LineColor;
    layout.Width = MeshLinePixels(Look, View.ViewWidth(), View.ViewHeight());
    layout.Lines.reserve(Segments.size());
    layout.Cells.reserve(Segments.size());
    // Cut to a little beyond the picture, so that the painting's arithmetic
    // stays far inside the doubles' range (it raises no fault flag) and
    // spends nothing on what cannot show; the depth, linear in 1/W along
    // the line in the picture, follows the cut.
    const double reach = layout.Width + 2;
    const TPlaneBox box{-reach, -reach, View.ViewWidth() + reach, View.ViewHeight() + reach};
    for (const TMeshSegment& segment : Segments) {
        const auto plane = ProjectSegment(View, segment.A, segment.B);
        if (!plane) continue;
        TDecorationLine line = LineOf(*plane, false);
        double t0, t1;
        if (!ClipSegment(line.A, line.B, box, t0, t1)) continue;
        const TPlanePoint a = line.A, b = line.B;
        const double ia = 1 / line.WA, ib = 1 / line.WB;
        line.A = {a.X + (b.X - a.X) * t0, a.Y + (b.Y - a.Y) * t0};
        line.B = {a.X + (b.X - a.X) * t1, a.Y + (b.Y - a.Y) * t1};
        line.WA = 1 / (ia + (ib - ia) * t0);
        line.WB = 1 / (ia + (ib - ia) * t1);
        layout.Lines.push_back(line);
        layout.Cells.push_back(segment.Cell);
    }
    return layout;
}
