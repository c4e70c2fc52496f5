// The README and the manual pages say what the programs say: the formula
// reference word for word.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "Explanation.h"
#include "FormulaReference.h"
#include "Messages.h"
#include "SetupFile.h"

namespace {

std::string Source(const std::string& Path) {
    std::ifstream in(std::string(VORLANE_SOURCE_DIR) + "/" + Path, std::ios::binary);
    EXPECT_TRUE(in) << Path;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Roff as it reads: escapes undone, requests' quotes dropped.
std::string Unescaped(std::string Text) {
    const std::pair<std::string, std::string> escapes[] = {
        {"\\-", "-"}, {"\\(aq", "'"}, {"\\(->", "→"}, {"\\e", "\\"}, {"\\&", ""}};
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

// Every message of the run, in the README's table and both manual pages,
// with its English and its remedy as the boxes and vorlane-render say them.
TEST(Docs, EveryMessageIsTranslatedInTheReadmeAndTheManualPages) {
    const std::string readme = Source("README.md"), roff = Unescaped(Source("data/messages.roff"));
    ASSERT_EQ(MessageExplanations().size(), AllMessages.size());
    for (std::size_t i = 0; i < AllMessages.size(); ++i) {
        const TMessageExplanation& e = MessageExplanations()[i];
        EXPECT_EQ(e.Text, AllMessages[i]);
        const std::string row = "| " + *e.Text + " | " + e.English + " | " + e.Remedy + " |\n";
        EXPECT_NE(readme.find(row), std::string::npos) << row;
        const std::string entry = ".B \"" + *e.Text + "\"\n" + e.English + ". " + e.Remedy + "\n";
        EXPECT_NE(roff.find(entry), std::string::npos) << entry;
    }
    for (const char* page : {"data/vorlane.1.in", "data/vorlane-render.h2m"})
        EXPECT_NE(Source(page).find("@VORLANE_MESSAGES_ROFF@"), std::string::npos) << page;
    // The README's table is those rows, in the code's order, and no other.
    std::string table = "<!-- messages -->\n| Message | In English | What to do |\n|---|---|---|\n";
    for (const TMessageExplanation& e : MessageExplanations())
        table += "| " + *e.Text + " | " + e.English + " | " + e.Remedy + " |\n";
    EXPECT_NE(readme.find(table + "<!-- /messages -->"), std::string::npos) << table;
}

// Every setting a setup file keeps beside the panel's fields is an option
// the README names and a key the manual page's SETUP FILES lists.
TEST(Docs, EverySettingOfASetupFileIsDocumented) {
    const std::string readme = Source("README.md"), page = Source("data/vorlane-render.h2m");
    const std::size_t setupFiles = page.find("[SETUP FILES]"), next = page.find("\n[", setupFiles + 1);
    ASSERT_NE(setupFiles, std::string::npos);
    const std::string keys = page.substr(setupFiles, next - setupFiles);
    for (const TSetupKey& key : SetupKeys()) {
        if (!key.Set) continue;  // a panel field
        const std::string name(key.Name);
        EXPECT_NE(readme.find("`--" + name), std::string::npos) << name;
        std::string roff;
        for (const char c : name) roff += c == '-' ? std::string("\\-") : std::string(1, c);
        EXPECT_TRUE(keys.find(".BR " + roff + " ") != std::string::npos || keys.find(".BR " + roff + "\n") != std::string::npos ||
                    keys.find("( " + roff + " ,") != std::string::npos || keys.find(".B " + roff + "\n") != std::string::npos ||
                    keys.find("( " + roff + " ") != std::string::npos)
            << name;
    }
}
