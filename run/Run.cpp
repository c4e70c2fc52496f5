#include "Run.h"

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

void SetUpView(TDraw3D& View, const TRunParameters& Params) {
    View.ClearView(255, 255, 255);
    View.SetWindow(View.X1, View.X2, View.Y1, View.Y2);
    View.SetProjection(View.Center, Params.Alfa, Params.Beta, View.CenterDist);
    View.SetLightDirection(View.LightDir, View.AlfaLight, View.BetaLight);
    SetSteps(View);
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

        TCellPainter painter(View, Params.Lighting, count);
        for (std::int32_t i = count - 1; i >= 0; --i) {
            painter.Paint(QuadBuffer[i]);
            if (i % 100 == 0) Host.RepaintView();
        }
    } catch (const FloatingPointError& e) {
        Host.ShowFault(std::string(e.what()) + ".");
    }
}
