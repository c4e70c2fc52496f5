// The picture writers: the engine's rows of blue, green, red pixels as PNG
// (through libpng), BMP or binary PPM. The same rows give the same bytes
// whoever writes them, the window's Save or vorlane-render. No Qt.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "AtomicFile.h"
#include "OutputFormat.h"
#include "Raster.h"

// How the PNG writer compresses. The defaults suit the flat-shaded pictures
// the run paints: see bench/bench_export.cpp for the figures.
struct TPngOptions {
    int Filters;   // PNG_FILTER_* bits, libpng chooses among them per row
    int Level;     // zlib level, 0-9
    int Strategy;  // zlib strategy (Z_DEFAULT_STRATEGY, Z_FILTERED, Z_RLE, ...)
};
// The options the writers use for a picture of that size: see
// bench/bench_export.cpp for the figures.
TPngOptions PngOptionsFor(std::int32_t Width, std::int32_t Height);

// Writes the rows into the sink in that format (PNG, BMP or PPM): nothing
// when the encoder formed every byte, its reason otherwise.
std::optional<std::string> WritePicture(TByteSink& Sink, const TPixelRows& Rows, TOutputFormat Format);
std::optional<std::string> WritePng(TByteSink& Sink, const TPixelRows& Rows, const TPngOptions& Options);

// Writes the rows to Path safely (see WriteFileSafely).
std::optional<std::string> WritePictureFile(const std::string& Path, const TPixelRows& Rows, TOutputFormat Format);
