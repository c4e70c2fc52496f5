#include "MeshFile.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <bit>
#include <cmath>
#include <charconv>
#include <cstring>
#include <limits>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "Parallel.h"
#include "Shading.h"

namespace {

static_assert(std::endian::native == std::endian::little, "STL and PLY are written as they lie in memory");
static_assert(std::numeric_limits<float>::is_iec559, "STL and PLY hold IEEE floats");

// A fixed-size record built in place and written at once.
template <std::size_t N>
struct TRecord {
    unsigned char Bytes[N];
    std::size_t Size = 0;
    template <class T>
    void Put(T Value) {
        std::memcpy(Bytes + Size, &Value, sizeof Value);
        Size += sizeof Value;
    }
};

void PutPoint(TRecord<50>& Record, const TVector& P, double Scale) {
    Record.Put(static_cast<float>(P.x * Scale));
    Record.Put(static_cast<float>(P.y * Scale));
    Record.Put(static_cast<float>(P.z * Scale));
}

// The floats of TMesh::Normal, which works in extended precision. Most
// triangles' are found in doubles: where a bound on the rounding errors of
// both ways puts every value within it on the same float, that float is
// the one the extended precision gives. Differences of corners whose
// products or squares could come near the ends of the doubles' range, and
// normals near where two floats meet, are worked out as TMesh::Normal does.
void PutNormal(TRecord<50>& Record, const TMesh& Mesh, const TMesh::TTriangle& T) {
    const TVector &a = Mesh.Vertices[T.A], &b = Mesh.Vertices[T.B], &c = Mesh.Vertices[T.C];
    const double u[3] = {b.x - a.x, b.y - a.y, b.z - a.z}, v[3] = {c.x - a.x, c.y - a.y, c.z - a.z};
    const auto tame = [](double d) {
        const double m = std::fabs(d);
        return m == 0 || (m >= 1e-70 && m <= 1e70);
    };
    bool fast = true;
    for (int k = 0; k < 3; ++k) fast = fast && tame(u[k]) && tame(v[k]);
    if (fast) {
        // Each component's two products: a product is 0 only where a factor is, in either precision.
        const double p[3][2] = {{u[1] * v[2], u[2] * v[1]}, {u[2] * v[0], u[0] * v[2]}, {u[0] * v[1], u[1] * v[0]}};
        double d[3], sum = 0;
        for (int k = 0; k < 3; ++k) {
            d[k] = p[k][0] - p[k][1];
            sum += std::fabs(p[k][0]) + std::fabs(p[k][1]);
        }
        // Squares far from the doubles' least and greatest, so that the length is as exact as they are.
        for (const double component : d) fast = fast && (component == 0 || std::fabs(component) >= 1e-140);
        const double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        const double error = 4e-15 * (1 + sum / length);
        fast = fast && length > 0 && std::isfinite(error);
        float n[3];
        for (int k = 0; k < 3 && fast; ++k) {
            const double value = d[k] / length;
            n[k] = static_cast<float>(value);
            // Both products 0: the component is exactly 0, of the same sign both ways.
            if (p[k][0] == 0 && p[k][1] == 0) continue;
            fast = static_cast<float>(value - error) == n[k] && static_cast<float>(value + error) == n[k];
        }
        if (fast) {
            for (const float f : n) Record.Put(f);
            return;
        }
    }
    PutPoint(Record, Mesh.Normal(T), 1);
}

// Forms Count records of Size bytes (Form(First, Last, Bytes) forms those
// from First to before Last into Bytes) and writes them into the sink in
// order: in blocks formed on threads of their own while the calling thread
// writes the blocks formed, a few blocks at a time held in a ring. A sink
// that fails stops the forming; a thread that cannot be started leaves the
// forming to the calling thread.
template <class Form>
void WriteRecords(TByteSink& Sink, std::size_t Count, std::size_t Size, const Form& form) {
    constexpr std::size_t PerBlock = 16384;
    const std::size_t blocks = (Count + PerBlock - 1) / PerBlock;
    const unsigned processors = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t workers = std::min<std::size_t>({processors, 8, blocks > 2 ? blocks - 1 : 0});
    const auto bounds = [&](std::size_t b) { return std::pair{b * PerBlock, std::min(Count, (b + 1) * PerBlock)}; };
    std::vector<unsigned char> one;
    const auto alone = [&](std::size_t from) {
        one.resize(PerBlock * Size);
        for (std::size_t b = from; b < blocks && Sink.Error() == 0; ++b) {
            const auto [first, last] = bounds(b);
            form(first, last, one.data());
            Sink.Write(one.data(), (last - first) * Size);
        }
    };
    if (workers == 0) return alone(0);

    const std::size_t slots = 2 * workers;
    std::vector<std::vector<unsigned char>> ring(slots, std::vector<unsigned char>(PerBlock * Size));
    std::vector<std::size_t> formed(slots, SIZE_MAX);  // the block each slot holds, once formed
    std::mutex lock;
    std::condition_variable changed;
    std::size_t written = 0;  // blocks written so far
    std::atomic<std::size_t> next{0};
    bool stop = false;
    const auto work = [&] {
        for (std::size_t b; (b = next.fetch_add(1)) < blocks;) {
            const std::size_t slot = b % slots;
            {
                std::unique_lock held(lock);
                changed.wait(held, [&] { return stop || written + slots > b; });
                if (stop) return;
            }
            const auto [first, last] = bounds(b);
            form(first, last, ring[slot].data());
            std::lock_guard held(lock);
            formed[slot] = b;
            changed.notify_all();
        }
    };
    std::vector<std::thread> threads;
    for (std::size_t w = 0; w < workers; ++w) {
        try {
            threads.emplace_back(work);
        } catch (const std::system_error&) {
            break;
        }
    }
    if (threads.empty()) return alone(0);
    for (std::size_t b = 0; b < blocks; ++b) {
        const std::size_t slot = b % slots;
        {
            std::unique_lock held(lock);
            changed.wait(held, [&] { return formed[slot] == b; });
        }
        const auto [first, last] = bounds(b);
        Sink.Write(ring[slot].data(), (last - first) * Size);
        std::lock_guard held(lock);
        written = b + 1;
        stop = Sink.Error() != 0;
        changed.notify_all();
        if (stop) break;
    }
    {
        std::lock_guard held(lock);
        stop = true;
        changed.notify_all();
    }
    for (std::thread& t : threads) t.join();
}

void WriteStl(TByteSink& Sink, const TMesh& Mesh, double Scale) {
    // The header must not begin with "solid", which marks the text form.
    char header[80] = {};
    constexpr std::string_view Title = "Vorlane binary STL: a parametric surface";
    std::memcpy(header, Title.data(), Title.size());
    Sink.Write(header, sizeof header);
    const auto count = static_cast<std::uint32_t>(Mesh.Triangles.size());
    Sink.Write(&count, sizeof count);
    WriteRecords(Sink, Mesh.Triangles.size(), 50, [&](std::size_t First, std::size_t Last, unsigned char* Bytes) {
        for (std::size_t i = First; i < Last; ++i, Bytes += 50) {
            const TMesh::TTriangle& t = Mesh.Triangles[i];
            TRecord<50> record;
            PutNormal(record, Mesh, t);
            PutPoint(record, Mesh.Vertices[t.A], Scale);
            PutPoint(record, Mesh.Vertices[t.B], Scale);
            PutPoint(record, Mesh.Vertices[t.C], Scale);
            record.Put(std::uint16_t{0});
            std::memcpy(Bytes, record.Bytes, 50);
        }
    });
}

// A line of text built in a fixed buffer: numbers with nine significant
// digits and whole indices, whatever the C locale.
struct TLine {
    char Text[160];
    char* End = Text;
    void Put(std::string_view s) {
        std::memcpy(End, s.data(), s.size());
        End += s.size();
    }
    void Put(double Value) {
        End = std::to_chars(End, Text + sizeof Text, Value == 0 ? 0.0 : Value, std::chars_format::general, 9).ptr;
    }
    void Put(std::int64_t Value) { End = std::to_chars(End, Text + sizeof Text, Value).ptr; }
    void WriteTo(TByteSink& Sink) {
        *End++ = '\n';
        Sink.Write(Text, static_cast<std::size_t>(End - Text));
        End = Text;
    }
};

void WriteObj(TByteSink& Sink, const TMesh& Mesh, double Scale) {
    Sink.Write("# Vorlane: a parametric surface, welded, with vertex normals\n");
    TLine line;
    const auto triple = [&](std::string_view Tag, const TVector& v, double s) {
        line.Put(Tag);
        for (const double c : {v.x, v.y, v.z}) {
            line.Put(" ");
            line.Put(c * s);
        }
        line.WriteTo(Sink);
    };
    for (const TVector& v : Mesh.Vertices) triple("v", v, Scale);
    for (const TVector& n : Mesh.VertexNormals()) triple("vn", n, 1);
    for (const TMesh::TTriangle& t : Mesh.Triangles) {
        line.Put("f");
        for (const std::int32_t v : {t.A, t.B, t.C}) {
            line.Put(" ");
            line.Put(std::int64_t{v} + 1);
            line.Put("//");
            line.Put(std::int64_t{v} + 1);
        }
        line.WriteTo(Sink);
    }
}

void WritePly(TByteSink& Sink, const TMesh& Mesh, double Scale) {
    Sink.Write("ply\nformat binary_little_endian 1.0\ncomment Vorlane: a parametric surface\n");
    Sink.Write("element vertex " + std::to_string(Mesh.Vertices.size()) + "\n");
    Sink.Write("property float x\nproperty float y\nproperty float z\n");
    Sink.Write("element face " + std::to_string(Mesh.Triangles.size()) + "\n");
    Sink.Write("property list uchar int vertex_indices\n");
    Sink.Write("property uchar red\nproperty uchar green\nproperty uchar blue\nend_header\n");
    for (const TVector& v : Mesh.Vertices) {
        TRecord<50> record;
        PutPoint(record, v, Scale);
        Sink.Write(record.Bytes, record.Size);
    }
    for (const TMesh::TTriangle& t : Mesh.Triangles) {
        TRecord<16> record;
        record.Put(std::uint8_t{3});
        record.Put(static_cast<std::int32_t>(t.A));
        record.Put(static_cast<std::int32_t>(t.B));
        record.Put(static_cast<std::int32_t>(t.C));
        record.Put(t.Color.R);
        record.Put(t.Color.G);
        record.Put(t.Color.B);
        Sink.Write(record.Bytes, record.Size);
    }
}

// Steps of the format's numbers a mesh must span at least: about two for
// each cell of the finest grid.
constexpr long double MinSteps = 4096;

// Two significant digits, for the messages.
std::string Number(long double Value) {
    char text[48];
    const auto end = std::to_chars(text, text + sizeof text, Value, std::chars_format::general, 2).ptr;
    return std::string(text, end);
}

}  // namespace

std::optional<std::string> MeshNumbersRefusal(const TMesh& Mesh, TOutputFormat Format, double Scale) {
    using L = long double;
    const char* file = Format == TOutputFormat::Stl ? "an STL file's numbers" : Format == TOutputFormat::Ply ? "a PLY file's numbers"
                                                                                                        : "an OBJ file's numbers";
    if (Mesh.Vertices.empty()) return std::nullopt;
    // The extremes are exact in doubles, in any order, the vertices looked
    // at in parts on threads; in extended precision no product of doubles
    // leaves the range.
    const std::vector<TVector>& vertices = Mesh.Vertices;
    const std::size_t parts = PartsFor(vertices.size(), 262144);
    std::vector<double> farIn(parts, 0);
    std::vector<TVector> lows(parts, vertices[0]), highs(parts, vertices[0]);
    InParts(vertices.size(), parts, [&](std::size_t First, std::size_t Last, std::size_t Part) {
        double far = 0;
        TVector lo = vertices[First], hi = vertices[First];
        for (std::size_t i = First; i < Last; ++i) {
            const TVector& v = vertices[i];
            far = std::max({far, std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)});
            lo = {std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z)};
            hi = {std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z)};
        }
        farIn[Part] = far, lows[Part] = lo, highs[Part] = hi;
    });
    double far = 0;
    TVector lo = lows[0], hi = highs[0];
    for (std::size_t k = 0; k < parts; ++k) {
        far = std::max(far, farIn[k]);
        lo = {std::min(lo.x, lows[k].x), std::min(lo.y, lows[k].y), std::min(lo.z, lows[k].z)};
        hi = {std::max(hi.x, highs[k].x), std::max(hi.y, highs[k].y), std::max(hi.z, highs[k].z)};
    }
    const L scale = std::fabs(L(Scale));
    L farthest = L(far) * scale;
    const L extent = std::max({L(hi.x) - lo.x, L(hi.y) - lo.y, L(hi.z) - lo.z}) * scale;
    const bool floats = Format != TOutputFormat::Obj;
    const L largest = floats ? L(std::numeric_limits<float>::max()) : L(std::numeric_limits<double>::max());
    if (!(farthest <= largest))
        return "the mesh's coordinates reach " + Number(farthest) + ", beyond the " + Number(largest) + " " + file +
               " hold";
    // The numbers' step at the farthest coordinate: a float's, or the last
    // of OBJ's nine digits (never below a double's smallest step).
    const L smallest =
        floats ? L(std::numeric_limits<float>::denorm_min()) : L(std::numeric_limits<double>::denorm_min());
    L step;
    if (floats) {
        const float f = static_cast<float>(farthest);
        step = L(std::nextafter(f, std::numeric_limits<float>::infinity())) - f;
    } else {
        step = farthest > 0 ? std::pow(10.0L, std::floor(std::log10(farthest)) - 8) : 0;
    }
    step = std::max(step, smallest);
    if (extent >= MinSteps * step) return std::nullopt;
    if (step == smallest)
        return "the mesh is " + Number(extent) + " across, too small for " + file + ": its points would collapse";
    return "the mesh is " + Number(extent) + " across at " + Number(farthest) + " from the origin, where " + file +
           " are " + Number(step) + " apart: its points would collapse";
}

std::optional<std::string> WriteMesh(TByteSink& Sink, const TMesh& Mesh, TOutputFormat Format, double Scale) {
    switch (Format) {
    case TOutputFormat::Stl: WriteStl(Sink, Mesh, Scale); break;
    case TOutputFormat::Obj: WriteObj(Sink, Mesh, Scale); break;
    case TOutputFormat::Ply: WritePly(Sink, Mesh, Scale); break;
    default: return "not a mesh format";
    }
    return std::nullopt;
}
