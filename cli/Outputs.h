// What every kind of output of vorlane-render shares: the exit statuses and
// the host that prints the run's messages.
#pragma once

#include <optional>
#include <string>

#include "AtomicFile.h"
#include "Exports.h"
#include "Fields.h"
#include "Run.h"

enum ExitStatus { Written = 0, RunMessage = 1, Usage = 2, Fault = 3, WriteFailed = 4, NotPrintable = 5 };

// Prints the run's messages on standard error, fields named by their
// options; the last one decides the exit status. A formula's message says
// where: "Chybny vyraz (--z, at character 5)", or an evaluation's r and s;
// a number field's names it ("Chybne cislo (--x1)"); a fault's cause
// follows on a line of its own.
// Notes are printed too ("vorlane-render: t is 0 here (no value set); ..."),
// unless Quiet; they change no exit status.
class ConsoleHost : public RunHost {
public:
    int Status = Written;
    bool Quiet = false;
    void RepaintView() override {}
    void Tell(const TRunMessage& Message) override;
    void Note(const std::string& Text) override;
};

// The line a note is printed as, the way to give the letter a value after it.
std::string NoteLine(const std::string& Note);

// Where in its formula a message arose: "at character 5", "at the end",
// "empty", or the evaluation's "at r = 1.5, s = 0.25".
std::string WhereIn(const TFormulaPlace& Place);

// Reports a write that failed and gives its exit status.
int WriteError(const std::string& Path, const std::string& Why);

// Prints a mesh's printability report, a finding a line after the name of
// the file ("standard output" for -); Quiet prints the warnings only.
void PrintReport(const TPrintReport& Report, const std::string& Path, bool Quiet);

// The exit status of an export to Path, with what is left to print: a
// failed write, a strict mesh's refusal, or a reason of its own where the
// run said nothing.
int ExitStatusOf(const TExportEnd& End, const std::string& Path, const ConsoleHost& Host);
