/*
 * Builds the sentence that names a run message's fault cause, picked by its Cause and empty for
 * Unknown; fields are named by the host's namer, or by the panel captions when it has none.
 */
#include "RunHost.h"

#include "Turning.h"

std::string CauseText(const TRunMessage& Message, const TFieldNamer& Name) {
    const auto name = [&](Field f) { return Name ? Name(f) : std::string(FieldCaption(f)); };
    // With no BadField this falls back to X1, which only the cases that name f use.
    const Field f = Message.BadField.value_or(Field::X1);
    const bool color = Message.Place && Message.Place->ColorFormula;
    switch (Message.Cause) {
    case TFaultCause::Unknown:
        return {};
    case TFaultCause::InField:
        return "It arose in " + name(f) + ".";
    case TFaultCause::TooLarge: {
        // Fields at or before S2 in index order get the narrower range's wording; later fields get
        // the double range's.
        const bool limit = IndexOf(f) <= IndexOf(Field::S2);
        return name(f) + " is too large: " +
               (limit ? "the window's edges and the limits of r and s take numbers below about 1.7e38."
                      : "numbers are taken below about 1.8e308.");
    }
    case TFaultCause::NoWidth:
        return "The window has no width: " + name(Field::X1) + " equals " + name(Field::X2) + ".";
    case TFaultCause::NoHeight:
        return "The window has no height: " + name(Field::Y1) + " equals " + name(Field::Y2) + ".";
    case TFaultCause::NumberInFormula:
        return "A number in " + (color ? std::string(ColorFormulaName) : name(f)) + " is too large.";
    case TFaultCause::AtPoint: {
        // Without a Place, the default place names RovX, and r and s print as 0.
        const TFormulaPlace place = Message.Place.value_or(TFormulaPlace{});
        return "It arose in " + (color ? std::string(ColorFormulaName) : name(place.Formula)) + " at r = " + RoundedText(place.R.value_or(0), 6) +
               ", s = " + RoundedText(place.S.value_or(0), 6) + ".";
    }
    case TFaultCause::TooFarOut:
        return "A point of the surface lies too far out to be shaded and drawn.";
    }
    // Reached only for a Cause outside the listed values.
    return {};
}
