#include "Run.h"

#include <algorithm>
#include <new>
#include <span>
#include <utility>
#include <vector>

#include "Sampling.h"
#include "Shading.h"

std::optional<Field> ReadParameters(TDraw3D& View, const PanelTexts& Texts, TRunParameters& Params) {
    std::optional<Field> bad;
    auto number = [&](Field f) -> Extended {
        const auto value = ReadNumberField(Texts[f]);
        if (!value && !bad) bad = f;
        return value.value_or(0);
    };
    View.X1 = RoundTo40Bits(number(Field::X1));
    View.X2 = RoundTo40Bits(number(Field::X2));
    View.Y1 = RoundTo40Bits(number(Field::Y1));
    View.Y2 = RoundTo40Bits(number(Field::Y2));
    View.R1 = RoundTo40Bits(number(Field::R1));
    View.R2 = RoundTo40Bits(number(Field::R2));
    View.S1 = RoundTo40Bits(number(Field::S1));
    View.S2 = RoundTo40Bits(number(Field::S2));
    Params.FormulaX = Texts[Field::RovX];
    Params.FormulaY = Texts[Field::RovY];
    Params.FormulaZ = Texts[Field::RovZ];
    Params.Alfa = StoreDouble(number(Field::Alfa));
    Params.Beta = StoreDouble(number(Field::Beta));
    View.AlfaLight = StoreDouble(number(Field::AlfaLight));
    View.BetaLight = StoreDouble(number(Field::BetaLight));
    View.CenterDist = StoreDouble(number(Field::D));
    Params.Lighting.Light = StoreDouble(number(Field::Light) + 10);
    Params.Lighting.Gloss = StoreDouble(number(Field::Gloss) + 10);
    Params.Lighting.Disp = StoreDouble(number(Field::Disp));
    return bad;
}

void SetUpView(TDraw3D& View, const TRunParameters& Params, const TRenderSettings& Settings) {
    if (Settings.ExactDepth())
        View.BeginExact(Settings.Smooth);
    else
        View.ClearView(255, 255, 255);
    View.SetWindow(View.X1, View.X2, View.Y1, View.Y2);
    View.SetProjection(View.Center, Params.Alfa, Params.Beta, View.CenterDist);
    View.SetLightDirection(View.LightDir, View.AlfaLight, View.BetaLight);
    SetSteps(View, Settings.Columns, Settings.Cells);
}

namespace {

// The cells of a grid other than the classic one, and their order: a buffer
// sized for the grid, and the cells by ascending depth (the index breaks
// ties, so equal keys always paint alike).
struct TFineGrid {
    std::vector<TQuad> Cells;
    std::vector<std::pair<double, std::int32_t>> Order;

    explicit TFineGrid(const TRenderSettings& Settings)
        : Cells(static_cast<std::size_t>(Settings.Columns + 2) * static_cast<std::size_t>(Settings.Cells + 2)) {}

    void Sort(std::int32_t Count) {
        Order.resize(static_cast<std::size_t>(Count));
        for (std::int32_t i = 0; i < Count; ++i) Order[i] = {Cells[i].Depth, i};
        std::sort(Order.begin(), Order.end());
    }
};

void PaintExact(TDraw3D& View, const TQuad& Cell, const TLighting& Lighting) {
    ShadeCell(View, Cell, Lighting);
    View.DrawCellExact(Cell.P0, Cell.P1, Cell.P2, Cell.P3, View.ColorR, View.ColorG, View.ColorB);
}

struct TPrograms {
    TPostfixProgram X, Y, Z;
};

// The run's start, shared by Plocha and the exports: the settings held
// against the memory there is, the fields read, the buffer of a grid other
// than the classic one made (or of any grid, with Fine), the view set up and
// the three formulas compiled. False once the host was shown a message.
bool StartRun(TDraw3D& View, const PanelTexts& Texts, RunHost& Host, const TRenderSettings& Settings,
              bool AlwaysFine, TRunParameters& Params, std::optional<TFineGrid>& Fine, TPrograms& Programs) {
    const bool classic = Settings.ClassicGrid() && !Settings.ExactDepth() && !AlwaysFine;
    if (!classic) {
        if (const auto refusal = MemoryRefusal(Settings, AvailableMemory())) {
            Host.ShowError(*refusal, std::nullopt);
            return false;
        }
    }
    if (const auto bad = ReadParameters(View, Texts, Params)) {
        Host.ShowError(Msg::BadNumber, bad);
        return false;
    }
    if (AlwaysFine || !Settings.ClassicGrid()) Fine.emplace(Settings);
    Host.ShowView();
    SetUpView(View, Params, Settings);

    std::string Message;
    for (const auto& [formula, program] : {std::pair{&Params.FormulaX, &Programs.X},
                                           std::pair{&Params.FormulaY, &Programs.Y},
                                           std::pair{&Params.FormulaZ, &Programs.Z}}) {
        *program = View.CompileFormula(*formula, Message);
        if (!Message.empty()) {
            Host.ShowError(Message, std::nullopt);
            return false;
        }
    }
    return true;
}

// A run's cells, sampled and sorted: Cell(i) from i = Count - 1 down to 0
// is the paint order, farthest first.
struct TSortedCells {
    std::span<TQuad> Classic = QuadBuffer;  // where the classic grid's cells go
    TRunParameters Params;
    std::optional<TFineGrid> Fine;
    std::int32_t Count = 0;
    const TQuad& Cell(std::int32_t i) const { return Fine ? Fine->Cells[Fine->Order[i].second] : Classic[i]; }
};

// The run up to its paint: started, sampled into the classic buffer or the
// grid's own, and sorted. False once the host was shown a message.
bool SampleAndSort(TDraw3D& View, const PanelTexts& Texts, RunHost& Host, const TRenderSettings& Settings,
                   bool AlwaysFine, TSortedCells& Cells) {
    TPrograms programs;
    if (!StartRun(View, Texts, Host, Settings, AlwaysFine, Cells.Params, Cells.Fine, programs)) return false;
    std::string Message;
    auto& fine = Cells.Fine;
    const std::span<TQuad> buffer = fine ? std::span<TQuad>(fine->Cells) : Cells.Classic;
    Cells.Count = SampleSurface(View, programs.X, programs.Y, programs.Z, buffer, Settings.Undefined, Message);
    if (!Message.empty()) {
        Host.ShowError(Message, std::nullopt);
        return false;
    }
    if (fine)
        fine->Sort(Cells.Count);
    else
        SortQuads(Cells.Classic, 0, Cells.Count - 1);
    return true;
}

// The picture is the view's; the settings' size is for whoever sized it.
TRenderSettings SettingsOfView(const TDraw3D& View, const TRenderSettings& Settings) {
    TRenderSettings settings = Settings;
    settings.Width = View.ViewWidth();
    settings.Height = View.ViewHeight();
    return settings;
}

void ReportFault(RunHost& Host, const FloatingPointError& e) { Host.ShowFault(std::string(e.what()) + "."); }

}  // namespace

void Plocha(TDraw3D& View, const PanelTexts& Texts, RunHost& Host, const TRenderSettings& Settings) {
    Plocha(View, Texts, Host, Settings, QuadBuffer);
}

void Plocha(TDraw3D& View, const PanelTexts& Texts, RunHost& Host, const TRenderSettings& Settings,
            std::span<TQuad> Cells) {
    ClearFaults();
    try {
        const TRenderSettings settings = SettingsOfView(View, Settings);
        TSortedCells cells;
        cells.Classic = Cells;
        if (!SampleAndSort(View, Texts, Host, settings, false, cells)) return;

        // Farthest first. The classic grid shows its picture every 100 cells;
        // a finer one about twenty times in all.
        const std::int32_t count = cells.Count;
        const std::int32_t period = cells.Fine ? std::max(100, count / 20) : 100;
        const bool exact = settings.ExactDepth();
        const TLighting& lighting = cells.Params.Lighting;
        for (std::int32_t i = count - 1; i >= 0; --i) {
            const TQuad& cell = cells.Cell(i);
            if (exact)
                PaintExact(View, cell, lighting);
            else
                PaintCell(View, cell, lighting);
            if (i % period == 0) {
                if (exact) View.ResolveExact();
                Host.RepaintView();
            }
        }
    } catch (const FloatingPointError& e) {
        ReportFault(Host, e);
    } catch (const std::bad_alloc&) {
        Host.ShowError(SettingMsg::NoMemory, std::nullopt);
    }
}

std::optional<TSampledSurface> SampleForExport(TDraw3D& View, const PanelTexts& Texts, RunHost& Host,
                                               const TRenderSettings& Settings) {
    ClearFaults();
    try {
        const TRenderSettings settings = SettingsOfView(View, Settings);
        TSampledSurface surface;
        std::optional<TFineGrid> fine;
        TPrograms programs;
        if (!StartRun(View, Texts, Host, settings, true, surface.Parameters, fine, programs)) return std::nullopt;
        std::string Message;
        const std::int32_t count = SampleSurface(View, programs.X, programs.Y, programs.Z, fine->Cells,
                                                 settings.Undefined, Message, &surface.Places);
        if (!Message.empty()) {
            Host.ShowError(Message, std::nullopt);
            return std::nullopt;
        }
        fine->Cells.resize(static_cast<std::size_t>(count));
        surface.Cells = std::move(fine->Cells);
        return surface;
    } catch (const FloatingPointError& e) {
        ReportFault(Host, e);
    } catch (const std::bad_alloc&) {
        Host.ShowError(SettingMsg::NoMemory, std::nullopt);
    }
    return std::nullopt;
}

bool WalkPaint(TDraw3D& View, const PanelTexts& Texts, RunHost& Host, const TRenderSettings& Settings,
               const std::function<void(const TPaintedPolygon&)>& Visit) {
    ClearFaults();
    try {
        const TRenderSettings settings = SettingsOfView(View, Settings);
        const bool exact = settings.ExactDepth();
        // The cells of an exact run in the same order, without its depth
        // buffer and samples: nothing is painted.
        TRenderSettings start = settings;
        start.Depth = TDepthMode::Painter;
        start.Smooth = 1;
        TSortedCells cells;
        if (!SampleAndSort(View, Texts, Host, start, exact, cells)) return false;

        TPaintedPolygon polygon;
        const auto triangle = [&](const TVector& A, const TVector& B, const TVector& C) {
            if (exact) {
                polygon.Count = View.NearPart(A, B, C, polygon.X, polygon.Y);
                if (polygon.Count == 0) return;
            } else {
                const TVector corners[3] = {A, B, C};
                for (int k = 0; k < 3; ++k)
                    if (!View.PixelPosition(corners[k], polygon.X[k], polygon.Y[k])) return;
                polygon.Count = 3;
            }
            Visit(polygon);
        };
        for (std::int32_t i = cells.Count - 1; i >= 0; --i) {
            const TQuad& cell = cells.Cell(i);
            ShadeCell(View, cell, cells.Params.Lighting);
            polygon.Color = {View.ColorR, View.ColorG, View.ColorB};
            triangle(cell.P0, cell.P1, cell.P2);
            triangle(cell.P2, cell.P3, cell.P0);
        }
        return true;
    } catch (const FloatingPointError& e) {
        ReportFault(Host, e);
    } catch (const std::bad_alloc&) {
        Host.ShowError(SettingMsg::NoMemory, std::nullopt);
    }
    return false;
}
