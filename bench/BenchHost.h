// The benchmarks' run host: shows nothing, and stops the program at any
// message or fault, which would make the figures mean something else.
#pragma once

#include <cstdlib>

#include "Run.h"

struct BenchHost : NullHost {
    void Tell(const TRunMessage&) override { std::abort(); }
};
