// cairo loaded when the first vector picture is made (vorlane-render).
#include <dlfcn.h>

#include "CairoLibrary.h"

namespace {

TCairoLibrary Load() {
    TCairoLibrary table;
    // RTLD_NOW resolves every symbol at load time. On failure, Failed holds dlerror's text and
    // every pointer stays null.
    void* library = ::dlopen("libcairo.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        table.Failed = ::dlerror();
        return table;
    }
// Every name is looked up even after one is missing; Failed keeps the first missing name.
#define VORLANE_LOAD(name)                                                                \
    table.name = reinterpret_cast<decltype(&::name)>(::dlsym(library, #name));            \
    if (!table.name && table.Failed.empty()) table.Failed = std::string("libcairo.so.2 has no ") + #name;
    VORLANE_CAIRO_FUNCTIONS(VORLANE_LOAD)
#undef VORLANE_LOAD
    return table;
}

}  // namespace

const TCairoLibrary& CairoLibrary() {
    // A function-local static, so the library is loaded at most once.
    static const TCairoLibrary table = Load();
    return table;
}
