/*
 * Reads and writes the colouring settings as text. Each key in the table pairs a Set, which parses
 * a text into TRenderSettings::Coloring or returns the message to show, with a Text that gives the
 * setting back in a form its Set accepts. Colours are read from #RRGGBB hex or from the CSS names,
 * which are found by binary search over a sorted table, and are written back as upper-case hex. A
 * refused text leaves the settings as they were.
 */
#include "Coloring.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "Messages.h"
#include "Printable.h"
#include "Settings.h"

namespace {

// Builds the refusal each Set returns: the message, then the text it was given, passed through
// Printable, in quotes.
std::string Refusal(const std::string& Message, std::string_view Text) {
    return Message + ", not \"" + Printable(Text) + "\"";
}

// A CSS name in lower case and its colour.
struct TNamedColor {
    std::string_view Name;
    TColor Color;
};

// The CSS colour names (CSS Color Module Level 4), in alphabetical order.
constexpr TNamedColor CssColors[] = {
    {"aliceblue", {0xF0, 0xF8, 0xFF}},
    {"antiquewhite", {0xFA, 0xEB, 0xD7}},
    {"aqua", {0x00, 0xFF, 0xFF}},
    {"aquamarine", {0x7F, 0xFF, 0xD4}},
    {"azure", {0xF0, 0xFF, 0xFF}},
    {"beige", {0xF5, 0xF5, 0xDC}},
    {"bisque", {0xFF, 0xE4, 0xC4}},
    {"black", {0x00, 0x00, 0x00}},
    {"blanchedalmond", {0xFF, 0xEB, 0xCD}},
    {"blue", {0x00, 0x00, 0xFF}},
    {"blueviolet", {0x8A, 0x2B, 0xE2}},
    {"brown", {0xA5, 0x2A, 0x2A}},
    {"burlywood", {0xDE, 0xB8, 0x87}},
    {"cadetblue", {0x5F, 0x9E, 0xA0}},
    {"chartreuse", {0x7F, 0xFF, 0x00}},
    {"chocolate", {0xD2, 0x69, 0x1E}},
    {"coral", {0xFF, 0x7F, 0x50}},
    {"cornflowerblue", {0x64, 0x95, 0xED}},
    {"cornsilk", {0xFF, 0xF8, 0xDC}},
    {"crimson", {0xDC, 0x14, 0x3C}},
    {"cyan", {0x00, 0xFF, 0xFF}},
    {"darkblue", {0x00, 0x00, 0x8B}},
    {"darkcyan", {0x00, 0x8B, 0x8B}},
    {"darkgoldenrod", {0xB8, 0x86, 0x0B}},
    {"darkgray", {0xA9, 0xA9, 0xA9}},
    {"darkgreen", {0x00, 0x64, 0x00}},
    {"darkgrey", {0xA9, 0xA9, 0xA9}},
    {"darkkhaki", {0xBD, 0xB7, 0x6B}},
    {"darkmagenta", {0x8B, 0x00, 0x8B}},
    {"darkolivegreen", {0x55, 0x6B, 0x2F}},
    {"darkorange", {0xFF, 0x8C, 0x00}},
    {"darkorchid", {0x99, 0x32, 0xCC}},
    {"darkred", {0x8B, 0x00, 0x00}},
    {"darksalmon", {0xE9, 0x96, 0x7A}},
    {"darkseagreen", {0x8F, 0xBC, 0x8F}},
    {"darkslateblue", {0x48, 0x3D, 0x8B}},
    {"darkslategray", {0x2F, 0x4F, 0x4F}},
    {"darkslategrey", {0x2F, 0x4F, 0x4F}},
    {"darkturquoise", {0x00, 0xCE, 0xD1}},
    {"darkviolet", {0x94, 0x00, 0xD3}},
    {"deeppink", {0xFF, 0x14, 0x93}},
    {"deepskyblue", {0x00, 0xBF, 0xFF}},
    {"dimgray", {0x69, 0x69, 0x69}},
    {"dimgrey", {0x69, 0x69, 0x69}},
    {"dodgerblue", {0x1E, 0x90, 0xFF}},
    {"firebrick", {0xB2, 0x22, 0x22}},
    {"floralwhite", {0xFF, 0xFA, 0xF0}},
    {"forestgreen", {0x22, 0x8B, 0x22}},
    {"fuchsia", {0xFF, 0x00, 0xFF}},
    {"gainsboro", {0xDC, 0xDC, 0xDC}},
    {"ghostwhite", {0xF8, 0xF8, 0xFF}},
    {"gold", {0xFF, 0xD7, 0x00}},
    {"goldenrod", {0xDA, 0xA5, 0x20}},
    {"gray", {0x80, 0x80, 0x80}},
    {"green", {0x00, 0x80, 0x00}},
    {"greenyellow", {0xAD, 0xFF, 0x2F}},
    {"grey", {0x80, 0x80, 0x80}},
    {"honeydew", {0xF0, 0xFF, 0xF0}},
    {"hotpink", {0xFF, 0x69, 0xB4}},
    {"indianred", {0xCD, 0x5C, 0x5C}},
    {"indigo", {0x4B, 0x00, 0x82}},
    {"ivory", {0xFF, 0xFF, 0xF0}},
    {"khaki", {0xF0, 0xE6, 0x8C}},
    {"lavender", {0xE6, 0xE6, 0xFA}},
    {"lavenderblush", {0xFF, 0xF0, 0xF5}},
    {"lawngreen", {0x7C, 0xFC, 0x00}},
    {"lemonchiffon", {0xFF, 0xFA, 0xCD}},
    {"lightblue", {0xAD, 0xD8, 0xE6}},
    {"lightcoral", {0xF0, 0x80, 0x80}},
    {"lightcyan", {0xE0, 0xFF, 0xFF}},
    {"lightgoldenrodyellow", {0xFA, 0xFA, 0xD2}},
    {"lightgray", {0xD3, 0xD3, 0xD3}},
    {"lightgreen", {0x90, 0xEE, 0x90}},
    {"lightgrey", {0xD3, 0xD3, 0xD3}},
    {"lightpink", {0xFF, 0xB6, 0xC1}},
    {"lightsalmon", {0xFF, 0xA0, 0x7A}},
    {"lightseagreen", {0x20, 0xB2, 0xAA}},
    {"lightskyblue", {0x87, 0xCE, 0xFA}},
    {"lightslategray", {0x77, 0x88, 0x99}},
    {"lightslategrey", {0x77, 0x88, 0x99}},
    {"lightsteelblue", {0xB0, 0xC4, 0xDE}},
    {"lightyellow", {0xFF, 0xFF, 0xE0}},
    {"lime", {0x00, 0xFF, 0x00}},
    {"limegreen", {0x32, 0xCD, 0x32}},
    {"linen", {0xFA, 0xF0, 0xE6}},
    {"magenta", {0xFF, 0x00, 0xFF}},
    {"maroon", {0x80, 0x00, 0x00}},
    {"mediumaquamarine", {0x66, 0xCD, 0xAA}},
    {"mediumblue", {0x00, 0x00, 0xCD}},
    {"mediumorchid", {0xBA, 0x55, 0xD3}},
    {"mediumpurple", {0x93, 0x70, 0xDB}},
    {"mediumseagreen", {0x3C, 0xB3, 0x71}},
    {"mediumslateblue", {0x7B, 0x68, 0xEE}},
    {"mediumspringgreen", {0x00, 0xFA, 0x9A}},
    {"mediumturquoise", {0x48, 0xD1, 0xCC}},
    {"mediumvioletred", {0xC7, 0x15, 0x85}},
    {"midnightblue", {0x19, 0x19, 0x70}},
    {"mintcream", {0xF5, 0xFF, 0xFA}},
    {"mistyrose", {0xFF, 0xE4, 0xE1}},
    {"moccasin", {0xFF, 0xE4, 0xB5}},
    {"navajowhite", {0xFF, 0xDE, 0xAD}},
    {"navy", {0x00, 0x00, 0x80}},
    {"oldlace", {0xFD, 0xF5, 0xE6}},
    {"olive", {0x80, 0x80, 0x00}},
    {"olivedrab", {0x6B, 0x8E, 0x23}},
    {"orange", {0xFF, 0xA5, 0x00}},
    {"orangered", {0xFF, 0x45, 0x00}},
    {"orchid", {0xDA, 0x70, 0xD6}},
    {"palegoldenrod", {0xEE, 0xE8, 0xAA}},
    {"palegreen", {0x98, 0xFB, 0x98}},
    {"paleturquoise", {0xAF, 0xEE, 0xEE}},
    {"palevioletred", {0xDB, 0x70, 0x93}},
    {"papayawhip", {0xFF, 0xEF, 0xD5}},
    {"peachpuff", {0xFF, 0xDA, 0xB9}},
    {"peru", {0xCD, 0x85, 0x3F}},
    {"pink", {0xFF, 0xC0, 0xCB}},
    {"plum", {0xDD, 0xA0, 0xDD}},
    {"powderblue", {0xB0, 0xE0, 0xE6}},
    {"purple", {0x80, 0x00, 0x80}},
    {"rebeccapurple", {0x66, 0x33, 0x99}},
    {"red", {0xFF, 0x00, 0x00}},
    {"rosybrown", {0xBC, 0x8F, 0x8F}},
    {"royalblue", {0x41, 0x69, 0xE1}},
    {"saddlebrown", {0x8B, 0x45, 0x13}},
    {"salmon", {0xFA, 0x80, 0x72}},
    {"sandybrown", {0xF4, 0xA4, 0x60}},
    {"seagreen", {0x2E, 0x8B, 0x57}},
    {"seashell", {0xFF, 0xF5, 0xEE}},
    {"sienna", {0xA0, 0x52, 0x2D}},
    {"silver", {0xC0, 0xC0, 0xC0}},
    {"skyblue", {0x87, 0xCE, 0xEB}},
    {"slateblue", {0x6A, 0x5A, 0xCD}},
    {"slategray", {0x70, 0x80, 0x90}},
    {"slategrey", {0x70, 0x80, 0x90}},
    {"snow", {0xFF, 0xFA, 0xFA}},
    {"springgreen", {0x00, 0xFF, 0x7F}},
    {"steelblue", {0x46, 0x82, 0xB4}},
    {"tan", {0xD2, 0xB4, 0x8C}},
    {"teal", {0x00, 0x80, 0x80}},
    {"thistle", {0xD8, 0xBF, 0xD8}},
    {"tomato", {0xFF, 0x63, 0x47}},
    {"turquoise", {0x40, 0xE0, 0xD0}},
    {"violet", {0xEE, 0x82, 0xEE}},
    {"wheat", {0xF5, 0xDE, 0xB3}},
    {"white", {0xFF, 0xFF, 0xFF}},
    {"whitesmoke", {0xF5, 0xF5, 0xF5}},
    {"yellow", {0xFF, 0xFF, 0x00}},
    {"yellowgreen", {0x9A, 0xCD, 0x32}},
};

// The value of one hex digit in either case, or -1, which makes ColorNamed refuse the whole text.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A whole double, finite, as from_chars reads it.
std::optional<double> Number(std::string_view Text) {
    double v = 0;
    const auto [end, ec] = std::from_chars(Text.data(), Text.data() + Text.size(), v);
    // Trailing text is refused, so "1x" and "1,2" fail, and so is a leading space or plus sign,
    // which from_chars does not take; inf and nan parse but are refused as not finite.
    if (ec != std::errc() || end != Text.data() + Text.size() || Text.empty() || !std::isfinite(v)) return std::nullopt;
    return v;
}

std::string NumberText(double Value) {
    char buffer[64];
    // Without a format, to_chars writes the shortest text that reads back as the same double, so
    // 0.1 gives "0.1" and Number reads it back exactly.
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, Value);
    return std::string(buffer, end);
}

// Keywords are matched exactly and case-sensitively, so "R" or "Height" is taken as a formula. Any
// other text from 1 to MaxFormulaBytes bytes is stored as the formula without being checked, and
// an empty or longer text is refused.
std::optional<std::string> SetColorBy(TRenderSettings& S, std::string_view Text) {
    TColoring& c = S.Coloring;
    if (Text == "classic") c.By = TColorBy::Classic;
    else if (Text == "height") c.By = TColorBy::Height;
    else if (Text == "r") c.By = TColorBy::R;
    else if (Text == "s") c.By = TColorBy::S;
    else if (Text.empty() || Text.size() > TColoring::MaxFormulaBytes) return Refusal(SettingMsg::BadColorBy, Text);
    else {
        c.By = TColorBy::Formula;
        c.Formula = Text;
        return std::nullopt;
    }
    // A keyword drops any earlier formula, so the settings compare equal whatever formula came
    // before.
    c.Formula.clear();
    return std::nullopt;
}

// Gives back the text SetColorBy took: a keyword, or the formula as stored.
std::string ColorByText(const TRenderSettings& S) {
    switch (S.Coloring.By) {
    case TColorBy::Classic: return "classic";
    case TColorBy::Height: return "height";
    case TColorBy::R: return "r";
    case TColorBy::S: return "s";
    case TColorBy::Formula: return S.Coloring.Formula;
    }
    // Reached only for a value outside the enum's named ones.
    return "classic";
}

std::optional<std::string> SetColorMap(TRenderSettings& S, std::string_view Text) {
    const auto map = ColorMapNamed(Text);
    // Names must match ColorMapNames exactly, so "Viridis" is refused.
    if (!map) return Refusal(SettingMsg::BadColorMap, Text);
    S.Coloring.Map = *map;
    return std::nullopt;
}

std::optional<std::string> SetColorRange(TRenderSettings& S, std::string_view Text) {
    if (Text == "auto") {
        // "auto" leaves Low and High untouched.
        S.Coloring.AutoRange = true;
        return std::nullopt;
    }
    // The text splits at its first comma: "0,1.5" gives 0 and 1.5. "1,2,3" is refused because
    // "2,3" is not a whole number, "2,2" because LO must lie strictly below HI, and a text with no
    // comma because there is nothing to split.
    const std::size_t comma = Text.find(',');
    const auto low = comma == std::string_view::npos ? std::nullopt : Number(Text.substr(0, comma));
    const auto high = comma == std::string_view::npos ? std::nullopt : Number(Text.substr(comma + 1));
    if (!low || !high || !(*low < *high)) return Refusal(SettingMsg::BadColorRange, Text);
    S.Coloring.AutoRange = false;
    S.Coloring.Low = *low;
    S.Coloring.High = *high;
    return std::nullopt;
}

std::string ColorRangeText(const TRenderSettings& S) {
    if (S.Coloring.AutoRange) return "auto";
    // Each bound written by NumberText reads back to the same double, so "0,1" round-trips through
    // SetColorRange.
    return NumberText(S.Coloring.Low) + "," + NumberText(S.Coloring.High);
}

std::optional<std::string> SetShade(TRenderSettings& S, std::string_view Text) {
    // Only lower-case "on" and "off" are taken; anything else is refused and Shade is kept.
    if (Text == "on") S.Coloring.Shade = true;
    else if (Text == "off") S.Coloring.Shade = false;
    else return Refusal(SettingMsg::BadShade, Text);
    return std::nullopt;
}

// One Set per TColoring member, chosen by the pointer to member. The refusal message is the
// front-colour one only for Front, and the back-colour one for every other member.
template <TColor TColoring::*Member>
std::optional<std::string> SetColor(TRenderSettings& S, std::string_view Text) {
    const auto color = ColorNamed(Text);
    if (!color) return Refusal(Member == &TColoring::Front ? SettingMsg::BadFrontColor : SettingMsg::BadBackColor, Text);
    S.Coloring.*Member = *color;
    return std::nullopt;
}

// Gives the member back as "#RRGGBB", which SetColor reads again.
template <TColor TColoring::*Member>
std::string ColorOf(const TRenderSettings& S) {
    return ColorText(S.Coloring.*Member);
}

// The keys in the order Coloring.h lists them. The array must hold exactly ColoringKeyCount
// entries, or the fixed-extent span in ColoringKeys does not compile.
constexpr TColoringKey Keys[] = {
    {"color-by", SetColorBy, ColorByText},
    {"colormap", SetColorMap, [](const TRenderSettings& S) { return std::string(ColorMapName(S.Coloring.Map)); }},
    {"color-range", SetColorRange, ColorRangeText},
    {"shade", SetShade, [](const TRenderSettings& S) { return std::string(S.Coloring.Shade ? "on" : "off"); }},
    {"front-color", SetColor<&TColoring::Front>, ColorOf<&TColoring::Front>},
    {"back-color", SetColor<&TColoring::Back>, ColorOf<&TColoring::Back>},
};

}  // namespace

std::span<const TColoringKey, ColoringKeyCount> ColoringKeys() { return Keys; }

// Classic has no value to name, and a value outside the enum falls through to empty as well.
std::string ColorValueName(const TColoring& Coloring) {
    switch (Coloring.By) {
    case TColorBy::Classic: return {};
    case TColorBy::Height: return "z";
    case TColorBy::R: return "r";
    case TColorBy::S: return "s";
    case TColorBy::Formula: return "c(r,s)";
    }
    return {};
}

std::optional<TColor> ColorNamed(std::string_view Text) {
    // Only the seven-character form with six hex digits is read as hex: "#8FEBFF" gives 0x8F =
    // 143, 0xEB = 235 and 0xFF = 255, the classic FrontColor. A three-digit "#FFF" falls to the
    // name lookup and is refused there.
    if (Text.size() == 7 && Text[0] == '#') {
        int v[6];
        for (int i = 0; i < 6; ++i)
            if ((v[i] = HexDigit(Text[i + 1])) < 0) return std::nullopt;
        return TColor{static_cast<std::uint8_t>(v[0] * 16 + v[1]), static_cast<std::uint8_t>(v[2] * 16 + v[3]),
                      static_cast<std::uint8_t>(v[4] * 16 + v[5])};
    }
    // Only ASCII A to Z are folded, so "NavY" finds navy.
    std::string lower(Text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    // The binary search over CssColors holds only while the table stays in strict alphabetical
    // order; otherwise a name that is present can be missed.
    const auto* found = std::lower_bound(std::begin(CssColors), std::end(CssColors), lower,
                                         [](const TNamedColor& a, const std::string& b) { return a.Name < b; });
    // lower_bound gives the first name not below the text, so the exact comparison refuses a
    // prefix such as "dark", which lands on "darkblue".
    if (found == std::end(CssColors) || found->Name != lower) return std::nullopt;
    return found->Color;
}

std::string ColorText(TColor Color) {
    // Each byte splits into its high and low four bits: 143 is 8 and 15, written "8F", so {143,
    // 235, 255} gives "#8FEBFF".
    constexpr char Digits[] = "0123456789ABCDEF";
    std::string text = "#";
    for (const std::uint8_t b : {Color.R, Color.G, Color.B}) {
        text += Digits[b >> 4];
        text += Digits[b & 15];
    }
    return text;
}
