// cairo linked with the program (the window program and the tests): the
// table holds the functions themselves.
#include "CairoLibrary.h"

const TCairoLibrary& CairoLibrary() {
    static const TCairoLibrary table = [] {
        TCairoLibrary t;
#define VORLANE_TAKE(name) t.name = &::name;
        VORLANE_CAIRO_FUNCTIONS(VORLANE_TAKE)
#undef VORLANE_TAKE
        return t;
    }();
    return table;
}
