#include "Outputs.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "Printable.h"
#include "RenderOptions.h"
#include "Turning.h"

void ConsoleHost::ShowError(const std::string& Message, std::optional<Field> BadField) {
    std::string line = Message;
    if (BadField) line += " (" + OptionOf(*BadField) + ")";
    std::fprintf(stderr, "%s\n", line.c_str());
    Status = RunMessage;
}

void ConsoleHost::ShowFault(const std::string& Text) {
    std::fprintf(stderr, "%s\n", Text.c_str());
    Status = Fault;
}

namespace {

// Characters, not bytes, as a terminal shows them: UTF-8 continuation
// bytes do not count.
std::size_t CharactersIn(std::string_view Text) {
    return static_cast<std::size_t>(
        std::count_if(Text.begin(), Text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

}  // namespace

void ConsoleHost::ShowFormulaError(const std::string& Message, const TFormulaPlace& Place) {
    std::string where;
    if (Place.R && Place.S) {
        where = "at r = " + RoundedText(*Place.R, 6) + ", s = " + RoundedText(*Place.S, 6);
    } else if (Place.Text.empty()) {
        where = "empty";
    } else {
        const std::size_t offset = Place.Spot ? Place.Spot->Offset : 0;
        where = offset >= Place.Text.size()
                    ? "at the end"
                    : "at character " + std::to_string(CharactersIn(std::string_view(Place.Text).substr(0, offset)) + 1);
    }
    std::fprintf(stderr, "%s (%s, %s)\n", Message.c_str(), OptionOf(Place.Formula).c_str(), where.c_str());
    Status = RunMessage;
}

void ConsoleHost::ShowFaultCause(const std::string& Text, const TFaultCause& Cause) {
    ShowFault(Text);
    if (!Cause.Hint.empty()) std::fprintf(stderr, "%s\n", Cause.Hint.c_str());
}

std::string ConsoleHost::NameOf(Field f) const { return OptionOf(f); }

int WriteError(const std::string& Path, const std::string& Why) {
    const std::string name = Path == "-" ? "standard output" : Printable(Path);
    std::fprintf(stderr, "vorlane-render: cannot write %s: %s\n", name.c_str(), Why.c_str());
    return WriteFailed;
}

int ExitStatusOf(const TExportEnd& End, const std::string& Path, const ConsoleHost& Host) {
    switch (End.Kind) {
    case TExportEnd::Written:
        return Written;
    case TExportEnd::RunSaid:
        if (!End.Reason.empty()) {
            std::fprintf(stderr, "vorlane-render: %s\n", End.Reason.c_str());
            return RunMessage;
        }
        return Host.Status;
    case TExportEnd::Cancelled:
    case TExportEnd::WriteFailed:
        break;
    }
    return WriteError(Path, End.Reason);
}
