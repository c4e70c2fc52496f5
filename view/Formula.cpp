#include "Formula.h"

#include <algorithm>

#include "Extended.h"

namespace {

constexpr bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

constexpr bool IsNameLetter(unsigned char c) {
    switch (c) {
    case 'A': case 'B': case 'C': case 'E': case 'F': case 'I': case 'K': case 'L': case 'N':
    case 'O': case 'P': case 'Q': case 'R': case 'S': case 'T': case 'X': case 'Y': case 'Z':
        return true;
    default:
        return false;
    }
}

// B, I, O and Q occur only inside names (ABS, SIN, COS, SQRT, PI).
constexpr bool IsNameStart(unsigned char c) {
    return IsNameLetter(c) && c != 'B' && c != 'I' && c != 'O' && c != 'Q';
}

constexpr bool IsVariable(unsigned char c) {
    switch (c) {
    case 'K': case 'N': case 'R': case 'S': case 'T': case 'X': case 'Y': case 'Z':
        return true;
    default:
        return false;
    }
}

constexpr bool IsOperator(unsigned char c) {
    return c == '+' || c == '-' || c == '*' || c == '/' || c == '^';
}

constexpr bool IsFunction(unsigned char c) { return c >= CodeSin && c <= CodeFa; }

constexpr bool IsFormulaChar(unsigned char c) {
    return IsDigit(c) || IsNameLetter(c) || IsOperator(c) || c == '(' || c == ')' || c == '.';
}

struct TFunctionName {
    std::string_view Name;
    unsigned char Code;
};

constexpr std::array<TFunctionName, 12> FunctionNames{{
    {"SIN", CodeSin}, {"COS", CodeCos}, {"EXP", CodeExp}, {"LN", CodeLn},
    {"ARCTAN", CodeArcTan}, {"TAN", CodeTan}, {"SQR", CodeSqr}, {"SQRT", CodeSqrt},
    {"ABS", CodeAbs}, {"ARCSIN", CodeArcSin}, {"ARCCOS", CodeArcCos}, {"FA", CodeFa},
}};

// The code of a function name, 0 for any other text.
unsigned char FunctionCode(std::string_view name) {
    for (const TFunctionName& f : FunctionNames)
        if (f.Name == name) return f.Code;
    return 0;
}

// The longest run of name letters that starts at i.
std::string_view NameRun(std::string_view text, std::size_t i) {
    std::size_t end = i;
    while (end < text.size() && IsNameLetter(static_cast<unsigned char>(text[end]))) ++end;
    return text.substr(i, end - i);
}

// Whether the entry on top of the operator stack leaves for the output
// before the incoming token is pushed. Functions bind most tightly, then
// "^", "*" and "/", unary minus, "+" and "-"; equal ranks pop, so every
// binary operator is left-associative.
constexpr bool PopsBefore(unsigned char incoming, unsigned char top) {
    if (IsFunction(top)) return true;
    switch (incoming) {
    case '+': case '-': return IsOperator(top) || top == CodeNeg;
    case CodeNeg: return IsOperator(top);
    case '*': case '/': return top == '*' || top == '/' || top == '^';
    case '^': return top == '^';
    default: return false;  // a function pops only functions
    }
}

constexpr double Pi = 3.141592653589793;

}  // namespace

namespace {

// The bytes of the character that starts at i: one, or a UTF-8 sequence.
std::size_t CharacterLength(std::string_view text, std::size_t i) {
    std::size_t end = i + 1;
    if (static_cast<unsigned char>(text[i]) >= 0xC0)
        while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
    return end - i;
}

// The parenthesis that is left without its partner: a ")" with no "(" open
// before it, else the last "(" that stays open.
TFormulaSpot UnmatchedParenthesis(std::string_view text) {
    std::vector<std::size_t> open;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '(') {
            open.push_back(i);
        } else if (text[i] == ')') {
            if (open.empty()) return {i, 1};
            open.pop_back();
        }
    }
    return open.empty() ? TFormulaSpot{text.size(), 0} : TFormulaSpot{open.back(), 1};
}

}  // namespace

std::string TranslateFormula(std::string_view Formula, TFormulaSpot* Spot, std::vector<TFormulaSpot>* Origins) {
    const auto fail = [&](TFormulaSpot spot) {
        if (Spot) *Spot = spot;
        return Msg::BadExpression;
    };
    if (Formula.empty()) return fail({0, 0});

    std::string text(Formula);
    for (std::size_t i = 0; i < text.size(); ++i) {
        char& ch = text[i];
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c >= 'a' && c <= 'z') ch = static_cast<char>(c - 'a' + 'A');
        if (ch == ',') ch = '.';
        if (!IsFormulaChar(static_cast<unsigned char>(ch))) return fail({i, CharacterLength(Formula, i)});
    }

    const std::size_t n = text.size();
    const auto at = [&](std::size_t i) -> unsigned char {
        return i < n ? static_cast<unsigned char>(text[i]) : 0;
    };
    std::size_t opening = 0, closing = 0;
    for (std::size_t i = 0; i < n;) {
        const unsigned char c = at(i);
        if (c == '(') {
            ++opening;
        } else if (c == ')') {
            ++closing;
        } else if (IsOperator(c)) {
            if (at(i + 1) == ')' || IsOperator(at(i + 1))) return fail({i, 2});
        } else if (c == '.') {
            const unsigned char before = i > 0 ? at(i - 1) : 0, after = at(i + 1);
            if (!(IsDigit(before) || before == '.') || !(IsDigit(after) || after == '.')) return fail({i, 1});
        } else if (IsDigit(c)) {
        } else if (IsNameStart(c)) {
            const std::string_view name = NameRun(text, i);
            const bool known = name.size() == 1 ? IsVariable(c)
                                                : name == "PI" || (FunctionCode(name) != 0 && at(i + name.size()) == '(');
            if (!known) return fail({i, name.size()});
            i += name.size();
            continue;
        } else {
            return fail({i, 1});
        }
        ++i;
    }
    if (opening != closing) return fail(UnmatchedParenthesis(text));

    std::string translated;
    translated.reserve(n);
    const auto put = [&](unsigned char code, std::size_t from, std::size_t length) {
        translated += static_cast<char>(code);
        if (Origins) Origins->push_back({from, length});
    };
    for (std::size_t i = 0; i < n;) {
        const unsigned char c = at(i);
        if (IsNameLetter(c)) {
            const std::string_view name = NameRun(text, i);
            if (name.size() == 1)
                put(c, i, 1);
            else
                put(name == "PI" ? CodePi : FunctionCode(name), i, name.size());
            i += name.size();
            continue;
        }
        const bool unary = i == 0 || at(i - 1) == '(';
        if (c == '-' && unary)
            put(CodeNeg, i, 1);
        else if (!(c == '+' && unary))
            put(c, i, 1);
        ++i;
    }
    return translated;
}

bool NextToken(std::string_view Text, int Pos, unsigned char& Code, double& Value, int& Length) {
    if (Pos < 1 || static_cast<std::size_t>(Pos) > Text.size()) return false;
    const std::size_t start = static_cast<std::size_t>(Pos) - 1;
    const unsigned char c = static_cast<unsigned char>(Text[start]);
    if (!IsDigit(c) && c != '.') {
        Code = c;
        return true;
    }
    std::size_t end = start;
    while (end < Text.size() && (IsDigit(static_cast<unsigned char>(Text[end])) || Text[end] == '.')) ++end;
    Extended number = 0;
    if (TextToExtended(Text.substr(start, end - start), number)) {
        Code = CodeNumber;
        Value = StoreDouble(number);
    } else {
        Code = CodeBadNumber;
        Value = 0;
    }
    Length = static_cast<int>(end - start);
    return true;
}

namespace {

// CompileFormula, with the spot in the typed text of each compiled item
// appended to ItemSpots where given.
TPostfixProgram Compile(std::string_view Formula, std::string& Message, TFormulaSpot* Spot,
                        std::vector<TFormulaSpot>* ItemSpots) {
    std::vector<TFormulaSpot> origins;
    const std::string text = TranslateFormula(Formula, Spot, Spot || ItemSpots ? &origins : nullptr);
    if (text == Msg::BadExpression || text == Msg::BadNumber) {
        Message = text;
        return {};
    }

    TPostfixProgram program;  // every item an end marker with value 0
    int count = 0;
    // The pending operators, unary minus, functions and "(", with their
    // translated positions.
    std::array<unsigned char, ProgramSize - 1> stack;
    std::array<int, ProgramSize - 1> stackPos;
    int depth = 0;
    int pos = 1;

    // At least one end marker must follow the compiled items. From is the
    // item's translated position, Tokens how many translated characters it took.
    const auto emit = [&](unsigned char code, double value, int from, int tokens = 1) {
        if (count == ProgramSize - 1) return false;
        program[count++] = {code, value};
        if (ItemSpots) {
            const TFormulaSpot& first = origins[static_cast<std::size_t>(from) - 1];
            const TFormulaSpot& last = origins[static_cast<std::size_t>(from + tokens) - 2];
            ItemSpots->push_back({first.Offset, last.Offset + last.Length - first.Offset});
        }
        return true;
    };
    const auto push = [&](unsigned char code) {
        if (depth == static_cast<int>(stack.size())) return false;
        stackPos[depth] = pos;
        stack[depth++] = code;
        return true;
    };
    const auto pop = [&] {
        --depth;
        return emit(stack[depth], 0, stackPos[depth]);
    };
    unsigned char code = 0;
    double value = 0;
    int length = 0;
    // A failed compilation hands back a program of end markers only; the
    // caller stops at the message. The spot is the token at pos, of Tokens
    // translated characters; none past the end.
    const auto fail = [&](const std::string& message, int Tokens = 1) {
        Message = message;
        if (Spot) {
            const std::size_t first = static_cast<std::size_t>(pos) - 1;
            if (first < origins.size()) {
                const TFormulaSpot& last = origins[first + static_cast<std::size_t>(Tokens) - 1];
                *Spot = {origins[first].Offset, last.Offset + last.Length - origins[first].Offset};
            } else {
                *Spot = {Formula.size(), 0};
            }
        }
        return TPostfixProgram{};
    };

    while (NextToken(text, pos, code, value, length)) {
        if (code == CodeBadNumber) return fail(Msg::BadNumber, length);
        if (code == CodeNumber) {
            if (!emit(CodeNumber, value, pos, length)) return fail(Msg::BadExpression, length);
            pos += length;
            continue;
        }
        bool ok = true;
        if (IsVariable(code)) {
            ok = emit(code, 0, pos);
        } else if (code == CodePi) {
            ok = emit(CodeNumber, Pi, pos);
        } else if (code == '(') {
            ok = push(code);
        } else if (code == ')') {
            while (ok && depth > 0 && stack[depth - 1] != '(') ok = pop();
            ok = ok && depth > 0;  // a ")" without its "(" fails too
            if (ok) --depth;
        } else {
            while (ok && depth > 0 && PopsBefore(code, stack[depth - 1])) ok = pop();
            ok = ok && push(code);
        }
        if (!ok) return fail(Msg::BadExpression);
        ++pos;
    }
    while (depth > 0)
        if (!pop()) return fail(Msg::BadExpression);

    Message.clear();
    return program;
}

}  // namespace

TPostfixProgram CompileFormula(std::string_view Formula, std::string& Message, TFormulaSpot* Spot) {
    return Compile(Formula, Message, Spot, nullptr);
}

std::optional<TFormulaSpot> MisplacedValue(std::string_view Formula) {
    std::string message;
    std::vector<TFormulaSpot> spots;
    const TPostfixProgram program = Compile(Formula, message, nullptr, &spots);
    if (!message.empty()) return std::nullopt;
    // The values on the evaluation's stack, each with the part of the text it
    // comes from.
    std::vector<TFormulaSpot> values;
    const auto merged = [](TFormulaSpot a, TFormulaSpot b) {
        const std::size_t from = std::min(a.Offset, b.Offset);
        return TFormulaSpot{from, std::max(a.Offset + a.Length, b.Offset + b.Length) - from};
    };
    for (std::size_t i = 0; i < spots.size(); ++i) {
        const unsigned char code = program[i].Code;
        const bool binary = IsOperator(code), unary = code == CodeNeg || IsFunction(code);
        if (values.size() < (binary ? 2u : unary ? 1u : 0u)) return spots[i];  // an operand missing
        if (binary) {
            const TFormulaSpot right = values.back();
            values.pop_back();
            values.back() = merged(merged(values.back(), right), spots[i]);
        } else if (unary) {
            values.back() = merged(values.back(), spots[i]);
        } else {
            values.push_back(spots[i]);
        }
    }
    if (values.empty()) return TFormulaSpot{0, Formula.size()};  // no value at all: "()"
    if (values.size() > 1) return values[1];                      // a value with no operator before it
    return std::nullopt;
}

