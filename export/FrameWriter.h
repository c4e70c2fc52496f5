// What takes the frames of an animation, one after the other. No Qt.
#pragma once

#include <optional>
#include <string>

#include "Raster.h"

class TFrameWriter {
public:
    virtual ~TFrameWriter() = default;
    // Takes the next frame, every frame of the same size: nothing when it
    // was taken, the reason otherwise (and then no further frame comes).
    virtual std::optional<std::string> AddFrame(const TPixelRows& Rows) = 0;
};
