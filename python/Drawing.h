// The runs behind the Python module: a picture, a mesh, a vector picture, a
// turntable's frames, each on the calling thread (which need not hold the
// interpreter), with a hook asked now and then whether to go on. Plain C++.
#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Exports.h"
#include "Mesh.h"
#include "Raster.h"
#include "Run.h"
#include "Turntable.h"

// Asked on the calling thread between parts of the work: false cancels it.
using TGoOn = std::function<bool()>;

// Keeps what the run said (its last message) and asks GoOn at each of the
// run's repaints.
class TDrawingHost : public RunHost {
public:
    explicit TDrawingHost(TGoOn GoOn = {}) : GoOn(std::move(GoOn)) {}
    std::optional<TRunMessage> Said;
    std::vector<std::string> Notes;  // each told once
    bool Cancelled = false;
    void RepaintView() override { Check(); }
    void Tell(const TRunMessage& Message) override { Said = Message; }
    void Note(const std::string& Text) override {
        if (std::find(Notes.begin(), Notes.end(), Text) == Notes.end()) Notes.push_back(Text);
    }
    // Throws TDrawingCancelled once GoOn says no.
    void Check();
    bool Ask() { return !GoOn || GoOn(); }

private:
    TGoOn GoOn;
};

// Thrown by the host's check when the work is cancelled.
struct TDrawingCancelled {};

// One run, its picture's rows; nothing when the run said something (the host
// holds it) or was cancelled (Host.Cancelled).
std::unique_ptr<TPixelRows> DrawPicture(const PanelTexts& Texts, const TRenderSettings& Settings, TDrawingHost& Host);

// The sampled surface as a mesh, as the mesh files hold it (made to print
// as the settings ask, unscaled), with its printability report; nothing as
// for DrawPicture, or with Reason set when it has no triangle with an area.
std::unique_ptr<TPrintMesh> DrawMesh(const PanelTexts& Texts, const TRenderSettings& Settings, TDrawingHost& Host,
                                     std::string& Reason);

// The run's painted triangles as an SVG or PDF file's bytes; nothing as for
// DrawPicture, or with Reason set when cairo could not form them.
std::optional<std::string> DrawVector(const PanelTexts& Texts, const TRenderSettings& Settings,
                                      TOutputFormat Format, TDrawingHost& Host, std::string& Reason);

// The turntable's frames, the horizontal angle turning once around as
// vorlane-render's --turntable turns it. Empty when a frame's run said
// something (Frame and AlfaText say which) or the work was cancelled; Reason
// when the drawing threads could not start.
// With a plan, the frames turn and animate a parameter as it says (Frames
// its animation's frames in all, ValueText the stopped frame's value).
struct TFramesEnd {
    int Frame = 0;
    std::string AlfaText, ValueText, Reason;
};
std::vector<TPixelRows> DrawFrames(const PanelTexts& Texts, const TRenderSettings& Settings, int Frames,
                                   TDrawingHost& Host, TFramesEnd& End, const TFramePlan& Plan = {});

// The bytes a writer forms, as it would write them into a file; Why and
// nothing when it fails.
std::optional<std::string> BytesOf(const TFileWriter& Write, std::string& Why);
