// What every kind of output of vorlane-render shares: the exit statuses and
// the host that prints the run's messages.
#pragma once

#include <optional>
#include <string>

#include "AtomicFile.h"
#include "Exports.h"
#include "Fields.h"
#include "Run.h"

enum ExitStatus { Written = 0, RunMessage = 1, Usage = 2, Fault = 3, WriteFailed = 4 };

// Prints the run's messages on standard error; the last one decides the
// exit status.
class ConsoleHost : public RunHost {
public:
    int Status = Written;
    void ShowView() override {}
    void RepaintView() override {}
    void ShowError(const std::string& Message, std::optional<Field> BadField) override;
    void ShowFault(const std::string& Text) override;
    // "Chybny vyraz (--z, at character 5)"; an evaluation's r and s.
    void ShowFormulaError(const std::string& Message, const TFormulaPlace& Place) override;
    // The fault's text, and its cause on a line of its own.
    void ShowFaultCause(const std::string& Text, const TFaultCause& Cause) override;
    // Fields are named by their options.
    std::string NameOf(Field f) const override;
};

// Reports a write that failed and gives its exit status.
int WriteError(const std::string& Path, const std::string& Why);

// The exit status of an export to Path, with what is left to print: a
// failed write, or a reason of its own where the run said nothing.
int ExitStatusOf(const TExportEnd& End, const std::string& Path, const ConsoleHost& Host);
