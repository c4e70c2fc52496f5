// The exports of a run, for the command line and the window alike: a
// picture at a size and smoothing of its own, a vector picture, a mesh, a
// turntable. Each does the run its own way, tells the host the run's
// messages and faults, and writes Path safely ("-": standard output). Long
// ones report progress and can be cancelled; an export that is cancelled,
// stopped by its run or fails to write leaves no file. A signal to end
// (EndSignals.h) cancels an export as its progress would. No Qt.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "AtomicFile.h"
#include "OutputFormat.h"
#include "PrintReport.h"
#include "Run.h"
#include "Settings.h"
#include "Turntable.h"

// Called now and then, on the calling thread, with the share of the work
// done (0 to 1); returning false cancels the export.
using TExportProgress = std::function<bool(double Done)>;

struct TExportEnd {
    // Refused: the export cannot be made as asked (numbers beyond the
    // format's, a thread that cannot be started), nothing written.
    // Unprintable: a strict mesh's printability report warned, nothing written.
    enum TKind { Written, RunSaid, Cancelled, WriteFailed, Refused, Unprintable } Kind = Written;
    std::string Reason;    // WriteFailed, Refused (or RunSaid without a run's message): why
    int Frame = 0;         // a turntable stopped by a frame's run: the frame, from 0
    std::string AlfaText;  // and the horizontal angle its field held
    std::string ValueText;  // and the animated parameter's value, where one is animated
    TPrintReport Report;   // a mesh's printability, once it was built (BuildPrintMesh)
};

// Standard output for "-", otherwise the file, safely; GoOn as for
// WriteFileSafely.
std::optional<std::string> WriteOutput(const std::string& Path, const TFileWriter& Write,
                                       const std::function<bool()>& GoOn = {});

// What an export takes beyond the run's texts and settings.
struct TExportOptions {
    // A mesh: its largest extent in millimetres; without, the surface's units.
    std::optional<double> MeshSize;
    // A turntable: its frames and, for an animation, each frame's time.
    int Frames = 72;
    int FrameMs = 40;
    bool FixedLight = false;  // the light stays put; otherwise it turns with the eye
    // An animation: whether the eye turns once around over it, and the
    // parameter animated, whose frames in all replace Frames.
    bool Turn = true;
    std::optional<TParameterAnimation> Animation;
    int TotalFrames() const { return Animation ? Animation->TotalFrames() : Frames; }
};

// Writes the export of Format to Path: a picture at the settings' size and
// smoothing, a vector picture, the sampled surface as a mesh (scaled so that
// its largest extent is MeshSize where given), or a turntable (Path a
// folder for numbered frames). A mesh is made to print as the settings'
// Print asks (BuildPrintMesh) and reports its printability; with Strict a
// warning there is Unprintable. A surface without a triangle of any area is
// RunSaid with a Reason and no run's message; a mesh whose coordinates,
// scaled, do not fit the format's numbers is Refused.
TExportEnd Export(const std::string& Path, TOutputFormat Format, const TExportOptions& Options,
                  const PanelTexts& Texts, const TRenderSettings& Settings, RunHost& Host,
                  const TExportProgress& Progress = {});
