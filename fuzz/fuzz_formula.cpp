// Fuzzes the formula pipeline: any bytes as a typed formula, compiled, then
// evaluated at a few values of r and s. A message or a FloatingPointError is
// what bad input may give; a crash, a sanitizer report, a program or a result
// that breaks the evaluator's promises, or an evaluation that takes too long
// is a fault of the engine.
#include <time.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "Draw3D.h"
#include "Formula.h"

namespace {

// Values of r and s: ordinary ones, zero and a unit (where quotients,
// logarithms and powers have their edges), and magnitudes near the ends of
// the double range.
constexpr std::array<std::array<double, 2>, 6> Points{{
    {0, 0}, {1, -1}, {2, 3}, {-0.5, 6.279999999998836}, {1e10, -1e-10}, {-1e300, 0x1p-1074},
}};

// An evaluation runs at most 255 items, the longest of them 1024 products
// of a power: well under a millisecond. The bound leaves room for the
// sanitizers; CPU time of this thread, so waiting for a core does not count.
// A busy machine can still stretch one measurement (page faults, a cold
// cache, a preempted timer), so an evaluation over the bound is a finding
// only when it is over it every time it is run again.
constexpr double MaxEvaluationSeconds = 0.05;
constexpr int SlowConfirmations = 3;

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "fuzz_formula: %s\n", what);
    std::abort();
}

double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

bool IsCompiledCode(unsigned char code) {
    switch (code) {
    case CodeNumber:
    case 'R': case 'S': case 'K': case 'N': case 'T': case 'X': case 'Y': case 'Z':
    case '+': case '-': case '*': case '/': case '^':
        return true;
    default:
        return code >= CodeNeg && code <= CodeFa;
    }
}

// Compiled items up to the first end marker, then end markers of value 0
// only; numbers finite, every other item without a value.
void CheckProgram(const TPostfixProgram& program, bool compiled) {
    std::size_t i = 0;
    if (compiled) {
        for (; i < program.size() && program[i].Code != CodeEnd; ++i) {
            const TPostfixItem& item = program[i];
            if (!IsCompiledCode(item.Code)) Fail("a code that no program holds");
            if (item.Code == CodeNumber ? !std::isfinite(item.Value) : item.Value != 0)
                Fail("an item with a wrong value");
        }
        if (i == program.size()) Fail("a program without an end marker");
    }
    for (; i < program.size(); ++i)
        if (program[i].Code != CodeEnd || program[i].Value != 0) Fail("items after the end");
}

struct Outcome {
    double Value = 0;
    std::string Message;
    std::string Fault;
};

// One evaluation, and the thread CPU seconds it took.
Outcome EvaluateOnce(const TFormulaLetters& letters, TFunctionMemo& memo, const TPostfixProgram& program,
                     double& seconds) {
    Outcome o;
    const double start = ThreadSeconds();
    try {
        o.Value = EvaluateProgram(program, letters, memo, o.Message);
    } catch (const FloatingPointError& e) {
        o.Fault = e.what();
    }
    seconds = ThreadSeconds() - start;
    return o;
}

Outcome Evaluate(const TFormulaLetters& letters, TFunctionMemo& memo, const TPostfixProgram& program) {
    double seconds = 0;
    const Outcome o = EvaluateOnce(letters, memo, program, seconds);
    for (int again = 0; seconds > MaxEvaluationSeconds; ++again) {
        if (again == SlowConfirmations) Fail("an evaluation took too long, every time it ran");
        EvaluateOnce(letters, memo, program, seconds);
    }
    if (RaisedFaults()) Fail("an evaluation left a fault flag behind");
    if (!o.Fault.empty()) {
        if (!IsFaultText(o.Fault)) Fail("a fault with a text of its own");
    } else {
        if (o.Message.empty() && !std::isfinite(o.Value)) Fail("a result beyond the double range without a fault");
        if (!o.Message.empty() && (!IsMessage(o.Message) || o.Message == Msg::BadExpression ||
                                   o.Message == Msg::BadNumber || o.Message == Msg::BadLimits))
            Fail("an unknown evaluation message");
    }
    return o;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view formula(reinterpret_cast<const char*>(data), size);
    ClearFaults();  // as a run starts

    std::string message;
    TPostfixProgram program;
    try {
        program = CompileFormula(formula, message);
    } catch (const FloatingPointError& e) {
        // A number beyond the double range.
        if (std::string_view(e.what()) != FaultText::Overflow) Fail("compilation raised a fault other than overflow");
        if (RaisedFaults()) Fail("compilation left a fault flag behind");
        return 0;
    }
    if (RaisedFaults()) Fail("compilation left a fault flag behind");
    if (!message.empty() && message != Msg::BadExpression && message != Msg::BadNumber)
        Fail("an unknown compilation message");
    CheckProgram(program, message.empty());
    if (!message.empty()) return 0;

    TFunctionMemo memo;
    for (const auto& [r, s] : Points) {
        const TFormulaLetters letters{r, s};
        // The second evaluation finds the function values the first one
        // remembered: both must agree to the bit.
        const Outcome first = Evaluate(letters, memo, program), again = Evaluate(letters, memo, program);
        if (first.Message != again.Message || first.Fault != again.Fault ||
            std::memcmp(&first.Value, &again.Value, sizeof first.Value) != 0)
            Fail("a second evaluation at the same point differs");
    }
    return 0;
}
