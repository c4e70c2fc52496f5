#include "Run.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cfenv>
#include <cmath>
#include <mutex>
#include <new>
#include <thread>
#include <span>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "Sampling.h"
#include "Shading.h"
#include "Turning.h"
#include "TwoThreads.h"
#include "ZeroedArray.h"

std::optional<Field> ReadParameters(TDraw3D& View, const PanelTexts& Texts, TRunParameters& Params, Field* Reading) {
    // Where each number field goes, and how: the window and parameter limits
    // in their 40-bit form, Light and Shine with 10 added.
    enum class Form { Limit, Plain, PlusTen };
    const std::pair<double*, Form> targets[FieldCount] = {
        {&View.X1, Form::Limit}, {&View.X2, Form::Limit}, {&View.Y1, Form::Limit}, {&View.Y2, Form::Limit},
        {&View.R1, Form::Limit}, {&View.R2, Form::Limit}, {&View.S1, Form::Limit}, {&View.S2, Form::Limit},
        {nullptr, Form::Plain}, {nullptr, Form::Plain}, {nullptr, Form::Plain},  // the formulas
        {&Params.Alfa, Form::Plain}, {&Params.Beta, Form::Plain}, {&View.AlfaLight, Form::Plain},
        {&View.BetaLight, Form::Plain}, {&View.CenterDist, Form::Plain}, {&Params.Lighting.Light, Form::PlusTen},
        {&Params.Lighting.Gloss, Form::PlusTen}, {&Params.Lighting.Disp, Form::Plain},
    };
    Params.FormulaX = Texts[Field::RovX];
    Params.FormulaY = Texts[Field::RovY];
    Params.FormulaZ = Texts[Field::RovZ];
    for (const Field f : AllFields) {
        const auto [target, form] = targets[IndexOf(f)];
        if (!target) continue;
        if (Reading) *Reading = f;
        const std::optional<Extended> value = ReadNumberField(Texts[f]);
        if (!value) return f;
        *target = form == Form::Limit     ? RoundTo40Bits(*value)
                  : form == Form::PlusTen ? StoreDouble(*value + 10)
                                          : StoreDouble(*value);
    }
    return std::nullopt;
}

void SetUpView(TDraw3D& View, const TRunParameters& Params, const TRenderSettings& Settings) {
    // Drawn in bands, exact depth needs no samples of the whole picture.
    if (Settings.ExactDepth() && View.DrawMethod == TDrawMethod::Whole)
        View.BeginExact(Settings.Smooth);
    else
        View.ClearView(255, 255, 255);
    View.SetWindow(View.X1, View.X2, View.Y1, View.Y2);
    // The colour bar takes room where a colour map colours the cells.
    if (const TMargins margins = DecorationMargins(Settings.Decorations, View.ViewWidth(), View.ViewHeight(),
                                                   Settings.Coloring.Mapped());
        !margins.Empty())
        FitWindowInto(View, margins);
    View.SetProjection(View.Center, Params.Alfa, Params.Beta, View.CenterDist);
    View.SetLightDirection(View.LightDir, View.AlfaLight, View.BetaLight);
    SetSteps(View, Settings.Columns, Settings.Cells);
}

namespace {

// Thrown where the host asks the run to stop; the run ends quietly.
struct TStopped {};

// How much of a run each stage takes, roughly, for the host's progress:
// sampling up to SampledShare, sorting up to SortedShare, painting the rest.
constexpr double SampledShare = 0.5, SortedShare = 0.6;
// The host is asked whether to go on every so many cells.
constexpr std::int32_t PollCells = 256;

void Poll(RunHost& Host, double Done) {
    if (!Host.KeepGoing(Done)) throw TStopped{};
}

// The cells of a grid other than the classic one as TDrawMethod::Whole
// keeps them, and their order: a buffer of the grid's cells (the exact
// stepping gives exactly that many), and the cells by ascending depth (the
// index breaks ties, so equal keys always paint alike).
struct TFineGrid {
    TZeroedArray<TQuad> Cells;  // written by the sampling before they are read
    std::vector<std::pair<double, std::int32_t>> Order;

    explicit TFineGrid(const TRenderSettings& Settings)
        : Cells(static_cast<std::size_t>(Settings.Columns) * static_cast<std::size_t>(Settings.Cells)) {}

    void Sort(std::int32_t Count, RunHost& Host) {
        Order.resize(static_cast<std::size_t>(Count));
        // Taking the depths reads every cell (hundreds of megabytes for a
        // 2000 x 2000 grid): the host is asked meanwhile too.
        for (std::int32_t i = 0; i < Count; ++i) {
            if (i % (64 * PollCells) == 0 && i > 0) Poll(Host, SampledShare);
            Order[i] = {Cells[i].Depth, i};
        }
        // The depths are sums of squares, never negative (nor -0): their
        // bits order as the numbers do, so a radix sort of the bits, stable,
        // leaves the order of (depth, index) a byte at a time.
        std::vector<std::pair<double, std::int32_t>> other(Order.size());
        for (int shift = 0; shift < 64; shift += 8) {
            Poll(Host, SampledShare + (SortedShare - SampledShare) * shift / 64);
            std::array<std::size_t, 257> start{};
            for (const auto& [depth, i] : Order) ++start[((std::bit_cast<std::uint64_t>(depth) >> shift) & 255) + 1];
            if (std::find(start.begin() + 1, start.end(), Order.size()) != start.end()) continue;  // one byte: no move
            for (std::size_t b = 1; b < start.size(); ++b) start[b] += start[b - 1];
            for (const auto& entry : Order) other[start[(std::bit_cast<std::uint64_t>(entry.first) >> shift) & 255]++] = entry;
            Order.swap(other);
        }
    }
};

// What the run is doing, so that a fault can be traced to its cause.
struct TProgress {
    enum Stage { Reading, SettingUp, Compiling, Sampling, Painting } Stage = Reading;
    Field Current = Field::X1;  // the field being read, or the formula being compiled
    bool InColor = false;       // compiling the colour formula c(r,s) instead
};

// Where in the colour formula a message arose.
TFormulaPlace ColorPlace(const std::string& Formula, std::optional<TFormulaSpot> Spot,
                         std::optional<double> R = std::nullopt, std::optional<double> S = std::nullopt) {
    TFormulaPlace place{Field::RovX, true, Formula, Spot, R, S};
    return place;
}

// What a run has read and compiled so far, and where it is.
struct TRunState {
    TRunParameters Params;
    TSurfaceFormulas Formulas;
    TProgress Progress;
    std::string ColorFormula;  // c(r,s) as typed, where the cells are coloured by it
    const TSampledSurface* Same = nullptr;  // the surface sampled before, where it is this run's
};

// What decides a run's sampled surface: two runs that agree on it sample
// the very same points and cells.
struct TSurfaceKey {
    std::string X, Y, Z;
    double R1 = 0, R2 = 0, S1 = 0, S2 = 0;
    std::array<double, 6> Letters{};  // K N T X Y Z
    std::int32_t Columns = 0, Cells = 0;
    TStepping Stepping = TStepping::Classic;
    TUndefinedPoints Undefined = TUndefinedPoints::Stop;
    TColorBy Value = TColorBy::Classic;
    std::string ColorFormula;
    bool operator==(const TSurfaceKey&) const = default;
};

TSurfaceKey KeyOf(const TDraw3D& View, const TRunParameters& Params, const TRenderSettings& Settings) {
    // The letters as the formulas will read them: the picture's parameters given.
    TFormulaLetters l = Params.Letters;
    Settings.Parameters.Give(l);
    const TGrid grid = GridOf(Settings);
    return {Params.FormulaX, Params.FormulaY, Params.FormulaZ, View.R1, View.R2, View.S1, View.S2,
            {l.VarK, l.VarN, l.VarT, l.VarX, l.VarY, l.VarZ}, grid.Columns, grid.Cells, grid.Stepping,
            Settings.Undefined, Settings.Coloring.By,
            Settings.Coloring.By == TColorBy::Formula ? Settings.Coloring.Formula : std::string()};
}

}  // namespace

class TSampledSurface {
public:
    TSurfaceKey Key;
    // The classic grid's cells as sampled, before sorting, and where each
    // one's P0 was evaluated.
    std::vector<TQuad> Classic;
    std::vector<std::pair<double, double>> Bases;
    std::vector<TGridPlace> Places;  // and where each one lies in the grid
    double EndR = 0, EndS = 0;  // the view's R and S after sampling
    std::shared_ptr<const TSampledGrid> Grid;
    mutable std::atomic<int> Taken{0};  // by how many runs
};

int TimesTaken(const TSampledSurface& Surface) { return Surface.Taken.load(); }

namespace {

// A run's cells, sampled and sorted: Cell(i) from i = Count - 1 down to 0
// is the paint order, farthest first.
struct TSortedCells {
    std::span<TQuad> Classic = QuadBuffer;  // where the classic grid's cells go
    std::optional<TFineGrid> Fine;          // a finer grid's, drawn whole
    // A finer grid's points, drawn in bands: sampled by this run
    // (Sampling), or taken from a surface sampled before.
    std::shared_ptr<TSampledGrid> Sampling;
    std::shared_ptr<const TSampledGrid> Grid;
    std::vector<TDepthKey> Keys;  // its kept cells by ascending depth
    std::int32_t Count = 0;
    // Each cell's place in the grid, where KeepPlaces (for the mesh lines):
    // as the cells were kept, then by paint index once they are sorted (a
    // compact grid's follow from its keys).
    bool KeepPlaces = false;
    std::vector<TGridPlace> Places;

    // The classic grid's cells and the whole-drawn finer grid's, in place.
    const TQuad& CellRef(std::int32_t i) const { return Fine ? Fine->Cells[Fine->Order[i].second] : Classic[i]; }
    TQuad Cell(std::int32_t i) const { return Grid ? Grid->Quad(Keys[i]) : CellRef(i); }
    // A finer grid's cells are far apart in memory in the paint order: the
    // cell painted Ahead turns from now is asked for early.
    static constexpr std::int32_t Ahead = 8;
    TBounds Bounds() const {
        TBounds b;
        for (std::int32_t i = 0; i < Count; ++i) {
            const TQuad cell = Cell(i);
            for (const TVector* p : {&cell.P0, &cell.P1, &cell.P2, &cell.P3}) b.Take(*p);
        }
        std::tie(b.LowValue, b.HighValue) = ValueRange();
        return b;
    }
    double ValueOf(std::int32_t i) const {
        return Grid ? Grid->Value(static_cast<std::int32_t>(Keys[i].Cell)) : CellRef(i).Value;
    }
    std::pair<double, double> ValueRange() const {
        if (Count == 0) return {0, 0};
        double low = ValueOf(0), high = low;
        for (std::int32_t i = 1; i < Count; ++i) {
            low = std::min(low, ValueOf(i));
            high = std::max(high, ValueOf(i));
        }
        return {low, high};
    }
    // The places in the order the cells were kept become the places by
    // paint index once a finer grid's cells are sorted (the classic grid's
    // cells take their places along as they are sorted in place); a compact
    // grid's are those of its keys' cells.
    void SortPlaces() {
        std::vector<TGridPlace> painted(static_cast<std::size_t>(Count));
        if (Grid) {
            const std::int32_t rows = Grid->Cells();
            for (std::int32_t i = 0; i < Count; ++i) {
                const std::int32_t cell = static_cast<std::int32_t>(Keys[i].Cell);
                painted[i] = {cell / rows, cell % rows};
            }
        } else {
            for (std::int32_t i = 0; i < Count; ++i) painted[i] = Places[Fine->Order[i].second];
        }
        Places.swap(painted);
    }
    void Prefetch(std::int32_t i) const {
        if (!Fine || i < Ahead) return;
        const char* cell = reinterpret_cast<const char*>(&Fine->Cells[Fine->Order[i - Ahead].second]);
        __builtin_prefetch(cell);
        __builtin_prefetch(cell + sizeof(TQuad) - 1);
    }
};

// The run's start, shared by Plocha and the exports: the settings held
// against the memory there is, the fields read, the cells of a grid other
// than the classic one made ready (where the run keeps its cells, with
// Cells: a buffer of its own, or the grid of Surface where it is the run's
// surface), the view set up and the three formulas compiled. False once
// the host was shown a message.
bool StartRun(TDraw3D& View, const PanelTexts& Texts, RunHost& Host, const TRenderSettings& Settings,
              TSortedCells* Cells, const TSampledSurface* Surface, TRunState& State) {
    TRunParameters& Params = State.Params;
    TSurfaceFormulas& Programs = State.Formulas;
    TProgress& Progress = State.Progress;
    State.ColorFormula = Settings.Coloring.Formula;
    const bool classic = Settings.ClassicGrid() && !Settings.ExactDepth();
    if (!classic) {
        if (const auto refusal = MemoryRefusal(Settings, AvailableMemory())) {
            Host.Tell(ErrorMessage(*refusal));
            return false;
        }
    }
    if (const auto bad = ReadParameters(View, Texts, Params, &Progress.Current)) {
        Host.Tell(ErrorMessage(Msg::BadNumber, bad));
        return false;
    }
    // A surface sampled before is the run's where it agrees on what decides
    // the sampling; the baseline samples every run afresh.
    if (Surface && View.DrawMethod == TDrawMethod::Bands && Surface->Key == KeyOf(View, Params, Settings)) {
        State.Same = Surface;
        ++Surface->Taken;
    }
    if (Cells && !Settings.ClassicGrid()) {
        if (View.DrawMethod == TDrawMethod::Whole)
            Cells->Fine.emplace(Settings);
        else if (State.Same && State.Same->Grid)
            Cells->Grid = State.Same->Grid;
        else
            Cells->Sampling = std::make_shared<TSampledGrid>(Settings.Columns, Settings.Cells,
                                                             Settings.Coloring.By != TColorBy::Classic);
    }
    Progress.Stage = TProgress::SettingUp;
    SetUpView(View, Params, Settings);

    Progress.Stage = TProgress::Compiling;
    Settings.Parameters.Give(Params.Letters);
    Programs.Letters = Params.Letters;
    std::string Message;
    for (const auto& [f, formula, program] : {std::tuple{Field::RovX, &Params.FormulaX, &Programs.X},
                                              std::tuple{Field::RovY, &Params.FormulaY, &Programs.Y},
                                              std::tuple{Field::RovZ, &Params.FormulaZ, &Programs.Z}}) {
        Progress.Current = f;
        TFormulaSpot spot;
        *program = CompileFormula(*formula, Message, &spot);
        if (!Message.empty()) {
            Host.Tell(FormulaMessage(Message, {f, false, *formula, spot, std::nullopt, std::nullopt}));
            return false;
        }
    }
    Programs.Value = Settings.Coloring.By;
    if (Programs.Value == TColorBy::Formula) {
        Progress.InColor = true;
        TFormulaSpot spot;
        Programs.C = CompileFormula(Settings.Coloring.Formula, Message, &spot);
        if (!Message.empty()) {
            Host.Tell(FormulaMessage(Message, ColorPlace(Settings.Coloring.Formula, spot)));
            return false;
        }
        Progress.InColor = false;
    }
    // A letter read with no value given may be a slip (t for r): said,
    // and the run goes on with 0.
    std::vector<const TPostfixProgram*> read = {&Programs.X, &Programs.Y, &Programs.Z};
    if (Programs.Value == TColorBy::Formula) read.push_back(&Programs.C);
    for (const char letter : LettersOf(read))
        if (!Settings.Parameters.Of(letter)) Host.Note(UnsetLetterNote(letter));
    Progress.Stage = TProgress::Sampling;
    return true;
}

// The formula that fails at the view's R and S, the first of x, y, z: its
// evaluation gives a message or raises a fault there.
std::optional<Field> FailingFormula(const TDraw3D& View, const TSurfaceFormulas& Programs) {
    for (const auto& [f, program] : {std::pair{Field::RovX, &Programs.X}, std::pair{Field::RovY, &Programs.Y},
                                     std::pair{Field::RovZ, &Programs.Z}}) {
        std::string message;
        TFormulaLetters letters = Programs.Letters;
        letters.R = View.R;
        letters.S = View.S;
        try {
            EvaluateProgram(*program, letters, message);
        } catch (const FloatingPointError&) {
            return f;
        }
        if (!message.empty()) return f;
    }
    return std::nullopt;
}

const std::string& FormulaText(const TRunParameters& Params, Field f) {
    return f == Field::RovX ? Params.FormulaX : f == Field::RovY ? Params.FormulaY : Params.FormulaZ;
}

// A message of the sampling: a formula's, with where it failed, or the
// limits' own.
void ShowSamplingMessage(RunHost& Host, const std::string& Message, const TDraw3D& View, const TRunState& State) {
    const TRunParameters& Params = State.Params;
    const TSurfaceFormulas& Programs = State.Formulas;
    if (Message != Msg::BadLimits && Programs.InColor) {
        if (Message == Msg::EvalBadExpression)
            if (const std::optional<TFormulaSpot> spot = MisplacedValue(State.ColorFormula))
                return Host.Tell(FormulaMessage(Message, ColorPlace(State.ColorFormula, spot)));
        return Host.Tell(FormulaMessage(Message, ColorPlace(State.ColorFormula, std::nullopt, View.R, View.S)));
    }
    const std::optional<Field> f = Message == Msg::BadLimits ? std::nullopt : FailingFormula(View, Programs);
    if (!f) return Host.Tell(ErrorMessage(Message));
    const std::string& text = FormulaText(Params, *f);
    // A formula that gives no single value anywhere: its text is at fault,
    // not the point where it was first evaluated.
    if (Message == Msg::EvalBadExpression)
        if (const std::optional<TFormulaSpot> spot = MisplacedValue(text))
            return Host.Tell(FormulaMessage(Message, {*f, false, text, spot, std::nullopt, std::nullopt}));
    Host.Tell(FormulaMessage(Message, {*f, false, text, std::nullopt, View.R, View.S}));
}

// The fault's message, with its cause from what the run was doing when it
// came.
TRunMessage FaultMessage(const FloatingPointError& Fault, const TDraw3D& View, const TRunState& State) {
    const TProgress& Progress = State.Progress;
    const TRunParameters& Params = State.Params;
    const TSurfaceFormulas& Programs = State.Formulas;
    TRunMessage said;
    said.Kind = TRunMessage::Fault;
    said.Text = std::string(Fault.what()) + ".";
    const auto cause = [&](TFaultCause c, std::optional<Field> f) {
        said.Cause = c;
        said.BadField = f;
        return said;
    };
    switch (Progress.Stage) {
    case TProgress::Reading:
        return cause(std::string_view(Fault.what()) == FaultText::Overflow ? TFaultCause::TooLarge : TFaultCause::InField,
                     Progress.Current);
    case TProgress::SettingUp:
        if (View.X1 == View.X2) return cause(TFaultCause::NoWidth, Field::X2);
        if (View.Y1 == View.Y2) return cause(TFaultCause::NoHeight, Field::Y1);
        return said;
    case TProgress::Compiling:
        if (Progress.InColor) {
            said.Place = ColorPlace(State.ColorFormula, std::nullopt);
            return cause(TFaultCause::NumberInFormula, std::nullopt);
        }
        return cause(TFaultCause::NumberInFormula, Progress.Current);
    case TProgress::Sampling:
        if (Programs.InColor) {
            said.Place = ColorPlace(State.ColorFormula, std::nullopt, View.R, View.S);
            return cause(TFaultCause::AtPoint, std::nullopt);
        }
        if (const std::optional<Field> f = FailingFormula(View, Programs)) {
            said.Place = TFormulaPlace{*f, false, FormulaText(Params, *f), std::nullopt, View.R, View.S};
            return cause(TFaultCause::AtPoint, *f);
        }
        return said;
    case TProgress::Painting:
        return cause(TFaultCause::TooFarOut, std::nullopt);
    }
    return said;
}

// Cells into a buffer from its start, as SampleSurface puts them there,
// asking the host every PollCells cells whether to go on; with Bases, where
// each kept cell's P0 was evaluated (the view's R and S as its cell starts).
class TPolledSink : public TCellSink {
public:
    TPolledSink(std::span<TQuad> Cells, RunHost& Host, const TRenderSettings& Settings, const TDraw3D& View,
                std::vector<TGridPlace>* Places = nullptr, std::vector<std::pair<double, double>>* Bases = nullptr)
        : cells(Cells), host(Host), view(View), places(Places), bases(Bases),
          expected(std::max(1.0, static_cast<double>(Settings.Columns) * Settings.Cells)) {}
    std::size_t Capacity() const override { return cells.size(); }
    TQuad& Next() override {
        if (++visited % PollCells == 0) Poll(host, SampledShare * std::min(1.0, visited / expected));
        base = {view.R, view.S};
        return cells[kept];
    }
    void Keep(TGridPlace Place) override {
        ++kept;
        if (places) places->push_back(Place);
        if (bases) bases->push_back(base);
    }

private:
    std::span<TQuad> cells;
    RunHost& host;
    const TDraw3D& view;
    std::vector<TGridPlace>* places;  // where the kept cells' places go, if anywhere
    std::vector<std::pair<double, double>>* bases;
    double expected;  // cells the grid steps over
    std::pair<double, double> base;
    std::size_t kept = 0, visited = 0;
};

// The classic grid's cells of a surface sampled before, into the run's
// buffer with their depths for the run's eye, as a fresh sampling would
// give them (a depth beyond the double range a fault at the cell's P0).
std::int32_t TakeClassicCells(TDraw3D& View, const TSampledSurface& Surface, std::span<TQuad> Cells, RunHost& Host) {
    const std::size_t count = Surface.Classic.size();
    for (std::size_t k = 0; k < count; ++k) {
        if (k % PollCells == PollCells - 1) Poll(Host, SampledShare * static_cast<double>(k) / static_cast<double>(count));
        TQuad& cell = Cells[k];
        cell = Surface.Classic[k];
        try {
            cell.Depth = SquaredDistanceFrom(View.Center, cell.P0);
        } catch (const FloatingPointError&) {
            std::tie(View.R, View.S) = Surface.Bases[k];
            throw;
        }
    }
    View.R = Surface.EndR;
    View.S = Surface.EndS;
    return static_cast<std::int32_t>(count);
}

// The run up to its paint: started, sampled into the classic buffer or the
// grid's own (or taken from the surface sampled before, where it is the
// run's), and sorted unless not Sorted. With Keep, the surface as sampled
// goes there. False once the host was shown a message.
bool SampleAndSort(TDraw3D& View, const PanelTexts& Texts, RunHost& Host, const TRenderSettings& Settings,
                   TSortedCells& Cells, TRunState& State, const TSampledSurface* Surface = nullptr,
                   std::shared_ptr<TSampledSurface>* Keep = nullptr, bool Sorted = true, bool SecondThread = true) {
    if (!StartRun(View, Texts, Host, Settings, &Cells, Surface, State)) return false;
    const TSampledSurface* same = State.Same;
    std::string Message;
    auto& fine = Cells.Fine;
    std::shared_ptr<TSampledSurface> kept;
    if (Keep) {
        kept = std::make_shared<TSampledSurface>();
        kept->Key = KeyOf(View, State.Params, Settings);
    }
    const TSamplingPoll sampling = [&](double done) { Poll(Host, SampledShare * done); };
    if (Cells.Sampling) {
        // A large grid is sampled on two threads where the run may use a second.
        const bool two = SecondThread && std::thread::hardware_concurrency() > 1 &&
                         static_cast<std::int64_t>(Settings.Columns) * Settings.Cells >= 16384;
        Cells.Count =
            SampleGrid(View, State.Formulas, *Cells.Sampling, Settings.Undefined, Message, Cells.Keys, sampling, two);
        Cells.Grid = Cells.Sampling;
    } else if (Cells.Grid) {
        GridKeys(View, *Cells.Grid, Cells.Keys, sampling);
        Cells.Count = static_cast<std::int32_t>(Cells.Keys.size());
    } else if (same && !fine) {
        Cells.Count = TakeClassicCells(View, *same, Cells.Classic, Host);
        if (Cells.KeepPlaces) Cells.Places = same->Places;
    } else {
        const std::span<TQuad> buffer = fine ? std::span<TQuad>(fine->Cells) : Cells.Classic;
        // The classic grid's places are kept with a surface sampled for others.
        const bool places = Cells.KeepPlaces || (kept && !fine);
        TPolledSink sink(buffer, Host, Settings, View, places ? &Cells.Places : nullptr, kept ? &kept->Bases : nullptr);
        Cells.Count = SampleSurface(View, State.Formulas, GridOf(Settings), sink, Settings.Undefined, Message);
    }
    if (!Message.empty()) {
        ShowSamplingMessage(Host, Message, View, State);
        return false;
    }
    if (kept) {
        kept->EndR = View.R;
        kept->EndS = View.S;
        if (Cells.Grid) kept->Grid = Cells.Grid;
        else if (!fine) {
            kept->Classic.assign(Cells.Classic.begin(), Cells.Classic.begin() + Cells.Count);
            kept->Places = Cells.Places;
        }
        *Keep = std::move(kept);
    }
    State.Progress.Stage = TProgress::Painting;
    if (!Sorted) return true;
    if (Cells.Grid) {
        const bool two = SecondThread && std::thread::hardware_concurrency() > 1 && Cells.Count >= 16384;
        SortDepthKeys(Cells.Keys, [&](double done) { Poll(Host, SampledShare + (SortedShare - SampledShare) * done); },
                      two);
    } else if (fine) {
        fine->Sort(Cells.Count, Host);
    } else if (Cells.KeepPlaces) {
        SortQuads(Cells.Classic, 0, Cells.Count - 1,
                  [&](std::int32_t i, std::int32_t j) { std::swap(Cells.Places[i], Cells.Places[j]); });
    } else {
        SortQuads(Cells.Classic, 0, Cells.Count - 1);
    }
    if (Cells.KeepPlaces && (fine || Cells.Grid)) Cells.SortPlaces();
    Poll(Host, SortedShare);
    return true;
}

// What the settings ask for that this run cannot draw: smooth shading
// without exact depth, and (not drawn yet) smooth shading at all, and an
// opacity below 1 with exact depth in a raster picture. Said to the host
// before anything is cleared. False where the host was told.
bool LookDrawable(RunHost& Host, const TRenderSettings& Settings, bool Raster) {
    std::optional<std::string> refusal = LookRefusal(Settings);
    if (!refusal && Settings.Look.Shading == TShading::Smooth) refusal = SettingMsg::SmoothNotYet;
    if (!refusal && Raster && Settings.ExactDepth() && Settings.Look.Translucent())
        refusal = SettingMsg::ExactOpacityNotYet;
    if (refusal) Host.Tell(ErrorMessage(*refusal));
    return !refusal;
}

// The run's mesh lines, each piece with the cell it goes with: those the
// settings ask for, or with the lines style and none asked for the grid's
// own lines.
std::vector<TMeshSegment> MeshSegmentsOf(const TDraw3D& View, const TRunState& State, const TRenderSettings& Settings,
                                         const TSortedCells& Cells) {
    const TSurfaceLook& look = Settings.Look;
    const TGrid grid = GridOf(Settings);
    const bool own = look.LinesR == 0 && look.LinesS == 0;
    const std::vector<TLinePiece> pieces =
        SampleMeshLines(View, State.Formulas, grid.Columns, grid.Cells, own ? grid.Columns + 1 : look.LinesR,
                        own ? grid.Cells + 1 : look.LinesS);
    return SegmentsByCell(pieces, Cells.Places);
}

// The share of 256 a cell of this opacity lays over what is there.
int AlphaOf(const TSurfaceLook& Look) { return static_cast<int>(std::lround(Look.Opacity * 256)); }

// The colours of a run's cells: the settings' colouring (none for the
// classic one), its map over the range of the values sampled where the
// range is auto.
TCellColors CellColorsOf(const TRenderSettings& Settings, const TSortedCells& Cells) {
    TCellColors colors;
    const TColoring& coloring = Settings.Coloring;
    colors.White = Settings.Look.Style == TSurfaceStyle::Lines;
    if (coloring.Classic()) return colors;
    colors.Coloring = &coloring;
    if (coloring.AutoRange)
        std::tie(colors.Low, colors.High) = Cells.ValueRange();
    else
        std::tie(colors.Low, colors.High) = std::pair{coloring.Low, coloring.High};
    return colors;
}

// A layer's drawing with the run's fault flags kept as they were: its own
// arithmetic (a point it cannot place, a text it measures) is no fault of
// the run, and must not be taken for one by the next checked step.
template <class Draw>
void HoldingFaults(Draw&& draw) {
    std::fenv_t flags;
    std::feholdexcept(&flags);
    draw();
    std::fesetenv(&flags);
}
void DrawLayer(TSurfaceLayer* Layer, void (TSurfaceLayer::*Part)(TDraw3D&, const TBounds&), TDraw3D& View,
               const TBounds& Bounds) {
    if (Layer) HoldingFaults([&] { (Layer->*Part)(View, Bounds); });
}
void DrawLayerBand(TSurfaceLayer* Layer, TDraw3D& View, const TBounds& Bounds, const TExactBand& Band) {
    if (Layer) HoldingFaults([&] { Layer->OverBand(View, Bounds, Band); });
}

// A run's sorted cells as the bands take them: P-th painted is the
// (Count - 1 - P)-th nearest. The classic grid's corners are points of
// their own, four a cell; a finer grid's are its grid points.
class TRunBandCells : public TBandCells {
public:
    explicit TRunBandCells(const TSortedCells& Cells) : cells(Cells) {}
    std::int32_t Count() const override { return cells.Count; }
    TQuad Cell(std::int32_t P) const override { return cells.Cell(Nearest(P)); }
    std::size_t FirstCorner(std::int32_t P) const override {
        const std::int32_t i = Nearest(P);
        if (cells.Grid) return cells.Keys[i].First;
        return 4 * static_cast<std::size_t>(i);
    }
    std::array<std::size_t, 4> CornerSteps() const override {
        if (!cells.Grid) return {0, 1, 2, 3};
        const std::size_t next = static_cast<std::size_t>(cells.Grid->Cells()) + 1;
        return {0, 1, next + 1, next};
    }
    std::size_t PointCount() const override {
        return cells.Grid ? cells.Grid->PointCount() : 4 * static_cast<std::size_t>(cells.Count);
    }
    const TVector& Point(std::size_t Index) const override {
        if (cells.Grid) return cells.Grid->Point(Index);
        const TQuad& cell = cells.CellRef(static_cast<std::int32_t>(Index / 4));
        const TVector* corners[4] = {&cell.P0, &cell.P1, &cell.P2, &cell.P3};
        return *corners[Index % 4];
    }
    bool Used(std::size_t Index) const override { return !cells.Grid || cells.Grid->Defined(Index); }

private:
    std::int32_t Nearest(std::int32_t P) const { return cells.Count - 1 - P; }
    const TSortedCells& cells;
};

// The bands' questions put to the run's host, each band shown as it is
// finished, after the layer's drawing over it.
class TRunBands : public TBandRun {
public:
    TRunBands(RunHost& Host, TSurfaceLayer* Layer, TDraw3D& View, const TBounds& Bounds)
        : host(Host), layer(Layer), view(View), bounds(Bounds) {}
    void Poll(double Done) override { ::Poll(host, SortedShare + (1 - SortedShare) * Done); }
    void Finished(const TExactBand& Band) override {
        DrawLayerBand(layer, view, bounds, Band);
        host.RepaintView();
    }

private:
    RunHost& host;
    TSurfaceLayer* layer;
    TDraw3D& view;
    const TBounds& bounds;
};

// The painter over a compact grid's cells: each grid point a cell uses
// projected once to its pixel and each cell shaded (both on two threads
// where there are many and the run may use a second), then the cells
// painted farthest first. Where a cell's shading faults, the cells before
// it are painted and then the fault is raised, as painting it would.
void PaintGrid(TDraw3D& View, const TSortedCells& Cells, RunHost& Host, const TLighting& Lighting,
               const TCellColors& Colors, int Alpha, TSurfaceLayer* WithCells, bool SecondThread) {
    const TSampledGrid& grid = *Cells.Grid;
    const std::int32_t count = Cells.Count;
    const bool two = SecondThread && std::thread::hardware_concurrency() > 1 && count >= 8192;
    TCellPainter painter(View, Lighting, 0, Colors);
    painter.Alpha = Alpha;
    if (View.PaintMethod == TPaintMethod::Marker || Alpha < 256) {
        // The classic painter projects and shades as it paints; so does the
        // blending of translucent cells.
        static const TGridPixel none;
        const std::int32_t period = std::max(100, count / 20);
        for (std::int32_t i = count - 1; i >= 0; --i) {
            if (i % PollCells == 0 && i > 0) Poll(Host, SortedShare + (1 - SortedShare) * (count - i) / count);
            painter.Paint(grid.Quad(Cells.Keys[i]), {&none, &none, &none, &none});
            if (WithCells) WithCells->AfterCell(View, i);
            if (i % period == 0) Host.RepaintView();
        }
        return;
    }
    // Polled from this thread only, its share of the stage known.
    const auto polled = [&](double From, double To) {
        return [&Host, From, To](std::size_t At, std::size_t Of) {
            Poll(Host, SortedShare + (1 - SortedShare) * (From + (To - From) * static_cast<double>(At) / Of));
        };
    };
    TZeroedArray<TGridPixel> pixels(grid.PointCount());
    const auto pollPixels = polled(0, 0.1);
    InTwo(two, pixels.size(), [&](std::size_t From, std::size_t To, auto&& goOn) {
        for (std::size_t p = From; p < To; ++p) {
            if ((p - From) % 4096 == 4095) {
                if (From == 0) pollPixels(p, To);
                else if (!goOn()) return;
            }
            if (grid.Defined(p)) pixels[p].Mapped = View.CornerPixel(grid.Point(p), pixels[p].Q);
        }
    });
    // The colours, in paint order (the P-th painted is the (count - 1 -
    // P)-th nearest), a chunk at a time, on two threads; each chunk painted
    // as soon as it is shaded, while the next are shaded.
    const TShader shader(View, Lighting, Colors);
    TZeroedArray<TColor> colors(static_cast<std::size_t>(count));
    std::exception_ptr fault;
    std::size_t faultAt = colors.size();
    std::mutex faults;
    const std::size_t total = colors.size();
    const std::int32_t period = std::max(100, count / 20);
    // How much is done: the share of the cells painted, shading or not.
    double reached = SortedShare + (1 - SortedShare) * 0.1;
    const auto shade = [&](std::size_t From, std::size_t To, bool Here) {
        for (std::size_t p = From; p < To; ++p) {
            if (Here && (p - From) % 256 == 255) Poll(Host, reached);
            if (p + TSortedCells::Ahead < To) {
                const auto ahead = grid.CornersFrom(Cells.Keys[total - 1 - p - TSortedCells::Ahead].First);
                __builtin_prefetch(&grid.Point(ahead[0]));
                __builtin_prefetch(&grid.Point(ahead[3]));
            }
            try {
                colors[p] = shader.Color(View, grid.Quad(Cells.Keys[total - 1 - p]));
            } catch (const FloatingPointError&) {
                const std::lock_guard lock(faults);
                if (p < faultAt) fault = std::current_exception(), faultAt = p;
                return p;
            }
        }
        return To;
    };
    const auto paint = [&](std::size_t From, std::size_t To) {
        for (std::size_t p = From; p < To; ++p) {
            const std::int32_t i = count - 1 - static_cast<std::int32_t>(p);
            if (i % PollCells == 0 && i > 0) {
                reached = SortedShare + (1 - SortedShare) * (0.1 + 0.9 * (count - i) / count);
                Poll(Host, reached);
            }
            if (i >= TSortedCells::Ahead) {
                const auto ahead = grid.CornersFrom(Cells.Keys[i - TSortedCells::Ahead].First);
                __builtin_prefetch(&pixels[ahead[0]]);
                __builtin_prefetch(&pixels[ahead[3]]);
            }
            const auto c = grid.CornersFrom(Cells.Keys[i].First);
            painter.Fill(colors[p], {&pixels[c[0]], &pixels[c[1]], &pixels[c[2]], &pixels[c[3]]});
            if (WithCells) WithCells->AfterCell(View, i);
            if (i % period == 0) Host.RepaintView();
        }
    };
    const std::size_t painted = MadeAhead(two, total, 16384, shade, paint, [&] { Poll(Host, reached); });
    // The view's colour is the last cell's painted, as ShadeCell leaves it.
    if (painted > 0) {
        const TColor last = colors[painted - 1];
        View.ColorR = last.R, View.ColorG = last.G, View.ColorB = last.B;
    }
    // The cell whose shading faulted, now that what lies behind it is painted.
    if (fault) std::rethrow_exception(fault);
}

// The picture is the view's; the settings' size is for whoever sized it.
TRenderSettings SettingsOfView(const TDraw3D& View, const TRenderSettings& Settings) {
    TRenderSettings settings = Settings;
    settings.Width = View.ViewWidth();
    settings.Height = View.ViewHeight();
    return settings;
}

// A run's body, Body(State), from clean fault flags: a fault on the way is
// reported with its cause, a lack of memory with its message. False when
// the body said so or ended that way, or the host stopped it.
template <class Body>
bool GuardedRun(TDraw3D& View, RunHost& Host, Body&& body) {
    ClearFaults();
    TRunState state;
    try {
        return body(state);
    } catch (const FloatingPointError& e) {
        const TRunMessage said = FaultMessage(e, View, state);
        ClearFaults();  // tracing the cause may have raised the fault again
        Host.Tell(said);
    } catch (const std::bad_alloc&) {
        Host.Tell(ErrorMessage(SettingMsg::NoMemory));
    } catch (const TStopped&) {
        ClearFaults();
    }
    return false;
}

}  // namespace

void Plocha(TDraw3D& View, const PanelTexts& Texts, RunHost& Host, const TRenderSettings& Settings) {
    Plocha(View, Texts, Host, Settings, TRunWays{});
}

void Plocha(TDraw3D& View, const PanelTexts& Texts, RunHost& Host, const TRenderSettings& Settings,
            std::span<TQuad> Cells, TSurfaceLayer* Layer) {
    TRunWays ways;
    ways.Cells = Cells;
    ways.Layer = Layer;
    Plocha(View, Texts, Host, Settings, ways);
}

void Plocha(TDraw3D& View, const PanelTexts& Texts, RunHost& Host, const TRenderSettings& Settings,
            const TRunWays& Ways) {
    TSurfaceLayer* const Layer = Ways.Layer;
    GuardedRun(View, Host, [&](TRunState& state) {
        const TRenderSettings settings = SettingsOfView(View, Settings);
        if (!LookDrawable(Host, settings, true)) return false;
        TSortedCells cells;
        cells.Classic = Ways.Cells;
        cells.KeepPlaces = Layer && settings.Look.HasLines();
        if (!SampleAndSort(View, Texts, Host, settings, cells, state, Ways.Surface, nullptr, true, Ways.SecondThread))
            return false;
        const TBounds bounds = Layer ? cells.Bounds() : TBounds{};
        if (cells.KeepPlaces) Layer->TakeMeshLines(MeshSegmentsOf(View, state, settings, cells));
        DrawLayer(Layer, &TSurfaceLayer::Behind, View, bounds);

        const std::int32_t count = cells.Count;
        const bool exact = settings.ExactDepth();
        const TLighting& lighting = state.Params.Lighting;
        const TCellColors colors = CellColorsOf(settings, cells);
        // The layer's drawing with each cell, its fault flags its own.
        const bool withCells = Layer && !exact && Layer->DrawsWithCells();
        if (exact && View.DrawMethod == TDrawMethod::Bands) {
            const TShader shader(View, lighting, colors);
            TRunBands bands(Host, Layer, View, bounds);
            PaintBands(View, settings.Smooth, TRunBandCells(cells), shader, bands, Ways.SecondThread);
        } else if (cells.Grid) {
            PaintGrid(View, cells, Host, lighting, colors, AlphaOf(settings.Look), withCells ? Layer : nullptr,
                      Ways.SecondThread);
        } else {
            // Farthest first. The classic grid shows its picture every 100
            // cells; a finer one about twenty times in all.
            const std::int32_t period = cells.Fine ? std::max(100, count / 20) : 100;
            std::optional<TCellPainter> painter;
            std::optional<TShader> shader;
            if (exact)
                shader.emplace(View, lighting, colors);
            else
                painter.emplace(View, lighting, count, colors);
            if (painter) painter->Alpha = AlphaOf(settings.Look);
            for (std::int32_t i = count - 1; i >= 0; --i) {
                if (i % PollCells == 0 && i > 0) Poll(Host, SortedShare + (1 - SortedShare) * (count - i) / count);
                cells.Prefetch(i);
                const TQuad& cell = cells.CellRef(i);
                if (exact) {
                    const TColor c = shader->Color(View, cell);
                    View.DrawCellExact(cell.P0, cell.P1, cell.P2, cell.P3, c.R, c.G, c.B);
                } else {
                    painter->Paint(cell);
                    if (withCells) Layer->AfterCell(View, i);
                }
                if (i % period == 0) {
                    if (exact) View.ResolveExact();
                    Host.RepaintView();
                }
            }
            // Drawn whole, the picture is one band.
            if (exact) {
                const TDepthRaster& raster = View.ExactRaster();
                DrawLayerBand(Layer, View, bounds, {{0, View.ViewHeight() - 1}, raster.Depths()});
            }
        }
        if (Layer) {
            DrawLayer(Layer, &TSurfaceLayer::Over, View, bounds);
            Host.RepaintView();
        }
        return true;
    });
}

std::shared_ptr<const TSampledSurface> SampleOnce(const PanelTexts& Texts, const TRenderSettings& Settings,
                                                  const std::function<bool()>& GoOn) {
    // Nothing is painted, and the sampling does not depend on the picture:
    // a small view holds the run's set-up.
    TDraw3D view;
    view.SetViewSize(TRenderSettings::MinSide, TRenderSettings::MinSide);
    struct TAskingHost : NullHost {
        const std::function<bool()>& GoOn;
        explicit TAskingHost(const std::function<bool()>& GoOn) : GoOn(GoOn) {}
        bool KeepGoing(double) override { return !GoOn || GoOn(); }
    } host(GoOn);
    std::shared_ptr<TSampledSurface> kept;
    const bool sampled = GuardedRun(view, host, [&](TRunState& state) {
        TSortedCells cells;
        // The classic grid's cells: zeroed pages, touched only where sampled.
        TZeroedArray<TQuad> classic(Settings.ClassicGrid() ? QuadCapacity : 0);
        cells.Classic = classic;
        return SampleAndSort(view, Texts, host, Settings, cells, state, nullptr, &kept, false);
    });
    if (!sampled || host.Spoke) return nullptr;
    return kept;
}

bool SampleForExport(TDraw3D& View, const PanelTexts& Texts, RunHost& Host, const TRenderSettings& Settings,
                     TCellSink& Sink, const TGrid& Grid, bool Values) {
    return GuardedRun(View, Host, [&](TRunState& state) {
        TRenderSettings settings = SettingsOfView(View, Settings);
        if (!Values) settings.Coloring = {};  // the sink takes the surface, not its colours
        // The sink holds the cells.
        if (!StartRun(View, Texts, Host, settings, nullptr, nullptr, state)) return false;
        std::string Message;
        SampleSurface(View, state.Formulas, Grid, Sink, settings.Undefined, Message);
        if (!Message.empty()) {
            ShowSamplingMessage(Host, Message, View, state);
            return false;
        }
        return true;
    });
}

bool WalkPaint(TDraw3D& View, const PanelTexts& Texts, RunHost& Host, const TRenderSettings& Settings,
               const std::function<void(const TPaintedPolygon&)>& Visit, std::span<TQuad> Cells,
               TSurfaceLayer* Layer) {
    return GuardedRun(View, Host, [&](TRunState& state) {
        const TRenderSettings settings = SettingsOfView(View, Settings);
        const bool exact = settings.ExactDepth();
        // The cells of an exact run in the same order, without its depth
        // buffer and samples: nothing is painted.
        if (!LookDrawable(Host, settings, false)) return false;
        TRenderSettings start = settings;
        start.Depth = TDepthMode::Painter;
        start.Smooth = 1;
        TSortedCells cells;
        cells.Classic = Cells;
        cells.KeepPlaces = Layer && settings.Look.HasLines();
        if (!SampleAndSort(View, Texts, Host, start, cells, state)) return false;
        const TShader shader(View, state.Params.Lighting, CellColorsOf(settings, cells));

        TPaintedPolygon polygon;
        polygon.Opacity = settings.Look.Opacity;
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
        const TBounds bounds = Layer ? cells.Bounds() : TBounds{};
        if (cells.KeepPlaces) Layer->TakeMeshLines(MeshSegmentsOf(View, state, settings, cells));
        DrawLayer(Layer, &TSurfaceLayer::Behind, View, bounds);
        const bool withCells = Layer && Layer->DrawsWithCells();
        for (std::int32_t i = cells.Count - 1; i >= 0; --i) {
            const TQuad& cell = cells.Cell(i);
            polygon.Color = shader.Color(View, cell);
            polygon.Cell = cells.Count - 1 - i;
            triangle(cell.P0, cell.P1, cell.P2);
            triangle(cell.P2, cell.P3, cell.P0);
            if (withCells) Layer->AfterCell(View, i);
        }
        DrawLayer(Layer, &TSurfaceLayer::Over, View, bounds);
        return true;
    });
}
