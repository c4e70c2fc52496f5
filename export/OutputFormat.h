// Every format vorlane-render writes, and which kind of output each is: a
// picture of the run, the sampled surface as a mesh, and so on.
#pragma once

#include <optional>
#include <string_view>

#include "PictureFile.h"

enum class TOutputFormat { Png, Bmp, Ppm, Svg, Pdf, Gif, Webp, Stl, Obj, Ply };
enum class TOutputKind { Picture, Vector, Animation, Mesh };

// The format a name ("png", "STL", ...) or a file name's suffix names.
std::optional<TOutputFormat> OutputFormatNamed(std::string_view Name);
std::optional<TOutputFormat> OutputFormatOfName(std::string_view Path);

TOutputKind KindOf(TOutputFormat Format);
// The picture format of a picture's output format.
TPictureFormat PictureFormatOf(TOutputFormat Format);
// "png, bmp, ppm, svg, pdf, gif, webp, stl, obj or ply", for messages.
std::string_view OutputFormatNames();
