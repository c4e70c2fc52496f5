// Exact depth a band of rows at a time. The cells' triangles are made ready
// once (every point projected once, every cell shaded once, each triangle
// listed in the bands of rows it reaches), then each band is cleared,
// painted, resolved and handed on while its samples are still in the
// processor's cache: the samples need the memory of a band, not of the
// whole picture. Each band's pixels are those of the whole picture drawn at
// once. No Qt.
//
// The band's stages, in PaintBand: its samples cleared; its triangles
// painted in paint order; its samples resolved into its pixels; then, on the
// run's thread and in the order of the bands, its pixels copied into the
// picture and handed to TBandRun::Finished with its samples' depths still
// live, for what is drawn over the surface depth-tested against it.
//
// What is made ready once for every band lives in the bands' shared tables
// (each point's place on the grid of samples, each cell's first corner and
// colour): a value a point carries to every triangle it is a corner of (a
// normal, for shading each sample) goes beside its place, and is
// interpolated where the samples are painted. Whatever needs the band's
// samples with their depths before they are resolved (lines depth-tested
// with a bias, fragments kept in depth order for surfaces seen through)
// comes between painting the triangles and resolving: the band's buffers
// are its own, so what it keeps there is the size of a band.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Draw3D.h"
#include "Sampling.h"
#include "Shading.h"

// What the bands paint: a run's cells in paint order, farthest first, and
// the points their corners are.
class TBandCells {
public:
    virtual ~TBandCells() = default;
    virtual std::int32_t Count() const = 0;
    // The cell painted P-th (from 0), as the shader takes it.
    virtual TQuad Cell(std::int32_t P) const = 0;
    // Its corners P0..P3 as indices of points: FirstCorner(P) plus each
    // of CornerSteps().
    virtual std::size_t FirstCorner(std::int32_t P) const = 0;
    virtual std::array<std::size_t, 4> CornerSteps() const = 0;
    virtual std::size_t PointCount() const = 0;
    virtual const TVector& Point(std::size_t Index) const = 0;
    // Whether the point is a corner of a cell painted: only those are projected.
    virtual bool Used(std::size_t Index) const = 0;
};

// One band as it is finished: its rows, now in the picture, and the depths
// of its samples, live until the band is handed back.
struct TExactBand {
    TRowBand Rows;
    TSampleDepths Depths;
};

// What the bands need of the run, asked on the run's thread.
class TBandRun {
public:
    virtual ~TBandRun() = default;
    // Now and then, with the share of the bands' work done (0 to 1); it may
    // throw to stop the run, and nothing is painted after.
    virtual void Poll(double Done) = 0;
    // Band after band, in the order of the rows, once it is in the picture.
    virtual void Finished(const TExactBand& Band) = 0;
};

// The picture rows of a band, for a picture Width pixels wide at K x K
// samples a pixel: as many as keep the band's samples within about 2 MiB,
// from 8 to 64.
int BandRows(int Width, int K);
// How many bands a picture of Height rows has.
int BandCount(int Width, int Height, int K);

// Paints the cells with exact depth into the view's picture (cleared
// before), K x K samples a pixel, band by band, Run told of each. With
// SecondThread the bands are painted on a second thread as well where the
// machine has a processor more (whatever cannot be started is done on
// this one). A fault in shading a cell is raised once the cells before it
// are painted, and then no band is handed to Finished. Throws
// std::bad_alloc where the bands' tables do not fit.
void PaintBands(TDraw3D& View, int K, const TBandCells& Cells, const TShader& Shader, TBandRun& Run,
                bool SecondThread);
