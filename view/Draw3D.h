// TDraw3D: the view state shared by the whole engine, the pixel surface the
// run paints into, and the engine's operations on them. No windowing here:
// a window shows the surface's rows as they are.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "DepthRaster.h"
#include "Extended.h"
#include "Formula.h"
#include "Projection.h"
#include "Raster.h"

// How a run paints its cells; both give the same pixels.
enum class TPaintMethod : std::uint8_t {
    // Each row's span taken straight from the triangle's outline while the
    // picture holds no MarkerColor, the marker method otherwise (Raster.h's
    // FillTriangle); each distinct corner projected once a run; the light
    // term's byte found without the extended power where it is certain.
    Spans,
    // The classic painter, kept as the baseline: every triangle outlined in
    // MarkerColor and its rows scanned, each triangle's corners projected,
    // the light term in extended precision for every lit cell.
    Marker,
};

// How a run keeps the cells of a grid other than the classic one and
// draws exact depth; both give the same pixels.
enum class TDrawMethod : std::uint8_t {
    // Each grid point kept once and the cells as indices, each point
    // projected once; exact depth drawn a band of rows at a time, in
    // buffers the size of a band, on a second thread where there is one.
    Bands,
    // The baseline: every cell keeps its four corners (TQuad), and exact
    // depth clears and paints the whole picture's samples at once.
    Whole,
};

class TDraw3D {
public:
    TPaintMethod PaintMethod = TPaintMethod::Spans;
    TDrawMethod DrawMethod = TDrawMethod::Bands;

    // Current fill colour, red, green, blue (set per cell by the run).
    std::uint8_t ColorR = 0, ColorG = 0, ColorB = 0;

    // Light: angles in degrees, and the unit vector towards the light.
    double AlfaLight = 0, BetaLight = 0;
    TVector LightDir;

    // Eye and projection.
    double CenterDist = 0;  // distance of the eye from the origin, model units
    TVector Center;         // the eye point
    TVector PlaneNormal;    // unit normal of the projection plane, towards the eye
    // The picture's axes u and v in model space: u.x, v.x, u.y, v.y, u.z, v.z.
    std::array<double, 6> ProjMatrix{};

    // Window (model units on the projection plane) and its pixel mapping.
    double X1 = 0, X2 = 0, Y1 = 0, Y2 = 0;
    double ScaleX = 0, ScaleY = 0;  // pixels per model unit
    double ShiftX = 0, ShiftY = 0;  // pixel column / row of window 0

    // Surface parameters: limits, steps and the current values, which are
    // also the formula letters R and S (the other letters are the run's).
    double R1 = 0, R2 = 0, S1 = 0, S2 = 0;
    double dR = 0, dS = 0;
    double R = 0, S = 0;

    // --- Pixel surface: W x H pixels of three bytes blue, green, red, rows
    // from 0 at the top, each row padded to a multiple of 4 bytes.
    void SetViewSize(std::int32_t Width, std::int32_t Height) { Rows.SetSize(Width, Height); }
    std::int32_t ViewWidth() const { return Rows.Width(); }
    std::int32_t ViewHeight() const { return Rows.Height(); }
    std::int32_t BytesPerLine() const { return Rows.Stride(); }
    std::uint8_t* ScanLine(std::int32_t y) { return Rows.ScanLine(y); }
    const std::uint8_t* ScanLine(std::int32_t y) const { return Rows.ScanLine(y); }
    TPixelRows& Pixels() { return Rows; }
    const TPixelRows& Pixels() const { return Rows; }

    void ClearView(std::uint8_t Red, std::uint8_t Green, std::uint8_t Blue);
    void SetWindow(double X1, double X2, double Y1, double Y2);
    std::int32_t MapX(double x) const;
    std::int32_t MapY(double y) const;

    // --- Formula engine (Formula.h), for callers that hold a view: the
    // program evaluated at the view's R and S, every other letter 0, without
    // a memo.
    TPostfixProgram CompileFormula(std::string_view Formula, std::string& Message,
                                   TFormulaSpot* Spot = nullptr) const {
        return ::CompileFormula(Formula, Message, Spot);
    }
    double EvaluateProgram(const TPostfixProgram& Program, std::string& Message) const {
        return ::EvaluateProgram(Program, TFormulaLetters{R, S}, Message);
    }

    // --- Rasteriser.
    void DrawLine(TPixelPoint P, TPixelPoint Q, std::uint8_t Red, std::uint8_t Green, std::uint8_t Blue) {
        ::DrawLine(Rows, P, Q, Red, Green, Blue);
    }
    void FillTriangle(TPixelPoint A, TPixelPoint B, TPixelPoint C, std::uint8_t Red, std::uint8_t Green,
                      std::uint8_t Blue) {
        if (PaintMethod == TPaintMethod::Marker)
            ::FillTriangleMarker(Rows, A, B, C, Red, Green, Blue);
        else
            ::FillTriangle(Rows, A, B, C, Red, Green, Blue);
    }

    // --- Projection. ProjectToPlane, PlaneCoords, MapX and MapY raise their
    // floating-point faults; DrawTriangle3D instead leaves a triangle
    // unpainted when a corner cannot be projected (at the eye's height, or
    // 0/0 with the eye at the origin) or maps beyond the 32-bit pixel range.
    void SetProjection(TVector& Eye, double Alfa, double Beta, double D);
    void SetLightDirection(TVector& Light, double AlfaL, double BetaL) const;
    void ProjectToPlane(TVector P, TVector& X) const;
    void PlaneCoords(TVector X, double& U, double& V) const;
    void DrawTriangle3D(TVector P1, TVector P2, TVector P3, std::uint8_t Red, std::uint8_t Green,
                        std::uint8_t Blue);
    // The pixel DrawTriangle3D maps one corner to: false, setting nothing,
    // where the corner cannot be projected or its pixel lies beyond the
    // 32-bit range (DrawTriangle3D then paints nothing). A pure function of
    // P while Center, PlaneNormal, ProjMatrix and the window stay the same.
    bool CornerPixel(TVector P, TPixelPoint& Q) const;

    // --- Exact depth: the same projection, but each triangle clipped against
    // a near plane a thousandth of the eye's distance in front of the eye and
    // against the picture, and at every sample the nearest surface kept.
    // BeginExact clears the picture to white; the triangles reach the picture
    // at ResolveExact (at once where there is one sample a pixel).
    void BeginExact(int SamplesPerSide);
    // The cell's two triangles P0 P1 P2 and P2 P3 P0, each corner projected once.
    void DrawCellExact(const TVector& P0, const TVector& P1, const TVector& P2, const TVector& P3,
                       std::uint8_t Red, std::uint8_t Green, std::uint8_t Blue);
    void ResolveExact() { Exact.Resolve(); }
    // The samples' depths of the last exact run, to hide what lies behind them.
    const TDepthRaster& ExactRaster() const { return Exact; }
    // The pieces of DrawCellExact, for drawing the picture band by band
    // (TDepthBand): the near plane's distance in front of the eye (0 for an
    // eye at the origin, which has no direction to look in), and a corner
    // made ready for the grid of samples, each corner always the same way.
    Extended ExactNear() const;
    TPreparedCorner ExactCorner(const TVector& P, long double Near, const TSampleGeometry& Geometry) const;

    // --- Positions without painting, for vector pictures: pixel coordinates
    // before rounding, pixel centres at whole numbers, rows downwards.
    // PixelPosition places a corner as DrawTriangle3D does, and is false
    // where DrawTriangle3D would leave the corner's triangles unpainted.
    bool PixelPosition(TVector P, double& X, double& Y) const;
    // The part of the triangle in front of the exact rasteriser's near plane:
    // 0 (nothing in front, or no eye direction), 3 or 4 corners into X and Y.
    int NearPart(TVector P1, TVector P2, TVector P3, double (&X)[4], double (&Y)[4]) const;

private:
    // Window coordinate to pixel column / row before rounding, in extended
    // precision.
    Extended ColumnOf(double x) const;
    Extended RowOf(double y) const;

    // ProjectToPlane and PlaneCoords without the throw: they return 0 and set
    // their results, or return the fault flags raised (cleared again) and set
    // nothing.
    int ProjectToPlaneFaults(TVector P, TVector& X) const;
    int PlaneCoordsFaults(TVector X, double& U, double& V) const;
    // MapX and MapY together, tested before rounding: false, setting nothing,
    // where either would raise its fault.
    bool WindowToPixel(double U, double V, TPixelPoint& Q) const;

    // The corner in homogeneous sample coordinates of the exact rasteriser,
    // on its grid of samples, or on a grid of K x K samples a pixel.
    TClipVertex ClipVertexOf(TVector P, int K) const;

    TPixelRows Rows;
    TDepthRaster Exact;
};

// A view is a small value that exports, turntable threads and tests copy
// onto their stacks; whatever grows with the picture or the run (the pixel
// rows, the depth samples, a formula memo) belongs on the heap.
static_assert(sizeof(TDraw3D) <= 4096, "TDraw3D holds a large table by value: move it to the heap");
