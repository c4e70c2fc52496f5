/*
 * Holds the one table of output formats and answers questions from it: a format's row by indexing
 * with the enum, a format by a name or a path's suffix compared without regard to ASCII case, and
 * whether a target path is a folder. RowOf and KindOf depend on each row standing at its enum's
 * value, which a compile-time check enforces.
 */
#include "OutputFormat.h"

#include <sys/stat.h>

#include <array>

#include "ExportKinds.h"

namespace {

// Each row must sit at the index of its enum value; the Frames row's empty name is never matched,
// because OutputFormatNamed turns empty names away first.
constexpr std::array<TOutputFormatRow, 11> Table = {{
    {TOutputFormat::Png, "png", TOutputKind::Picture, ExportPicture},
    {TOutputFormat::Bmp, "bmp", TOutputKind::Picture, ExportPicture},
    {TOutputFormat::Ppm, "ppm", TOutputKind::Picture, ExportPicture},
    {TOutputFormat::Svg, "svg", TOutputKind::Vector, ExportVector},
    {TOutputFormat::Pdf, "pdf", TOutputKind::Vector, ExportVector},
    {TOutputFormat::Gif, "gif", TOutputKind::Animation, ExportTurntable},
    {TOutputFormat::Webp, "webp", TOutputKind::Animation, ExportTurntable},
    {TOutputFormat::Frames, "", TOutputKind::Frames, ExportTurntable},
    {TOutputFormat::Stl, "stl", TOutputKind::Mesh, ExportMesh},
    {TOutputFormat::Obj, "obj", TOutputKind::Mesh, ExportMesh},
    {TOutputFormat::Ply, "ply", TOutputKind::Mesh, ExportMesh},
}};

constexpr bool InOrder() {
    for (std::size_t i = 0; i < Table.size(); ++i)
        if (static_cast<std::size_t>(Table[i].Format) != i) return false;
    return true;
}
static_assert(InOrder(), "the table follows TOutputFormat");

// Only ASCII A to Z are folded, and Lower is compared as it stands, so "PNG" matches "png" but
// nothing matches a Lower holding capitals.
bool SameLetters(std::string_view Text, std::string_view Lower) {
    if (Text.size() != Lower.size()) return false;
    for (std::size_t i = 0; i < Text.size(); ++i) {
        const char c = Text[i] >= 'A' && Text[i] <= 'Z' ? static_cast<char>(Text[i] - 'A' + 'a') : Text[i];
        if (c != Lower[i]) return false;
    }
    return true;
}

}  // namespace

std::span<const TOutputFormatRow> OutputFormats() { return Table; }

const TOutputFormatRow& RowOf(TOutputFormat Format) { return Table[static_cast<std::size_t>(Format)]; }

std::optional<TOutputFormat> OutputFormatNamed(std::string_view Name) {
    // Without this, an empty name would match the Frames row's empty name.
    if (Name.empty()) return std::nullopt;
    for (const TOutputFormatRow& row : Table)
        if (SameLetters(Name, row.Name)) return row.Format;
    return std::nullopt;
}

// Only '/' separates folders, and the suffix follows the last dot of the last part: "a.b/c" has
// none and "x.tar.PNG" gives PNG.
std::optional<TOutputFormat> OutputFormatOfName(std::string_view Path) {
    const std::size_t slash = Path.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? Path : Path.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) return std::nullopt;
    return OutputFormatNamed(name.substr(dot + 1));
}

std::optional<TOutputFormat> PictureFormatOfName(std::string_view Path) {
    const std::optional<TOutputFormat> format = OutputFormatOfName(Path);
    if (!format || KindOf(*format) != TOutputKind::Picture) return std::nullopt;
    return format;
}

bool IsFolderTarget(const std::string& Path) {
    struct stat st;
    // A trailing slash counts even where nothing exists yet; otherwise stat must succeed and
    // report a directory, so a missing path or a plain file gives false.
    return (!Path.empty() && Path.back() == '/') || (::stat(Path.c_str(), &st) == 0 && S_ISDIR(st.st_mode));
}

std::string_view OutputFormatNames() { return "png, bmp, ppm, svg, pdf, gif, webp, stl, obj or ply"; }

const char* PictureSuffixes() { return ".png, .bmp or .ppm"; }
