// vorlane-render's turntables: the run drawn frame after frame, the
// horizontal angle turning once around, written as an animated GIF or WebP
// or as numbered PNG frames in a folder.
#pragma once

#include <string>

#include "OutputFormat.h"
#include "Outputs.h"
#include "Settings.h"

struct TTurntableRequest {
    int Frames = 1;
    int FrameMs = 40;
    bool Progress = false;  // a progress line on standard error
    bool FixedLight = false;  // the light stays put while the eye turns
};

// Draws the turntable of the texts and settings and writes it to Path ("-":
// standard output). Returns the exit status; a frame's message or fault is
// printed as for a picture, followed by the frame and its angle, and then
// nothing is written.
int WriteAnimationOutput(const std::string& Path, TOutputFormat Format, const PanelTexts& Texts,
                         const TRenderSettings& Settings, const TTurntableRequest& Turntable);
