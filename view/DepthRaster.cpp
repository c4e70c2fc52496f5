#include "DepthRaster.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <utility>

namespace {

constexpr std::int64_t One = TFixedVertex::One;

bool Before(const TClipVertex& p, const TClipVertex& q) {
    if (p.X != q.X) return p.X < q.X;
    if (p.Y != q.Y) return p.Y < q.Y;
    return p.W < q.W;
}

// Where the edge pq crosses the plane. Always formed from the same end of
// the edge, so the two triangles that share it get the very same point.
TClipVertex Crossing(const TPlane& plane, TClipVertex p, TClipVertex q) {
    if (Before(q, p)) std::swap(p, q);
    const long double fp = plane.At(p), fq = plane.At(q);
    const long double t = fp / (fp - fq);
    return {p.X + (q.X - p.X) * t, p.Y + (q.Y - p.Y) * t, p.W + (q.W - p.W) * t};
}

// sRGB transfer, both ways, for averaging in linear light.
struct TLinearLight {
    static constexpr int Steps = 65535;  // fine enough to tell the darkest bytes apart
    std::array<float, 256> FromByte;
    std::vector<std::uint8_t> Nearest;  // the byte nearest to each step of linear light
    TLinearLight() : Nearest(Steps + 1) {
        for (int c = 0; c < 256; ++c) {
            const double s = c / 255.0;
            FromByte[c] = static_cast<float>(s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4));
        }
        int byte = 0;
        for (int i = 0; i <= Steps; ++i) {
            const float linear = static_cast<float>(i) / Steps;
            while (byte < 255 && FromByte[byte + 1] - linear < linear - FromByte[byte]) ++byte;
            Nearest[i] = static_cast<std::uint8_t>(byte);
        }
    }
    std::uint8_t ToByte(float linear) const { return Nearest[static_cast<int>(linear * Steps + 0.5f)]; }
};

const TLinearLight& LinearLight() {
    static const TLinearLight table;
    return table;
}

}  // namespace

// Sutherland-Hodgman.
int ClipPolygon(const TPlane& plane, const TClipVertex* in, int count, TClipVertex* out) {
    int n = 0;
    for (int i = 0; i < count; ++i) {
        const TClipVertex& p = in[i];
        const TClipVertex& q = in[(i + 1) % count];
        const bool pInside = plane.At(p) >= 0, qInside = plane.At(q) >= 0;
        if (pInside) out[n++] = p;
        if (pInside != qInside) out[n++] = Crossing(plane, p, q);
    }
    return n;
}

void TDepthRaster::Begin(TPixelRows& Target, int Samples, TColor Clear) {
    Picture = &Target;
    Grid = TSampleGeometry(Target.Width(), Target.Height(), Samples);
    K = Grid.SamplesPerSide();
    SW = Grid.SampleWidth();
    SH = Grid.SampleHeight();
    const std::size_t samples = static_cast<std::size_t>(SW) * static_cast<std::size_t>(SH);
    Depth.assign(samples, 0.0f);
    if (K == 1) {
        Colour = {};
    } else if (Clear.R == Clear.G && Clear.G == Clear.B) {
        Colour.assign(samples * 3, Clear.R);
    } else {
        Colour.resize(samples * 3);
        for (std::size_t i = 0; i < samples; ++i) {
            Colour[3 * i] = Clear.B;
            Colour[3 * i + 1] = Clear.G;
            Colour[3 * i + 2] = Clear.R;
        }
    }
    Target.Fill(Clear.R, Clear.G, Clear.B);
    TilesPerRow = (Target.Width() + TileWidth - 1) / TileWidth;
    DirtyTiles.assign(K > 1 ? static_cast<std::size_t>(Target.Height()) * TilesPerRow : 0, 0);
    DirtyTop = 0;
    DirtyBottom = -1;
}

// The clipping planes, one sample beyond every edge of the grid so that
// edges never show at the border: W >= Near (in front of the eye), then
// X / W >= -1, X / W <= SW, Y / W >= -1, Y / W <= SH.
std::array<TPlane, 5> TSampleGeometry::Planes(long double Near) const {
    return {{{0, 0, 1, -Near}, {1, 0, 1, 0}, {-1, 0, SW + 0.0L, 0}, {0, 1, 1, 0}, {0, -1, SH + 0.0L, 0}}};
}

namespace {

// v rounded to the nearest whole number, ties to even, as nearbyint does in
// the default rounding mode, for |v| < 2^51: adding 1.5 * 2^52 leaves no
// bits below the units.
std::int64_t Nearest(double v) {
    constexpr double shift = 6755399441055744.0;
    return static_cast<std::int64_t>((v + shift) - shift);
}

}  // namespace

// The common case in doubles: a corner in front of the eye and inside the
// picture, within far less than the double range. Every corner and every
// corner of a clipped polygon goes through here first, so a corner shared
// by triangles gets the same sample position whichever way they are drawn.
bool TSampleGeometry::FixedInside(double X, double Y, double W, double Near, TFixedVertex& Fixed) const {
    if (!(W > 2 * Near && W < 1e100 && std::fabs(X) < 1e100 && std::fabs(Y) < 1e100)) return false;
    const double x = X / W, y = Y / W;
    if (!(x > -0.5 && x < SW - 0.5 && y > -0.5 && y < SH - 0.5)) return false;
    Fixed = {Nearest(x * One), Nearest(y * One), Near / W};
    return true;
}

bool TSampleGeometry::FixedOf(const TClipVertex& V, long double Near, TFixedVertex& Fixed) const {
    if (FixedInside(static_cast<double>(V.X), static_cast<double>(V.Y), static_cast<double>(V.W),
                    static_cast<double>(Near), Fixed))
        return true;
    // Inside every plane the quotients lie within a sample of the grid. A
    // crossing of corners far beyond the double range on both sides of the
    // eye keeps none of their digits, though: W may have lost its value,
    // and the quotients are held to the grid, so that nothing out of range
    // reaches the integers.
    if (!(V.W > 0)) return false;
    const long double x = V.X / V.W, y = V.Y / V.W;
    if (!std::isfinite(x) || !std::isfinite(y)) return false;
    const auto held = [](long double q, int Last) { return static_cast<double>(std::clamp<long double>(q, -1, Last)); };
    Fixed = {Nearest(held(x, SW) * One), Nearest(held(y, SH) * One), static_cast<double>(Near / V.W)};
    return true;
}

bool TSampleGeometry::PrepareInDoubles(double X, double Y, double W, double Near, TPreparedCorner& Corner) const {
    if (!FixedInside(X, Y, W, Near, Corner.Fixed)) return false;
    Corner.X = X, Corner.Y = Y, Corner.W = W;
    Corner.InDoubles = true;
    Corner.Outside = 0;
    return true;
}

TPreparedCorner TSampleGeometry::Prepare(const TClipVertex& V, long double Near) const {
    TPreparedCorner corner;
    corner.Clip = V;
    // The common case in doubles; anything else, and a corner near a plane,
    // is decided in extended precision.
    if (FixedInside(static_cast<double>(V.X), static_cast<double>(V.Y), static_cast<double>(V.W),
                    static_cast<double>(Near), corner.Fixed))
        return corner;
    const auto planes = Planes(Near);
    for (unsigned i = 0; i < planes.size(); ++i)
        if (planes[i].At(V) < 0) corner.Outside |= 1u << i;
    // A corner whose place is lost is beyond them all.
    if (corner.Outside == 0 && !FixedOf(V, Near, corner.Fixed)) corner.Outside = (1u << planes.size()) - 1;
    return corner;
}

int TSampleGeometry::ClippedPart(const TPreparedCorner& A, const TPreparedCorner& B, const TPreparedCorner& C,
                                 long double Near, TFixedVertex* Fixed) const {
    TClipVertex polygon[2][8] = {{A.Where(), B.Where(), C.Where()}};
    int count = 3, current = 0;
    const unsigned crossed = A.Outside | B.Outside | C.Outside;
    const auto planes = Planes(Near);
    for (unsigned i = 0; i < planes.size(); ++i) {
        if (!(crossed & (1u << i))) continue;  // no corner beyond it: nothing to cut
        count = ClipPolygon(planes[i], polygon[current], count, polygon[1 - current]);
        current = 1 - current;
        if (count < 3) return 0;
    }
    // Depth as Near / w: in (0, 1] after clipping whatever the model's scale,
    // larger for nearer; it is linear over the picture as 1/w is.
    for (int i = 0; i < count; ++i)
        if (!FixedOf(polygon[current][i], Near, Fixed[i])) return 0;  // nowhere to put it: the polygon is not drawn
    return count;
}

void TDepthRaster::DrawTriangle(const TCorner& A, const TCorner& B, const TCorner& C, long double Near,
                                TColor Color) {
    Grid.ForEachPart(A, B, C, Near, [&](const TFixedVertex& a, const TFixedVertex& b, const TFixedVertex& c) {
        FillTriangle(a, b, c, Color);
    });
}

namespace {

// The samples of one row from first to last where the triangle is nearer
// than what they hold: its colour and its depth.
inline void PaintSpan(float* depth, std::uint8_t* row, int first, int last, double z, double zx, TColor Color) {
    // Locals: the byte stores below could otherwise alias anything the
    // caller holds, and each would reload it.
    const std::uint8_t red = Color.R, green = Color.G, blue = Color.B;
    for (int x = first; x <= last; ++x, z += zx) {
        const float zf = static_cast<float>(z);
        if (zf > depth[x]) {
            depth[x] = zf;
            std::uint8_t* p = row + 3 * static_cast<std::ptrdiff_t>(x);
            p[0] = blue;
            p[1] = green;
            p[2] = red;
        }
    }
}

}  // namespace

void TDepthRaster::FillTriangle(TFixedVertex A, TFixedVertex B, TFixedVertex C, TColor Color) {
    int top = SH, bottom = -1;
    const int tileSamples = TileWidth * K;
    ForEachSpan(A, B, C, SW, SH, [&, Color](int y, int first, int last, double z, double zx) {
        if (K > 1) {
            std::uint8_t* tiles = DirtyTiles.data() + static_cast<std::size_t>(y / K) * TilesPerRow;
            std::memset(tiles + first / tileSamples, 1, static_cast<std::size_t>(last / tileSamples - first / tileSamples + 1));
        }
        PaintSpan(Depth.data() + static_cast<std::size_t>(y) * SW, Sample(0, y), first, last, z, zx, Color);
        top = std::min(top, y);
        bottom = y;
    });
    if (bottom < top) return;
    DirtyTop = DirtyBottom < DirtyTop ? top : std::min(DirtyTop, top);
    DirtyBottom = std::max(DirtyBottom, bottom);
}

namespace {

// Whether N bytes at a and b are the same, in a few word compares.
template <int N>
bool SameBytes(const std::uint8_t* a, const std::uint8_t* b) {
    if constexpr (N >= 8) {
        std::uint64_t x, y;
        std::memcpy(&x, a, 8);
        std::memcpy(&y, b, 8);
        return x == y && SameBytes<N - 8>(a + 8, b + 8);
    } else if constexpr (N >= 4) {
        std::uint32_t x, y;
        std::memcpy(&x, a, 4);
        std::memcpy(&y, b, 4);
        return x == y && SameBytes<N - 4>(a + 4, b + 4);
    } else if constexpr (N > 0) {
        return *a == *b && SameBytes<N - 1>(a + 1, b + 1);
    } else {
        return true;
    }
}

// Averages K x K samples (rows Stride bytes apart) into one pixel. Inside a
// surface every sample of a pixel is alike: then it is a copy.
template <int K>
void ResolvePixel(const std::uint8_t* first, std::size_t Stride, std::uint8_t* out, const TLinearLight& light) {
    // K samples in a row are alike when the row equals itself one sample on.
    bool alike = SameBytes<3 * (K - 1)>(first, first + 3);
    for (int sy = 1; sy < K && alike; ++sy) alike = SameBytes<3 * K>(first + sy * Stride, first);
    if (alike) {
        std::memcpy(out, first, 3);
        return;
    }
    float sum[3] = {0, 0, 0};
    for (int sy = 0; sy < K; ++sy)
        for (int sx = 0; sx < K; ++sx)
            for (int c = 0; c < 3; ++c) sum[c] += light.FromByte[first[sy * Stride + 3 * sx + c]];
    for (int c = 0; c < 3; ++c) out[c] = light.ToByte(sum[c] / (K * K));
}

// Pixels First..Last of a picture row from their samples: Samples the
// row's first sample row, Stride bytes from one sample row to the next.
template <int K>
void ResolveSpan(const std::uint8_t* Samples, std::size_t Stride, std::uint8_t* Row, int First, int Last) {
    const TLinearLight& light = LinearLight();
    std::uint8_t* out = Row + 3 * First;
    const std::uint8_t* first = Samples + 3 * K * First;
    for (int column = First; column <= Last; ++column, out += 3, first += 3 * K)
        ResolvePixel<K>(first, Stride, out, light);
}

using TResolveSpan = void (*)(const std::uint8_t*, std::size_t, std::uint8_t*, int, int);
TResolveSpan ResolveSpanOf(int K) { return K == 2 ? ResolveSpan<2> : K == 3 ? ResolveSpan<3> : ResolveSpan<4>; }

}  // namespace

void TDepthRaster::Resolve() {
    if (DirtyBottom < DirtyTop) return;
    Picture->MarkRows(DirtyTop / K, DirtyBottom / K);
    if (K > 1) {
        const TResolveSpan span = ResolveSpanOf(K);
        const int width = Picture->Width();
        const std::size_t stride = static_cast<std::size_t>(SW) * 3;
        for (int row = DirtyTop / K; row <= DirtyBottom / K; ++row) {
            std::uint8_t* tiles = DirtyTiles.data() + static_cast<std::size_t>(row) * TilesPerRow;
            const std::uint8_t* samples = Colour.data() + static_cast<std::size_t>(row) * K * stride;
            for (int t = 0; t < TilesPerRow; ++t) {
                if (!tiles[t]) continue;
                tiles[t] = 0;
                span(samples, stride, Picture->ScanLine(row), t * TileWidth, std::min(width, (t + 1) * TileWidth) - 1);
            }
        }
    }
    DirtyTop = 0;
    DirtyBottom = -1;
}

// ------------------------------------------------------------ TDepthBand

void TDepthBand::Reserve(const TSampleGeometry& Geometry, int Width, int MaxRows) {
    Grid = Geometry;
    K = Grid.SamplesPerSide();
    W = Width;
    SW = Grid.SampleWidth();
    const std::size_t sampleRows = static_cast<std::size_t>(MaxRows) * K;
    Depth.resize(sampleRows * SW);
    Colour.resize(K > 1 ? sampleRows * SW * 3 : 0);
    Pixels.resize(static_cast<std::size_t>(MaxRows) * 3 * W);
    TilesPerRow = (W + TileWidth - 1) / TileWidth;
    DirtyTiles.resize(K > 1 ? static_cast<std::size_t>(MaxRows) * TilesPerRow : 0);
}

namespace {

// Count pixels of three bytes blue, green, red from At.
void FillColour(std::uint8_t* At, std::size_t Count, TColor Color) {
    if (Color.R == Color.G && Color.G == Color.B) {
        std::memset(At, Color.R, Count * 3);
        return;
    }
    for (std::size_t i = 0; i < Count; ++i) {
        At[3 * i] = Color.B;
        At[3 * i + 1] = Color.G;
        At[3 * i + 2] = Color.R;
    }
}

}  // namespace

void TDepthBand::Begin(int FirstRow, int LastRow, TColor Clear) {
    First = FirstRow;
    Last = LastRow;
    const std::size_t rows = static_cast<std::size_t>(Last - First + 1);
    std::fill_n(Depth.begin(), rows * K * SW, 0.0f);
    FillColour(Pixels.data(), rows * W, Clear);
    if (K > 1) {
        FillColour(Colour.data(), rows * K * SW, Clear);
        std::fill_n(DirtyTiles.begin(), rows * TilesPerRow, 0);
    }
}

void TDepthBand::FillTriangle(TFixedVertex A, TFixedVertex B, TFixedVertex C, TColor Color) {
    const int tileSamples = TileWidth * K;
    const int firstSample = First * K;
    ForEachSpan(A, B, C, SW, Grid.SampleHeight(), firstSample, (Last + 1) * K - 1,
                [&, Color](int y, int first, int last, double z, double zx) {
                    if (K > 1) {
                        std::uint8_t* tiles = DirtyTiles.data() + static_cast<std::size_t>(y / K - First) * TilesPerRow;
                        std::memset(tiles + first / tileSamples, 1,
                                    static_cast<std::size_t>(last / tileSamples - first / tileSamples + 1));
                    }
                    PaintSpan(Depth.data() + static_cast<std::size_t>(y - firstSample) * SW, SampleRow(y), first, last,
                              z, zx, Color);
                });
}

void TDepthBand::Resolve() {
    if (K == 1) return;  // the samples are the pixels
    const TResolveSpan span = ResolveSpanOf(K);
    const std::size_t stride = static_cast<std::size_t>(SW) * 3;
    for (int row = First; row <= Last; ++row) {
        const std::uint8_t* tiles = DirtyTiles.data() + static_cast<std::size_t>(row - First) * TilesPerRow;
        const std::uint8_t* samples = Colour.data() + static_cast<std::size_t>(row - First) * K * stride;
        for (int t = 0; t < TilesPerRow; ++t)
            if (tiles[t]) span(samples, stride, PixelRow(row), t * TileWidth, std::min(W, (t + 1) * TileWidth) - 1);
    }
}
