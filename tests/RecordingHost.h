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
