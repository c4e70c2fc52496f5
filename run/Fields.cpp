#include "Fields.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>

#include "Formula.h"

PanelTexts DefaultPanelTexts() {
    PanelTexts texts;
    for (const Field f : AllFields) texts[f] = FieldDefault(f);
    return texts;
}

std::optional<Field> FieldNamed(std::string_view Name) {
    for (const Field f : AllFields)
        if (FieldName(f) == Name) return f;
    return std::nullopt;
}

// --- Number fields -------------------------------------------------------

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The most decimals a derived top edge is written with.
constexpr int MaxDecimals = 60;
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Whether every run of letters is pi or a function's name: the formula
// letters (r, s, x, y, z, k, t, n) have no value in a number field.
bool OnlyConstantNames(std::string_view Text) {
    static constexpr std::string_view Names[] = {"PI", "SIN", "COS", "EXP", "LN", "ARCTAN", "TAN", "SQR",
                                                 "SQRT", "ABS", "ARCSIN", "ARCCOS", "FA"};
    for (std::size_t i = 0; i < Text.size();) {
        if (!IsLetter(Text[i])) {
            ++i;
            continue;
        }
        std::string name;
        for (; i < Text.size() && IsLetter(Text[i]); ++i)
            name += static_cast<char>(Text[i] >= 'a' ? Text[i] - 'a' + 'A' : Text[i]);
        if (std::find(std::begin(Names), std::end(Names), name) == std::end(Names)) return false;
    }
    return true;
}

// A constant formula's value; nothing when it is none or has no value.
std::optional<Extended> ConstantFormula(std::string_view Text) {
    if (Text.empty() || std::any_of(Text.begin(), Text.end(), IsBlank) || !OnlyConstantNames(Text))
        return std::nullopt;
    std::string message;
    const TPostfixProgram program = CompileFormula(Text, message);
    if (!message.empty()) return std::nullopt;
    const double value = EvaluateProgram(program, TFormulaLetters{}, message);
    if (!message.empty()) return std::nullopt;
    return value;
}

// The plain number form, as the fields have always read it.
std::optional<Extended> PlainNumber(std::string_view Text) {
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

}  // namespace

std::optional<Extended> ReadNumberField(std::string_view Text) {
    while (!Text.empty() && IsBlank(Text.front())) Text.remove_prefix(1);
    while (!Text.empty() && IsBlank(Text.back())) Text.remove_suffix(1);
    if (const auto number = PlainNumber(Text)) return number;
    return ConstantFormula(Text);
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
        const Extended product = Checked(static_cast<Extended>(ClientHeight) * width);
        const Extended ratio = Checked(product / static_cast<Extended>(ClientWidth));
        const double y2 = StoreDouble(ratio + dy1);

        // Two decimals hold the height of a window at least 1 high to three
        // digits or more; a lower one keeps four significant digits of its
        // height, so that rounding neither closes nor stretches it.
        const Extended height = std::fabs(ratio);
        const int decimals =
            height >= 1 || height == 0 ? 2 : std::min(MaxDecimals, 3 - static_cast<int>(std::floor(std::log10(height))));
        char buffer[400];
        auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, y2, std::chars_format::fixed, decimals);
        if (ec != std::errc()) return std::nullopt;
        std::string text(buffer, end);
        if (text.find_first_not_of("-0.") == std::string::npos) text = text.substr(text.front() == '-');  // no "-0.00"
        if (text.size() < 4) text.insert(0, 4 - text.size(), ' ');
        return text;
    } catch (const FloatingPointError&) {
        return std::nullopt;
    }
}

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
