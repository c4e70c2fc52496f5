// The text of the floating-point fault that calling f raises, or "" when it
// raises none.
#pragma once

#include <string>

#include "Extended.h"

template <class F>
std::string FaultOf(F&& f) {
    try {
        f();
    } catch (const FloatingPointError& e) {
        return e.what();
    }
    return "";
}
