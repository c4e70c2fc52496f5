#include "DepthRaster.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <utility>

namespace {

constexpr std::int64_t One = TFixedVertex::One;

// A clipping plane a X + b Y + c W + d >= 0 in homogeneous sample coordinates.
struct TPlane {
    long double a, b, c, d;
    long double At(const TClipVertex& v) const { return a * v.X + b * v.Y + c * v.W + d; }
};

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

// Sutherland-Hodgman: the part of the polygon on the plane's inner side.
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

// sRGB transfer, both ways, for averaging in linear light.
struct TLinearLight {
    std::array<float, 256> FromByte;
    TLinearLight() {
        for (int c = 0; c < 256; ++c) {
            const double s = c / 255.0;
            FromByte[c] = static_cast<float>(s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4));
        }
    }
    // The byte whose linear value is nearest.
    std::uint8_t ToByte(float linear) const {
        const auto* above = std::lower_bound(FromByte.begin(), FromByte.end(), linear);
        if (above == FromByte.begin()) return 0;
        if (above == FromByte.end()) return 255;
        const auto* below = above - 1;
        return static_cast<std::uint8_t>((linear - *below <= *above - linear ? below : above) - FromByte.begin());
    }
};

const TLinearLight& LinearLight() {
    static const TLinearLight table;
    return table;
}

}  // namespace

void TDepthRaster::Begin(TPixelRows& Target, int Samples, TColor Clear) {
    Picture = &Target;
    K = std::clamp(Samples, 1, 4);
    SW = Target.Width() * K;
    SH = Target.Height() * K;
    const std::size_t samples = static_cast<std::size_t>(SW) * static_cast<std::size_t>(SH);
    Depth.assign(samples, 0.0f);
    if (K == 1) {
        Colour = {};
        Target.Fill(Clear.R, Clear.G, Clear.B);
    } else {
        Colour.resize(samples * 3);
        for (std::size_t i = 0; i < samples; ++i) {
            Colour[3 * i] = Clear.B;
            Colour[3 * i + 1] = Clear.G;
            Colour[3 * i + 2] = Clear.R;
        }
        Target.Fill(Clear.R, Clear.G, Clear.B);
    }
    DirtyTop = 0;
    DirtyBottom = -1;
}

void TDepthRaster::DrawTriangle(const TClipVertex& A, const TClipVertex& B, const TClipVertex& C,
                                long double Near, TColor Color) {
    // One sample beyond every edge, so that edges never show at the border.
    const TPlane planes[] = {
        {0, 0, 1, -Near},              // W >= Near: in front of the eye
        {1, 0, 1, 0},                  // X / W >= -1
        {-1, 0, SW + 0.0L, 0},         // X / W <= SW
        {0, 1, 1, 0},                  // Y / W >= -1
        {0, -1, SH + 0.0L, 0},         // Y / W <= SH
    };
    TClipVertex polygon[2][8] = {{A, B, C}};
    int count = 3, current = 0;
    for (const TPlane& plane : planes) {
        const bool inside = plane.At(polygon[current][0]) >= 0 && plane.At(polygon[current][1]) >= 0 &&
                            plane.At(polygon[current][2]) >= 0;
        if (count == 3 && inside) continue;  // the common case: nothing to cut
        count = ClipPolygon(plane, polygon[current], count, polygon[1 - current]);
        current = 1 - current;
        if (count < 3) return;
    }
    FillClipped(polygon[current], count, Near, Color);
}

void TDepthRaster::FillClipped(const TClipVertex* Polygon, int Count, long double Near, TColor Color) {
    // Depth as Near / w: in (0, 1] after clipping whatever the model's scale,
    // larger for nearer; it is linear over the picture as 1/w is.
    TFixedVertex fixed[8];
    for (int i = 0; i < Count; ++i) {
        const long double w = Polygon[i].W;
        fixed[i] = {std::llround(Polygon[i].X / w * One), std::llround(Polygon[i].Y / w * One),
                    static_cast<double>(Near / w)};
    }
    for (int i = 1; i + 1 < Count; ++i) FillTriangle(fixed[0], fixed[i], fixed[i + 1], Color);
}

void TDepthRaster::FillTriangle(TFixedVertex A, TFixedVertex B, TFixedVertex C, TColor Color) {
    int top = SH, bottom = -1;
    ForEachSpan(A, B, C, SW, SH, [&](int y, int first, int last, double z, double zx) {
        float* depth = Depth.data() + static_cast<std::size_t>(y) * SW;
        for (int x = first; x <= last; ++x, z += zx) {
            const float zf = static_cast<float>(z);
            if (zf > depth[x]) {
                depth[x] = zf;
                std::uint8_t* p = Sample(x, y);
                p[0] = Color.B;
                p[1] = Color.G;
                p[2] = Color.R;
            }
        }
        top = std::min(top, y);
        bottom = y;
    });
    if (bottom < top) return;
    DirtyTop = DirtyBottom < DirtyTop ? top : std::min(DirtyTop, top);
    DirtyBottom = std::max(DirtyBottom, bottom);
}

void TDepthRaster::Resolve() {
    if (DirtyBottom < DirtyTop) return;
    if (K > 1) {
        const TLinearLight& light = LinearLight();
        const int width = Picture->Width();
        for (int row = DirtyTop / K; row <= DirtyBottom / K; ++row) {
            std::uint8_t* out = Picture->ScanLine(row);
            for (int column = 0; column < width; ++column, out += 3) {
                const std::uint8_t* first = Colour.data() + (static_cast<std::size_t>(row) * K * SW + column * K) * 3;
                // Inside a surface every sample of a pixel is alike: a copy.
                bool alike = true;
                for (int sy = 0; sy < K && alike; ++sy) {
                    const std::uint8_t* s = first + static_cast<std::size_t>(sy) * SW * 3;
                    for (int sx = 0; sx < K; ++sx, s += 3) alike = alike && std::memcmp(s, first, 3) == 0;
                }
                if (alike) {
                    std::memcpy(out, first, 3);
                    continue;
                }
                float sum[3] = {0, 0, 0};
                for (int sy = 0; sy < K; ++sy) {
                    const std::uint8_t* s = first + static_cast<std::size_t>(sy) * SW * 3;
                    for (int sx = 0; sx < K; ++sx, s += 3)
                        for (int c = 0; c < 3; ++c) sum[c] += light.FromByte[s[c]];
                }
                for (int c = 0; c < 3; ++c) out[c] = light.ToByte(sum[c] / static_cast<float>(K * K));
            }
        }
    }
    DirtyTop = 0;
    DirtyBottom = -1;
}
