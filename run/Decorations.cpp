/*
 * Lays out the decorations around the surface and reads their settings from text.
 * DecorationMargins estimates pixel margins from the font size and the labels' lengths.
 * FitWindowInto then shrinks the view's window mapping into what the margins leave. FitBoxInto
 * shrinks it further where the corners of the box from DecoratedBox, projected by PicturePoint,
 * would stick out. Both work on the mapping already in View, so the second refines the first. The
 * Keys table pairs each setting's name with a parser, which leaves the setting alone on refusal,
 * and a printer whose text the parser reads back.
 */
#include "Decorations.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <type_traits>

#include "Messages.h"
#include "Printable.h"
#include "Run.h"
#include "Settings.h"
#include "Ticks.h"

// For a 1000 x 800 picture the smaller side gives 12 * 800 / 500 = 19.2 pixels; at 200 x 200 the
// 4.8 is raised to 6.
double LabelPixels(const TDecorations& Decorations, int Width, int Height) {
    if (Decorations.FontSize > 0) return Decorations.FontSize;
    return std::max(6.0, 12.0 * std::min(Width, Height) / 500.0);
}

namespace {

// Characters, not bytes: a label's width is estimated from them.
double Characters(std::string_view Text) {
    // Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), so "é", two bytes, counts
    // as one.
    return static_cast<double>(std::count_if(Text.begin(), Text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

// DejaVu Sans's digits are 0.64 of the font's size wide; most letters less.
constexpr double CharacterWidth = 0.64;
// The longest tick label the margins make room for: "−0.25", "−2.5×10⁶" is longer.
constexpr double TickCharacters = 5;

}  // namespace

TMargins DecorationMargins(const TDecorations& Decorations, int Width, int Height, bool ColorBar) {
    TMargins m;
    if (!Decorations.HasText()) return m;
    const TLabelSpacing s(LabelPixels(Decorations, Width, Height));
    // At 12-pixel labels this is 5 * 0.64 * 12 = 38.4 pixels, whatever the ticks' real text.
    const double tickLabel = TickCharacters * CharacterWidth * s.Font;
    if (Decorations.Axes) {
        // Below: ticks, their labels and the axis labels of x and y. Left:
        // those of z beside its edge. Right: the end of a bottom edge's labels.
        m.Bottom = s.Tick + s.Gap + s.Line + s.Gap + s.Line + s.Gap;
        // The z label's width is estimated from its characters; the default "z" adds 0.64 of the
        // font size.
        m.Left = s.Tick + s.Gap + tickLabel + s.Gap +
                 CharacterWidth * s.Font * Characters(Decorations.ZLabel) + s.Gap;
        m.Right = s.Tick + s.Gap + tickLabel;
        m.Top = 2 * s.Gap;
    }
    // The title gets at least one gap above it, then its line, 1.2 times taller, then a gap: 4.8 +
    // 17.28 + 4.8 at 12 pixels without axes.
    if (!Decorations.Title.empty()) m.Top = std::max(m.Top, s.Gap) + TitleScale * s.Line + s.Gap;
    // Both must hold: the setting asks for a bar and the caller has a colour map that colours the
    // surface.
    if (Decorations.ColorBar && ColorBar) {
        m.Right += 2 * s.Gap + s.Bar + s.Tick + s.Gap + tickLabel + s.Gap;
        // Max, not sum: the bar's name shares the top margin with the title or the axes' room.
        m.Top = std::max(m.Top, BarNameRoom(s));
    }
    // Half of either side at most: a tiny picture keeps its surface.
    const auto cap = [](double& a, double& b, double side) {
        // Both sides shrink in proportion: with a width of 100, Left 40 and Right 30 exceed 50, so
        // k = 50/70 gives 28.6 and 21.4.
        if (a + b > side / 2) {
            const double k = side / 2 / (a + b);
            a *= k;
            b *= k;
        }
    };
    cap(m.Left, m.Right, Width);
    cap(m.Top, m.Bottom, Height);
    return m;
}

void FitWindowInto(TDraw3D& View, const TMargins& Margins) {
    const Extended width = View.ViewWidth(), height = View.ViewHeight();
    const Extended inner = width - Margins.Left - Margins.Right, innerHeight = height - Margins.Top - Margins.Bottom;
    // The smaller of the two free fractions, so both axes scale alike and the window keeps its
    // shape. For 500 x 500 with margins 50, 30, 10, 50: inner 420 and 440 give k = 0.84, left 50,
    // top 10 + 20 = 30.
    const Extended k = std::min(inner / width, innerHeight / height);
    // The window's rectangle, k times the picture, centred in what is left.
    const Extended left = Margins.Left + (inner - k * width) / 2, top = Margins.Top + (innerHeight - k * height) / 2;
    const Extended scaleX = k * View.ScaleX, scaleY = k * View.ScaleY;
    // The shifts use the new scales, so X1 lands on left and Y2 on top, with rows growing
    // downwards.
    View.ShiftX = StoreDouble(left - scaleX * View.X1);
    View.ShiftY = StoreDouble(top + scaleY * View.Y2);
    View.ScaleX = StoreDouble(scaleX);
    View.ScaleY = StoreDouble(scaleY);
}

TBounds DecoratedBox(const TDecorations& Decorations, const TBounds& Bounds) {
    TBounds box = Bounds;
    // Without axes or with empty bounds the box is the bounds as given.
    if (!Decorations.Axes || Bounds.Empty) return box;
    for (auto [low, high] : {std::pair{&box.Min.x, &box.Max.x}, std::pair{&box.Min.y, &box.Max.y},
                             std::pair{&box.Min.z, &box.Max.z}}) {
        const TTicks ticks = NiceTicks(*low, *high, Decorations.Ticks);
        // An axis for which NiceTicks gives no ticks keeps its own limits.
        if (ticks.Values.empty()) continue;
        *low = ticks.Low;
        *high = ticks.High;
    }
    return box;
}

void FitBoxInto(TDraw3D& View, const TBounds& Box, const TMargins& Margins) {
    if (Box.Empty) return;
    // The free part of the picture, in pixel coordinates (centres at whole numbers).
    const double left = Margins.Left - 0.5, top = Margins.Top - 0.5;
    const double right = View.ViewWidth() - 0.5 - Margins.Right, bottom = View.ViewHeight() - 0.5 - Margins.Bottom;
    const double cx = (left + right) / 2, cy = (top + bottom) / 2;
    double k = 1;
    for (int bits = 0; bits < 8; ++bits) {
        // The three low bits of bits pick the low or high end on each axis, so the loop visits all
        // eight corners.
        const TVector corner{bits & 1 ? Box.Max.x : Box.Min.x, bits & 2 ? Box.Max.y : Box.Min.y,
                             bits & 4 ? Box.Max.z : Box.Min.z};
        const auto p = PicturePoint(View, corner);
        // A single corner behind the eye leaves the mapping as it is.
        if (!p) return;
        // The factor that pulls this corner onto the edge: with cx 250, right 480 and the corner
        // at 530, k = 230 / 280 ≈ 0.82. The smallest such factor brings every corner inside.
        if (p->X > right) k = std::min(k, (right - cx) / (p->X - cx));
        if (p->X < left) k = std::min(k, (cx - left) / (cx - p->X));
        if (p->Y > bottom) k = std::min(k, (bottom - cy) / (p->Y - cy));
        if (p->Y < top) k = std::min(k, (cy - top) / (cy - p->Y));
    }
    // Refuses NaN and non-positive factors; k of 1 means every corner already fits.
    if (!(k > 0) || k >= 1) return;
    // Pixels move towards (cx, cy) by k: column' = cx + k (column - cx).
    View.ScaleX *= k;
    View.ScaleY *= k;
    // Scaling the scales and the shifts' offsets from the centre by k moves every projected point
    // to cx + k (x - cx), perspective included, because x is the scaled term plus the shift.
    View.ShiftX = cx + k * (View.ShiftX - cx);
    View.ShiftY = cy + k * (View.ShiftY - cy);
}

// With the eye at distance 20, points nearer than 0.02 to its plane are not projected.
double NearDistance(const TDraw3D& View) { return std::fabs(View.CenterDist) / 1000; }

namespace {

// W in extended precision: with the eye at d N, d - N.P for an eye on the
// normal's side, N.P - d for one on the other.
Extended EyeDistanceX(const TDraw3D& View, const TVector& P) {
    const Extended d = View.CenterDist;
    const TVector& n = View.PlaneNormal;
    // Each product is taken in Extended so the sum keeps precision before the subtraction.
    const Extended height = static_cast<Extended>(n.x) * P.x + static_cast<Extended>(n.y) * P.y +
                            static_cast<Extended>(n.z) * P.z;
    // With d = 20 and N.P = 3, W is 17; with d = -20 the eye is on the other side and W is 3 + 20
    // = 23.
    return d > 0 ? d - height : height - d;
}

}  // namespace

double EyeDistance(const TDraw3D& View, const TVector& P) { return static_cast<double>(EyeDistanceX(View, P)); }

std::optional<TPicturePoint> PicturePoint(const TDraw3D& View, const TVector& P) {
    const auto& m = View.ProjMatrix;
    const Extended d = View.CenterDist, D = std::fabs(d);
    if (d == 0) return std::nullopt;
    // The matrix is stored interleaved: entries 0, 2, 4 give u, entries 1, 3, 5 give v.
    const Extended u = static_cast<Extended>(m[0]) * P.x + static_cast<Extended>(m[2]) * P.y +
                       static_cast<Extended>(m[4]) * P.z;
    const Extended v = static_cast<Extended>(m[1]) * P.x + static_cast<Extended>(m[3]) * P.y +
                       static_cast<Extended>(m[5]) * P.z;
    const Extended w = EyeDistanceX(View, P);
    // Negated so that a NaN W is refused too.
    if (!(w >= NearDistance(View))) return std::nullopt;
    // Equals ScaleX * u * D / w + ShiftX over one denominator; at w = D a point maps as the
    // window's mapping maps it, nearer points spread out.
    const double x = static_cast<double>((View.ScaleX * u * D + View.ShiftX * w) / w);
    const double y = static_cast<double>((View.ShiftY * w - View.ScaleY * v * D) / w);
    // An overflow to infinity counts as no point.
    if (!std::isfinite(x) || !std::isfinite(y)) return std::nullopt;
    return TPicturePoint{x, y, static_cast<double>(w)};
}

namespace {

std::string Refusal(const std::string& Message, std::string_view Text) {
    // A message "M" and a text "maybe" give M, not "maybe".
    return Message + ", not \"" + Printable(Text) + "\"";
}

// UTF-8 with no control character, C0, DEL or C1 (U+0080 to U+009F, which
// UTF-8 writes as C2 80 to C2 9F).
bool PlainText(std::string_view Text) {
    // The byte limit is checked before the text is scanned.
    if (Text.size() > static_cast<std::size_t>(TDecorations::MaxTextBytes) || !IsUtf8(Text)) return false;
    for (std::size_t i = 0; i < Text.size(); ++i) {
        const auto c = static_cast<unsigned char>(Text[i]);
        if (c < 0x20 || c == 0x7F) return false;
        if (c == 0xC2 && i + 1 < Text.size() && static_cast<unsigned char>(Text[i + 1]) <= 0x9F) return false;
    }
    return true;
}

std::string OnOffText(bool Setting) { return Setting ? "on" : "off"; }

std::optional<std::string> OnOff(bool& Setting, const std::string& Message, std::string_view Text) {
    // Only these exact lower-case words: "On" or "1" is refused and the setting keeps its value.
    if (Text == "on") Setting = true;
    else if (Text == "off") Setting = false;
    else return Refusal(Message, Text);
    return std::nullopt;
}

std::optional<std::string> Label(std::string& Label, const char* What, std::string_view Text) {
    // The message names the setting, not the refused text.
    if (!PlainText(Text)) return std::string(What) + SettingMsg::BadText;
    Label = Text;
    return std::nullopt;
}

// A number, the whole text, within the bounds; "auto" is 0.
template <class T>
std::optional<T> AutoOrNumber(std::string_view Text, T Least, T Most) {
    // 0 means automatic to both settings, and it skips the bounds, which do not include it.
    if (Text == "auto") return T{0};
    T value{};
    const auto [end, ec] = std::from_chars(Text.data(), Text.data() + Text.size(), value);
    // from_chars takes no leading blank or "+", and a trailing "px" leaves end short, so " 12",
    // "+12" and "12px" are all refused.
    if (ec != std::errc() || end != Text.data() + Text.size() || Text.empty()) return std::nullopt;
    // A NaN is refused before it is compared, which would raise a fault flag.
    if constexpr (std::is_floating_point_v<T>)
        if (!std::isfinite(value)) return std::nullopt;
    // For ticks, 1 and 21 are refused; for the font size any value from 1 to 1000, such as 12.5,
    // is taken.
    if (value < Least || value > Most) return std::nullopt;
    return value;
}

template <class T>
std::string NumberText(T Value) {
    // Writes 0 as "auto", so the text reads back through AutoOrNumber as the same setting.
    if (Value == 0) return "auto";
    char buffer[64];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, Value);
    return std::string(buffer, end);
}

// A flag entry: Flag is true, the setter reads "on" or "off", the printer writes them back.
#define VORLANE_FLAG(Name, Member, Message)                                                                  \
    {Name, true, [](TRenderSettings& s, std::string_view t) { return OnOff(s.Decorations.Member, Message, t); }, \
     [](const TRenderSettings& s) { return OnOffText(s.Decorations.Member); }}
// A text entry: the setter checks the text with Label, the printer returns the stored string.
#define VORLANE_TEXT(Name, Member, What)                                                                      \
    {Name, false, [](TRenderSettings& s, std::string_view t) { return Label(s.Decorations.Member, What, t); }, \
     [](const TRenderSettings& s) { return s.Decorations.Member; }}

// Its length must equal DecorationKeyCount: the fixed-extent span returned below does not compile
// otherwise.
constexpr TDecorationKey Keys[] = {
    VORLANE_FLAG("box", Box, SettingMsg::BadBox),
    VORLANE_FLAG("axes", Axes, SettingMsg::BadAxes),
    {"ticks", false,
     [](TRenderSettings& s, std::string_view t) -> std::optional<std::string> {
         const auto ticks = AutoOrNumber(t, TDecorations::MinTicks, TDecorations::MaxTicks);
         if (!ticks) return Refusal(SettingMsg::BadTicks, t);
         s.Decorations.Ticks = *ticks;
         return std::nullopt;
     },
     [](const TRenderSettings& s) { return NumberText(s.Decorations.Ticks); }},
    VORLANE_TEXT("xlabel", XLabel, "The x label"),
    VORLANE_TEXT("ylabel", YLabel, "The y label"),
    VORLANE_TEXT("zlabel", ZLabel, "The z label"),
    VORLANE_TEXT("title", Title, "The title"),
    VORLANE_FLAG("colorbar", ColorBar, SettingMsg::BadColorBar),
    {"font", false,
     [](TRenderSettings& s, std::string_view t) -> std::optional<std::string> {
         // An empty family is refused with its own message before Label checks the text.
         if (t.empty()) return SettingMsg::EmptyFont;
         return Label(s.Decorations.Font, "The font family", t);
     },
     [](const TRenderSettings& s) { return s.Decorations.Font; }},
    {"font-size", false,
     [](TRenderSettings& s, std::string_view t) -> std::optional<std::string> {
         const auto size = AutoOrNumber(t, TDecorations::MinFontSize, TDecorations::MaxFontSize);
         if (!size) return Refusal(SettingMsg::BadFontSize, t);
         s.Decorations.FontSize = *size;
         return std::nullopt;
     },
     [](const TRenderSettings& s) { return NumberText(s.Decorations.FontSize); }},
};

#undef VORLANE_FLAG
#undef VORLANE_TEXT

}  // namespace

std::span<const TDecorationKey, DecorationKeyCount> DecorationKeys() { return Keys; }
