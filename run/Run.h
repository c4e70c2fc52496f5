// The surface run behind the Start button: read the panel's texts, clear the
// picture, set up the view, compile the three formulas, sample the grid into
// QuadBuffer, sort it farthest first, then shade and paint every cell. Plain
// C++: whatever shows the picture and the messages is a RunHost.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Draw3D.h"
#include "Fields.h"
#include "Sampling.h"
#include "Settings.h"
#include "Shading.h"

// What a run needs from the outside world.
class RunHost {
public:
    virtual ~RunHost() = default;
    virtual void ShowView() = 0;     // make the view window visible
    virtual void RepaintView() = 0;  // show the surface's current pixels now
    // An error box with a single OK button. For "Chybne cislo" from a
    // number field, BadField names that field.
    virtual void ShowError(const std::string& Message, std::optional<Field> BadField) = 0;
    // A floating-point fault: its text with a full stop appended.
    virtual void ShowFault(const std::string& Text) = 0;
};

struct TRunParameters {
    std::string FormulaX, FormulaY, FormulaZ;
    double Alfa = 0, Beta = 0;  // view angles, degrees
    TLighting Lighting;
};

// Reads every field, in the panel's order, into the view state and Params.
// Returns the first number field that does not hold a number.
std::optional<Field> ReadParameters(TDraw3D& View, const PanelTexts& Texts, TRunParameters& Params);

// The run's set-up after reading the fields: the picture cleared to white
// (with the depth buffer, for exact depth), the window mapping, the eye and
// projection, the light, the steps.
void SetUpView(TDraw3D& View, const TRunParameters& Params, const TRenderSettings& Settings = {});

// The run up to its sampling, the cells going to Sink, for exports that
// take the surface rather than the picture: the same messages and faults for
// the host, and false once the host was shown one. The view is set up (and
// its picture cleared) as for a run, so its eye and projection are the run's.
bool SampleForExport(TDraw3D& View, const PanelTexts& Texts, RunHost& Host, const TRenderSettings& Settings,
                     TCellSink& Sink);

// One press of Start. The picture is the view's, at the size the view has;
// the other settings choose the grid, the depth rules, the smoothing and
// what undefined points do. The default settings are the classic run.
void Plocha(TDraw3D& View, const PanelTexts& Texts, RunHost& Host, const TRenderSettings& Settings = {});
