/*
 * Parses the three print settings from text and turns them back into text, through a table of keys
 * that pairs each name with a parser writing into the settings' Print part and a printer giving
 * the text back. A parser returns nothing when it accepts the text and a refusal message when it
 * does not, and it writes nothing on a refusal. PrintKeys hands out that table, and ThickenText
 * names each side for both reading and printing.
 */
#include "PrintSettings.h"

#include <charconv>
#include <cmath>

#include "Messages.h"
#include "Printable.h"
#include "Settings.h"

namespace {

// The rejected text is passed through Printable before it is echoed, so stray control bytes cannot
// break the message line.
std::string Refusal(const std::string& Message, std::string_view Text) {
    return Message + ", not \"" + Printable(Text) + "\"";
}

constexpr double MostThickness = 1000;

// The whole text must be one number: "1.2" sets 1.2, but "1.2mm" is refused because the parse
// stops at 'm'. "0", "-1", "1001", "inf" and "nan" are refused too.
std::optional<std::string> SetThickness(TRenderSettings& Settings, std::string_view Text) {
    if (Text == "off") {
        Settings.Print.Thickness = 0;
        return std::nullopt;
    }
    double value = 0;
    const auto [end, ec] = std::from_chars(Text.data(), Text.data() + Text.size(), value);
    // A NaN is refused before it is compared, which would raise a fault flag.
    if (Text.empty() || ec != std::errc() || end != Text.data() + Text.size() || !std::isfinite(value) ||
        !(value > 0) || value > MostThickness)
        return Refusal(SettingMsg::BadThickness, Text);
    Settings.Print.Thickness = value;
    return std::nullopt;
}

// Zero prints as "off", so SetThickness reads it back to 0. std::to_chars without a format gives
// the shortest text that reads back to the same double, such as "1.2".
std::string ThicknessText(const TRenderSettings& Settings) {
    if (Settings.Print.Thickness == 0) return "off";
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, Settings.Print.Thickness).ptr;
    return std::string(text, end);
}

// Each side is matched against its own ThickenText, so the accepted names are exactly the printed
// ones.
std::optional<std::string> SetThicken(TRenderSettings& Settings, std::string_view Text) {
    for (const TThicken side : {TThicken::Both, TThicken::Out, TThicken::In})
        if (Text == ThickenText(side)) {
            Settings.Print.Thicken = side;
            return std::nullopt;
        }
    return Refusal(SettingMsg::BadThicken, Text);
}

std::optional<std::string> SetStrict(TRenderSettings& Settings, std::string_view Text) {
    if (Text == "on") Settings.Print.Strict = true;
    else if (Text == "off") Settings.Print.Strict = false;
    else return Refusal(SettingMsg::BadStrict, Text);
    return std::nullopt;
}

// The span returned by PrintKeys has a fixed extent, so the entry count here must equal
// PrintKeyCount or the conversion does not compile.
constexpr TPrintKey Keys[] = {
    {"thickness", false, SetThickness, ThicknessText},
    {"thicken", false, SetThicken,
     [](const TRenderSettings& s) { return std::string(ThickenText(s.Print.Thicken)); }},
    {"strict", true, SetStrict, [](const TRenderSettings& s) { return std::string(s.Print.Strict ? "on" : "off"); }},
};

}  // namespace

std::span<const TPrintKey, PrintKeyCount> PrintKeys() { return Keys; }

std::string_view ThickenText(TThicken Thicken) {
    switch (Thicken) {
    case TThicken::Out: return "out";
    case TThicken::In: return "in";
    case TThicken::Both: break;
    }
    return "both";
}
