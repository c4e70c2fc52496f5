// vorlane-render's turntables and animations: the run drawn frame after
// frame, the horizontal angle turning once around or a parameter going
// from one value to another (or both), written as an animated GIF or WebP
// or as numbered PNG frames in a folder.
#pragma once

#include <string>

#include "OutputFormat.h"
#include "Outputs.h"
#include "Settings.h"
#include "Turntable.h"

// A turntable, an animated parameter, or both at once.
struct TTurntableRequest {
    int Frames = 1;  // the turntable's; an animation's are its own
    int FrameMs = 40;
    bool Progress = false;  // a progress line on standard error
    bool Quiet = false;     // no notes either
    bool FixedLight = false;  // the light stays put while the eye turns
    bool Turn = true;         // the eye turns once around
    std::optional<TParameterAnimation> Animation;
    int TotalFrames() const { return Animation ? Animation->TotalFrames() : Frames; }
};

// Draws the turntable of the texts and settings and writes it to Path ("-":
// standard output). Returns the exit status; a frame's message or fault is
// printed as for a picture, followed by the frame and its angle, and then
// nothing is written.
int WriteAnimationOutput(const std::string& Path, TOutputFormat Format, const PanelTexts& Texts,
                         const TRenderSettings& Settings, const TTurntableRequest& Turntable);
