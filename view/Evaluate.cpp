// Evaluation of compiled formulas, and its arithmetic routines.
#include <array>
#include <cfenv>
#include <cmath>
#include <numbers>

#include "Extended.h"
#include "Formula.h"

namespace {

// How many values each code takes off the value stack.
constexpr std::array<unsigned char, 256> MakeArity() {
    std::array<unsigned char, 256> arity{};
    for (const unsigned char c : {'+', '-', '*', '/', '^'}) arity[c] = 2;
    arity[CodeNeg] = 1;
    for (int c = CodeSin; c <= CodeFa; ++c) arity[c] = 1;
    return arity;
}
constexpr std::array<unsigned char, 256> Arity = MakeArity();

// Domain thresholds compare with the extended value nearest to 1e-15: the
// double nearest to 1e-15 lies just above it and passes.
constexpr Extended Threshold = 1e-15L;
constexpr Extended HalfPiX = std::numbers::pi_v<Extended> / 2;
constexpr double HalfPi = 1.5707963267948966;
constexpr double Pi = 3.141592653589793;

// Beyond this many factors repeated multiplication would take noticeable
// time per evaluation.
constexpr std::uint32_t MaxRepeatedProducts = 1024;

}  // namespace

namespace {

// The evaluation, with the memo where there is one.
double Evaluate(const TPostfixProgram& Program, const TFormulaLetters& Letters, TFunctionMemo* Memo,
                std::string& Message) {
    if (Message == Msg::BadExpression || Message == Msg::BadNumber) return 0;
    Message.clear();

    // A program pushes at most one value per item, so 256 entries suffice.
    std::array<double, ProgramSize> stack;
    int depth = 0;
    const auto fail = [&Message](const std::string& message) {
        Message = message;
        return 0.0;
    };

    const auto function = [Memo](TFunctionMemo::Function f, double x, auto compute) -> Extended {
        return Memo ? Memo->Get(f, x, compute) : compute(x);
    };
    const auto Sine = [&](double x) { return function(TFunctionMemo::Sin, x, [](double a) { return SinX(a); }); };
    const auto Cosine = [&](double x) { return function(TFunctionMemo::Cos, x, [](double a) { return CosX(a); }); };

    for (const TPostfixItem& item : Program) {
        const unsigned char code = item.Code;
        if (code == CodeEnd) break;
        if (depth < Arity[code]) return fail(Msg::EvalBadExpression);
        // Operators replace their left operand (end[-2]) by the result of
        // left op right (end[-1]); functions replace the top value (end[-1]).
        double* const end = stack.data() + depth;
        switch (code) {
        case CodeNumber: stack[depth++] = item.Value; break;
        case 'R': stack[depth++] = Letters.R; break;
        case 'S': stack[depth++] = Letters.S; break;
        case 'K': stack[depth++] = Letters.VarK; break;
        case 'N': stack[depth++] = Letters.VarN; break;
        case 'T': stack[depth++] = Letters.VarT; break;
        case 'X': stack[depth++] = Letters.VarX; break;
        case 'Y': stack[depth++] = Letters.VarY; break;
        case 'Z': stack[depth++] = Letters.VarZ; break;

        case '+': --depth; end[-2] = StoreFinite(Extended(end[-2]) + end[-1]); break;
        case '-': --depth; end[-2] = StoreFinite(Extended(end[-2]) - end[-1]); break;
        case '*': --depth; end[-2] = StoreFinite(Extended(end[-2]) * end[-1]); break;
        case '/':
            if (std::fabs(Extended(end[-1])) < Threshold) return fail(Msg::DivisionByZero);
            --depth;
            end[-2] = StoreFinite(Extended(end[-2]) / end[-1]);
            break;
        case '^': {
            const double a = end[-2], b = end[-1];
            --depth;
            const std::int32_t m = RoundToInt32(b);
            if (m == b) {
                end[-2] = IntPower(a, m);
            } else {
                if (a <= Threshold) return fail(Msg::BadPowerBase);
                end[-2] = StoreFinite(std::exp(b * std::log(Extended(a))));
            }
            break;
        }

        case CodeNeg: end[-1] = -end[-1]; break;
        case CodeSin: end[-1] = StoreFinite(Sine(end[-1])); break;
        case CodeCos: end[-1] = StoreFinite(Cosine(end[-1])); break;
        case CodeExp:
            end[-1] = StoreFinite(function(TFunctionMemo::Exp, end[-1], [](double x) { return std::exp(Extended(x)); }));
            break;
        case CodeLn:
            if (end[-1] <= Threshold) return fail(Msg::BadLogArgument);
            end[-1] = StoreFinite(function(TFunctionMemo::Ln, end[-1], [](double x) { return std::log(Extended(x)); }));
            break;
        case CodeArcTan:
            end[-1] = StoreFinite(function(TFunctionMemo::ArcTan, end[-1], [](double x) { return std::atan(Extended(x)); }));
            break;
        case CodeTan: {
            const Extended cosine = Cosine(end[-1]);
            if (std::fabs(cosine) <= Threshold) return fail(Msg::UndefinedTangent);
            end[-1] = StoreFinite(Sine(end[-1]) / cosine);
            break;
        }
        case CodeSqr: end[-1] = StoreFinite(Extended(end[-1]) * end[-1]); break;
        case CodeSqrt:
            if (end[-1] < 0) return fail(Msg::NegativeSqrt);
            end[-1] = StoreFinite(std::sqrt(Extended(end[-1])));
            break;
        case CodeAbs: end[-1] = std::fabs(end[-1]); break;
        case CodeArcSin: {
            const double x = end[-1];
            if (std::fabs(x) > 1) return fail(Msg::BadArcSin);
            if (x == 1) end[-1] = HalfPi;
            else if (x == -1) end[-1] = -HalfPi;
            else end[-1] = StoreFinite(std::atan(x / std::sqrt(1 - Extended(x) * x)));
            break;
        }
        case CodeArcCos: {
            const double x = end[-1];
            if (std::fabs(x) > 1) return fail(Msg::BadArcCos);
            if (x == 1) end[-1] = 0;
            else if (x == -1) end[-1] = Pi;
            else end[-1] = StoreFinite(HalfPiX - std::atan(x / std::sqrt(1 - Extended(x) * x)));
            break;
        }
        case CodeFa: {
            if (end[-1] < 0) return fail(Msg::BadFactorial);
            const std::int32_t m = RoundToInt32(end[-1]);
            if (m != end[-1]) return fail(Msg::BadFactorial);
            end[-1] = Factorial(m);
            break;
        }
        default:  // no compiled program holds any other code
            return fail(Msg::EvalBadExpression);
        }
    }

    if (depth != 1) {
        Message = Msg::EvalBadExpression;
        return depth > 0 ? stack[depth - 1] : 0;
    }
    return stack[0];
}

}  // namespace

double EvaluateProgram(const TPostfixProgram& Program, const TFormulaLetters& Letters, TFunctionMemo& Memo,
                       std::string& Message) {
    return Evaluate(Program, Letters, &Memo, Message);
}

double EvaluateProgram(const TPostfixProgram& Program, const TFormulaLetters& Letters, std::string& Message) {
    return Evaluate(Program, Letters, nullptr, Message);
}

double IntPower(double x, std::int32_t n) {
    const std::uint32_t count = n < 0 ? 0u - static_cast<std::uint32_t>(n) : static_cast<std::uint32_t>(n);
    double product = 1;
    if (count <= MaxRepeatedProducts) {
        // Rounded to a double after every factor, as the result is defined.
        for (std::uint32_t i = 0; i < count; ++i) product = StoreFinite(Extended(product) * x);
    } else {
        // Squaring: a handful of extended products, rounded once. While |x| > 1
        // no partial product exceeds the result, so an overflow on the way
        // means the result overflows too.
        Extended result = 1, base = x;
        for (std::uint32_t k = count;;) {
            if (k & 1) result = Checked(result * base);
            k >>= 1;
            if (k == 0) break;
            base = Checked(base * base);
        }
        product = StoreDouble(result);
    }
    // A product that underflowed to 0 makes this a division by zero.
    return n < 0 ? StoreFinite(1.0L / product) : product;
}

double Factorial(std::int32_t n) {
    // 171! is beyond the double range; the loop never runs longer than this.
    if (n > 170) RaiseFault(FE_OVERFLOW);
    Extended product = 1;
    for (std::int32_t k = 2; k <= n; ++k) product *= k;
    return StoreDouble(product);
}
