// What a run needs from the outside world, and what it tells it. The window
// program, vorlane-render, the exports and the tests each bring a host.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "Fields.h"
#include "Formula.h"

// Where in a formula a message arose, for the detail a host shows beside it.
struct TFormulaPlace {
    Field Formula = Field::RovX;  // RovX, RovY or RovZ
    bool ColorFormula = false;    // the colour formula c(r,s) instead, which no field holds
    std::string Text;             // the formula as typed
    // Translation and compilation: the offending character or token.
    std::optional<TFormulaSpot> Spot;
    // Evaluation: the parameters at which it failed.
    std::optional<double> R, S;
};

// What a fault came from, where the run can tell; CauseText says it.
enum class TFaultCause {
    Unknown,
    InField,          // reading the message's field
    TooLarge,         // the message's field holds a number beyond the range it takes
    NoWidth,          // x left equals x right
    NoHeight,         // y bottom equals y top
    NumberInFormula,  // a number in the message's formula field beyond the double range
    AtPoint,          // evaluating the place's formula at its r and s
    TooFarOut,        // shading and drawing a point of the surface
};

// One thing a run says: an error box or a floating-point fault, with what
// it knows of where and why. Hosts show what they can of it and drop
// nothing they do not show.
struct TRunMessage {
    enum TKind {
        Error,  // an error box with a single OK button
        Fault,  // a floating-point fault: Text is its text with a full stop
    } Kind = Error;
    std::string Text;                    // as the box shows it, byte for byte
    std::optional<Field> BadField;       // the field to correct, where there is one
    std::optional<TFormulaPlace> Place;  // a formula's message: which formula and where in it
    TFaultCause Cause = TFaultCause::Unknown;
};

// An error box's message, with the field to correct where there is one.
inline TRunMessage ErrorMessage(std::string Text, std::optional<Field> BadField = std::nullopt) {
    TRunMessage m;
    m.Text = std::move(Text);
    m.BadField = BadField;
    return m;
}
// A formula's message: the formula is the field to correct (c(r,s) is
// in no field).
inline TRunMessage FormulaMessage(std::string Text, TFormulaPlace Place) {
    TRunMessage m = ErrorMessage(std::move(Text), Place.ColorFormula ? std::nullopt : std::optional(Place.Formula));
    m.Place = std::move(Place);
    return m;
}

// What messages call the colour formula.
inline constexpr const char* ColorFormulaName = "c(r,s)";

// How a host names a field in a cause: the panel's caption, an option.
using TFieldNamer = std::function<std::string(Field)>;

// The sentence naming a fault's cause ("The window has no width: x left
// equals x right."), empty when the cause is unknown. Fields are named by
// Name, the panel's captions without one; the colour formula is c(r,s).
std::string CauseText(const TRunMessage& Message, const TFieldNamer& Name = {});

class RunHost {
public:
    virtual ~RunHost() = default;
    // Make the view visible and show the picture's current pixels now.
    virtual void RepaintView() = 0;
    // Show what the run says; the run ends after it.
    virtual void Tell(const TRunMessage& Message) = 0;
    // A remark on the run that does not stop it ("t is 0 here (no value
    // set)"), told before it samples; a host may leave it unsaid.
    virtual void Note(const std::string& Text) { (void)Text; }
    // Asked every few hundred cells while the run samples, sorts and
    // paints, with how much of it is done (0 to 1): false stops the run
    // there, quietly, its picture as painted so far.
    virtual bool KeepGoing(double Done) {
        (void)Done;
        return true;
    }
};

// A host that shows nothing: repaints are dropped, and of what the run says
// only that it spoke is kept.
class NullHost : public RunHost {
public:
    bool Spoke = false;
    void RepaintView() override {}
    void Tell(const TRunMessage&) override { Spoke = true; }
};
