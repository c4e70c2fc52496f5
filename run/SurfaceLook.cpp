/*
 * Reads and writes the surface look's settings as text. Each setter parses one value and, only on
 * success, stores it in the settings' Look; otherwise it returns a refusal that quotes the text
 * and leaves the settings as they were. The Keys table pairs each option name with its setter and
 * with a function that writes the stored value back. LookKeys hands that table out. MeshLinePixels
 * turns the stored width into pixels, and LookRefusal checks a pairing of settings that no single
 * setter can see.
 */
#include "SurfaceLook.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "Coloring.h"
#include "Messages.h"
#include "Printable.h"
#include "Settings.h"

double MeshLinePixels(const TSurfaceLook& Look, int Width, int Height) {
    // A width of 0 means auto. For example, 800x600 gives 600 / 500 = 1.2 pixels, while 300x200
    // gives 0.4, which is raised to 1.
    if (Look.LineWidth > 0) return Look.LineWidth;
    return std::max(1.0, std::min(Width, Height) / 500.0);
}

namespace {

std::string Refusal(const std::string& Message, std::string_view Text) {
    return Message + ", not \"" + Printable(Text) + "\"";
}

// A finite number, the whole text, within the bounds.
std::optional<double> Number(std::string_view Text, double Least, double Most) {
    double v = 0;
    const auto [end, ec] = std::from_chars(Text.data(), Text.data() + Text.size(), v);
    // from_chars takes no leading spaces or '+', and a partial read such as "1.5x" fails because
    // end stops short. "nan" and "inf" parse but are rejected by isfinite.
    if (ec != std::errc() || end != Text.data() + Text.size() || Text.empty() || !std::isfinite(v)) return std::nullopt;
    if (v < Least || v > Most) return std::nullopt;
    return v;
}

std::string NumberText(double Value) {
    char buffer[64];
    // Without a format, to_chars gives the shortest text that reads back as the same double, so
    // Number restores the value exactly: 0.25 gives "0.25".
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, Value);
    return std::string(buffer, end);
}

// A whole number from 0 to MaxLines, digits only.
std::optional<std::int32_t> LineCount(std::string_view Text) {
    std::int32_t v = 0;
    const auto [end, ec] = std::from_chars(Text.data(), Text.data() + Text.size(), v);
    // from_chars accepts a leading '-', so "-0" would read as 0; checking the first character
    // refuses it. Values beyond int32 set ec.
    if (ec != std::errc() || end != Text.data() + Text.size() || Text.empty() || Text.front() == '-' ||
        v > TSurfaceLook::MaxLines)
        return std::nullopt;
    return v;
}

std::optional<std::string> SetMeshLines(TRenderSettings& S, std::string_view Text) {
    const std::size_t comma = Text.find(',');
    // Both halves must read whole. "10,5" sets 10 and 5, but "10," fails on its empty half and
    // "10,5,2" fails because the second half stops at its comma.
    const auto r = comma == std::string_view::npos ? std::nullopt : LineCount(Text.substr(0, comma));
    const auto s = comma == std::string_view::npos ? std::nullopt : LineCount(Text.substr(comma + 1));
    if (!r || !s) return Refusal(SettingMsg::BadMeshLines, Text);
    S.Look.LinesR = *r;
    S.Look.LinesS = *s;
    return std::nullopt;
}

std::optional<std::string> SetMeshColor(TRenderSettings& S, std::string_view Text) {
    const auto color = ColorNamed(Text);
    if (!color) return Refusal(SettingMsg::BadMeshColor, Text);
    S.Look.LineColor = *color;
    return std::nullopt;
}

std::optional<std::string> SetMeshWidth(TRenderSettings& S, std::string_view Text) {
    // The stored 0 is what MeshLinePixels treats as proportional, and the key's text function
    // writes it back as "auto".
    if (Text == "auto") {
        S.Look.LineWidth = 0;
        return std::nullopt;
    }
    const auto width = Number(Text, TSurfaceLook::MinWidth, TSurfaceLook::MaxWidth);
    if (!width) return Refusal(SettingMsg::BadMeshWidth, Text);
    S.Look.LineWidth = *width;
    return std::nullopt;
}

std::optional<std::string> SetStyle(TRenderSettings& S, std::string_view Text) {
    if (Text == "surface") S.Look.Style = TSurfaceStyle::Surface;
    else if (Text == "lines") S.Look.Style = TSurfaceStyle::Lines;
    else return Refusal(SettingMsg::BadStyle, Text);
    return std::nullopt;
}

std::optional<std::string> SetShading(TRenderSettings& S, std::string_view Text) {
    if (Text == "flat") S.Look.Shading = TShading::Flat;
    else if (Text == "smooth") S.Look.Shading = TShading::Smooth;
    else return Refusal(SettingMsg::BadShading, Text);
    return std::nullopt;
}

std::optional<std::string> SetOpacity(TRenderSettings& S, std::string_view Text) {
    // Both bounds are inclusive, so "1" and "0.05" pass and "0.01" is refused.
    const auto opacity = Number(Text, TSurfaceLook::MinOpacity, 1);
    if (!opacity) return Refusal(SettingMsg::BadOpacity, Text);
    S.Look.Opacity = *opacity;
    return std::nullopt;
}

constexpr TLookKey Keys[] = {
    {"mesh-lines", SetMeshLines,
     [](const TRenderSettings& S) { return std::to_string(S.Look.LinesR) + "," + std::to_string(S.Look.LinesS); }},
    {"mesh-color", SetMeshColor, [](const TRenderSettings& S) { return ColorText(S.Look.LineColor); }},
    {"mesh-width", SetMeshWidth,
     [](const TRenderSettings& S) { return S.Look.LineWidth > 0 ? NumberText(S.Look.LineWidth) : std::string("auto"); }},
    {"style", SetStyle,
     [](const TRenderSettings& S) { return std::string(S.Look.Style == TSurfaceStyle::Lines ? "lines" : "surface"); }},
    {"shading", SetShading,
     [](const TRenderSettings& S) { return std::string(S.Look.Shading == TShading::Smooth ? "smooth" : "flat"); }},
    {"opacity", SetOpacity, [](const TRenderSettings& S) { return NumberText(S.Look.Opacity); }},
};

}  // namespace

std::span<const TLookKey, LookKeyCount> LookKeys() { return Keys; }

std::optional<std::string> LookRefusal(const TRenderSettings& Settings) {
    // ExactDepth is also true when Smooth is above 1, so smooth shading with painter depth passes
    // at a smoothing of 2.
    if (Settings.Look.Shading == TShading::Smooth && !Settings.ExactDepth()) return SettingMsg::SmoothNeedsExact;
    return std::nullopt;
}
