// The surface run behind the Start button: read the panel's texts, clear the
// picture, set up the view, compile the three formulas, sample the grid into
// QuadBuffer, sort it farthest first, then shade and paint every cell. Plain
// C++: whatever shows the picture and the messages is a RunHost (RunHost.h).
#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "Bands.h"
#include "Draw3D.h"
#include "Fields.h"
#include "MeshLines.h"
#include "RunHost.h"
#include "Sampling.h"
#include "Settings.h"
#include "Shading.h"

struct TRunParameters {
    std::string FormulaX, FormulaY, FormulaZ;
    // The formula letters K N T X Y Z: 0 unless set (R and S are the sampling's).
    TFormulaLetters Letters;
    double Alfa = 0, Beta = 0;  // view angles, degrees
    TLighting Lighting;
};

// Reads the fields, in the panel's order, into the view state and Params,
// up to the first number field that does not hold a number, which it
// returns; the fields after it are not read. A fault in a field before it
// comes first. With Reading, the field being read is kept there, so that
// a fault can be traced to its field.
std::optional<Field> ReadParameters(TDraw3D& View, const PanelTexts& Texts, TRunParameters& Params,
                                    Field* Reading = nullptr);

// The run's set-up after reading the fields: the picture cleared to white
// (with the depth buffer, for exact depth), the window mapping (shrunk to
// leave the decorations' margins free), the eye and projection, the light,
// the steps.
void SetUpView(TDraw3D& View, const TRunParameters& Params, const TRenderSettings& Settings = {});

// The run up to its sampling, the cells of Grid going to Sink, for those
// that take the surface rather than the picture (a mesh samples
// GridOf(Settings, true), fitting the window the picture's grid): the same
// messages and faults for the host, and false once the host was shown one.
// The view is set up (and its picture cleared) as for a run, so its eye and
// projection are the run's. With Values, each cell's Value is sampled as the
// colouring asks (c(r,s) compiled and evaluated with its messages); without,
// the colouring is left aside.
bool SampleForExport(TDraw3D& View, const PanelTexts& Texts, RunHost& Host, const TRenderSettings& Settings,
                     TCellSink& Sink, const TGrid& Grid, bool Values = false);

// The surface's extent in model space: the least and greatest x, y and z
// of its cells' corners; and the least and greatest of the cells' values,
// where a colour map colours them.
struct TBounds {
    TVector Min, Max;
    bool Empty = true;
    double LowValue = 0, HighValue = 0;
    void Take(const TVector& P) {
        if (Empty) {
            Min = Max = P;
            Empty = false;
            return;
        }
        Min = {std::min(Min.x, P.x), std::min(Min.y, P.y), std::min(Min.z, P.z)};
        Max = {std::max(Max.x, P.x), std::max(Max.y, P.y), std::max(Max.z, P.z)};
    }
};

// What a run draws around and over its surface (mesh lines, box, axes,
// labels): told the surface's bounds once its cells are sampled (and its
// mesh lines, where the settings have them, just before), it draws Behind
// the cells before the first one is painted and Over them after the last.
// Where it draws with the cells, AfterCell follows each cell's painting
// (vector pictures always; raster pictures with the painter), with the
// cell's index in the paint order. With exact depth, OverBand comes before
// Over, for each band of rows once it is in the picture (in the order of
// the rows, the whole picture as one band where it is drawn whole), with
// the depths of the band's samples: whatever hides behind the surface is
// drawn there, within the band's rows.
class TSurfaceLayer {
public:
    virtual ~TSurfaceLayer() = default;
    virtual void TakeMeshLines(std::vector<TMeshSegment> Segments) { (void)Segments; }
    virtual void Behind(TDraw3D& View, const TBounds& Bounds) = 0;
    virtual bool DrawsWithCells() const { return false; }
    virtual void AfterCell(TDraw3D& View, std::int32_t Cell) {
        (void)View;
        (void)Cell;
    }
    virtual void OverBand(TDraw3D& View, const TBounds& Bounds, const TExactBand& Band) {
        (void)View, (void)Bounds, (void)Band;
    }
    virtual void Over(TDraw3D& View, const TBounds& Bounds) = 0;
};

// A run's surface as sampled, for more runs of the same surface with
// another eye or light (a turntable's frames): the cells of the classic
// grid, or the points of a finer one, read only and shared between runs
// on several threads. A run takes them where its formulas, letters,
// limits, grid, undefined points and coloured value are those they were
// sampled with, and samples afresh otherwise.
class TSampledSurface;

// The surface the run of these texts and settings samples, or nothing
// where its run would say something (which a run of its own then says) or
// GoOn, asked as a run asks its host, said no.
std::shared_ptr<const TSampledSurface> SampleOnce(const PanelTexts& Texts, const TRenderSettings& Settings,
                                                  const std::function<bool()>& GoOn = {});
// How many runs have taken the surface.
int TimesTaken(const TSampledSurface& Surface);

// How a run goes about drawing, beyond what it draws.
struct TRunWays {
    // Where the classic grid's cells go (QuadCapacity of them).
    std::span<TQuad> Cells = QuadBuffer;
    // What is drawn behind and over the cells; with it the host repaints
    // once more at the end.
    TSurfaceLayer* Layer = nullptr;
    // The surface sampled already, taken where it is the run's.
    const TSampledSurface* Surface = nullptr;
    // Exact depth's bands painted on a second thread too, where the
    // machine has one; not where runs are already drawn side by side.
    bool SecondThread = true;
};

// One press of Start. The picture is the view's, at the size the view has;
// the other settings choose the grid, the depth rules, the smoothing and
// what undefined points do. The default settings are the classic run.
void Plocha(TDraw3D& View, const PanelTexts& Texts, RunHost& Host, const TRenderSettings& Settings = {});

// Plocha with the classic grid's cells in Cells (QuadCapacity of them, the
// caller's own) instead of QuadBuffer: the same cells, the same order, the
// same picture, for runs on several threads at once. With a Layer, its
// drawing goes behind and over the cells, and the host repaints once more
// after it.
void Plocha(TDraw3D& View, const PanelTexts& Texts, RunHost& Host, const TRenderSettings& Settings,
            std::span<TQuad> Cells, TSurfaceLayer* Layer = nullptr);
void Plocha(TDraw3D& View, const PanelTexts& Texts, RunHost& Host, const TRenderSettings& Settings,
            const TRunWays& Ways);

// A triangle as a run paints it, for vector pictures: its corners in pixel
// coordinates before rounding (pixel centres at whole numbers, rows
// downwards), its cell's colour and the cell's place in the paint order.
struct TPaintedPolygon {
    int Count = 0;  // 3, or 4 for a triangle cut at the near plane
    double X[4] = {}, Y[4] = {};
    TColor Color{};
    double Opacity = 1;  // of the fill, 0.05 to 1
    std::int32_t Cell = -1;  // counted from 0, the first cell painted; -1 none
};

// The run as Plocha does it, with the same messages and faults for the host
// and the same cells in the same order and colours, but nothing painted:
// Visit sees each triangle where it would be painted. A triangle with a
// corner the painter cannot project is left out, as the painter leaves it.
// With exact depth there is no depth buffer to decide what shows, so the
// triangles come farthest cell first (and a layer's AfterCell after each
// cell's two, whichever the depth), each cut at the exact rasteriser's
// near plane so that nothing behind the eye is drawn. The view is set up as
// for a run (its picture cleared, never painted). False once the host was
// shown a message.
// Cells: where the classic grid's cells go, as for Plocha.
// Layer: drawing behind and over the triangles, as for Plocha.
bool WalkPaint(TDraw3D& View, const PanelTexts& Texts, RunHost& Host, const TRenderSettings& Settings,
               const std::function<void(const TPaintedPolygon&)>& Visit, std::span<TQuad> Cells = QuadBuffer,
               TSurfaceLayer* Layer = nullptr);
