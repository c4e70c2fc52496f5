// The formula language in one place, for people: every number form, letter,
// operator and function with its domain, the order in which operators bind,
// the length limit and examples. vorlane-render --formulas prints it, the
// window's Help → Formulas shows it; the manual pages and the README say the
// same.
#pragma once

#include <span>
#include <string>

struct TReferenceRow {
    const char* Item;     // as typed: "sqrt(x)", "+ -", "pi"
    const char* Meaning;  // what it is, with its domain where it has one
};

struct TReferenceSection {
    const char* Heading;
    const char* Lead;  // a sentence before the rows; may be empty
    std::span<const TReferenceRow> Rows;
};

std::span<const TReferenceSection> FormulaReference();

// The reference as plain text: headings, then items and meanings in two
// columns, lines of at most 79 characters.
std::string FormulaReferenceText();
