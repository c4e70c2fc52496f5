// The English under a run's message: its classic text stays as it is, and
// a line says what it means, where it arose and what to do about it:
// "Square root of a negative number, in z(r,s) at r = 0, s = -1.5. Choose
// limits where the formula is defined, or Undefined Points → Leave Out
// Their Cells (--undefined skip)." Every box of the window and
// vorlane-render's standard error show it.
#pragma once

#include <span>
#include <string>

#include "RunHost.h"

// One message of the run with its translation and its remedy.
struct TMessageExplanation {
    const std::string* Text;  // the classic text, byte for byte
    const char* English;      // what it says, as a sentence's start
    const char* Remedy;       // what to do, a sentence; empty where nothing helps
};

// Every message an error box of the run can show, in the order of
// AllMessages; "Chybne cislo" as a number field's message.
std::span<const TMessageExplanation> MessageExplanations();

// The explanation line of Message: "<English>, in <where>. <Remedy>", the
// fields named by Name (the panel's captions without one). A fault's line
// is its cause (CauseText); a message the table does not hold (the
// settings' own English ones) has none: empty.
std::string ExplanationOf(const TRunMessage& Message, const TFieldNamer& Name = {});

// Where in its formula a message arose, as the explanation says it: "at
// r = 0, s = -1.5", "at character 5" (counted in characters, not bytes),
// "at its end", "which is empty".
std::string WhereInFormula(const TFormulaPlace& Place);
