// The exact-depth rasteriser: triangles clipped against a near plane and the
// picture's edges, filled with a top-left rule (shared edges leave no gap and
// no pixel painted twice), and at every sample the nearest surface kept by a
// depth buffer of Near/w. With K > 1 the picture is rendered at K x K samples a
// pixel and averaged down in linear light.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

#include "Raster.h"

// A corner in homogeneous sample coordinates: it lies at column X / W and row
// Y / W of the sample grid (sample centres at whole numbers), W its distance
// from the eye along the line of sight.
struct TClipVertex {
    long double X = 0, Y = 0, W = 0;
};

// A clipping plane a X + b Y + c W + d >= 0 in homogeneous sample coordinates.
struct TPlane {
    long double a, b, c, d;
    long double At(const TClipVertex& v) const { return a * v.X + b * v.Y + c * v.W + d; }
};

// The part of the polygon of Count corners on the plane's inner side, into
// Out (room for Count + 1 corners); returns its corner count. A crossing is
// formed from the same end of its edge whichever polygon holds the edge.
int ClipPolygon(const TPlane& Plane, const TClipVertex* In, int Count, TClipVertex* Out);

// A corner on the sample grid after the perspective division: fixed point
// with 8 bits below the sample, so that shared edges are decided exactly.
struct TFixedVertex {
    static constexpr std::int64_t One = 256;
    std::int64_t X, Y;  // in 1/256 of a sample
    double Z;           // depth, larger for nearer, linear over the grid
};

namespace DepthDetail {
// floor(a / b) for b > 0, |a| < 2^52 and b < 2^31: the quotient of the
// doubles cut toward zero, within one of the true floor, then made exact in
// integers (a division of doubles costs a fraction of one of 64-bit ints).
inline std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    auto q = static_cast<std::int64_t>(static_cast<double>(a) / static_cast<double>(b));
    if (q * b > a) --q;
    else if ((q + 1) * b <= a) ++q;
    return q;
}

// The same with 1 / b given: the product is within a small fraction of the
// quotient for |a / b| < 2^40, so one step of the fix-up makes it exact.
inline std::int64_t FloorDivBy(std::int64_t a, std::int64_t b, double inverse) {
    auto q = static_cast<std::int64_t>(static_cast<double>(a) * inverse);
    if (q * b > a) --q;
    else if ((q + 1) * b <= a) ++q;
    return q;
}
}  // namespace DepthDetail

// Calls Visit(y, first, last, z, zx) for every row y of the SW x SH sample
// grid the triangle covers, from row RowFirst to RowLast at most: samples
// first..last, z the depth at the first one and zx its change a sample. A
// sample centre on an edge belongs to the triangle only when that edge is a
// top edge (horizontal, the inside below) or a left edge, so triangles
// sharing an edge cover each sample of it once. What a row gets does not
// depend on the rows asked for, so a picture drawn band by band is the
// picture drawn whole.
template <class Visit>
void ForEachSpan(TFixedVertex A, TFixedVertex B, TFixedVertex C, int SW, int SH, int RowFirst, int RowLast,
                 Visit&& visit) {
    using DepthDetail::FloorDiv;
    using DepthDetail::FloorDivBy;
    constexpr std::int64_t One = TFixedVertex::One;
    const std::int64_t area = (B.X - A.X) * (C.Y - A.Y) - (B.Y - A.Y) * (C.X - A.X);
    if (area == 0) return;
    if (area < 0) std::swap(B, C);  // E(p) below is then positive inside
    const TFixedVertex v[3] = {A, B, C};

    const std::int64_t minY = std::min({A.Y, B.Y, C.Y}), maxY = std::max({A.Y, B.Y, C.Y});
    const int firstRow = static_cast<int>(std::max<std::int64_t>(RowFirst, FloorDiv(minY + One - 1, One)));
    const int lastRow = static_cast<int>(std::min<std::int64_t>(std::min(SH - 1, RowLast), FloorDiv(maxY, One)));
    if (firstRow > lastRow) return;

    // Edge i runs from v[i] to v[i+1]: E(p) = dx (p.y - a.y) - dy (p.x - a.x).
    struct TEdge {
        std::int64_t dx, dy, ax, ay;
        std::int64_t bias;  // 0 for a top or left edge; -1 where E must be > 0
    } edges[3];
    for (int i = 0; i < 3; ++i) {
        const TFixedVertex& a = v[i];
        const TFixedVertex& b = v[(i + 1) % 3];
        const std::int64_t dx = b.X - a.X, dy = b.Y - a.Y;
        edges[i] = {dx, dy, a.X, a.Y, (dy < 0 || (dy == 0 && dx > 0)) ? 0 : -1};
    }

    // z is linear over the sample grid: z = A.Z + zx (x - x0) + zy (y - y0).
    const double x0 = static_cast<double>(A.X) / One, y0 = static_cast<double>(A.Y) / One;
    const double ux = static_cast<double>(B.X - A.X) / One, uy = static_cast<double>(B.Y - A.Y) / One;
    const double vx = static_cast<double>(C.X - A.X) / One, vy = static_cast<double>(C.Y - A.Y) / One;
    const double perDet = 1 / (ux * vy - uy * vx);
    const double zx = ((B.Z - A.Z) * vy - (C.Z - A.Z) * uy) * perDet;
    const double zy = ((C.Z - A.Z) * ux - (B.Z - A.Z) * vx) * perDet;

    // Each edge bounds the row from one side: k - dy One x >= 0, the bound
    // floor(k / (|dy| One)) found with the divisor's reciprocal.
    double inverse[3];
    for (int i = 0; i < 3; ++i) inverse[i] = edges[i].dy == 0 ? 0 : 1.0 / static_cast<double>(std::abs(edges[i].dy) * One);
    for (int y = firstRow; y <= lastRow; ++y) {
        const std::int64_t py = static_cast<std::int64_t>(y) * One;
        std::int64_t lo = 0, hi = SW - 1;
        for (int i = 0; i < 3; ++i) {
            const TEdge& e = edges[i];
            const std::int64_t k = e.dx * (py - e.ay) + e.dy * e.ax + e.bias;
            if (e.dy > 0)
                hi = std::min(hi, FloorDivBy(k, e.dy * One, inverse[i]));
            else if (e.dy < 0)
                lo = std::max(lo, -FloorDivBy(k, -e.dy * One, inverse[i]));
            else if (k < 0)
                hi = -1;
        }
        if (lo > hi) continue;
        visit(y, static_cast<int>(lo), static_cast<int>(hi), A.Z + zx * (static_cast<double>(lo) - x0) + zy * (y - y0),
              zx);
    }
}

// Every row of the grid.
template <class Visit>
void ForEachSpan(TFixedVertex A, TFixedVertex B, TFixedVertex C, int SW, int SH, Visit&& visit) {
    ForEachSpan(A, B, C, SW, SH, 0, SH - 1, visit);
}

// A corner made ready for every triangle that shares it: on which side of
// each clipping plane it lies, and where it falls on the sample grid when
// it is inside all of them. Only the part with W >= Near is drawn (Near > 0).
struct TPreparedCorner {
    // Where it lies: in doubles (Clip unset) when it was found in
    // doubles, which is the common case.
    TClipVertex Clip;
    double X = 0, Y = 0, W = 0;
    bool InDoubles = false;
    unsigned Outside = 0;  // a bit for each clipping plane the corner is beyond
    TFixedVertex Fixed{};  // valid when Outside is 0
    TClipVertex Where() const { return InDoubles ? TClipVertex{X, Y, W} : Clip; }
};

// The grid of K x K samples a pixel of a W x H picture, and how triangles
// are placed on it and clipped against its edges and the near plane: what
// the whole picture's raster and its bands share. Its answers depend on
// nothing but their arguments, so threads may ask at once.
class TSampleGeometry {
public:
    TSampleGeometry() = default;
    TSampleGeometry(int Width, int Height, int Samples)
        : K(std::clamp(Samples, 1, 4)), SW(Width * K), SH(Height * K) {}

    int SamplesPerSide() const { return K; }
    int SampleWidth() const { return SW; }
    int SampleHeight() const { return SH; }

    TPreparedCorner Prepare(const TClipVertex& V, long double Near) const;
    // Prepare's common case alone, for a corner found in doubles: whether
    // it lies in front of the eye and well inside the picture, and then the
    // corner ready (as Prepare makes it from the same values).
    bool PrepareInDoubles(double X, double Y, double W, double Near, TPreparedCorner& Corner) const;

    // The triangle's part inside every clipping plane, as the triangles on
    // the grid that fill it, to Fill(A, B, C) in the order they are drawn.
    template <class Fill>
    void ForEachPart(const TPreparedCorner& A, const TPreparedCorner& B, const TPreparedCorner& C, long double Near,
                     Fill&& fill) const {
        if (A.Outside & B.Outside & C.Outside) return;  // wholly beyond one plane
        if ((A.Outside | B.Outside | C.Outside) == 0) return fill(A.Fixed, B.Fixed, C.Fixed);
        TFixedVertex fixed[8];
        const int count = ClippedPart(A, B, C, Near, fixed);
        for (int i = 1; i + 1 < count; ++i) fill(fixed[0], fixed[i], fixed[i + 1]);
    }

private:
    // The clipping planes, one sample beyond every edge of the grid.
    std::array<TPlane, 5> Planes(long double Near) const;
    bool FixedInside(double X, double Y, double W, double Near, TFixedVertex& Fixed) const;
    // The corner on the grid; false where it has no place there.
    bool FixedOf(const TClipVertex& V, long double Near, TFixedVertex& Fixed) const;
    // The corners of the triangle's part inside every plane, on the grid,
    // into Fixed (room for 8); how many, or 0 where nothing is drawn.
    int ClippedPart(const TPreparedCorner& A, const TPreparedCorner& B, const TPreparedCorner& C, long double Near,
                    TFixedVertex* Fixed) const;

    int K = 1;
    int SW = 0, SH = 0;
};

// The depths of some rows of a picture's samples (Near/w, 0 where nothing
// was painted), for what is drawn over the surface where nothing nearer
// shows: the whole picture's raster, or one band while it is drawn.
struct TSampleDepths {
    const float* Depth = nullptr;  // sample row FirstRow first, SW samples a row
    int SamplesPerSide = 1;
    int SW = 0;
    int FirstRow = 0, LastRow = -1;  // sample rows
    float At(int x, int y) const { return Depth[static_cast<std::size_t>(y - FirstRow) * SW + x]; }
};

class TDepthRaster {
public:
    // Starts a picture: K x K samples a pixel of Picture (K from 1 to 4), every
    // sample cleared to the colour and to "nothing in front". With K = 1 the
    // samples are the picture's own pixels. Throws std::bad_alloc when the
    // buffers cannot be had.
    void Begin(TPixelRows& Picture, int K, TColor Clear);

    using TCorner = TPreparedCorner;
    TCorner Prepare(const TClipVertex& V, long double Near) const { return Grid.Prepare(V, Near); }
    bool PrepareInDoubles(double X, double Y, double W, double Near, TCorner& Corner) const {
        return Grid.PrepareInDoubles(X, Y, W, Near, Corner);
    }
    const TSampleGeometry& Geometry() const { return Grid; }

    // Paints the triangle in the colour where it is nearer than what the
    // samples hold.
    void DrawTriangle(const TCorner& A, const TCorner& B, const TCorner& C, long double Near, TColor Color);
    void DrawTriangle(const TClipVertex& A, const TClipVertex& B, const TClipVertex& C, long double Near,
                      TColor Color) {
        DrawTriangle(Prepare(A, Near), Prepare(B, Near), Prepare(C, Near), Near, Color);
    }

    // Brings the samples painted since the last call into the picture: with
    // K > 1 each pixel becomes the average of its samples, in linear light.
    // The picture's rows written since then are marked as written.
    void Resolve();

    int SamplesPerSide() const { return K; }
    int SampleWidth() const { return SW; }
    int SampleHeight() const { return SH; }
    // The depth (Near/w, 0 for nothing) at a sample.
    float DepthAt(int x, int y) const { return Depth[static_cast<std::size_t>(y) * SW + x]; }
    // Every sample's depth.
    TSampleDepths Depths() const { return {Depth.data(), K, SW, 0, SH - 1}; }

private:
    void FillTriangle(TFixedVertex A, TFixedVertex B, TFixedVertex C, TColor Color);
    std::uint8_t* Sample(int x, int y) {
        return K == 1 ? Picture->ScanLine(y) + 3 * static_cast<std::ptrdiff_t>(x)
                      : Colour.data() + (static_cast<std::size_t>(y) * SW + x) * 3;
    }

    TSampleGeometry Grid;
    TPixelRows* Picture = nullptr;
    int K = 1;
    int SW = 0, SH = 0;             // the sample grid
    std::vector<float> Depth;       // Near/w of the nearest surface, 0 where there is none
    std::vector<std::uint8_t> Colour;  // the samples, blue, green, red (only for K > 1)
    // What was painted since the last Resolve: sample rows, and with K > 1 a
    // flag for each run of TileWidth pixels of each picture row.
    int DirtyTop = 0, DirtyBottom = -1;
    static constexpr int TileWidth = 64;
    int TilesPerRow = 0;
    std::vector<std::uint8_t> DirtyTiles;
};

// The exact-depth rasteriser one band of picture rows at a time: the same
// triangles, clipped against the whole picture's edges as TDepthRaster
// clips them, but only the samples of the band's rows painted, into buffers
// the size of a band that stay in the processor's cache. Drawn band after
// band, each band's pixels are those TDepthRaster gives the same rows.
class TDepthBand {
public:
    // Room for bands of up to MaxRows rows of a picture as Geometry lays out
    // its samples (Width pixels wide). Throws std::bad_alloc when the
    // buffers cannot be had.
    void Reserve(const TSampleGeometry& Geometry, int Width, int MaxRows);

    // Starts the band of picture rows First..Last (at most MaxRows): every
    // sample cleared to the colour and to "nothing in front".
    void Begin(int First, int Last, TColor Clear);

    // Paints the triangle's part in the band, in the colour, where it is
    // nearer than what the samples hold.
    void DrawTriangle(const TPreparedCorner& A, const TPreparedCorner& B, const TPreparedCorner& C, long double Near,
                      TColor Color) {
        Grid.ForEachPart(A, B, C, Near, [&](const TFixedVertex& a, const TFixedVertex& b, const TFixedVertex& c) {
            FillTriangle(a, b, c, Color);
        });
    }
    // A triangle wholly inside the clipping planes.
    void FillTriangle(TFixedVertex A, TFixedVertex B, TFixedVertex C, TColor Color);

    // The band's pixels from its samples: with K > 1 each pixel the
    // average of its samples, in linear light.
    void Resolve();

    int FirstRow() const { return First; }
    int LastRow() const { return Last; }
    // Picture row y of the band's pixels, 3 bytes blue, green, red a pixel.
    const std::uint8_t* PixelRow(int y) const { return Pixels.data() + static_cast<std::size_t>(y - First) * 3 * W; }
    std::uint8_t* PixelRow(int y) { return Pixels.data() + static_cast<std::size_t>(y - First) * 3 * W; }
    // The band's samples' depths, while it is drawn.
    TSampleDepths Depths() const { return {Depth.data(), K, SW, First * K, (Last + 1) * K - 1}; }
    const TSampleGeometry& Geometry() const { return Grid; }

private:
    std::uint8_t* SampleRow(int y) {
        const std::size_t row = static_cast<std::size_t>(y - First * K);
        return K == 1 ? Pixels.data() + row * 3 * W : Colour.data() + row * 3 * SW;
    }

    TSampleGeometry Grid;
    int K = 1, W = 0, SW = 0;
    int First = 0, Last = -1;       // the band's picture rows
    std::vector<float> Depth;       // the band's sample rows, SW a row
    std::vector<std::uint8_t> Colour;  // the samples, blue, green, red (only for K > 1)
    std::vector<std::uint8_t> Pixels;  // the band's picture rows, 3 W bytes each
    // A flag for each run of TileWidth pixels of each of the band's rows
    // that was painted (only for K > 1).
    static constexpr int TileWidth = 64;
    int TilesPerRow = 0;
    std::vector<std::uint8_t> DirtyTiles;
};
