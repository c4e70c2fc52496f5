// A run host that records what a run asks of it, for the tests.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Run.h"

struct RecordingHost : RunHost {
    int Shown = 0, Repaints = 0;
    std::vector<std::string> Errors;
    std::vector<std::optional<Field>> ErrorFields;
    std::vector<std::string> Faults;
    std::vector<TFormulaPlace> Places;  // of the formula messages among Errors
    std::vector<TFaultCause> Causes;    // of the Faults

    void ShowFormulaError(const std::string& Message, const TFormulaPlace& Place) override {
        Places.push_back(Place);
        RunHost::ShowFormulaError(Message, Place);
    }
    void ShowFaultCause(const std::string& Text, const TFaultCause& Cause) override {
        Causes.push_back(Cause);
        RunHost::ShowFaultCause(Text, Cause);
    }

    void ShowView() override { ++Shown; }
    void RepaintView() override { ++Repaints; }
    void ShowError(const std::string& Message, std::optional<Field> BadField) override {
        Errors.push_back(Message);
        ErrorFields.push_back(BadField);
    }
    void ShowFault(const std::string& Text) override { Faults.push_back(Text); }

    // The first message or fault, "" when the run said nothing.
    std::string Said() const { return !Errors.empty() ? Errors.front() : !Faults.empty() ? Faults.front() : ""; }
};
