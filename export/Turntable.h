// Turntable animations: the run drawn frame after frame with the horizontal
// angle turning once around, each frame handed to a frame writer. No Qt.
#pragma once

#include <functional>
#include <string>

#include "FrameWriter.h"
#include "Run.h"

inline constexpr int MaxTurntableFrames = 3600;

struct TTurntableEnd {
    // NoThread: not one drawing thread could be started.
    enum TKind { Done, RunStopped, WriteFailed, NoThread } Kind = Done;
    int Frame = 0;         // the frame (from 0) a run stopped at
    std::string AlfaText;  // that frame's horizontal angle as its field held it
    std::string Reason;    // why the writer failed, or the thread could not start
};

// Draws frames 0 to Frames - 1, each one whole run (DrawPicture) off screen into
// a picture of the settings' size, with the texts and settings as given but
// the horizontal angle of TurntableAngleText (the given text where it is not
// a number, for the run to refuse). The frames are drawn on threads of
// their own (a processor each, less one for the writer), each run with
// cells of its own, and go in frame order to Writer on the calling thread, which also hears the host's messages and
// Progress (the frames written so far). Stops at the first frame whose run
// said something (the host has been shown it) or whose writing failed.
// The light's horizontal angle turns with the eye's, so that every frame is
// lit as the first; with FixedLight it stays as given, and each frame is the
// single run at its angle.
TTurntableEnd DrawTurntable(const PanelTexts& Texts, const TRenderSettings& Settings, int Frames, RunHost& Host,
                            TFrameWriter& Writer, const std::function<void(int Drawn)>& Progress = {},
                            bool FixedLight = false);
