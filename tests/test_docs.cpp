// The README and the manual pages say what the programs say: the formula
// reference word for word.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "FormulaReference.h"

namespace {

std::string Source(const std::string& Path) {
    std::ifstream in(std::string(VORLANE_SOURCE_DIR) + "/" + Path, std::ios::binary);
    EXPECT_TRUE(in) << Path;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Roff as it reads: escapes undone, requests' quotes dropped.
std::string Unescaped(std::string Text) {
    const std::pair<std::string, std::string> escapes[] = {{"\\-", "-"}, {"\\(aq", "'"}, {"\\e", "\\"}, {"\\&", ""}};
    for (const auto& [from, to] : escapes)
        for (std::size_t at = 0; (at = Text.find(from, at)) != std::string::npos; at += to.size())
            Text.replace(at, from.size(), to);
    return Text;
}

}  // namespace

TEST(Docs, TheReadmeHoldsTheFormulaReferenceAsPrinted) {
    EXPECT_NE(Source("README.md").find("```\n" + FormulaReferenceText() + "```\n"), std::string::npos)
        << "paste the output of vorlane-render --formulas into the README";
}

TEST(Docs, BothManualPagesHoldEveryRowOfTheFormulaReference) {
    const std::string roff = Unescaped(Source("data/formulas.roff"));
    for (const TReferenceSection& section : FormulaReference()) {
        EXPECT_NE(roff.find(".SS \"" + std::string(section.Heading) + "\""), std::string::npos) << section.Heading;
        if (*section.Lead) {
            EXPECT_NE(roff.find(std::string(section.Lead) + "\n"), std::string::npos) << section.Lead;
        }
        for (const TReferenceRow& row : section.Rows)
            EXPECT_NE(roff.find(".B \"" + std::string(row.Item) + "\"\n" + row.Meaning + "\n"), std::string::npos)
                << row.Item;
    }
    for (const char* page : {"data/vorlane.1.in", "data/vorlane-render.h2m"})
        EXPECT_NE(Source(page).find("@VORLANE_FORMULAS_ROFF@"), std::string::npos) << page;
}
