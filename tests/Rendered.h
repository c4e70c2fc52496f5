// A whole run drawn into a picture, for tests that compare pictures.
#pragma once

#include <gtest/gtest.h>

#include "PictureFiles.h"
#include "RecordingHost.h"

// The run of Texts at the settings' size and options; it must say nothing.
inline TPicture Rendered(const PanelTexts& Texts, const TRenderSettings& Settings) {
    TDraw3D view;
    view.SetViewSize(Settings.Width, Settings.Height);
    RecordingHost host;
    Plocha(view, Texts, host, Settings);
    EXPECT_EQ(host.Said(), "");
    return PictureOf(view);
}
