// Fuzzes the reading of setup files: any bytes as a file's text. A text
// either reads, and then writes back as a file that reads to the same
// setup and whose settings apply, or gives one printable message that
// names the file and a line. The sanitizers catch the rest; an exception
// that escapes ends the target as it would end either program.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "Printable.h"
#include "SetupFile.h"

namespace {

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "fuzz_setup: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    TSetup setup;
    if (const auto failed = ReadSetupText(text, "s.json", setup)) {
        if (!failed->starts_with("s.json:")) Fail("a message that does not name the file");
        const std::size_t digits = failed->find_first_not_of("0123456789", 7);
        if (digits == 7 || digits == std::string::npos || failed->compare(digits, 2, ": ") != 0)
            Fail("a message without its line");
        if (Printable(*failed) != *failed) Fail("a message with a control character or a stray byte");
        for (const auto& field : setup.Fields)
            if (field) Fail("a failed read changed the setup");
        for (const auto& parameter : setup.Parameters)
            if (parameter) Fail("a failed read changed the setup's parameters");
        return 0;
    }
    TRenderSettings settings;
    if (ApplySetup(setup, settings)) Fail("a setting read from a file does not apply");
    std::string why;
    const std::optional<std::string> written = SetupText(setup, &why);
    if (!written) Fail("a setup read from a file cannot be written");
    TSetup again;
    if (ReadSetupText(*written, "again.json", again)) Fail("a written setup does not read back");
    if (again.Fields != setup.Fields || again.Size != setup.Size || again.Grid != setup.Grid ||
        again.Depth != setup.Depth || again.Smooth != setup.Smooth || again.Undefined != setup.Undefined ||
        again.Parameters != setup.Parameters || again.Version != setup.Version)
        Fail("a written setup reads back otherwise");
    return 0;
}
