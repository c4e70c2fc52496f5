/*
 * Tests the formula engine from typed text to value. TranslateFormula upper-cases the formula,
 * folds names into single byte codes, marks unary minus and drops unary plus. NextToken reads a
 * number or a single code from that form. CompileFormula builds a fixed-size postfix program
 * padded with end markers, returning a message and, on request, the spot in the typed text.
 * EvaluateProgram runs the program for given letter values, optionally sharing a TFunctionMemo
 * across calls. Range faults come out as floating-point errors caught by FaultOf, domain errors as
 * messages, and the last tests compare the evaluator with direct C++ code.
 */
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <string>
#include <vector>

#include "Draw3D.h"
#include "Formula.h"
#include "FaultOf.h"

namespace {

// --- Translation ---------------------------------------------------------

TEST(TranslateFormula, AcceptedFormulasAndTheirBytes) {
    // Translation turns commas into points and PI into P, and drops a unary plus. A lone "+"
    // becomes empty. Malformed numbers such as "1..5" and misplaced operators such as ")R(" or
    // "R+" pass translation and are left to the compiler.
    struct Case { std::string formula, translated; };
    // "R^(\xC7" "2)" is split in two because a hex escape would otherwise swallow the following
    // digit 2.
    const Case cases[] = {
        {"sin(r)*(4+2*cos(s))", "\xC8(R)*(4+2*\xC9(S))"},
        {"r*s", "R*S"}, {"S^N", "S^N"}, {"S-R", "S-R"}, {"(R*S)", "(R*S)"},
        {"2,5*r", "2.5*R"}, {"PI*R", "P*R"}, {"2*PI", "2*P"}, {"PI2", "P2"}, {"EXP(1)", "\xCA(1)"},
        {"ln(k)+arctan(t)+tan(n)+sqr(y)+arcsin(z)+arccos(r)+fa(s)",
         "\xCB(K)+\xCC(T)+\xCD(N)+\xCE(Y)+\xD1(Z)+\xD2(R)+\xD3(S)"},
        {"sqrt(abs(x))", "\xCF(\xD0(X))"},
        {"0.5", "0.5"}, {"1..5", "1..5"}, {"1.2.3", "1.2.3"},
        {"R*(-S)", "R*(\xC7S)"}, {"R^(-2)", "R^(\xC7" "2)"},
        {"-R", "\xC7R"}, {"+R", "R"}, {"(+R)", "(R)"}, {"R-S", "R-S"}, {"-", "\xC7"}, {"+", ""},
        {")R(", ")R("}, {"2R", "2R"}, {"R+", "R+"}, {"*R", "*R"}, {"()", "()"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.formula);
        EXPECT_EQ(TranslateFormula(c.formula), c.translated);
    }
}

// Rejected inputs include blanks anywhere, run-together or unknown names (SINR, PIR, RS), a
// function name without its parenthesis, E as a constant or exponent, numbers that begin or end
// with a point, an operator right before a minus, unbalanced parentheses, unknown characters, and
// bytes already in translated form.
TEST(TranslateFormula, RejectedFormulas) {
    const char* const cases[] = {
        "", "s i n(r)", "R S", "SINR", "SIN", "SIN R", "PIR", "RS", "XY", "SQ(R)", "E", "1E5", "1E-5",
        "B", "I", "O", "Q", "A", "P", ".5", "5.", "R.5", "(.5)", "R*-S", "R^-2", "R+*S", "(R+)",
        "(R", "R)", "sin(r", "R;S", "R\xE4", "\xC8(R)",
    };
    for (const char* formula : cases) {
        SCOPED_TRACE(formula);
        EXPECT_EQ(TranslateFormula(formula), Msg::BadExpression);
    }
}

// --- Tokens --------------------------------------------------------------

TEST(NextToken, NumbersAndSingleCharacters) {
    // Positions are 1-based. Starting at 2 inside "12.5" reads the rest, 2.5, with length 3. An
    // operator or code comes back as its own byte and leaves value and length at -1. A number with
    // two points gives CodeBadNumber, and its length spans all its digits and points.
    struct Case { const char* text; int pos; unsigned char code; double value; int length; };
    const Case cases[] = {
        {"12.5+R", 1, CodeNumber, 12.5, 4},
        {"12.5+R", 2, CodeNumber, 2.5, 3},
        {"12.5+R", 5, '+', -1, -1},
        {"12.5+R", 6, 'R', -1, -1},
        {"\xC8(R)", 1, CodeSin, -1, -1},
        {"1.2.3*R", 1, CodeBadNumber, 0, 5},
        {"1..5", 1, CodeBadNumber, 0, 4},
        {"0.000000000000001", 1, CodeNumber, 1e-15, 17},
        {"000123", 1, CodeNumber, 123, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " at " + std::to_string(c.pos));
        unsigned char code = 0;
        double value = -1;
        int length = -1;
        ASSERT_TRUE(NextToken(c.text, c.pos, code, value, length));
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(length, c.length);
        if (c.code != CodeBadNumber) {
            EXPECT_EQ(value, c.value);
        }
    }
}

// Position 0, and any position past the last character, returns false and writes none of the
// outputs.
TEST(NextToken, NoTokenOutsideTheTextSetsNothing) {
    for (const int pos : {0, 4, 100}) {
        SCOPED_TRACE(pos);
        unsigned char code = 'q';
        double value = -1;
        int length = -1;
        EXPECT_FALSE(NextToken("R+S", pos, code, value, length));
        EXPECT_EQ(code, 'q');
        EXPECT_EQ(value, -1);
        EXPECT_EQ(length, -1);
    }
}

// A 1 followed by 309 zeros is 1e309, above the double maximum of about 1.8e308, so it overflows.
// With 308 zeros the value is exactly 1e308.
TEST(NextToken, NumberBeyondTheDoubleRangeIsOverflow) {
    unsigned char code = 0;
    double value = 0;
    int length = 0;
    for (const std::string& text : {std::string("1").append(309, '0'), std::string(6000, '9')}) {
        SCOPED_TRACE(text.size());
        EXPECT_EQ(FaultOf([&] { NextToken(text, 1, code, value, length); }), FaultText::Overflow);
    }
    EXPECT_EQ(FaultOf([&] { NextToken(std::string("1").append(308, '0'), 1, code, value, length); }), "");
    EXPECT_EQ(value, 1e308);
}

// --- Compilation ---------------------------------------------------------

// The compiled items as words ("R SIN 4 2 S COS * + *"); also checks that
// end markers of value 0 fill the rest and that only numbers carry a value.
std::string Postfix(const TPostfixProgram& program) {
    // This table is indexed by Code - CodeNeg, so its order must follow the codes from CodeNeg
    // through CodeFa.
    static const char* const functions[] = {"NEG", "SIN", "COS", "EXP", "LN", "ARCTAN", "TAN",
                                            "SQR", "SQRT", "ABS", "ARCSIN", "ARCCOS", "FA"};
    std::string words;
    std::size_t i = 0;
    for (; i < program.size() && program[i].Code != CodeEnd; ++i) {
        const TPostfixItem& item = program[i];
        if (!words.empty()) words += ' ';
        if (item.Code == CodeNumber) {
            char buffer[32];
            // to_chars writes the shortest form that reads back to the same double, so pi prints
            // as 3.141592653589793.
            words.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, item.Value).ptr);
            continue;
        }
        EXPECT_EQ(item.Value, 0) << "item " << i;
        if (item.Code >= CodeNeg && item.Code <= CodeFa)
            words += functions[item.Code - CodeNeg];
        else
            words += static_cast<char>(item.Code);
    }
    // At least one end marker must come before the array ends, and every slot after the first one
    // must also be an end marker of value 0.
    EXPECT_LT(i, program.size()) << "no end marker";
    for (; i < program.size(); ++i)
        EXPECT_TRUE(program[i].Code == CodeEnd && program[i].Value == 0) << "item " << i;
    return words;
}

// 2^3^2 groups to the left. Unary minus binds looser than ^ and *, but tighter than + (-R+S gives
// "R NEG S +"). Adjacent operands such as "2R" compile to two values with no operator. Such
// programs, and dangling operators, compile without a message and fail only when evaluated. "()"
// and "+" compile to empty programs.
TEST(CompileFormula, PostfixOrder) {
    struct Case { const char* formula; const char* postfix; };
    const Case cases[] = {
        {"sin(r)*(4+2*cos(s))", "R SIN 4 2 S COS * + *"},
        {"2^3^2", "2 3 ^ 2 ^"},
        {"-R^2", "R 2 ^ NEG"}, {"-2^2", "2 2 ^ NEG"}, {"-R*S", "R S * NEG"}, {"-R+S", "R NEG S +"},
        {"SIN(R)^2", "R SIN 2 ^"}, {"SIN(R)COS(S)", "R SIN S COS"}, {"((R))", "R"},
        {"R-S-T", "R S - T -"}, {"R/S*T", "R S / T *"}, {"R*(-S)", "R S NEG *"},
        {"2,5*K+N/Y^Z", "2.5 K * N Y Z ^ / +"}, {"sqrt(abs(x))", "X ABS SQRT"},
        {"PI", "3.141592653589793"}, {"2R", "2 R"}, {"2(R)", "2 R"}, {"PI2", "3.141592653589793 2"},
        {"R+", "R +"}, {"*R", "R *"}, {"(*R)", "R *"}, {"-", "NEG"}, {"()", ""}, {"+", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.formula);
        // The message starts non-empty to show that a successful compile clears it.
        std::string message = "left over";
        const TPostfixProgram program = CompileFormula(c.formula, message);
        EXPECT_EQ(message, "");
        EXPECT_EQ(Postfix(program), c.postfix);
    }
}

// "R+1..5*(" holds a bad number but ends in an open parenthesis, and the expression message is the
// one reported.
TEST(CompileFormula, Messages) {
    struct Case { std::string formula; std::string message; };
    const Case cases[] = {
        {"", Msg::BadExpression}, {"s i n(r)", Msg::BadExpression}, {"(R", Msg::BadExpression},
        {")R(", Msg::BadExpression}, {"(R))+(R", Msg::BadExpression},
        {"1.2.3", Msg::BadNumber}, {"1..5", Msg::BadNumber}, {"R+1..5*(", Msg::BadExpression},
        {"R*(1.2.3)", Msg::BadNumber},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.formula);
        std::string message;
        CompileFormula(c.formula, message);
        EXPECT_EQ(message, c.message);
    }
}

// prefix followed by text repeated.
std::string Repeat(const std::string& text, int times, const std::string& prefix = "");

// A message's spot is the offending character or token as typed: the
// translation's own checks, then the compiler's tokens traced back through
// the translated text (names folded to one code, a unary plus dropped).
TEST(CompileFormula, MessagesTellWhereTheyArose) {
    // Offset is a 0-based byte offset into the typed text, and Length is a byte count.
    // "R\xC3\xA4+S" marks both bytes of the UTF-8 character. "+1.2.3" counts the dropped plus,
    // giving offset 1. For a program that would grow too long, "-R" followed by 127 "+R" gives
    // {256, 0}: an empty spot at the end of the 256-character text.
    struct Case { std::string formula; std::string message; TFormulaSpot spot; };
    const Case cases[] = {
        {"", Msg::BadExpression, {0, 0}},
        {"s i n(r)", Msg::BadExpression, {1, 1}},
        {"R;S", Msg::BadExpression, {1, 1}},
        {"R\xC3\xA4+S", Msg::BadExpression, {1, 2}},  // a whole UTF-8 character
        {"R*-S", Msg::BadExpression, {1, 2}},
        {"(R+)", Msg::BadExpression, {2, 2}},
        {".5", Msg::BadExpression, {0, 1}},
        {"2*SINR", Msg::BadExpression, {2, 4}},
        {"abc", Msg::BadExpression, {0, 3}},
        {"2*r+e", Msg::BadExpression, {4, 1}},
        {"sin(r", Msg::BadExpression, {3, 1}},
        {"pi*(2+sqrt(2)", Msg::BadExpression, {3, 1}},
        {"R+1..5*(", Msg::BadExpression, {7, 1}},
        {")R(", Msg::BadExpression, {0, 1}},
        {"(R))+(R", Msg::BadExpression, {3, 1}},
        {"1.2.3", Msg::BadNumber, {0, 5}},
        {"R*(1.2.3)", Msg::BadNumber, {3, 5}},
        {"sin(1..5)", Msg::BadNumber, {4, 4}},
        {"+1.2.3", Msg::BadNumber, {1, 5}},
        {"(+R))", Msg::BadExpression, {4, 1}},
        {Repeat("(", 256) + Repeat(")", 256, "R"), Msg::BadExpression, {255, 1}},
        {Repeat("+R", 127, "-R"), Msg::BadExpression, {256, 0}},
        {Repeat("+R", 200, "R"), Msg::BadExpression, {256, 1}},  // the R that did not fit
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.formula.substr(0, 40));
        std::string message, plain;
        // Both fields start at 99 so each one is seen to be written.
        TFormulaSpot spot{99, 99};
        const TPostfixProgram program = CompileFormula(c.formula, message, &spot);
        EXPECT_EQ(message, c.message);
        EXPECT_EQ(spot.Offset, c.spot.Offset);
        EXPECT_EQ(spot.Length, c.spot.Length);
        // Asking where changes neither the message nor the program.
        const TPostfixProgram same = CompileFormula(c.formula, plain);
        EXPECT_EQ(plain, message);
        // Only the codes are compared, across all ProgramSize slots.
        for (int i = 0; i < ProgramSize; ++i) EXPECT_EQ(program[i].Code, same[i].Code);
    }

    // A formula that compiles leaves the spot alone.
    std::string message;
    TFormulaSpot spot{7, 7};
    CompileFormula("sin(r)*(4+2*cos(s))", message, &spot);
    EXPECT_EQ(message, "");
    EXPECT_EQ(spot, (TFormulaSpot{7, 7}));
}

// Returns prefix followed by text repeated times times. A count of zero or less gives just prefix.
std::string Repeat(const std::string& text, int times, const std::string& prefix) {
    std::string result = prefix;
    for (int i = 0; i < times; ++i) result += text;
    return result;
}

// "R" followed by 127 "+R" is 128 operands plus 127 operators, 255 items. A leading unary minus
// adds a NEG and makes 256, one too many. Each "(" is one pending entry and each "SIN(" is two, so
// 127 SIN( make 254 pending and 128 make 256.
TEST(CompileFormula, LimitsOfProgramAndStack) {
    struct Case { std::string formula; bool fits; };
    const Case cases[] = {
        {Repeat("+R", 127, "R"), true},         // 255 items
        {Repeat("+R", 127, "-R"), false},       // 256 items
        {Repeat("+R", 200, "R"), false},
        {Repeat("(", 255) + Repeat(")", 255, "R"), true},   // 255 pending entries
        {Repeat("(", 256) + Repeat(")", 256, "R"), false},
        {Repeat("SIN(", 127) + Repeat(")", 127, "R"), true},  // 254 pending
        {Repeat("SIN(", 128) + Repeat(")", 128, "R"), false}, // 256 pending
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.formula.size());
        std::string message;
        const TPostfixProgram program = CompileFormula(c.formula, message);
        EXPECT_EQ(message, c.fits ? "" : Msg::BadExpression);
        if (c.fits) Postfix(program);
    }

    // The full program ends with its last '+' at index 254 and the end marker at 255. With R =
    // 1.5, its 128 R's sum to 192. This overload takes no memo.
    std::string message;
    const TPostfixProgram full = CompileFormula(Repeat("+R", 127, "R"), message);
    EXPECT_EQ(full[254].Code, '+');
    EXPECT_EQ(full[255].Code, CodeEnd);
    EXPECT_EQ(EvaluateProgram(full, TFormulaLetters{1.5, 0}, message), 192);
}

// The 1e400 literal faults during compiling, before any message is written, so the message keeps
// its earlier text.
TEST(CompileFormula, NumberTooLargeForADoubleIsOverflow) {
    std::string message = "unchanged";
    EXPECT_EQ(FaultOf([&] { CompileFormula(std::string("R+1").append(400, '0'), message); }),
              FaultText::Overflow);
    EXPECT_EQ(message, "unchanged");
}

// --- Evaluation ----------------------------------------------------------

// Evaluations as a sampling makes them: one memo of function values for all.
class Evaluate : public ::testing::Test {
protected:
    // Each call clears the message, requires a clean compile, and evaluates with the fixture's
    // letters and its one shared memo. The evaluation's message is left in message.
    double Run(const std::string& formula) {
        message.clear();
        const TPostfixProgram program = CompileFormula(formula, message);
        EXPECT_EQ(message, "") << "compiling " << formula;
        return EvaluateProgram(program, letters, memo, message);
    }
    // R is 2 and S is 3. The other letters are zero, as "X+Y+Z+K+T+N" giving 0 shows.
    TFormulaLetters letters{2, 3};
    TFunctionMemo memo;
    std::string message;
};

TEST_F(Evaluate, Values) {
    struct Case { const char* formula; double value; };
    const Case cases[] = {
        {"R*S", 6}, {"R-S", -1}, {"R/S", static_cast<double>(2.0L / 3)}, {"X+Y+Z+K+T+N", 0},
        {"2^3^2", 64}, {"-2^2", -4}, {"(-2)^2", 4}, {"(-8)^3", -512}, {"0^0", 1}, {"0^2", 0},
        {"10^(-2)", 0.01}, {"2^0.5", 1.4142135623730951}, {"-R+S", 1}, {"-R*S", -6},
        {"1/0.000000000000001", static_cast<double>(1.0L / 1e-15)},
        {"0.000000000000001^0.5", static_cast<double>(std::exp(0.5L * std::log(Extended(1e-15))))},
        {"LN(1)", 0}, {"LN(0.000000000000001)", static_cast<double>(std::log(Extended(1e-15)))},
        {"EXP(0)", 1}, {"EXP(1)", static_cast<double>(std::exp(1.0L))}, {"EXP(-100000)", 0},
        {"SIN(0)", 0}, {"COS(0)", 1}, {"SIN(PI)", static_cast<double>(std::sin(Extended(3.141592653589793)))},
        {"SIN(10000000000000000000)", 0}, {"COS(10000000000000000000)", 0},
        {"TAN(0)", 0}, {"TAN(R)", static_cast<double>(std::sin(2.0L) / std::cos(2.0L))},
        {"ARCTAN(1)", 0.7853981633974483}, {"SQR(S)", 9}, {"SQRT(0)", 0}, {"SQRT(16)", 4}, {"ABS(-R)", 2},
        {"ARCSIN(1)", 1.5707963267948966}, {"ARCSIN(-1)", -1.5707963267948966}, {"ARCSIN(0)", 0},
        {"ARCSIN(0.5)", 0.5235987755982989}, {"ARCCOS(-1)", 3.141592653589793}, {"ARCCOS(1)", 0},
        {"ARCCOS(0)", 1.5707963267948966}, {"ARCCOS(0.5)", 1.0471975511965979},
        {"FA(0)", 1}, {"FA(1)", 1}, {"FA(5)", 120}, {"FA(13)", 6227020800}, {"FA(20)", 2432902008176640000},
        {"FA(22)", 1124000727777607680000.0}, {"FA(170)", 7.257415615307999e306}, {"FA(R+S)", 120},
        {"0.5^1074", 0x1p-1074}, {"(-1)^2001", -1}, {"(-1)^2000", 1}, {"0^5000", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.formula);
        EXPECT_EQ(Run(c.formula), c.value);
        EXPECT_EQ(message, "");
    }
    // A fixed decimal value, so the check does not rest only on the library's extended logarithm.
    EXPECT_NEAR(Run("LN(0.000000000000001)"), -34.5388, 1e-4);
}

// Dividing by 1e-16 counts as division by zero, while 1e-15 is allowed. Bases and logarithm
// arguments of 9e-16 are likewise refused, while 1e-15 works. TAN(1e19) is undefined because the
// cosine there is 0. Programs with adjacent operands or dangling operators fail here with
// EvalBadExpression.
TEST_F(Evaluate, Messages) {
    struct Case { const char* formula; std::string message; };
    const Case cases[] = {
        {"1/0", Msg::DivisionByZero}, {"1/0.0000000000000001", Msg::DivisionByZero},
        {"R/(S-3)", Msg::DivisionByZero},
        {"(-8)^(1/3)", Msg::BadPowerBase}, {"0^0.5", Msg::BadPowerBase},
        {"0.0000000000000009^0.5", Msg::BadPowerBase},
        {"LN(0)", Msg::BadLogArgument}, {"LN(-1)", Msg::BadLogArgument},
        {"LN(0.0000000000000009)", Msg::BadLogArgument},
        {"TAN(PI/2)", Msg::UndefinedTangent}, {"TAN(10000000000000000000)", Msg::UndefinedTangent},
        {"SQRT(-1)", Msg::NegativeSqrt},
        {"ARCSIN(1.0000001)", Msg::BadArcSin}, {"ARCSIN(-2)", Msg::BadArcSin},
        {"ARCCOS(1.0000001)", Msg::BadArcCos}, {"ARCCOS(-2)", Msg::BadArcCos},
        {"FA(2.5)", Msg::BadFactorial}, {"FA(-1)", Msg::BadFactorial}, {"FA(-3000000000)", Msg::BadFactorial},
        {"2R", Msg::EvalBadExpression}, {"PI2", Msg::EvalBadExpression},
        {"SIN(R)COS(S)", Msg::EvalBadExpression}, {"R+", Msg::EvalBadExpression},
        {"*R", Msg::EvalBadExpression}, {"(*R)", Msg::EvalBadExpression}, {"-", Msg::EvalBadExpression},
        {"()", Msg::EvalBadExpression}, {"+", Msg::EvalBadExpression},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.formula);
        Run(c.formula);
        EXPECT_EQ(message, c.message);
    }
    // The texts themselves, byte for byte.
    EXPECT_EQ(Msg::EvalBadExpression, "Chybn\xC3\xBD v\xC3\xBDraz");
    EXPECT_EQ(Msg::DivisionByZero, "D\xC4\x9Blen\xC3\xAD nulou");
    EXPECT_EQ(Msg::BadFactorial, "Nep\xC5\x99\xC3\xADpustn\xC3\xBD argument faktori\xC3\xA1lu");
}

// Exponents and factorial arguments past the 32-bit integer range, such as 3000000000, give the
// invalid fault rather than overflow. FA(2147483647) is still in that range, so it overflows
// instead.
TEST_F(Evaluate, FaultsBecomeFloatingPointErrors) {
    struct Case { const char* formula; const char* fault; };
    const Case cases[] = {
        {"EXP(1000)", FaultText::Overflow}, {"EXP(100000)", FaultText::Overflow},
        {"S+EXP(360*S^100)", FaultText::Overflow},
        {"10^400", FaultText::Overflow}, {"R^1024", FaultText::Overflow}, {"0.5^(-1025)", FaultText::Overflow},
        {"10^200*10^200", FaultText::Overflow}, {"SQR(10^200)", FaultText::Overflow},
        {"10^308+10^308", FaultText::Overflow}, {"-10^308-10^308", FaultText::Overflow},
        {"0^(-1)", FaultText::DivByZero}, {"0^(-2000)", FaultText::DivByZero},
        {"2^3000000000", FaultText::Invalid},
        {"FA(171)", FaultText::Overflow}, {"FA(2147483647)", FaultText::Overflow},
        {"FA(3000000000)", FaultText::Invalid},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.formula);
        // The second time the evaluator has remembered the function values
        // of the first: the fault must come again.
        for (int time = 1; time <= 2; ++time) {
            EXPECT_EQ(FaultOf([&] { Run(c.formula); }), c.fault) << "evaluation " << time;
            // After each fault, R+S must give 5 with no fault, so the flags were cleared.
            EXPECT_EQ(FaultOf([&] { EXPECT_EQ(Run("R+S"), 5); }), "") << "a fault leaves no flag behind";
        }
    }
}

TEST_F(Evaluate, LettersReadTheirValues) {
    struct Case { const char* letter; double TFormulaLetters::*field; };
    const Case cases[] = {
        {"R", &TFormulaLetters::R}, {"S", &TFormulaLetters::S}, {"K", &TFormulaLetters::VarK},
        {"N", &TFormulaLetters::VarN}, {"T", &TFormulaLetters::VarT}, {"X", &TFormulaLetters::VarX},
        {"Y", &TFormulaLetters::VarY}, {"Z", &TFormulaLetters::VarZ},
    };
    double value = 10;
    // Each letter gets a distinct value from 11 to 18, so reading the wrong field shows up.
    for (const Case& c : cases) letters.*c.field = ++value;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.letter);
        EXPECT_EQ(Run(c.letter), letters.*c.field);
    }
}

// The view's own operations forward to the engine: its R and S, every other
// letter 0, no memo.
TEST(ViewEvaluation, TheViewEvaluatesAtItsRAndS) {
    // The view supplies R = 2 and S = 3 with all other letters 0, so R*10+S+... gives 23. ln(s-3)
    // is ln 0, which gives the log-argument message.
    TDraw3D view;
    view.R = 2;
    view.S = 3;
    std::string message;
    const TPostfixProgram program = view.CompileFormula("R*10+S+K+N+T+X+Y+Z", message);
    ASSERT_EQ(message, "");
    EXPECT_EQ(view.EvaluateProgram(program, message), 23);
    EXPECT_EQ(message, "");
    const TPostfixProgram bad = view.CompileFormula("ln(s-3)", message);
    view.EvaluateProgram(bad, message);
    EXPECT_EQ(message, Msg::BadLogArgument);
}

// Entering with a compiler message means EvaluateProgram does not evaluate at all: EXP(1000)
// raises no fault, and the message stays. Any other message is cleared and evaluation proceeds.
TEST_F(Evaluate, CompilerMessageOnEntryStopsEvaluation) {
    const TPostfixProgram faulting = CompileFormula("EXP(1000)", message);
    for (const std::string& entry : {Msg::BadExpression, Msg::BadNumber}) {
        SCOPED_TRACE(entry);
        message = entry;
        EXPECT_EQ(FaultOf([&] { EvaluateProgram(faulting, letters, memo, message); }), "");
        EXPECT_EQ(message, entry);
    }
    const TPostfixProgram sum = CompileFormula("R+S", message);
    message = Msg::DivisionByZero;  // a message of an earlier evaluation is cleared
    EXPECT_EQ(EvaluateProgram(sum, letters, memo, message), 5);
    EXPECT_EQ(message, "");
}

// Up to an exponent of 1024, the expected value multiplies one factor at a time in extended
// precision and rounds to double after each factor. A negative exponent takes the reciprocal at
// the end. The last check shows the result differs from a single rounded pow.
TEST(IntPower, RoundsAfterEveryFactorUpTo1024) {
    struct Case { double x; std::int32_t n; };
    const Case cases[] = {{1.1, 1000}, {1.0000001, 1024}, {0.999, -1024}, {-3.7, 301}, {1.1, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "^" + std::to_string(c.n));
        double expected = 1;
        for (int i = 0; i < std::abs(c.n); ++i) expected = static_cast<double>(Extended(expected) * c.x);
        if (c.n < 0) expected = static_cast<double>(1.0L / expected);
        EXPECT_EQ(IntPower(c.x, c.n), expected);
    }
    EXPECT_NE(IntPower(1.1, 1000), static_cast<double>(std::pow(1.1L, 1000))) << "not a single rounding";
}

// Past 1024 the result is only compared within a few units of the last place against extended pow.
// 2^-1030 needs 1 over 2^1030, which overflows, while 0.5^1030 is an exact subnormal and
// 0.5^INT32_MAX underflows to 0 without a fault.
TEST(IntPower, SquaringBeyond1024) {
    struct Case { double x; std::int32_t n; };
    const Case cases[] = {{1.0001, 5000}, {0.9999, -5000}, {-1.00001, 100001}, {1 + 0x1p-52, 2147483647}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "^" + std::to_string(c.n));
        const double expected = static_cast<double>(std::pow(Extended(c.x), c.n));
        EXPECT_DOUBLE_EQ(IntPower(c.x, c.n), expected);
    }
    EXPECT_EQ(IntPower(0.5, 1030), 0x1p-1030);
    EXPECT_EQ(FaultOf([] { IntPower(2, -1030); }), FaultText::Overflow) << "1 over a product beyond the range";
    EXPECT_EQ(FaultOf([] { IntPower(-2, std::numeric_limits<std::int32_t>::min()); }), FaultText::Overflow);
    EXPECT_EQ(IntPower(0.5, std::numeric_limits<std::int32_t>::max()), 0);
}

// Beyond 22! the values are compared against tgamma(n+1) within a few units of the last place.
// Zero and negative arguments give 1, and 171! exceeds the double maximum.
TEST(Factorial, TrueValuesInTheDoubleRange) {
    Extended exact = 1;  // up to 22! the extended product is exact
    for (std::int32_t n = 1; n <= 170; ++n) {
        SCOPED_TRACE(n);
        if (n <= 22) {
            exact *= n;
            ASSERT_EQ(Factorial(n), static_cast<double>(exact));
        } else {
            ASSERT_DOUBLE_EQ(Factorial(n), static_cast<double>(std::tgamma(Extended(n) + 1)));
        }
    }
    EXPECT_EQ(Factorial(0), 1);
    EXPECT_EQ(Factorial(-5), 1);
    EXPECT_EQ(FaultOf([] { Factorial(171); }), FaultText::Overflow);
}

// --- Two paths -------------------------------------------------------------

// The default formulas written out in C++: each operation in extended
// precision, each result stored as a double, as the evaluator defines it.
double DefaultX(double r, double s) {
    // Each sine and cosine is stored as a double, then 2*cos, then 4 plus that, and finally the
    // product, rounding at every step as the evaluator does. Skipping one of these roundings could
    // change the last bit.
    const double sine = static_cast<double>(SinX(r)), cosine = static_cast<double>(CosX(s));
    const double sum = static_cast<double>(4.0L + static_cast<double>(2.0L * cosine));
    return static_cast<double>(Extended(sine) * sum);
}
double DefaultY(double r, double s) {
    const double cosR = static_cast<double>(CosX(r)), cosS = static_cast<double>(CosX(s));
    const double sum = static_cast<double>(4.0L + static_cast<double>(2.0L * cosS));
    return static_cast<double>(Extended(cosR) * sum);
}
// r is unused because the default Z formula reads only s.
double DefaultZ(double, double s) { return static_cast<double>(2.0L * static_cast<double>(SinX(s))); }

// A 61 by 61 grid runs r from -20 to about 20.7 and s from -15 to about 15.7, and requires exact
// equality at every point.
TEST(TwoPaths, DefaultFormulasMatchDirectCode) {
    struct Case { const char* formula; double (*direct)(double, double); };
    const Case cases[] = {
        {"sin(r)*(4+2*cos(s))", DefaultX}, {"cos(r)*(4+2*cos(s))", DefaultY}, {"2*sin(s)", DefaultZ},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.formula);
        std::string message;
        const TPostfixProgram program = CompileFormula(c.formula, message);
        ASSERT_EQ(message, "");
        TFunctionMemo memo;
        for (int i = 0; i <= 60; ++i) {
            for (int j = 0; j <= 60; ++j) {
                const TFormulaLetters at{-20 + i * 0.6789, -15 + j * 0.5123};
                const double value = EvaluateProgram(program, at, memo, message);
                ASSERT_EQ(message, "");
                ASSERT_EQ(value, c.direct(at.R, at.S)) << "r " << at.R << " s " << at.S;
            }
        }
    }
}

TEST(TwoPaths, RememberedFunctionValuesMatchFreshOnes) {
    // The memo remembers sin, cos, exp, ln and arctan by argument: with more
    // arguments than it keeps (it starts afresh), every value must still be
    // the one computed afresh, and functions sharing an argument stay apart.
    struct Case { const char* formula; Extended (*direct)(Extended); };
    const Case cases[] = {
        {"SIN(R)", SinX}, {"COS(R)", CosX}, {"EXP(R)", [](Extended x) { return std::exp(x); }},
        {"LN(R)", [](Extended x) { return std::log(x); }}, {"ARCTAN(R)", [](Extended x) { return std::atan(x); }},
    };
    std::string message;
    std::vector<TPostfixProgram> programs;
    for (const Case& c : cases) programs.push_back(CompileFormula(c.formula, message));
    TFunctionMemo memo;
    for (int round = 0; round < 2; ++round) {
        for (int i = 1; i <= 8000; ++i) {
            // R runs from 0.0137 to 109.6. Every value is positive, so LN is defined, and EXP
            // stays far below the double maximum.
            const TFormulaLetters at{i * 0.0137, 0};
            // All five functions are evaluated at the same argument in turn, so the memo must keep
            // their values apart.
            for (std::size_t k = 0; k < std::size(cases); ++k) {
                const double value = EvaluateProgram(programs[k], at, memo, message);
                ASSERT_EQ(message, "");
                ASSERT_EQ(value, static_cast<double>(cases[k].direct(at.R))) << cases[k].formula << " at " << at.R;
            }
        }
    }
}

}  // namespace
