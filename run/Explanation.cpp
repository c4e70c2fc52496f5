/*
 * Turns a run message into one English sentence for the user. The entry is looked up by the
 * message's text, then refined by where the message points: a place in a formula, the r and s
 * where evaluation failed, or a field. A remedy follows. Faults are passed to CauseText. For
 * unreadable formulas, WhyUnreadable guesses the cause from the character the message points at.
 */
#include "Explanation.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "Messages.h"
#include "Turning.h"

namespace {

// The remedy shared by every evaluation error that depends on where the formula is evaluated.
constexpr const char* Undefined =
    "Choose limits where the formula is defined, or Undefined Points → Leave Out Their Cells (--undefined skip).";
constexpr const char* Reference = "Help → Formulas (F1) or vorlane-render --formulas lists what a formula may hold.";

// Entries are matched by the message text they point to, not by the pointer.
const TMessageExplanation Explanations[] = {
    {&Msg::BadExpression, "The formula cannot be read", Reference},
    {&Msg::BadNumber, "Not a number", "Type a number such as 6.28 or a constant formula such as 2*pi."},
    {&Msg::EvalBadExpression,
     "The formula does not give one value: a value follows another with no operator between them (2r, pi2), or "
     "an operator lacks its operand",
     "Write the operator: 2*r, not 2r."},
    {&Msg::DivisionByZero, "Division by zero (by a number closer to 0 than 1e-15)", Undefined},
    {&Msg::BadPowerBase, "A power with a fractional exponent of a base that is not above 0", Undefined},
    {&Msg::BadLogArgument, "Logarithm of a number that is not above 0", Undefined},
    {&Msg::UndefinedTangent, "Tangent where it is undefined (cos x is 0)", Undefined},
    {&Msg::NegativeSqrt, "Square root of a negative number", Undefined},
    {&Msg::BadArcSin, "Arc sine of a number outside -1 to 1", Undefined},
    {&Msg::BadArcCos, "Arc cosine of a number outside -1 to 1", Undefined},
    {&Msg::BadFactorial, "Factorial of a negative or fractional number", Undefined},
    {&Msg::BadLimits, "The limits of r and s give no grid: a lower limit equals its upper limit, or the steps are "
                      "too small for the limits",
     "Give each parameter two different limits, not too close for their size."},
};
// Checks only the count, one entry a message; it does not check that each message has its own
// entry.
static_assert(std::size(Explanations) == std::tuple_size_v<decltype(AllMessages)>);

// A linear search; a text with no entry gives nothing, and ExplanationOf then returns an empty
// string.
const TMessageExplanation* ExplanationFor(const std::string& Text) {
    for (const TMessageExplanation& e : Explanations)
        if (*e.Text == Text) return &e;
    return nullptr;
}

// Characters, not bytes: UTF-8 continuation bytes do not count.
std::size_t CharactersIn(std::string_view Text) {
    return static_cast<std::size_t>(
        std::count_if(Text.begin(), Text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The text in double quotes, then Rest.
std::string Quoted(std::string_view Text, std::string_view Rest) {
    std::string quoted;
    quoted.reserve(Text.size() + Rest.size() + 2);
    quoted.append(1, '"').append(Text).append(1, '"').append(Rest);
    return quoted;
}

// Only ASCII letters change; UTF-8 bytes pass through unchanged.
std::string Lower(std::string_view Text) {
    std::string lower(Text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

// Why a formula cannot be read, from the part its message points at.
std::string WhyUnreadable(const TFormulaPlace& Place) {
    const std::string& text = Place.Text;
    // Without a spot the cause is unknown; a spot at or past the end is read as the formula being
    // too long.
    if (!Place.Spot || Place.Spot->Offset >= text.size())
        return Place.Spot ? "it is too long: more than 255 items" : "a character, name or operator out of place";
    // At least one character, so part.front() is defined even for a spot of length 0.
    const std::string_view part = std::string_view(text).substr(Place.Spot->Offset, std::max<std::size_t>(Place.Spot->Length, 1));
    const char c = part.front();
    // Read, it did not compile: a ")" before its "(", or too many items.
    if (TranslateFormula(text) != Msg::BadExpression)
        return c == ')' ? "a \")\" before its \"(\"" : "it is too long: more than 255 items";
    if (c == ' ') return "a blank, which a formula may not hold";
    if (c == '(' || c == ')') return std::string("a \"") + c + "\" without its partner";
    if (c == '.' || c == ',') return "a decimal point needs a digit on both sides";
    if (c == '+' || c == '-' || c == '*' || c == '/' || c == '^') return "an operator without its operand after it";
    if (IsLetter(c)) {
        const std::string name = Lower(part);
        // Lower-cased, so "SIN" or "Sqrt" also gets the hint that the argument needs parentheses.
        static constexpr std::array<std::string_view, 12> functions = {
            "sin", "cos", "exp", "ln", "arctan", "tan", "sqr", "sqrt", "abs", "arcsin", "arccos", "fa"};
        if (std::find(functions.begin(), functions.end(), name) != functions.end())
            return Quoted(name, " needs its argument in parentheses: " + name + "(r)");
        // One letter, such as "q", is not a variable of the language; a longer run of letters is
        // advised to take "*" between them.
        if (name.size() == 1) return Quoted(part, " is not a letter of the language");
        return Quoted(part, " is not a name of the language (write * between letters: r*s)");
    }
    // Covers non-ASCII bytes and control characters alike.
    if (static_cast<unsigned char>(c) >= 0x80 || c < ' ') return "a character a formula may not hold";
    return Quoted(part, " is not part of the language");
}

}  // namespace

std::span<const TMessageExplanation> MessageExplanations() { return Explanations; }

std::string WhereInFormula(const TFormulaPlace& Place) {
    // An evaluation failure shows the parameters rounded to six digits, not a position in the
    // text.
    if (Place.R && Place.S) return "at r = " + RoundedText(*Place.R, 6) + ", s = " + RoundedText(*Place.S, 6);
    if (Place.Text.empty()) return "which is empty";
    const std::size_t offset = Place.Spot ? Place.Spot->Offset : 0;
    if (offset >= Place.Text.size()) return "at its end";
    // One-based and counted in UTF-8 characters: in "2é*" the "*" at byte 3 is character 3.
    return "at character " + std::to_string(CharactersIn(std::string_view(Place.Text).substr(0, offset)) + 1);
}

std::string ExplanationOf(const TRunMessage& Message, const TFieldNamer& Name) {
    // Without a namer the field's own caption is used.
    const auto name = [&](Field f) { return Name ? Name(f) : std::string(FieldCaption(f)); };
    // The colour formula c(r,s) is in no field.
    const auto formula = [&](const TFormulaPlace& Place) {
        return Place.ColorFormula ? std::string(ColorFormulaName) : name(Place.Formula);
    };
    if (Message.Kind == TRunMessage::Fault) return CauseText(Message, Name);
    const TMessageExplanation* e = ExplanationFor(Message.Text);
    if (!e) return {};
    std::string english = e->English;
    std::string remedy = e->Remedy;
    std::string where;
    // An empty formula overrides the entry's wording, whatever the message.
    if (Message.Place && Message.Place->Text.empty()) {
        english = "The formula is empty";
        where = formula(*Message.Place);
    } else if (Message.Place) {
        where = formula(*Message.Place) + " " + WhereInFormula(*Message.Place);
        if (Message.Text == Msg::BadExpression) english += ": " + WhyUnreadable(*Message.Place);
        // A number refused inside a formula can only be one with a second decimal point.
        if (Message.Text == Msg::BadNumber) {
            english = "A number with more than one decimal point";
            remedy = "Write each number with one decimal point at most.";
        }
    } else if (Message.BadField) {
        where = name(*Message.BadField);
    }
    // For example: "Division by zero (by a number closer to 0 than 1e-15), in z at r = 1, s = 0."
    // followed by the remedy.
    std::string line = english;
    if (!where.empty()) line += ", in " + where;
    line += ".";
    if (!remedy.empty()) line += " " + remedy;
    return line;
}
