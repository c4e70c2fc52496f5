#include "Settings.h"

#include <sys/resource.h>

#include <algorithm>

#include <charconv>
#include <fstream>
#include <string>

#include "Messages.h"
#include "Printable.h"
#include "Bands.h"
#include "Sampling.h"
#include "Shading.h"

namespace {

// The message, and the text as typed, quoted and escaped so that it cannot
// carry control characters to a terminal or a box.
std::string Refusal(const std::string& Message, std::string_view Text) {
    return Message + ", not \"" + Printable(Text) + "\"";
}

// A whole decimal number without sign, blanks or anything after it.
std::optional<std::int32_t> Whole(std::string_view Text) {
    std::int32_t value = 0;
    const auto [end, ec] = std::from_chars(Text.data(), Text.data() + Text.size(), value);
    if (ec != std::errc() || end != Text.data() + Text.size() || Text.empty() || Text.front() == '-')
        return std::nullopt;
    return value;
}

// Cells of a grid as the run samples it: exactly the grid's on every grid
// but the classic one, whose stepping may take a column and a cell more.
std::uint64_t SampledCells(const TRenderSettings& S) {
    if (S.ClassicGrid()) return 81 * 21;
    return static_cast<std::uint64_t>(S.Columns) * static_cast<std::uint64_t>(S.Cells);
}

// "AxB" with x, X or the multiplication sign between two whole numbers.
std::optional<std::pair<std::int32_t, std::int32_t>> Pair(std::string_view Text) {
    for (const std::string_view times : {"x", "X", "\u00d7"}) {
        const std::size_t at = Text.find(times);
        if (at == std::string_view::npos) continue;
        const auto a = Whole(Text.substr(0, at)), b = Whole(Text.substr(at + times.size()));
        if (a && b) return std::pair{*a, *b};
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> SetSize(TRenderSettings& Settings, std::string_view Text) {
    const auto size = Pair(Text);
    const auto fits = [](std::int32_t v) { return v >= TRenderSettings::MinSide && v <= TRenderSettings::MaxSide; };
    if (!size || !fits(size->first) || !fits(size->second)) return Refusal(SettingMsg::BadSize, Text);
    Settings.Width = size->first;
    Settings.Height = size->second;
    return std::nullopt;
}

std::optional<std::string> SetGrid(TRenderSettings& Settings, std::string_view Text) {
    const auto grid = Pair(Text);
    const auto fits = [](std::int32_t v) { return v >= 1 && v <= TRenderSettings::MaxGrid; };
    if (!grid || !fits(grid->first) || !fits(grid->second)) return Refusal(SettingMsg::BadGrid, Text);
    Settings.Columns = grid->first;
    Settings.Cells = grid->second;
    return std::nullopt;
}

std::optional<std::string> SetDepth(TRenderSettings& Settings, std::string_view Text) {
    if (Text == "painter") Settings.Depth = TDepthMode::Painter;
    else if (Text == "exact") Settings.Depth = TDepthMode::Exact;
    else return Refusal(SettingMsg::BadDepth, Text);
    return std::nullopt;
}

std::optional<std::string> SetSmooth(TRenderSettings& Settings, std::string_view Text) {
    const auto k = Whole(Text);
    if (!k || *k < 1 || *k > TRenderSettings::MaxSmooth) return Refusal(SettingMsg::BadSmooth, Text);
    Settings.Smooth = *k;
    return std::nullopt;
}

std::optional<std::string> SetUndefined(TRenderSettings& Settings, std::string_view Text) {
    if (Text == "stop") Settings.Undefined = TUndefinedPoints::Stop;
    else if (Text == "skip") Settings.Undefined = TUndefinedPoints::Skip;
    else return Refusal(SettingMsg::BadUndefined, Text);
    return std::nullopt;
}

std::string SizeText(const TRenderSettings& S) { return std::to_string(S.Width) + "x" + std::to_string(S.Height); }
std::string GridText(const TRenderSettings& S) { return std::to_string(S.Columns) + "x" + std::to_string(S.Cells); }
std::string DepthText(const TRenderSettings& S) { return S.Depth == TDepthMode::Exact ? "exact" : "painter"; }
std::string SmoothText(const TRenderSettings& S) { return std::to_string(S.Smooth); }
std::string UndefinedText(const TRenderSettings& S) { return S.Undefined == TUndefinedPoints::Skip ? "skip" : "stop"; }

std::uint64_t RunMemory(const TRenderSettings& S) {
    const std::uint64_t pixels = static_cast<std::uint64_t>(S.Width) * static_cast<std::uint64_t>(S.Height);
    std::uint64_t bytes = pixels * 3;
    const bool classic = S.ClassicGrid();
    // Cells painted, and the points their corners are: a finer grid's
    // points, or the classic grid's cells' own four corners.
    const std::uint64_t cells = SampledCells(S);
    const std::uint64_t points =
        classic ? 4 * cells : (static_cast<std::uint64_t>(S.Columns) + 1) * (static_cast<std::uint64_t>(S.Cells) + 1);
    if (S.ExactDepth()) {
        // The samples of a band (depth, and colour where a pixel has several)
        // and its pixels, in three bands' buffers where a second thread paints.
        const std::uint64_t k = static_cast<std::uint64_t>(std::clamp(S.Smooth, 1, TRenderSettings::MaxSmooth));
        const std::uint64_t rows = static_cast<std::uint64_t>(BandRows(S.Width, static_cast<int>(k)));
        const std::uint64_t samples = static_cast<std::uint64_t>(S.Width) * k * rows * k;
        bytes += 3 * (samples * (sizeof(float) + (k > 1 ? 3 : 0)) + static_cast<std::uint64_t>(S.Width) * rows * 3);
        // Each point projected, each cell's first corner and colour, and its
        // two triangles listed in a band or two.
        bytes += points * 16 + cells * (8 + 2 * 4 * 5 / 4);
    } else if (!classic) {
        bytes += points * sizeof(TGridPixel);
    }
    if (!classic) {
        // The points with what they were found to be, each cell's value
        // where a map colours it, and the cells' keys as sampled and sorted.
        bytes += points * (sizeof(TVector) + 1) + (S.Coloring.Mapped() ? cells * 8 : 0) + 2 * cells * sizeof(TDepthKey);
    }
    if (S.Look.HasLines()) {
        // Each point of a mesh line as a piece, a segment and a line laid
        // out (about 190 bytes), and each cell's place and its index.
        const bool own = S.Look.LinesR == 0 && S.Look.LinesS == 0;
        const std::uint64_t r = own ? S.Columns + 1 : S.Look.LinesR, s = own ? S.Cells + 1 : S.Look.LinesS;
        const std::uint64_t points = r * (static_cast<std::uint64_t>(S.Cells) + 1) +
                                     s * (static_cast<std::uint64_t>(S.Columns) + 1);
        bytes += points * 192 + SampledCells(S) * 32;
    }
    return bytes;
}

// Measured as the largest resident size of vorlane-render less its own at
// a 10 x 10 grid: SVG about 2.35 KB a triangle on a 300 x 300 grid, PDF 2.05
// KB; a mesh about 110 bytes a cell on grids of 1000 x 1000 and 2000 x 2000,
// and with a wall about 285, whichever of the three formats.
// The walk itself paints nothing: a picture of the size, cells as for a painter's run.
std::uint64_t VectorMemory(const TRenderSettings& S) {
    TRenderSettings walk = S;
    walk.Depth = TDepthMode::Painter;
    walk.Smooth = 1;
    return SampledCells(S) * 2 * 2400 + RunMemory(walk);
}
std::uint64_t MeshMemory(const TRenderSettings& S) { return SampledCells(S) * (S.Print.Thickness > 0 ? 330 : 160); }

namespace {

// The value of a "Key: N kB" line of a /proc file, in bytes.
std::optional<std::uint64_t> KilobytesIn(const char* Path, std::string_view Key) {
    std::ifstream file(Path);
    std::string key, unit;
    std::uint64_t kib = 0;
    while (file >> key >> kib >> unit)
        if (key == Key) return kib * 1024;
    return std::nullopt;
}

}  // namespace

// The machine's free memory, and within a limit on the address space (as
// ulimit -v sets) what the limit leaves.
std::uint64_t AvailableMemory() {
    std::uint64_t available = KilobytesIn("/proc/meminfo", "MemAvailable:").value_or(0);
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        const std::uint64_t used = KilobytesIn("/proc/self/status", "VmSize:").value_or(0);
        const std::uint64_t left = limit.rlim_cur > used ? limit.rlim_cur - used : 1;
        available = available == 0 ? left : std::min(available, left);
    }
    return available;
}

std::optional<std::string> MemoryRefusal(const TRenderSettings& Settings, std::uint64_t Available) {
    return MemoryRefusal(RunMemory(Settings), Available);
}

std::optional<std::string> MemoryRefusal(std::uint64_t needed, std::uint64_t Available) {
    if (Available == 0 || needed <= Available) return std::nullopt;
    constexpr std::uint64_t MiB = 1024 * 1024;
    return SettingMsg::NoMemory + " (needs " + std::to_string((needed + MiB - 1) / MiB) + " MiB, " +
           std::to_string(Available / MiB) + " MiB available)";
}
