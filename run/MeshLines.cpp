#include "MeshLines.h"

#include <algorithm>
#include <optional>

namespace {

// Where line I of Count lies along the limits: Num / Den of the way.
struct TLinePlace {
    std::int64_t Num, Den;
};
TLinePlace PlaceOfLine(std::int32_t I, std::int32_t Count) {
    if (Count == 1) return {1, 2};
    return {I, Count - 1};
}

// The steps of the grid a line at Place crosses or runs along: grid line
// Num * Steps / Den where that is whole (the cells on either side of it),
// otherwise the cell it falls within.
int StepsAlong(TLinePlace Place, std::int32_t Steps, std::int32_t (&Step)[2]) {
    const std::int64_t at = Place.Num * Steps;
    if (at % Place.Den != 0) {
        Step[0] = static_cast<std::int32_t>(at / Place.Den);
        return 1;
    }
    const auto line = static_cast<std::int32_t>(at / Place.Den);
    int n = 0;
    if (line > 0) Step[n++] = line - 1;
    Step[n++] = line;
    return n;
}

// A point of the surface at r, s, or nothing where a formula is undefined.
class TLinePoints {
public:
    explicit TLinePoints(const TSurfaceFormulas& Formulas) : Formulas(Formulas) {}
    std::optional<TVector> At(double R, double S) {
        TFormulaLetters letters = Formulas.Letters;
        letters.R = R;
        letters.S = S;
        TVector p;
        try {
            for (const auto& [value, program] : {std::pair{&p.x, &Formulas.X}, std::pair{&p.y, &Formulas.Y},
                                                 std::pair{&p.z, &Formulas.Z}}) {
                Message.clear();
                *value = EvaluateProgram(*program, letters, Functions, Message);
                if (!Message.empty()) return std::nullopt;
            }
        } catch (const FloatingPointError&) {
            ClearFaults();
            return std::nullopt;
        }
        return p;
    }

private:
    const TSurfaceFormulas& Formulas;
    TFunctionMemo Functions;
    std::string Message;
};

}  // namespace

std::vector<TLinePiece> SampleMeshLines(const TDraw3D& View, const TSurfaceFormulas& Formulas, std::int32_t Columns,
                                        std::int32_t Cells, std::int32_t LinesR, std::int32_t LinesS) {
    std::vector<TLinePiece> pieces;
    if (Columns < 1 || Cells < 1) return pieces;
    TLinePoints points(Formulas);
    // Lines of constant r step through s (Constant r, Steps cells), and the other way round.
    for (const bool alongS : {true, false}) {
        const std::int32_t lines = alongS ? LinesR : LinesS;
        const std::int32_t across = alongS ? Columns : Cells, steps = alongS ? Cells : Columns;
        const double from = alongS ? View.R1 : View.S1, to = alongS ? View.R2 : View.S2;
        const double stepFrom = alongS ? View.S1 : View.R1, stepTo = alongS ? View.S2 : View.R2;
        for (std::int32_t i = 0; i < lines; ++i) {
            const TLinePlace place = PlaceOfLine(i, lines);
            const double value = GridValue(from, to, static_cast<std::int32_t>(place.Num),
                                           static_cast<std::int32_t>(place.Den));
            std::int32_t crossed[2];
            const int count = StepsAlong(place, across, crossed);
            std::optional<TVector> last;
            for (std::int32_t j = 0; j <= steps; ++j) {
                const double step = GridValue(stepFrom, stepTo, j, steps);
                const std::optional<TVector> p = alongS ? points.At(value, step) : points.At(step, value);
                if (j > 0 && last && p) {
                    TLinePiece piece{*last, *p, {}, count};
                    for (int k = 0; k < count; ++k)
                        piece.Along[k] = alongS ? TGridPlace{crossed[k], j - 1} : TGridPlace{j - 1, crossed[k]};
                    pieces.push_back(piece);
                }
                last = p;
            }
        }
    }
    return pieces;
}

std::vector<TMeshSegment> SegmentsByCell(std::span<const TLinePiece> Pieces, std::span<const TGridPlace> PlaceOfCell) {
    // Each place's paint index, in a table as large as the places drawn.
    std::int32_t columns = 0, cells = 0;
    for (const TGridPlace& p : PlaceOfCell) {
        columns = std::max(columns, p.Column + 1);
        cells = std::max(cells, p.Cell + 1);
    }
    std::vector<std::int32_t> index(static_cast<std::size_t>(columns) * static_cast<std::size_t>(cells), -1);
    const auto slot = [&](TGridPlace p) -> std::int32_t* {
        if (p.Column < 0 || p.Cell < 0 || p.Column >= columns || p.Cell >= cells) return nullptr;
        return &index[static_cast<std::size_t>(p.Column) * static_cast<std::size_t>(cells) + static_cast<std::size_t>(p.Cell)];
    };
    for (std::size_t i = 0; i < PlaceOfCell.size(); ++i) *slot(PlaceOfCell[i]) = static_cast<std::int32_t>(i);

    std::vector<TMeshSegment> segments;
    segments.reserve(Pieces.size());
    for (const TLinePiece& piece : Pieces) {
        std::int32_t cell = -1;
        for (int k = 0; k < piece.Cells; ++k)
            if (const std::int32_t* at = slot(piece.Along[k]); at && *at >= 0) cell = cell < 0 ? *at : std::min(cell, *at);
        if (cell >= 0) segments.push_back({piece.A, piece.B, cell});
    }
    std::stable_sort(segments.begin(), segments.end(),
                     [](const TMeshSegment& a, const TMeshSegment& b) { return a.Cell > b.Cell; });
    return segments;
}
