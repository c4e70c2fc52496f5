#include "Surface.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <utility>

std::array<TQuad, QuadCapacity> QuadBuffer;

PanelTexts DefaultPanelTexts() {
    PanelTexts texts;
    for (int i = 0; i < FieldCount; ++i) texts[i] = FieldDefaults[i];
    return texts;
}

// --- Number fields -------------------------------------------------------

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::optional<Extended> ReadNumberField(std::string_view Text) {
    while (!Text.empty() && IsBlank(Text.front())) Text.remove_prefix(1);
    while (!Text.empty() && IsBlank(Text.back())) Text.remove_suffix(1);

    // Rewritten into the form std::from_chars takes: no "+", "." as the point.
    std::string numeral;
    numeral.reserve(Text.size());
    std::size_t i = 0;
    if (i < Text.size() && (Text[i] == '+' || Text[i] == '-')) {
        if (Text[i] == '-') numeral += '-';
        ++i;
    }
    bool digits = false, point = false;
    for (; i < Text.size(); ++i) {
        const char c = Text[i];
        if (IsDigit(c)) {
            digits = true;
            numeral += c;
        } else if ((c == '.' || c == ',') && !point) {
            point = true;
            numeral += '.';
        } else {
            break;
        }
    }
    if (!digits) return std::nullopt;
    if (i < Text.size() && (Text[i] == 'e' || Text[i] == 'E')) {
        numeral += 'e';
        ++i;
        if (i < Text.size() && (Text[i] == '+' || Text[i] == '-')) {
            if (Text[i] == '-') numeral += '-';
            ++i;
        }
        const std::size_t first = i;
        while (i < Text.size() && IsDigit(Text[i])) numeral += Text[i++];
        if (i == first) return std::nullopt;
    }
    if (i != Text.size()) return std::nullopt;

    Extended value = 0;
    if (!TextToExtended(numeral, value)) return std::nullopt;
    return value;
}

std::optional<std::string> DeriveY2Text(std::string_view X1, std::string_view X2, std::string_view Y1,
                                        int ClientWidth, int ClientHeight) {
    ClearFaults();  // the toolkit may leave flags behind between events
    try {
        const auto x1 = ReadNumberField(X1), x2 = ReadNumberField(X2), y1 = ReadNumberField(Y1);
        if (!x1 || !x2 || !y1) return std::nullopt;
        // The fields hold doubles; the proportion is formed in extended precision.
        const double dx1 = StoreDouble(*x1), dx2 = StoreDouble(*x2), dy1 = StoreDouble(*y1);
        const Extended width = Checked(static_cast<Extended>(dx2) - dx1);
        const Extended height = Checked(static_cast<Extended>(ClientHeight) * width);
        const Extended ratio = Checked(height / static_cast<Extended>(ClientWidth));
        const double y2 = StoreDouble(ratio + dy1);

        char buffer[400];
        auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, y2, std::chars_format::fixed, 2);
        if (ec != std::errc()) return std::nullopt;
        std::string text(buffer, end);
        if (text == "-0.00") text = "0.00";
        if (text.size() < 4) text.insert(0, 4 - text.size(), ' ');
        return text;
    } catch (const FloatingPointError&) {
        return std::nullopt;
    }
}

// --- Reading the panel ---------------------------------------------------

double RoundTo40Bits(Extended v) {
    if (v == 0) return 0;
    const bool negative = std::signbit(v);
    int exponent = 0;
    // |v| = m * 2^exponent with m in [0.5, 1); m * 2^40 has 40 integer bits
    // and the remaining 24 below the point, so adding a half is exact.
    const Extended m = std::frexp(std::fabs(v), &exponent);
    const Extended rounded = std::floor(std::ldexp(m, 40) + 0.5L);
    const Extended magnitude = std::ldexp(rounded, exponent - 40);
    if (magnitude >= 0x1p127L) RaiseFault(FE_OVERFLOW);
    if (magnitude < 0x1p-128L) return 0;
    const double result = static_cast<double>(magnitude);  // 40 bits: exact
    return negative ? -result : result;
}

std::optional<Field> ReadParameters(TDraw3D& View, const PanelTexts& Texts, TRunParameters& Params) {
    std::optional<Field> bad;
    auto number = [&](Field f) -> Extended {
        const auto value = ReadNumberField(Texts[static_cast<int>(f)]);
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
    Params.FormulaX = Texts[static_cast<int>(Field::RovX)];
    Params.FormulaY = Texts[static_cast<int>(Field::RovY)];
    Params.FormulaZ = Texts[static_cast<int>(Field::RovZ)];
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

void SetSteps(TDraw3D& View) {
    View.dR = StoreDouble((static_cast<Extended>(View.R2) - View.R1) * 0.0125L);
    View.dS = StoreDouble((static_cast<Extended>(View.S2) - View.S1) * 0.05L);
}

void SetUpView(TDraw3D& View, const TRunParameters& Params) {
    View.ClearView(255, 255, 255);
    View.SetWindow(View.X1, View.X2, View.Y1, View.Y2);
    View.SetProjection(View.Center, Params.Alfa, Params.Beta, View.CenterDist);
    View.SetLightDirection(View.LightDir, View.AlfaLight, View.BetaLight);
    SetSteps(View);
}

// --- Sampling ------------------------------------------------------------

namespace {

// Within one run every formula is a pure function of R and S, and most
// corners are shared by neighbouring cells: a corner met again at exactly
// the same stored R and S takes the point already evaluated. Entries are
// stamped with the run that wrote them, so a run starts with an empty table
// without clearing it.
class CornerCache {
public:
    void Reset() { ++Run; Used = 0; }

    const TVector* Find(double R, double S) const {
        const auto r = std::bit_cast<std::uint64_t>(R), s = std::bit_cast<std::uint64_t>(S);
        for (std::size_t i = Hash(r, s);; i = (i + 1) & Mask) {
            const Entry& e = Table[i];
            if (e.Run != Run) return nullptr;
            if (e.R == r && e.S == s) return &e.Point;
        }
    }

    void Insert(double R, double S, const TVector& P) {
        if (Used >= Size / 2) return;  // keep probes short; the rest is evaluated
        const auto r = std::bit_cast<std::uint64_t>(R), s = std::bit_cast<std::uint64_t>(S);
        std::size_t i = Hash(r, s);
        while (Table[i].Run == Run) i = (i + 1) & Mask;
        Table[i] = Entry{r, s, Run, P};
        ++Used;
    }

private:
    static constexpr std::size_t Size = 16384, Mask = Size - 1;
    struct Entry {
        std::uint64_t R = 0, S = 0;
        std::uint64_t Run = 0;
        TVector Point;
    };
    static std::size_t Hash(std::uint64_t r, std::uint64_t s) {
        const std::uint64_t h = (r * 0x9E3779B97F4A7C15ull) ^ (s * 0xC2B2AE3D27D4EB4Full);
        return static_cast<std::size_t>((h ^ (h >> 29)) >> 20) & Mask;
    }
    std::array<Entry, Size> Table{};
    std::uint64_t Run = 0;
    std::size_t Used = 0;
};

CornerCache Corners;

// Evaluates x, y, z at the view's current R and S into P; false with the
// message when an evaluation fails.
bool EvaluateCorner(const TDraw3D& View, const TPostfixProgram& X, const TPostfixProgram& Y,
                    const TPostfixProgram& Z, TVector& P, std::string& Message) {
    if (const TVector* known = Corners.Find(View.R, View.S)) {
        P = *known;
        return true;
    }
    P.x = View.EvaluateProgram(X, Message);
    if (!Message.empty()) return false;
    P.y = View.EvaluateProgram(Y, Message);
    if (!Message.empty()) return false;
    P.z = View.EvaluateProgram(Z, Message);
    if (!Message.empty()) return false;
    Corners.Insert(View.R, View.S, P);
    return true;
}

// Parameter moves: the sum in extended precision, stored back as a double.
// Parameters and corners are finite doubles: no difference, square or sum of
// them leaves the extended range, so only the stores can overflow.
void Move(double& Parameter, double Step) { Parameter = StoreFinite(static_cast<Extended>(Parameter) + Step); }
void MoveBack(double& Parameter, double Step) { Parameter = StoreFinite(static_cast<Extended>(Parameter) - Step); }

double SquaredDistance(const TVector& C, const TVector& P) {
    const Extended dx = static_cast<Extended>(C.x) - P.x;
    const Extended dy = static_cast<Extended>(C.y) - P.y;
    const Extended dz = static_cast<Extended>(C.z) - P.z;
    return StoreFinite(dx * dx + dy * dy + dz * dz);
}

}  // namespace

std::int32_t SampleSurface(TDraw3D& View, const TPostfixProgram& ProgramX, const TPostfixProgram& ProgramY,
                           const TPostfixProgram& ProgramZ, std::string& Message) {
    Message.clear();
    // A zero step never moves its parameter past the upper limit.
    if (View.dR == 0 || View.dS == 0) {
        Message = Msg::BadLimits;
        return 0;
    }
    Corners.Reset();
    auto corner = [&](TVector& P) { return EvaluateCorner(View, ProgramX, ProgramY, ProgramZ, P, Message); };

    std::int32_t count = 0;
    View.R = View.R1;
    do {
        View.S = View.S1;
        do {
            if (count == QuadCapacity) {  // steps too small for the limits
                Message = Msg::BadLimits;
                return 0;
            }
            TQuad& cell = QuadBuffer[count];
            if (!corner(cell.P0)) return 0;
            cell.Depth = SquaredDistance(View.Center, cell.P0);
            Move(View.S, View.dS);
            if (!corner(cell.P1)) return 0;
            Move(View.R, View.dR);
            if (!corner(cell.P2)) return 0;
            MoveBack(View.S, View.dS);
            if (!corner(cell.P3)) return 0;
            ++count;
            MoveBack(View.R, View.dR);
            Move(View.S, View.dS);
        } while (View.S <= View.S2);
        Move(View.R, View.dR);
    } while (View.R <= View.R2);
    return count;
}

void SortQuads(std::int32_t Lo, std::int32_t Hi) {
    // The two halves of a partition are disjoint, so sorting the smaller one
    // first and looping on the larger leaves the same order as sorting them
    // left then right, with a recursion depth of at most log2 of the count.
    while (Lo < Hi) {
        std::int32_t i = Lo, j = Hi;
        const double pivot = QuadBuffer[Lo + (Hi - Lo) / 2].Depth;
        do {
            while (QuadBuffer[i].Depth < pivot) ++i;
            while (QuadBuffer[j].Depth > pivot) --j;
            if (i <= j) {
                std::swap(QuadBuffer[i], QuadBuffer[j]);
                ++i;
                --j;
            }
        } while (i <= j);
        if (j - Lo < Hi - i) {
            if (Lo < j) SortQuads(Lo, j);
            Lo = i;
        } else {
            if (i < Hi) SortQuads(i, Hi);
            Hi = j;
        }
    }
}

// --- Shading and painting --------------------------------------------------

namespace {

std::uint8_t ClampChannel(Extended v) {
    // The integer part clamped to a byte; values between are stored as a
    // double first, as the light term is.
    if (!(v > 0)) return 0;
    if (v > 255) return 255;
    return static_cast<std::uint8_t>(static_cast<double>(v));
}

}  // namespace

void ShadeCell(TDraw3D& View, const TQuad& Cell, const TLighting& Lighting) {
    TVector E1, E2, N, V;
    VecSub(Cell.P1, Cell.P2, E1);
    VecSub(Cell.P1, Cell.P0, E2);
    VecCross(E1, E2, N);
    VecSub(Cell.P1, View.Center, V);
    const double FacingCos = VecCos(V, N);
    const bool front = FacingCos > 0;
    const TColor base = front ? FrontColor : BackColor;
    const double LightCos = VecCos(N, View.LightDir);
    const bool lit = front ? LightCos > 0 : LightCos < 0;

    if (!lit) {
        const std::uint8_t grey = ClampChannel(Lighting.Disp);
        View.ColorR = View.ColorG = View.ColorB = grey;
        return;
    }
    // |LightCos| ^ (0.025 Gloss) * (0.02 Light) * b + Disp in this order.
    // Clamped, the colour cannot fault: an overflowing power with no gain
    // (0 * inf) contributes nothing, and the flags it leaves are cleared.
    const Extended power = std::exp(std::log(std::fabs(static_cast<Extended>(LightCos))) * (0.025L * Lighting.Gloss));
    const Extended gain = 0.02L * Lighting.Light;
    auto channel = [&](std::uint8_t b) {
        Extended term = power * gain * b;
        if (std::isnan(term)) term = 0;
        return ClampChannel(term + Lighting.Disp);
    };
    View.ColorR = channel(base.R);
    View.ColorG = channel(base.G);
    View.ColorB = channel(base.B);
    if (RaisedFaults()) [[unlikely]]
        ClearFaults();
}

void PaintCell(TDraw3D& View, const TQuad& Cell, const TLighting& Lighting) {
    ShadeCell(View, Cell, Lighting);
    View.DrawTriangle3D(Cell.P0, Cell.P1, Cell.P2, View.ColorR, View.ColorG, View.ColorB);
    View.DrawTriangle3D(Cell.P2, Cell.P3, Cell.P0, View.ColorR, View.ColorG, View.ColorB);
}

void Plocha(TDraw3D& View, const PanelTexts& Texts, RunHost& Host) {
    ClearFaults();
    try {
        TRunParameters Params;
        if (const auto bad = ReadParameters(View, Texts, Params)) {
            Host.ShowError(Msg::BadNumber, bad);
            return;
        }
        Host.ShowView();
        SetUpView(View, Params);

        std::string Message;
        const TPostfixProgram ProgramX = View.CompileFormula(Params.FormulaX, Message);
        if (!Message.empty()) return Host.ShowError(Message, std::nullopt);
        const TPostfixProgram ProgramY = View.CompileFormula(Params.FormulaY, Message);
        if (!Message.empty()) return Host.ShowError(Message, std::nullopt);
        const TPostfixProgram ProgramZ = View.CompileFormula(Params.FormulaZ, Message);
        if (!Message.empty()) return Host.ShowError(Message, std::nullopt);

        const std::int32_t count = SampleSurface(View, ProgramX, ProgramY, ProgramZ, Message);
        if (!Message.empty()) return Host.ShowError(Message, std::nullopt);
        SortQuads(0, count - 1);

        for (std::int32_t i = count - 1; i >= 0; --i) {
            PaintCell(View, QuadBuffer[i], Params.Lighting);
            if (i % 100 == 0) Host.RepaintView();
        }
    } catch (const FloatingPointError& e) {
        Host.ShowFault(std::string(e.what()) + ".");
    }
}
