// Turntable animations: the run drawn frame after frame with the horizontal
// angle turning once around, each frame handed to a frame writer. No Qt.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "FrameWriter.h"
#include "Run.h"

inline constexpr int MaxTurntableFrames = 3600;

// A parameter going from From to To over Frames frames, frame k at
// From + k (To - From) / (Frames - 1); with Bounce it comes back after,
// neither end drawn twice, so that the animation loops smoothly.
struct TParameterAnimation {
    char Letter = 't';
    double From = 0, To = 1;
    int Frames = 60;
    bool Bounce = false;
    // The frames in all: Frames, or 2 Frames - 2 with Bounce.
    int TotalFrames() const { return Bounce && Frames > 2 ? 2 * Frames - 2 : Frames; }
    // The value at frame K of TotalFrames(), formed in extended precision.
    double ValueAt(int K) const;
};

// How a turntable's frames differ: the eye turning once around (Turn),
// the light with it unless FixedLight, a parameter animated.
struct TFramePlan {
    bool Turn = true;
    bool FixedLight = false;
    std::optional<TParameterAnimation> Animation;
};

struct TTurntableEnd {
    // NoThread: not one drawing thread could be started. Stopped: the
    // host's check (KeepGoing) said no while a frame was awaited.
    enum TKind { Done, RunStopped, WriteFailed, NoThread, Stopped } Kind = Done;
    int Frame = 0;         // the frame (from 0) a run stopped at
    std::string AlfaText;  // that frame's horizontal angle as its field held it
    std::string ValueText;  // and the animated parameter's value, where there is one
    std::string Reason;    // why the writer failed, or the thread could not start
};

// Draws frames 0 to Frames - 1, each one whole run (DrawPicture) off screen into
// a picture of the settings' size, with the texts and settings as given but
// the horizontal angle of TurntableAngleText (the given text where it is not
// a number, for the run to refuse). The frames are drawn on threads of
// their own (a processor each, less one for the writer), each run with
// cells of its own, and go in frame order to Writer on the calling thread, which also hears the host's messages and
// Progress (the frames written so far). While it waits for a frame the
// calling thread asks the host every few milliseconds whether to go on
// (KeepGoing, with the share of frames written); a no stops the drawing
// threads' runs at their next checks. Stops at the first frame whose run
// said something (the host has been shown it) or whose writing failed.
// The light's horizontal angle turns with the eye's, so that every frame is
// lit as the first; with FixedLight it stays as given, and each frame is the
// single run at its angle.
// With a plan, the frames turn only where it says so, and an animated
// parameter takes its value at each frame (Frames should then be its
// TotalFrames()); the host hears the first frame's notes.
TTurntableEnd DrawTurntable(const PanelTexts& Texts, const TRenderSettings& Settings, int Frames, RunHost& Host,
                            TFrameWriter& Writer, const std::function<void(int Drawn)>& Progress = {},
                            bool FixedLight = false);
TTurntableEnd DrawTurntable(const PanelTexts& Texts, const TRenderSettings& Settings, int Frames, RunHost& Host,
                            TFrameWriter& Writer, const std::function<void(int Drawn)>& Progress,
                            const TFramePlan& Plan);
