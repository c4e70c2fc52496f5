// What may be drawn around the surface: its bounding box, axes with ticks
// and labels, a title and a colour bar, the font of their text, and the
// margins that make room for the text. All off by default: the classic
// picture has none of them and goes through none of this.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "Draw3D.h"

struct TDecorations {
    bool Box = false;       // the surface's bounding box, hidden parts left out
    bool Axes = false;      // three axes along the box's edges, with ticks and labels
    int Ticks = 0;          // ticks an axis to aim at; 0: 4 to 8, as fits the range
    std::string XLabel = "x", YLabel = "y", ZLabel = "z";
    std::string Title;      // above the surface; none when empty
    bool ColorBar = false;  // beside the surface, where a colour map colours it
    std::string Font = "DejaVu Sans";  // a font family, as fontconfig matches it
    double FontSize = 0;    // points, a point a pixel; 0: 12 at 500 pixels, in proportion

    // Not an aggregate: GCC 12 takes the strings of a "{}" in a table of
    // settings for uninitialised otherwise.
    TDecorations() {}

    static constexpr int MinTicks = 2, MaxTicks = 20;
    static constexpr double MinFontSize = 1, MaxFontSize = 1000;
    static constexpr int MaxTextBytes = 1000;

    // Anything drawn at all; text drawn (which needs the font library).
    bool Any() const { return Box || Axes || !Title.empty() || ColorBar; }
    bool HasText() const { return Axes || !Title.empty() || ColorBar; }
    friend bool operator==(const TDecorations&, const TDecorations&) = default;
};

// The size of the labels' text in pixels in a picture of Width x Height:
// the size given, or 12 at 500 pixels (the smaller side) in proportion, 6 at
// least. A title is a fifth larger.
double LabelPixels(const TDecorations& Decorations, int Width, int Height);
inline constexpr double TitleScale = 1.2;

// Room for text around the surface, pixels.
struct TMargins {
    double Left = 0, Right = 0, Top = 0, Bottom = 0;
    bool Empty() const { return Left == 0 && Right == 0 && Top == 0 && Bottom == 0; }
};

// The lengths the layout of the decorations is made of, in pixels, for
// labels of Font pixels.
struct TLabelSpacing {
    double Font, Tick, Gap, Line, Bar;
    explicit TLabelSpacing(double Font)
        : Font(Font), Tick(0.45 * Font), Gap(0.4 * Font), Line(1.2 * Font), Bar(1.2 * Font) {}
};

// Above the colour bar: the value's name over the top tick's label.
inline double BarNameRoom(const TLabelSpacing& s) { return 1.5 * s.Line + 2 * s.Gap; }

// The margins a picture of Width x Height keeps free for the title, the
// axes' labels and, with ColorBar (a colour map colours the surface), the
// colour bar. They are estimated from the font's size and the labels'
// lengths, so that they are known before anything is measured or sampled,
// and take at most half of either side. Empty when there is no text.
TMargins DecorationMargins(const TDecorations& Decorations, int Width, int Height, bool ColorBar = false);

// Shrinks the window's mapping (set by SetWindow for the whole picture) by
// one factor on both axes so that the window fits into the picture less
// the margins, centred there: the picture keeps its size, the surface
// makes room.
void FitWindowInto(TDraw3D& View, const TMargins& Margins);

// The box drawn around a surface of these bounds: the bounds themselves,
// or with the axes widened to their first and last ticks.
struct TBounds;
TBounds DecoratedBox(const TDecorations& Decorations, const TBounds& Bounds);

// Shrinks the window's mapping further, about the middle of the picture
// less the margins, where the box's corners would reach beyond it: the box
// and the labels along it then fit into the picture. Nothing where the box
// fits, or where a corner lies behind the eye.
void FitBoxInto(TDraw3D& View, const TBounds& Box, const TMargins& Margins);

// Where a point of model space falls in the picture, as the exact-depth
// rasteriser places it: pixel coordinates before rounding (pixel centres at
// whole numbers, rows downwards) and W, its distance in front of the eye
// along the line of sight. Nothing for a point closer to the eye's plane
// than NearDistance (or an eye at the origin).
struct TPicturePoint {
    double X, Y, W;
};
double NearDistance(const TDraw3D& View);
double EyeDistance(const TDraw3D& View, const TVector& P);  // W, of any point
std::optional<TPicturePoint> PicturePoint(const TDraw3D& View, const TVector& P);

// What a colour bar shows: the colour map (0 to 1 onto its colours), the
// values at its ends and the name of the value.
struct TColorScale {
    std::function<TColor(double)> Map;
    double Low = 0, High = 1;
    std::string Name;
};

// The decorations' settings as options and setup-file keys name them
// ("box", "axes", "ticks", "xlabel", "ylabel", "zlabel", "title",
// "colorbar", "font", "font-size"), each read from its text as typed after
// its option or in a setup file: "on" or "off"; a number of ticks from 2 to
// 20 or "auto"; a label, title or font family (UTF-8 without control
// characters, at most 1000 bytes; a family not empty); a font size from 1
// to 1000 points or "auto". A text that is not such a value leaves the
// settings alone and gives the message to show. Text gives the setting's
// text back, as Set takes it.
struct TRenderSettings;
struct TDecorationKey {
    std::string_view Name;
    bool Flag;  // on or off: an option without a value
    std::optional<std::string> (*Set)(TRenderSettings&, std::string_view);
    std::string (*Text)(const TRenderSettings&);
};
inline constexpr std::size_t DecorationKeyCount = 10;
std::span<const TDecorationKey, DecorationKeyCount> DecorationKeys();
