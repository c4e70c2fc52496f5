// The exports every program shares: what each writes, its progress, and
// cancelling, which leaves no file behind.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "Exports.h"
#include "PictureFiles.h"
#include "RecordingHost.h"
#include "TempFolder.h"

namespace fs = std::filesystem;

namespace {

// Fixture built on TempFolder: each test writes under Dir and uses Names() being empty to show
// that no file was left in the folder.
class Exports : public TempFolder {};

using TExport = std::function<TExportEnd(const std::string& Path, RunHost&, const TExportProgress&)>;

// One row of the table: a label for SCOPED_TRACE, the file name written under Dir, and a call that
// runs one export format with the given path, host and progress callback.
struct Kind {
    const char* Name;
    const char* File;
    TExport Export;
};

// A 120 x 90 render keeps every export quick; the picture test below draws the run at the same
// size so it can compare pixel for pixel.
TRenderSettings Small() {
    TRenderSettings s;
    s.Width = 120;
    s.Height = 90;
    return s;
}

// The four formats share every test through this table; the entries differ only in the output
// format and the settings or options they pass to Export.
const Kind Kinds[] = {
    {"picture", "a.png",
     [](const std::string& p, RunHost& h, const TExportProgress& r) {
         return Export(p, TOutputFormat::Png, {}, DefaultPanelTexts(), Small(), h, r);
     }},
    {"vector", "a.svg",
     [](const std::string& p, RunHost& h, const TExportProgress& r) {
         TRenderSettings s = Small();
         s.Columns = 160;  // enough triangles for a report on the way
         s.Cells = 40;
         return Export(p, TOutputFormat::Svg, {}, DefaultPanelTexts(), s, h, r);
     }},
    {"mesh", "a.stl",
     [](const std::string& p, RunHost& h, const TExportProgress& r) {
         return Export(p, TOutputFormat::Stl, {}, DefaultPanelTexts(), Small(), h, r);
     }},
    {"turntable", "a.gif",
     [](const std::string& p, RunHost& h, const TExportProgress& r) {
         // Four frames keep the turntable's export short.
         TExportOptions o;
         o.Frames = 4;
         return Export(p, TOutputFormat::Gif, o, DefaultPanelTexts(), Small(), h, r);
     }},
};

// Every format must end Written with nothing said by the host and its file present. Its reports
// must never decrease, with the first at least 0 and the last at most 1; the callback always
// answers true, so no export is cancelled here.
TEST_F(Exports, EachReportsItsProgressAndWritesItsFile) {
    for (const Kind& k : Kinds) {
        SCOPED_TRACE(k.Name);
        RecordingHost host;
        std::vector<double> reports;
        const fs::path file = Dir / k.File;
        const TExportEnd end = k.Export(file.string(), host, [&](double done) {
            reports.push_back(done);
            return true;
        });
        EXPECT_EQ(end.Kind, TExportEnd::Written) << end.Reason;
        EXPECT_EQ(host.Said(), "");
        EXPECT_TRUE(fs::exists(file));
        ASSERT_FALSE(reports.empty());
        EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
        EXPECT_GE(reports.front(), 0);
        EXPECT_LE(reports.back(), 1);
    }
}

// The callback answers true to the first report and false to the second (++asked gives 1, then 2),
// so each format must cancel at its second report, ask no more, and leave the folder empty.
TEST_F(Exports, CancellingLeavesNoFile) {
    for (const Kind& k : Kinds) {
        SCOPED_TRACE(k.Name);
        RecordingHost host;
        int asked = 0;
        const TExportEnd end = k.Export((Dir / k.File).string(), host, [&](double) { return ++asked < 2; });
        EXPECT_EQ(end.Kind, TExportEnd::Cancelled);
        EXPECT_EQ(asked, 2) << "no report after the one that cancelled";
        EXPECT_EQ(host.Said(), "");
        // The streamed front() names the leftover file; gtest evaluates it only when the
        // expectation fails, that is, when the folder is not empty.
        EXPECT_TRUE(Names().empty()) << Names().front();
    }
}

// The file's writing asks the progress too (PNG's compression of a large
// picture takes seconds): the last report comes while the temporary file is
// written, and cancelling there leaves no file either.
TEST_F(Exports, CancellingWhileTheFileIsWrittenLeavesNoFile) {
    // A whole export into a scratch subfolder first counts how many reports the format makes; the
    // scratch folder is then removed so that Names() sees only the second export.
    for (const Kind& k : Kinds) {
        SCOPED_TRACE(k.Name);
        RecordingHost host;
        int reports = 0;
        fs::create_directory(Dir / "whole");
        ASSERT_EQ(k.Export((Dir / "whole" / k.File).string(), host, [&](double) { return ++reports > 0; }).Kind,
                  TExportEnd::Written);
        fs::remove_all(Dir / "whole");
        int asked = 0;
        bool writing = false;
        // The second export answers true until its last report, then notes whether a dot-named
        // temporary file is already in Dir and cancels there. For example, if the whole run gave 5
        // reports, reports 1 to 4 continue and the fifth cancels.
        const TExportEnd end = k.Export((Dir / k.File).string(), host, [&](double) {
            if (++asked < reports) return true;
            writing = !Names().empty() && Names().front().starts_with(".");
            return false;
        });
        EXPECT_TRUE(writing) << "the last report came before the file was begun";
        EXPECT_EQ(end.Kind, TExportEnd::Cancelled);
        EXPECT_TRUE(Names().empty()) << Names().front();
    }
}

// In the z formula, "ln(s-10)" raises the log-argument message while sampling, so the export ends
// RunSaid, the host holds that single error, and nothing is written.
TEST_F(Exports, ARunMessageEndsTheExportWithoutAFile) {
    PanelTexts texts = DefaultPanelTexts();
    texts[Field::RovZ] = "ln(s-10)";
    RecordingHost host;
    const TExportEnd end =
        Export((Dir / "a.png").string(), TOutputFormat::Png, {}, texts, Small(), host, [](double) { return true; });
    EXPECT_EQ(end.Kind, TExportEnd::RunSaid);
    EXPECT_EQ(host.Errors, std::vector<std::string>{Msg::BadLogArgument});
    EXPECT_TRUE(Names().empty());
}

// The written PNG must equal a direct Plocha run on a 120 x 90 view with the same texts and
// settings; this Export call passes no progress callback.
TEST_F(Exports, APictureIsTheRunsPictureAtItsSize) {
    RecordingHost host;
    const fs::path file = Dir / "a.png";
    ASSERT_EQ(Export(file.string(), TOutputFormat::Png, {}, DefaultPanelTexts(), Small(), host).Kind,
              TExportEnd::Written);
    TDraw3D view;
    view.SetViewSize(120, 90);
    Plocha(view, DefaultPanelTexts(), host, Small());
    const auto written = ReadPng(file.string());
    ASSERT_TRUE(written);
    EXPECT_EQ(*written, PictureOf(view));
}

}  // namespace
