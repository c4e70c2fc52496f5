// Fuzzes the whole run behind Start: the bytes, split at line feeds, are the
// panel's 19 field texts in reading order (fields beyond the given lines
// keep their defaults, lines beyond the 19th are ignored). A line feed is
// the separator because no field takes one. The run paints into a 500 x 500
// surface and talks to a host that records and checks what it is asked.
// The sanitizers catch any write outside QuadBuffer and the surface;
// libFuzzer's -timeout catches a run that does not end.
//
// The Y2 field the panel derives from X1, X2 and Y1 is fuzzed on the way.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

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

// A run shows at most one box, and the view only before painting into it.
class CheckingHost : public RunHost {
public:
    bool Shown = false;
    int Boxes = 0;
    void ShowView() override {
        if (Shown || Boxes) Fail("the view shown twice or after a box");
        Shown = true;
    }
    void RepaintView() override {
        if (!Shown || Boxes) Fail("a repaint of a view not shown or after a box");
    }
    void ShowError(const std::string& Message, std::optional<Field> BadField) override {
        if (++Boxes > 1) Fail("a second box");
        if (BadField) {
            if (Message != Msg::BadNumber) Fail("a field's box without \"Chybne cislo\"");
            if (Shown) Fail("a number field refused after the view was shown");
        } else if (!IsMessage(Message)) {
            Fail("an error box with an unknown message");
        }
    }
    void ShowFault(const std::string& Text) override {
        if (++Boxes > 1) Fail("a second box");
        if (!IsFaultBox(Text)) Fail("a fault box with an unknown text");
    }
};

PanelTexts Split(std::string_view bytes) {
    PanelTexts texts = DefaultPanelTexts();
    for (const Field field : AllFields) {
        if (bytes.empty()) break;
        const std::size_t end = bytes.find('\n');
        texts[field] = bytes.substr(0, end);
        bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
    }
    return texts;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const PanelTexts texts = Split(std::string_view(reinterpret_cast<const char*>(data), size));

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
    view.SetViewSize(500, 500);
    CheckingHost host;
    Plocha(view, texts, host);
    if (view.ViewWidth() != 500 || view.ViewHeight() != 500 || view.BytesPerLine() != 1500)
        Fail("the run changed the surface's size");
    return 0;
}
