#include "Outputs.h"

#include <unistd.h>

#include <cstdio>

#include "Printable.h"
#include "RenderOptions.h"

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

std::optional<std::string> WriteOutput(const std::string& Path, const TFileWriter& Write) {
    return Path == "-" ? WriteToDescriptor(STDOUT_FILENO, Write) : WriteFileSafely(Path, Write);
}

int WriteError(const std::string& Path, const std::string& Why) {
    const std::string name = Path == "-" ? "standard output" : Printable(Path);
    std::fprintf(stderr, "vorlane-render: cannot write %s: %s\n", name.c_str(), Why.c_str());
    return WriteFailed;
}
