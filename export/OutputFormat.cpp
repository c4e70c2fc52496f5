#include "OutputFormat.h"

#include <sys/stat.h>

#include <array>
#include <utility>

namespace {

constexpr std::array<std::pair<std::string_view, TOutputFormat>, 10> Names = {{
    {"png", TOutputFormat::Png}, {"bmp", TOutputFormat::Bmp}, {"ppm", TOutputFormat::Ppm},
    {"svg", TOutputFormat::Svg}, {"pdf", TOutputFormat::Pdf}, {"gif", TOutputFormat::Gif},
    {"webp", TOutputFormat::Webp}, {"stl", TOutputFormat::Stl}, {"obj", TOutputFormat::Obj},
    {"ply", TOutputFormat::Ply},
}};

bool SameLetters(std::string_view Text, std::string_view Lower) {
    if (Text.size() != Lower.size()) return false;
    for (std::size_t i = 0; i < Text.size(); ++i) {
        const char c = Text[i] >= 'A' && Text[i] <= 'Z' ? static_cast<char>(Text[i] - 'A' + 'a') : Text[i];
        if (c != Lower[i]) return false;
    }
    return true;
}

}  // namespace

std::optional<TOutputFormat> OutputFormatNamed(std::string_view Name) {
    for (const auto& [name, format] : Names)
        if (SameLetters(Name, name)) return format;
    return std::nullopt;
}

std::optional<TOutputFormat> OutputFormatOfName(std::string_view Path) {
    const std::size_t slash = Path.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? Path : Path.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) return std::nullopt;
    return OutputFormatNamed(name.substr(dot + 1));
}

bool IsFolderTarget(const std::string& Path) {
    struct stat st;
    return (!Path.empty() && Path.back() == '/') || (::stat(Path.c_str(), &st) == 0 && S_ISDIR(st.st_mode));
}

TOutputKind KindOf(TOutputFormat Format) {
    switch (Format) {
    case TOutputFormat::Png:
    case TOutputFormat::Bmp:
    case TOutputFormat::Ppm:
        return TOutputKind::Picture;
    case TOutputFormat::Svg:
    case TOutputFormat::Pdf:
        return TOutputKind::Vector;
    case TOutputFormat::Gif:
    case TOutputFormat::Webp:
        return TOutputKind::Animation;
    case TOutputFormat::Frames:
        return TOutputKind::Frames;
    case TOutputFormat::Stl:
    case TOutputFormat::Obj:
    case TOutputFormat::Ply:
        return TOutputKind::Mesh;
    }
    return TOutputKind::Picture;
}

TPictureFormat PictureFormatOf(TOutputFormat Format) {
    switch (Format) {
    case TOutputFormat::Bmp: return TPictureFormat::Bmp;
    case TOutputFormat::Ppm: return TPictureFormat::Ppm;
    default: return TPictureFormat::Png;
    }
}

std::string_view OutputFormatNames() { return "png, bmp, ppm, svg, pdf, gif, webp, stl, obj or ply"; }

std::optional<TPictureFormat> PictureFormatNamed(std::string_view Name) {
    const std::optional<TOutputFormat> format = OutputFormatNamed(Name);
    if (!format || KindOf(*format) != TOutputKind::Picture) return std::nullopt;
    return PictureFormatOf(*format);
}

std::optional<TPictureFormat> PictureFormatOfName(std::string_view Path) {
    const std::optional<TOutputFormat> format = OutputFormatOfName(Path);
    if (!format || KindOf(*format) != TOutputKind::Picture) return std::nullopt;
    return PictureFormatOf(*format);
}
