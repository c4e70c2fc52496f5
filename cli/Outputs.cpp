/*
 * Formats the run's messages, its notes, write failures and printability findings for standard
 * error, and turns an export's end into an exit status. ConsoleHost records in Status the kind of
 * the last message it was told. ExitStatusOf returns that status when the run stopped with a
 * message but no reason of its own. Places in a formula are counted in characters, as a terminal
 * shows them, not in bytes.
 */
#include "Outputs.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "EndSignals.h"
#include "Explanation.h"
#include "Printable.h"
#include "RenderOptions.h"
#include "Turning.h"

namespace {

// Characters, not bytes, as a terminal shows them: UTF-8 continuation
// bytes do not count.
std::size_t CharactersIn(std::string_view Text) {
    // Counts each byte whose top two bits are not 10: ASCII bytes and lead bytes count,
    // continuation bytes (10xxxxxx) do not.
    return static_cast<std::size_t>(
        std::count_if(Text.begin(), Text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

}  // namespace

std::string WhereIn(const TFormulaPlace& Place) {
    // A place inside an evaluation, with both r and s known, is shown by those values instead of a
    // position in the text.
    if (Place.R && Place.S) return "at r = " + RoundedText(*Place.R, 6) + ", s = " + RoundedText(*Place.S, 6);
    if (Place.Text.empty()) return "empty";
    const std::size_t offset = Place.Spot ? Place.Spot->Offset : 0;
    if (offset >= Place.Text.size()) return "at the end";
    // One-based: offset 0 is "at character 1". In "é+x" at byte offset 3, the two bytes of é count
    // once, which gives "at character 3".
    return "at character " + std::to_string(CharactersIn(std::string_view(Place.Text).substr(0, offset)) + 1);
}

// The option that gave the formula: "--x", or "--color-by c(r,s)".
std::string FormulaOption(const TFormulaPlace& Place) {
    return Place.ColorFormula ? "--color-by " + std::string(ColorFormulaName) : OptionOf(Place.Formula);
}

void ConsoleHost::Tell(const TRunMessage& Message) {
    // A fault is printed without its formula place; its cause follows on a separate line, and the
    // status becomes Fault.
    if (Message.Kind == TRunMessage::Fault) {
        std::fprintf(stderr, "%s\n", Message.Text.c_str());
        const std::string cause = CauseText(Message, OptionOf);
        if (!cause.empty()) std::fprintf(stderr, "%s\n", cause.c_str());
        Status = Fault;
        return;
    }
    std::string line = Message.Text;
    if (Message.Place)
        line += " (" + FormulaOption(*Message.Place) + ", " + WhereIn(*Message.Place) + ")";
    else if (Message.BadField)
        line += " (" + OptionOf(*Message.BadField) + ")";
    std::fprintf(stderr, "%s\n", line.c_str());
    const std::string explanation = ExplanationOf(Message, OptionOf);
    if (!explanation.empty()) std::fprintf(stderr, "%s\n", explanation.c_str());
    Status = RunMessage;
}

std::string NoteLine(const std::string& Note) {
    std::string line = "vorlane-render: " + Note;
    // A letter's note: how to give it a value.
    if (Note.size() > 2 && Note[1] == ' ') line += "; --set " + Note.substr(0, 1) + "=VALUE gives it one";
    return line;
}

void ConsoleHost::Note(const std::string& Text) {
    if (!Quiet) std::fprintf(stderr, "%s\n", NoteLine(Text).c_str());
}

int WriteError(const std::string& Path, const std::string& Why) {
    // Not a failure of its own: the write was cancelled to end the process.
    if (const int signal = EndSignal()) EndBySignal(signal);
    // The same naming is used by PrintReport: "-" is shown as standard output.
    const std::string name = Path == "-" ? "standard output" : Printable(Path);
    std::fprintf(stderr, "vorlane-render: cannot write %s: %s\n", name.c_str(), Why.c_str());
    return WriteFailed;
}

void PrintReport(const TPrintReport& Report, const std::string& Path, bool Quiet) {
    const std::string name = Path == "-" ? "standard output" : Printable(Path);
    for (const TPrintFinding& finding : Report)
        if (finding.Warning || !Quiet) std::fprintf(stderr, "%s: %s\n", name.c_str(), LineOf(finding).c_str());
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
        // The run's own message was already printed by the host, whose status decides.
        return Host.Status;
    case TExportEnd::Refused:
        std::fprintf(stderr, "vorlane-render: %s\n", End.Reason.c_str());
        return Fault;
    case TExportEnd::Unprintable:
        std::fprintf(stderr, "vorlane-render: --strict: nothing written, as the printability report warns\n");
        return NotPrintable;
    case TExportEnd::Cancelled:
    // Both a cancelled write and a failed write go to WriteError, which first looks for a pending
    // end signal.
    case TExportEnd::WriteFailed:
        break;
    }
    return WriteError(Path, End.Reason);
}
