// Every format vorlane-render writes, and which kind of output each is: a
// picture of the run, the sampled surface as a mesh, and so on.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "PictureFile.h"

// Frames: numbered PNG frames in a folder, which no name or suffix names.
enum class TOutputFormat { Png, Bmp, Ppm, Svg, Pdf, Gif, Webp, Frames, Stl, Obj, Ply };
enum class TOutputKind { Picture, Vector, Animation, Frames, Mesh };

// The format a name ("png", "STL", ...) or a file name's suffix names.
std::optional<TOutputFormat> OutputFormatNamed(std::string_view Name);
std::optional<TOutputFormat> OutputFormatOfName(std::string_view Path);

// Whether the target is a folder: one that exists, or a name ending in "/".
bool IsFolderTarget(const std::string& Path);

TOutputKind KindOf(TOutputFormat Format);
// The picture format of a picture's output format.
TPictureFormat PictureFormatOf(TOutputFormat Format);
// "png, bmp, ppm, svg, pdf, gif, webp, stl, obj or ply", for messages.
std::string_view OutputFormatNames();
