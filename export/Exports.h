// The exports of a run, for the command line and the window alike: a
// picture at a size and smoothing of its own, a vector picture, a mesh, a
// turntable. Each does the run its own way, tells the host the run's
// messages and faults, and writes Path safely ("-": standard output). Long
// ones report progress and can be cancelled; an export that is cancelled,
// stopped by its run or fails to write leaves no file. No Qt.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "AtomicFile.h"
#include "MeshFile.h"
#include "PictureFile.h"
#include "Run.h"
#include "Settings.h"
#include "VectorFile.h"

// Called now and then, on the calling thread, with the share of the work
// done (0 to 1); returning false cancels the export.
using TExportProgress = std::function<bool(double Done)>;

struct TExportEnd {
    enum TKind { Written, RunSaid, Cancelled, WriteFailed } Kind = Written;
    std::string Reason;    // WriteFailed (or RunSaid without a run's message): why
    int Frame = 0;         // a turntable stopped by a frame's run: the frame, from 0
    std::string AlfaText;  // and the horizontal angle its field held
};

// Standard output for "-", otherwise the file, safely.
std::optional<std::string> WriteOutput(const std::string& Path, const TFileWriter& Write);

// One run, off screen, at the settings' size and smoothing.
TExportEnd ExportPicture(const std::string& Path, TPictureFormat Format, const PanelTexts& Texts,
                         const TRenderSettings& Settings, RunHost& Host, const TExportProgress& Progress = {});

// The run's painted triangles as SVG or PDF.
TExportEnd ExportVector(const std::string& Path, TVectorFormat Format, const PanelTexts& Texts,
                        const TRenderSettings& Settings, RunHost& Host, const TExportProgress& Progress = {});

// The sampled surface as a mesh, scaled so that its largest extent is
// MeshSize where given. A surface without a triangle of any area is
// RunSaid with a Reason and no run's message.
TExportEnd ExportMesh(const std::string& Path, TMeshFormat Format, const PanelTexts& Texts,
                      const TRenderSettings& Settings, std::optional<double> MeshSize, RunHost& Host,
                      const TExportProgress& Progress = {});

enum class TTurntableFormat { Gif, Webp, Frames };
struct TTurntableOptions {
    TTurntableFormat Format = TTurntableFormat::Gif;
    int Frames = 72;
    int FrameMs = 40;
};

// The turntable: the run drawn frame after frame, the horizontal angle
// turning once around; Path is a folder for numbered PNG frames.
TExportEnd ExportTurntable(const std::string& Path, const TTurntableOptions& Options, const PanelTexts& Texts,
                           const TRenderSettings& Settings, RunHost& Host, const TExportProgress& Progress = {});
