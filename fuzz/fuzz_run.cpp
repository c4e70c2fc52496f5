// Fuzzes the whole run behind Start: the bytes, split at line feeds, are the
// panel's 19 field texts in reading order (fields beyond the given lines
// keep their defaults, lines beyond the 19th are ignored). A line feed is
// the separator because no field takes one. The run paints into a 500 x 500
// surface and talks to a host that records and checks what it is asked.
// The sanitizers catch any write outside QuadBuffer and the surface;
// libFuzzer's -timeout catches a run that does not end.
//
// The Y2 field the panel derives from X1, X2 and Y1 is fuzzed on the way. A
// 20th line chooses render settings (exact depth, smoothing, a grid, skipped
// undefined points, a picture size) and, with a last word "mesh", builds
// the sampled surface's mesh as well.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "Mesh.h"
#include "Run.h"

namespace {

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "fuzz_run: %s\n", what);
    std::abort();
}

// A fault box shows a fault's text with a full stop.
bool IsFaultBox(std::string_view text) {
    return !text.empty() && text.back() == '.' && IsFaultText(text.substr(0, text.size() - 1));
}

// A run shows at most one box, and repaints only before it; a number field
// is refused before anything is painted.
class CheckingHost : public RunHost {
public:
    bool Repainted = false;
    int Boxes = 0;
    void RepaintView() override {
        if (Boxes) Fail("a repaint after a box");
        Repainted = true;
    }
    void Tell(const TRunMessage& Said) override {
        if (++Boxes > 1) Fail("a second box");
        if (Said.Kind == TRunMessage::Fault) {
            if (!IsFaultBox(Said.Text)) Fail("a fault box with an unknown text");
            return;
        }
        if (!IsMessage(Said.Text)) Fail("an error box with an unknown message");
        if (Said.Place && Said.BadField != Said.Place->Formula) Fail("a formula's message naming another field");
        if (Said.BadField && !Said.Place) {
            if (Said.Text != Msg::BadNumber) Fail("a field's box without \"Chybne cislo\"");
            if (Repainted) Fail("a number field refused after a repaint");
        }
    }
};

std::string_view NextLine(std::string_view& bytes) {
    const std::size_t end = bytes.find('\n');
    const std::string_view line = bytes.substr(0, end);
    bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
    return line;
}

PanelTexts Split(std::string_view& bytes) {
    PanelTexts texts = DefaultPanelTexts();
    for (const Field field : AllFields) {
        if (bytes.empty()) break;
        texts[field] = NextLine(bytes);
    }
    return texts;
}

// A 20th line holds render settings, separated by blanks: depth, smoothing,
// grid, undefined points, size, and "mesh" to build the mesh. Texts that are
// not values leave the setting as it is (their readers are fuzzed on the
// way). The grid and the picture are kept small enough that a run stays in
// the milliseconds.
TRenderSettings SettingsOf(std::string_view line, bool& Mesh) {
    TRenderSettings settings;
    std::optional<std::string> (*const readers[])(TRenderSettings&, std::string_view) = {
        SetDepth, SetSmooth, SetGrid, SetUndefined, SetSize};
    for (const auto read : readers) {
        const std::size_t blank = line.find(' ');
        const std::string_view word = line.substr(0, blank);
        TRenderSettings tried = settings;
        if (const auto refusal = read(tried, word)) {
            if (refusal->empty()) Fail("a refused setting without a message");
        } else {
            settings = tried;
        }
        line.remove_prefix(blank == std::string_view::npos ? line.size() : blank + 1);
    }
    Mesh = line == "mesh";
    if (static_cast<long>(settings.Columns) * settings.Cells > 40000) settings.Columns = settings.Cells = 20;
    settings.Width = std::min(settings.Width, 200);
    settings.Height = std::min(settings.Height, 200);
    return settings;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const PanelTexts texts = Split(bytes);
    const bool classic = bytes.empty();
    bool mesh = false;
    const TRenderSettings settings = classic ? TRenderSettings{} : SettingsOf(NextLine(bytes), mesh);

    // What the panel would write into Y2 must read back as a number.
    if (const auto y2 = DeriveY2Text(texts[Field::X1], texts[Field::X2], texts[Field::Y1], 500, 500)) {
        if (y2->size() < 4) Fail("a derived Y2 shorter than four characters");
        try {
            if (!ReadNumberField(*y2)) Fail("a derived Y2 that is not a number");
        } catch (const FloatingPointError&) {
            Fail("a derived Y2 beyond the range");
        }
    }

    TDraw3D view;
    view.SetViewSize(settings.Width, settings.Height);
    CheckingHost host;
    Plocha(view, texts, host, settings);
    if (view.ViewWidth() != settings.Width || view.ViewHeight() != settings.Height)
        Fail("the run changed the surface's size");

    // The mesh: its triangles have three different vertices of the mesh.
    if (mesh && host.Boxes == 0) {
        TDraw3D small;
        small.SetViewSize(TRenderSettings::MinSide, TRenderSettings::MinSide);
        CheckingHost quiet;
        TMeshSink sampled(small, settings);
        // A mesh samples the picture's grid points unless the picture keeps
        // the classic grid's stepping, which may stop short of a limit.
        const bool samePoints = !settings.ClassicGrid();
        if (!SampleForExport(small, texts, quiet, settings, sampled, GridOf(settings, true))) {
            if (samePoints) Fail("a mesh's sampling said what the run did not");
            return 0;
        }
        const TMesh built = BuildMesh(std::move(sampled));
        const auto vertices = static_cast<std::int32_t>(built.Vertices.size());
        for (const TMesh::TTriangle& t : built.Triangles) {
            if (t.A < 0 || t.B < 0 || t.C < 0 || t.A >= vertices || t.B >= vertices || t.C >= vertices)
                Fail("a triangle with a vertex beyond the mesh");
            if (t.A == t.B || t.B == t.C || t.A == t.C) Fail("a triangle with a vertex twice");
        }
    }
    return 0;
}
