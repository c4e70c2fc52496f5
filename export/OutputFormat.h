// Every format the exports write, in one table: its name (which is also its
// file suffix), its kind, and the export that writes it.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

// Frames: numbered PNG frames in a folder, which no name or suffix names.
enum class TOutputFormat { Png, Bmp, Ppm, Svg, Pdf, Gif, Webp, Frames, Stl, Obj, Ply };
// What a format holds: a picture of the run, its painted triangles, a
// turntable animation or its frames, the sampled surface as a mesh.
enum class TOutputKind { Picture, Vector, Animation, Frames, Mesh };

struct TExportEnd;
struct TExportJob;

struct TOutputFormatRow {
    TOutputFormat Format;
    std::string_view Name;  // lower case; "" for Frames
    TOutputKind Kind;
    TExportEnd (*Write)(const TExportJob& Job);  // the export that writes it
};

// The table, in the order of TOutputFormat.
std::span<const TOutputFormatRow> OutputFormats();
const TOutputFormatRow& RowOf(TOutputFormat Format);
inline TOutputKind KindOf(TOutputFormat Format) { return RowOf(Format).Kind; }

// The format a name ("png", "STL", ...) or a file name's suffix names.
std::optional<TOutputFormat> OutputFormatNamed(std::string_view Name);
std::optional<TOutputFormat> OutputFormatOfName(std::string_view Path);
// The picture format (PNG, BMP or PPM) a file name's suffix names: "a/b.PNG"
// is PNG; nothing for another suffix or none.
std::optional<TOutputFormat> PictureFormatOfName(std::string_view Path);

// Whether the target is a folder: one that exists, or a name ending in "/".
bool IsFolderTarget(const std::string& Path);

// "png, bmp, ppm, svg, pdf, gif, webp, stl, obj or ply", for messages.
std::string_view OutputFormatNames();
// The suffixes the picture writers know, for messages: ".png, .bmp or .ppm".
const char* PictureSuffixes();
