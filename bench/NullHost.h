// The benchmarks' run host: shows nothing, and stops the program at any
// message or fault, which would make the figures mean something else.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

#include "Run.h"

struct NullHost : RunHost {
    void ShowView() override {}
    void RepaintView() override {}
    void ShowError(const std::string&, std::optional<Field>) override { std::abort(); }
    void ShowFault(const std::string&) override { std::abort(); }
};
