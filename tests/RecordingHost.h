// A run host that records what a run tells it, for the tests.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Run.h"

struct RecordingHost : RunHost {
    int Repaints = 0;
    std::vector<TRunMessage> Told;  // every message, as told
    // The same, by kind: the error boxes' texts and fields to correct, the
    // places of the formula messages among them, the faults' texts and the
    // causes of the faults as CauseText says them.
    std::vector<std::string> Errors;
    std::vector<std::optional<Field>> ErrorFields;
    std::vector<TFormulaPlace> Places;
    std::vector<std::string> Faults;
    struct TCause {
        std::string Hint;
        std::optional<Field> BadField;
    };
    std::vector<TCause> Causes;

    std::vector<std::string> Notes;  // every note, as told

    void RepaintView() override { ++Repaints; }
    void Note(const std::string& Text) override { Notes.push_back(Text); }
    void Tell(const TRunMessage& Message) override {
        Told.push_back(Message);
        if (Message.Kind == TRunMessage::Fault) {
            Faults.push_back(Message.Text);
            Causes.push_back({CauseText(Message), Message.BadField});
            return;
        }
        Errors.push_back(Message.Text);
        ErrorFields.push_back(Message.BadField);
        if (Message.Place) Places.push_back(*Message.Place);
    }

    // The first message or fault, "" when the run said nothing.
    std::string Said() const { return Told.empty() ? "" : Told.front().Text; }
};
