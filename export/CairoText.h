// Text through cairo's font interface, over fontconfig and FreeType:
// measured for the layout, and rendered into coverage masks for raster
// pictures. Outlines are neither hinted nor their metrics rounded, so a text
// measures in proportion to its size and alike in raster and vector
// pictures. No Qt.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct TTextMetrics {
    double Advance = 0;          // how far the text reaches along its baseline
    double Ascent = 0, Descent = 0;  // the font's, above and below the baseline
};

// What the layout needs of a font.
class TTextMeasure {
public:
    virtual ~TTextMeasure() = default;
    virtual TTextMetrics Measure(std::string_view Text, double Size) const = 0;
};

// A text's coverage, a byte a pixel (0 none, 255 full), over a rectangle of
// the picture.
struct TTextMask {
    int Left = 0, Top = 0, Width = 0, Height = 0;
    std::vector<std::uint8_t> Coverage;  // Height rows of Width
};

class TCairoText : public TTextMeasure {
public:
    // A family as fontconfig matches it ("DejaVu Sans"); one it does not
    // know gives its default.
    explicit TCairoText(std::string Family);
    ~TCairoText() override;
    TCairoText(const TCairoText&) = delete;
    TCairoText& operator=(const TCairoText&) = delete;

    // Why cairo could not be had; empty when it could (then nothing is
    // measured or drawn).
    const std::string& Failed() const;
    const std::string& Family() const { return FamilyName; }

    TTextMetrics Measure(std::string_view Text, double Size) const override;
    // Size pixels high, the start of its baseline at X, Y in pixel-edge
    // coordinates (0 the top left corner of the picture), antialiased; only
    // the part within a picture of Width x Height.
    TTextMask Render(std::string_view Text, double Size, double X, double Y, int Width, int Height) const;

private:
    struct TCairo;
    std::unique_ptr<TCairo> Cairo;
    std::string FamilyName;
};
