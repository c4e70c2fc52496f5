// The benchmarks' run host: shows nothing, and stops the program at any
// message or fault, which would make the figures mean something else.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

#include "Run.h"

struct NullHost : RunHost {
    void RepaintView() override {}
    void Tell(const TRunMessage&) override { std::abort(); }
};
