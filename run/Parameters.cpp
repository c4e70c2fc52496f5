/*
 * Reads and sets the picture's parameter values and finds which parameter letters formulas use. A
 * value is set from a letter and a text, or from a "letter=text" assignment, and kept both as
 * typed and as the double it gives; a refusal is returned as a message and leaves the parameters
 * unchanged. LettersOf walks compiled programs up to their end code and collects each parameter
 * letter once, in the order first met.
 */
#include "Parameters.h"

#include <algorithm>

#include "Extended.h"
#include "Messages.h"
#include "Printable.h"
#include "Turning.h"

namespace {

// Only ASCII A to Z are lowered, so any other byte passes through unchanged and cannot match a
// parameter letter.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string Refusal(const std::string& Message, std::string_view Text) {
    return Message + ", not \"" + Printable(Text) + "\"";
}

}  // namespace

// Letters are compared after lowering, so 'T' and 't' both give 2.
std::optional<int> ParameterIndex(char Letter) {
    const auto at = std::find(ParameterLetters.begin(), ParameterLetters.end(), Lower(Letter));
    if (at == ParameterLetters.end()) return std::nullopt;
    return static_cast<int>(at - ParameterLetters.begin());
}

bool TParameters::Empty() const {
    return std::none_of(Values.begin(), Values.end(), [](const auto& v) { return v.has_value(); });
}

void TParameters::Give(TFormulaLetters& Letters) const {
    // The slots must stay in ParameterLetters' order (k n t x y z), since Values[i] is written to
    // slots[i]; letters with no value keep what Letters already held.
    double* const slots[ParameterCount] = {&Letters.VarK, &Letters.VarN, &Letters.VarT,
                                           &Letters.VarX, &Letters.VarY, &Letters.VarZ};
    for (int i = 0; i < ParameterCount; ++i)
        if (Values[i]) *slots[i] = Values[i]->Value;
}

std::optional<std::string> SetParameter(TParameters& Parameters, std::string_view Letter, std::string_view Text) {
    // r and s are tested first so they get their own message, even though ParameterIndex would
    // also reject them.
    if (Letter.size() == 1 && (Lower(Letter[0]) == 'r' || Lower(Letter[0]) == 's'))
        return Refusal(SettingMsg::SampledLetter, Letter);
    const std::optional<int> index = Letter.size() == 1 ? ParameterIndex(Letter[0]) : std::nullopt;
    if (!index) return Refusal(SettingMsg::BadParameterLetter, Letter);
    const std::optional<double> value = FieldValue(Text);
    if (!value)
        return Refusal("The value of " + std::string(1, ParameterLetters[*index]) + SettingMsg::BadParameterValue, Text);
    // The text is kept exactly as typed, so "pi/4" is stored with its value rather than being
    // rewritten as a number.
    Parameters.Values[*index] = TParameter{std::string(Text), *value};
    return std::nullopt;
}

std::optional<std::string> SetParameter(TParameters& Parameters, std::string_view Assignment) {
    // The text is split at the first '=', so "t=1=2" passes "1=2" as the value text, which
    // FieldValue then judges.
    const std::size_t equals = Assignment.find('=');
    if (equals == std::string_view::npos) return Refusal(SettingMsg::BadAssignment, Assignment);
    return SetParameter(Parameters, Assignment.substr(0, equals), Assignment.substr(equals + 1));
}

void SetParameterValue(TParameters& Parameters, char Letter, double Value) {
    // Letter must be one of the six parameter letters, because the index is dereferenced without a
    // check.
    Parameters.Values[*ParameterIndex(Letter)] = TParameter{ShortestText(Value), Value};
}

std::string LettersOf(const std::vector<const TPostfixProgram*>& Programs) {
    std::string letters;
    for (const TPostfixProgram* program : Programs)
        for (const TPostfixItem& item : *program) {
            if (item.Code == CodeEnd) break;
            const char c = static_cast<char>(item.Code);
            // Compiled programs hold letters as upper-case codes; each one is added lower case,
            // and only the first time it is seen.
            if (c >= 'A' && c <= 'Z' && ParameterIndex(c) && letters.find(Lower(c)) == std::string::npos)
                letters += Lower(c);
        }
    return letters;
}

std::string LettersOf(const std::vector<std::string_view>& Formulas) {
    std::vector<TPostfixProgram> programs;
    programs.reserve(Formulas.size());
    for (const std::string_view formula : Formulas) {
        std::string message;
        try {
            programs.push_back(CompileFormula(formula, message));
        } catch (const FloatingPointError&) {  // a number beyond the doubles
            ClearFaults();
            programs.emplace_back();
        }
    }
    std::vector<const TPostfixProgram*> pointers;
    // The pointers are taken only after every push, so growing the vector cannot move the programs
    // they point to.
    for (const TPostfixProgram& p : programs) pointers.push_back(&p);
    return LettersOf(pointers);
}

std::string UnsetLetterNote(char Letter) { return std::string(1, Lower(Letter)) + " is 0 here (no value set)"; }
