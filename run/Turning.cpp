#include "Turning.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "Extended.h"
#include "Fields.h"

std::optional<double> FieldValue(std::string_view Text) {
    ClearFaults();  // flags the toolkit may have left are not this text's
    try {
        const auto value = ReadNumberField(Text);
        if (!value) return std::nullopt;
        return StoreDouble(*value);
    } catch (const FloatingPointError&) {
        return std::nullopt;
    }
}

std::string ShortestText(double Value) {
    if (Value == 0) Value = 0;  // no "-0"
    char buffer[32];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, Value);
    return ec == std::errc() ? std::string(buffer, end) : std::string();
}

// Rounded through the decimal text itself, so that no binary scaling adds
// a digit of its own: 13.636 becomes "1.36e+01", read back as 13.6.
std::string RoundedText(double Value, int Digits) {
    if (!std::isfinite(Value)) return ShortestText(Value);
    char buffer[64];
    const auto [end, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, Value, std::chars_format::scientific, std::max(Digits, 1) - 1);
    double rounded = Value;
    if (ec == std::errc()) std::from_chars(buffer, end, rounded);
    return ShortestText(rounded);
}

std::optional<std::string> TurntableAngleText(std::string_view Alfa, int Frame, int Frames) {
    const std::optional<double> alfa = FieldValue(Alfa);
    if (!alfa) return std::nullopt;
    return ShortestText(*alfa + static_cast<double>(Frame) * 360.0 / Frames);
}

TViewAngles TurnedAngles(TViewAngles AtPress, int Dx, int Dy) {
    // A vertical angle typed beyond the range turns from the nearest end of
    // it, so the first pixel of a drag already moves the picture.
    const double beta = std::clamp(AtPress.Beta, -90.0, 90.0);
    return {AtPress.Alfa - DegreesPerPixel * Dx, std::clamp(beta + DegreesPerPixel * Dy, -90.0, 90.0)};
}

TViewAngles ReadableAngles(TViewAngles Angles) {
    const auto half = [](double a) { return std::round(a * 2) / 2; };
    double alfa = std::fmod(half(Angles.Alfa), 360.0);
    if (alfa > 180) alfa -= 360;
    if (alfa <= -180) alfa += 360;
    return {alfa, half(Angles.Beta)};
}

double ZoomedDistance(double D, int Notches) {
    double zoomed = D;
    // One notch at a time, as the wheel turns; the loops stop where further
    // notches change nothing (the floor, the end of the double range), so
    // even a huge count takes a few thousand steps at most.
    for (; Notches > 0 && zoomed > MinDistance; --Notches) zoomed /= ZoomFactor;
    for (; Notches < 0 && std::isfinite(zoomed); ++Notches) zoomed *= ZoomFactor;
    return std::isfinite(zoomed) ? std::max(zoomed, MinDistance) : D;
}
