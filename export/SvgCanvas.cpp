// SVG written directly: one path element a shape, its colour the one
// attribute that changes from cell to cell. Numbers are hundredths of a
// point in the fewest characters, the corners after the first relative to
// the one before, so that they stay short; they are formed from whole
// hundredths, so no error adds up along a path and corners shared by two
// shapes stay shared. Consecutive shapes of one kind share a group holding
// what they have in common.
#include "VectorCanvas.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// The file as it is formed, in blocks that are never moved as it grows.
class TBlocks {
public:
    void Put(std::string_view Text) {
        if (Blocks.empty() || Blocks.back().size() + Text.size() > Blocks.back().capacity()) {
            Blocks.emplace_back();
            Blocks.back().reserve(std::max(Block, Text.size()));
        }
        Blocks.back().append(Text);
    }
    void WriteTo(TByteSink& Sink) const {
        for (const std::string& b : Blocks) Sink.Write(b);
    }

private:
    static constexpr std::size_t Block = 1 << 20;
    std::vector<std::string> Blocks;
};

// Appends Scaled / 10^Decimals: no trailing zeros, no zero before the point
// (-.5, 12.25, 3).
char* PutScaled(char* At, std::int64_t Scaled, int Decimals) {
    if (Scaled < 0) {
        *At++ = '-';
        Scaled = -Scaled;
    }
    std::int64_t unit = 1;
    for (int i = 0; i < Decimals; ++i) unit *= 10;
    const std::int64_t whole = Scaled / unit;
    std::int64_t part = Scaled % unit;
    if (whole != 0 || part == 0) At = std::to_chars(At, At + 20, whole).ptr;
    if (part != 0) {
        *At++ = '.';
        for (unit /= 10; part != 0; unit /= 10) {
            *At++ = static_cast<char>('0' + part / unit);
            part %= unit;
        }
    }
    return At;
}

// Whole hundredths of a value, held to what the file's numbers need.
std::int64_t Hundredths(double Value) {
    constexpr double Limit = 1e12;
    if (!(Value > -Limit)) return static_cast<std::int64_t>(-Limit * 100);
    if (!(Value < Limit)) return static_cast<std::int64_t>(Limit * 100);
    return std::llround(Value * 100);
}

char* PutNumber(char* At, double Value) { return PutScaled(At, Hundredths(Value), 2); }

// #rrggbb, or #rgb where that says the same.
char* PutColour(char* At, TColor C) {
    static constexpr char Hex[] = "0123456789abcdef";
    *At++ = '#';
    const std::uint8_t channels[3] = {C.R, C.G, C.B};
    const bool shortens = std::all_of(channels, channels + 3, [](std::uint8_t v) { return v >> 4 == (v & 15); });
    for (const std::uint8_t v : channels) {
        *At++ = Hex[v >> 4];
        if (!shortens) *At++ = Hex[v & 15];
    }
    return At;
}

std::string XmlEscaped(std::string_view Text) {
    std::string out;
    for (const char c : Text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default:
            // XML holds no control character but tab, line feed and carriage return.
            if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r')
                out += "\xEF\xBF\xBD";
            else
                out += c;
        }
    }
    return out;
}

class TSvgCanvas : public TVectorCanvas {
public:
    TSvgCanvas(int Width, int Height) {
        std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\"";
        const std::string w = std::to_string(Width), h = std::to_string(Height);
        head += " width=\"" + w + "pt\" height=\"" + h + "pt\" viewBox=\"0 0 " + w + " " + h + "\">\n";
        head += "<rect width=\"" + w + "\" height=\"" + h + "\" fill=\"#fff\"/>\n";
        Body.Put(head);
    }

    void Fill(std::span<const TPagePoint> Points, std::span<const int> Counts, TVectorPaint Paint,
              double Seal) override {
        if (Points.empty()) return;
        Line.clear();
        if (Seal > 0) {
            // Fill and stroke both the element's colour.
            Enter(TGroup::Sealed, Seal);
            Put("<path color=\"");
        } else {
            Enter(TGroup::None, 0);
            Put("<path fill=\"");
        }
        PutPaint(Paint);
        Put(" d=\"");
        std::size_t from = 0;
        for (const int count : Counts) {
            PutOutline(Points.subspan(from, static_cast<std::size_t>(count)));
            Put("z");
            from += static_cast<std::size_t>(count);
        }
        Put("\"/>\n");
        Body.Put(Line);
    }

    void Stroke(std::span<const TPagePoint> Points, TVectorPaint Paint, double Width) override {
        if (Points.empty()) return;
        Line.clear();
        if (Open == TGroup::Sealed) {
            // Among cells (a cell's mesh lines after it): the cells' group
            // stays open, and the line says what differs from its cells.
            Put("<path fill=\"none\" stroke-linecap=\"round\"");
            if (Width != OpenWidth) {
                Put(" stroke-width=\"");
                PutValue(Width);
                Put("\"");
            }
            Put(" stroke=\"");
        } else {
            Enter(TGroup::Stroked, Width);
            Put("<path stroke=\"");
        }
        PutPaint(Paint);
        Put(" d=\"");
        PutOutline(Points);
        Put("\"/>\n");
        Body.Put(Line);
    }

    void Text(std::string_view Text, TPagePoint At, double Size, const std::string& Family,
              TVectorPaint Paint) override {
        if (Text.empty()) return;
        Line.clear();
        Enter(TGroup::None, 0);
        Put("<text x=\"");
        PutValue(At.X);
        Put("\" y=\"");
        PutValue(At.Y);
        Put("\" font-family=\"" + XmlEscaped(Family) + "\" font-size=\"");
        PutValue(Size);
        Put("\" fill=\"");
        PutPaint(Paint);
        Put(" xml:space=\"preserve\">" + XmlEscaped(Text) + "</text>\n");
        Body.Put(Line);
    }

    std::optional<std::string> WriteTo(TByteSink& Sink) override {
        Line.clear();
        Enter(TGroup::None, 0);
        Put("</svg>\n");
        Body.Put(Line);
        Body.WriteTo(Sink);
        return std::nullopt;
    }

private:
    // What the open group holds for its elements.
    enum class TGroup { None, Sealed, Stroked };

    void Put(std::string_view Text) { Line.append(Text); }
    void PutValue(double Value) {
        char buffer[32];
        Line.append(buffer, PutNumber(buffer, Value));
    }

    // Closes the open group unless it is the one wanted, and opens that.
    void Enter(TGroup Group, double Width) {
        if (Group == Open && (Group == TGroup::None || Width == OpenWidth)) return;
        if (Open != TGroup::None) Put("</g>\n");
        Open = Group;
        OpenWidth = Width;
        if (Group == TGroup::Sealed) {
            Put("<g fill=\"currentColor\" stroke=\"currentColor\" stroke-linejoin=\"round\" stroke-width=\"");
        } else if (Group == TGroup::Stroked) {
            Put("<g fill=\"none\" stroke-linecap=\"round\" stroke-linejoin=\"round\" stroke-width=\"");
        } else {
            return;
        }
        PutValue(Width);
        Put("\">\n");
    }

    // The colour, closing its attribute, and an opacity below 1 after it.
    void PutPaint(TVectorPaint Paint) {
        char buffer[32];
        Line.append(buffer, PutColour(buffer, Paint.Color));
        Line += '"';
        const double opacity = std::clamp(std::isnan(Paint.Opacity) ? 1.0 : Paint.Opacity, 0.0, 1.0);
        if (opacity < 1) {
            Put(" opacity=\"");
            Line.append(buffer, PutScaled(buffer, std::llround(opacity * 1000), 3));
            Line += '"';
        }
    }

    // M x y l dx dy ...: a space between numbers only where no minus sign
    // parts them; corners that round to the one before are left out.
    void PutOutline(std::span<const TPagePoint> Points) {
        char buffer[64];
        std::int64_t x = Hundredths(Points[0].X), y = Hundredths(Points[0].Y);
        char* at = buffer;
        *at++ = 'M';
        at = PutScaled(at, x, 2);
        if (y >= 0) *at++ = ' ';
        at = PutScaled(at, y, 2);
        Line.append(buffer, at);
        bool first = true;
        for (std::size_t i = 1; i < Points.size(); ++i) {
            const std::int64_t nx = Hundredths(Points[i].X), ny = Hundredths(Points[i].Y);
            if (nx == x && ny == y) continue;
            at = buffer;
            if (first) {
                *at++ = 'l';
                first = false;
            } else if (nx - x >= 0) {
                *at++ = ' ';
            }
            at = PutScaled(at, nx - x, 2);
            if (ny - y >= 0) *at++ = ' ';
            at = PutScaled(at, ny - y, 2);
            Line.append(buffer, at);
            x = nx;
            y = ny;
        }
    }

    TBlocks Body;
    std::string Line;  // the element being formed
    TGroup Open = TGroup::None;
    double OpenWidth = 0;
};

}  // namespace

std::unique_ptr<TVectorCanvas> SvgCanvas(int Width, int Height) { return std::make_unique<TSvgCanvas>(Width, Height); }
