/*
 * Holds the formula language's reference as constant tables of item and meaning rows, grouped into
 * headed sections, and renders them as plain text. FormulaReference hands out the sections as they
 * are. FormulaReferenceText writes an opening paragraph, then each heading, its indented lead if
 * it has one, and its rows in two columns. All prose passes through AppendWrapped, which breaks it
 * at blanks so that lines stay within LineWidth.
 */
#include "FormulaReference.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace {

// The tables and Sections have static storage, so the spans in Sections and the span
// FormulaReference returns stay valid for the whole program.
constexpr TReferenceRow Numbers[] = {
    {"2.5  2,5  0.001", "a number; \",\" is a decimal point too; no exponent (write 0.00001, not 1e-5)"},
    {"pi", "3.141592653589793"},
};

constexpr TReferenceRow Letters[] = {
    {"r  s", "the parameters, stepped from \"r from\" to \"r to\" and from \"s from\" to \"s to\""},
    {"k n t x y z", "the picture's own parameters (x here is not x(r,s)), given values by vorlane-render --set "
                    "t=0.5 or --animate t=0:2, the Parameters window's sliders (Ctrl+T), a setup file's "
                    "\"parameters\" or Python's parameters={\"t\": 0.5}; without a value a letter holds 0, and a "
                    "run that reads it says so in a note (\"t is 0 here (no value set)\")"},
};

constexpr TReferenceRow Operators[] = {
    {"( )", "parentheses group"},
    {"functions", "bind most tightly: sin(r)^2 is (sin r)^2"},
    {"^", "power, left to right: 2^3^2 is (2^3)^2 = 64. A whole exponent takes any base (0^0 is 1); a "
          "fractional one needs a base above 0"},
    {"*  /", "multiplication and division, left to right; a divisor closer to 0 than 1e-15 is a division by zero"},
    {"-x", "minus sign, only at the start or right after \"(\": -r^2 is -(r^2), -r+s is (-r)+s; write r*(-s), "
           "not r*-s"},
    {"+  -", "addition and subtraction, left to right"},
};

constexpr TReferenceRow Functions[] = {
    {"sin(x)  cos(x)", "sine and cosine, x in radians"},
    {"tan(x)", "tangent; undefined where cos x is 0 (pi/2 and every pi from there)"},
    {"arctan(x)", "arc tangent, from -pi/2 to pi/2"},
    {"arcsin(x)", "arc sine, x from -1 to 1"},
    {"arccos(x)", "arc cosine, x from -1 to 1"},
    {"exp(x)", "e to the power x"},
    {"ln(x)", "natural logarithm, x above 0 (from 1e-15)"},
    {"sqr(x)", "the SQUARE x*x, not the square root: sqr(3) is 9"},
    {"sqrt(x)", "square root, x at least 0: sqrt(9) is 3"},
    {"abs(x)", "absolute value"},
    {"fa(x)", "factorial x!, x a whole number from 0 to 170"},
};

constexpr TReferenceRow Examples[] = {
    {"sin(r)*(4+2*cos(s))", "x of the panel's torus"},
    {"sqr(r)-sqr(s)", "a saddle, with x = r and y = s"},
    {"sqrt(abs(r))", "functions nest"},
    {"2*r", "not 2r: a number and a letter need an operator between them"},
    {"2*pi", "not pi2"},
};

// The Length section has an empty span of rows, so its column is 0 and no row lines follow: only
// its heading and lead are printed.
constexpr TReferenceSection Sections[] = {
    {"Numbers", "", Numbers},
    {"Letters",
     "Letters may be typed in either case; blanks are not allowed anywhere in a formula.", Letters},
    {"Operators, from the tightest to the loosest", "", Operators},
    {"Functions", "Each name is followed by its argument in parentheses: sin(r), not sin r.", Functions},
    {"Length", "A formula compiles to at most 255 items (numbers, letters, operators and functions); a longer "
               "one is refused with \"Chybny vyraz\".", {}},
    {"Examples", "", Examples},
};

// LineWidth caps wrapped lines, Indent is the blanks before items and leads, and Gap is the least
// space between an item and its meaning.
constexpr std::size_t LineWidth = 79, Indent = 2, Gap = 2;

// Text broken at blanks into lines of at most Width characters, each after
// Margin blanks; the first line continues whatever precedes it.
void AppendWrapped(std::string& Out, std::string_view Text, std::size_t Column, std::size_t Margin) {
    // at tracks the column already reached, so the break test counts text written before the call,
    // such as an item before its meaning.
    std::size_t at = Column;
    bool first = true;
    while (!Text.empty()) {
        const std::size_t blank = Text.find(' ');
        const std::string_view word = Text.substr(0, blank);
        // The first word always stays where the line stands, even past LineWidth. A later word
        // breaks the line when it and its blank would pass 79: at column 75, a four-letter word
        // would reach 80, so it starts a new line at Margin.
        if (!first && at + 1 + word.size() > LineWidth) {
            Out += '\n';
            Out.append(Margin, ' ');
            at = Margin;
        } else if (!first) {
            Out += ' ';
            ++at;
        }
        Out += word;
        at += word.size();
        first = false;
        // With no blank left, the word was the rest of the text, so the whole view is consumed and
        // the loop ends.
        Text.remove_prefix(blank == std::string_view::npos ? Text.size() : blank + 1);
    }
}

}  // namespace

std::span<const TReferenceSection> FormulaReference() { return Sections; }

std::string FormulaReferenceText() {
    std::string out;
    // Column and margin are 0, so the intro starts at the line's beginning and its continuation
    // lines are not indented.
    AppendWrapped(out,
                  "The formula language of x(r,s), y(r,s) and z(r,s). Number fields take constant formulas too: "
                  "the same without letters (2*pi, sqrt(200)).",
                  0, 0);
    out += '\n';
    for (const TReferenceSection& section : Sections) {
        out += '\n';
        out += section.Heading;
        out += '\n';
        // The lead is tested by its first character, so every section needs a non-null Lead, with
        // "" meaning none.
        if (*section.Lead) {
            out.append(Indent, ' ');
            AppendWrapped(out, section.Lead, Indent, Indent);
            out += '\n';
        }
        std::size_t column = 0;
        for (const TReferenceRow& row : section.Rows) column = std::max(column, std::strlen(row.Item));
        // Meanings start after the longest item, capped at 22 characters. Functions' longest item,
        // "sin(x)  cos(x)", has 14, so its margin is 2 + 14 + 2 = 18.
        column = std::min<std::size_t>(column, 22);
        const std::size_t margin = Indent + column + Gap;
        for (const TReferenceRow& row : section.Rows) {
            out.append(Indent, ' ');
            out += row.Item;
            const std::size_t used = Indent + std::strlen(row.Item);
            // Only items longer than the cap reach this branch. One of 25 characters uses 27
            // columns, and 27 + 2 > 26, so its meaning starts on the next line at column 26.
            if (used + Gap > margin) {
                // A long item takes its own line.
                out += '\n';
                out.append(margin, ' ');
            } else {
                // A shorter item is padded out to the margin: "fa(x)" uses 7 columns, so it gets
                // 11 blanks before its meaning.
                out.append(margin - used, ' ');
            }
            AppendWrapped(out, row.Meaning, margin, margin);
            out += '\n';
        }
    }
    return out;
}
