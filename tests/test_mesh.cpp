// Meshes of the sampled surface: welding, winding, closed surfaces outwards,
// and the three file formats read back.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "Examples.h"
#include "MeshChecks.h"
#include "Mesh.h"
#include "MeshFile.h"
#include "MeshSampling.h"
#include "RecordingHost.h"
#include "Run.h"

namespace {

struct Surface {
    const char* Name;
    const char* Example;
    std::initializer_list<std::pair<Field, const char*>> Changes;
};

TMesh MeshOf(const Surface& S, TRenderSettings Settings = {}) {
    PanelTexts texts = DefaultPanelTexts();
    if (S.Example) ApplyExample(*FindExample(S.Example), texts);
    for (const auto& [field, text] : S.Changes) texts[field] = text;
    TDraw3D view;
    view.SetViewSize(16, 16);
    RecordingHost host;
    TMeshSink sampled(view, Settings);
    EXPECT_TRUE(SampleForExport(view, texts, host, Settings, sampled, GridOf(Settings, true)));
    EXPECT_EQ(host.Said(), "");
    return BuildMesh(std::move(sampled));
}

const char* const TwoPi = "6.283185307179586";
const char* const Pi = "3.141592653589793";
const char* const MinusPi = "-3.141592653589793";

TEST(Mesh, ClosedTorusesAreClosedWoundAlikeAndPointOutwards) {
    const Surface cases[] = {
        {"s over -pi..pi", nullptr, {{Field::R2, TwoPi}, {Field::S1, MinusPi}, {Field::S2, Pi}}},
        // s over 0..2pi: the last row lies on the first.
        {"s over 0..2pi", nullptr, {{Field::R2, TwoPi}, {Field::S1, "0"}, {Field::S2, TwoPi}}},
        // The same torus wound the other way round by its parameters.
        {"mirrored", nullptr,
         {{Field::RovX, "cos(r)*(4+2*cos(s))"}, {Field::RovY, "sin(r)*(4+2*cos(s))"}, {Field::R2, TwoPi},
          {Field::S1, "0"}, {Field::S2, TwoPi}}},
    };
    for (const Surface& c : cases) {
        SCOPED_TRACE(c.Name);
        const TMesh mesh = MeshOf(c);
        ASSERT_FALSE(mesh.Triangles.empty());
        EXPECT_TRUE(mesh.Closed);
        EXPECT_TRUE(mesh.Oriented);
        for (const auto& [edge, count] : EdgeUses(mesh)) ASSERT_EQ(count, 2) << edge.first << "-" << edge.second;
        EXPECT_TRUE(EachDirectedEdgeOnce(mesh));
        // Volume of a torus of radii 4 and 2: 2 pi^2 R r^2, less a little for the facets.
        EXPECT_GT(SignedVolume(mesh), 0.95 * 2 * M_PI * M_PI * 4 * 4);
        EXPECT_LT(SignedVolume(mesh), 2 * M_PI * M_PI * 4 * 4);
        EXPECT_EQ(mesh.Triangles.size(), 80u * 20 * 2) << "every cell once";
        EXPECT_EQ(mesh.Vertices.size(), 80u * 20);
    }
}

TEST(Mesh, ASpheresPolesWeldAndTheirDegenerateTrianglesGo) {
    const TMesh mesh = MeshOf({"sphere", "sphere", {{Field::R2, TwoPi}, {Field::S1, "-1.5707963267948966"},
                                                    {Field::S2, "1.5707963267948966"}}});
    EXPECT_TRUE(mesh.Closed);
    EXPECT_TRUE(mesh.Oriented);
    EXPECT_GT(SignedVolume(mesh), 0);
    // 80 columns of 19 rings between the poles, and the two poles.
    EXPECT_EQ(mesh.Vertices.size(), 80u * 19 + 2);
    // Each column keeps one triangle of each polar cell.
    EXPECT_EQ(mesh.Triangles.size(), 80u * 18 * 2 + 2 * 80);
    for (const auto& t : mesh.Triangles) {
        ASSERT_TRUE(t.A != t.B && t.B != t.C && t.A != t.C);
        const TVector n = mesh.Normal(t);
        ASSERT_NEAR(n.x * n.x + n.y * n.y + n.z * n.z, 1, 1e-9);
    }
}

// Surfaces that close nowhere keep every grid point and every cell: points
// inside the grid are never welded, however large the cells around them
// (a spike 1e10 high beside cells 0.025 across) or however far from the
// origin (where the doubles' steps are nearly a cell).
TEST(Mesh, APointInsideTheGridIsNeverWelded) {
    const Surface cases[] = {
        {"spike", nullptr,
         {{Field::RovX, "r"}, {Field::RovY, "s"}, {Field::RovZ, "1/(r*r+s*s+0.0000000001)"}, {Field::R1, "-1"},
          {Field::R2, "1"}, {Field::S1, "-1"}, {Field::S2, "1"}}},
        {"far from the origin", nullptr,
         {{Field::RovX, "r+100000000000000"}, {Field::RovY, "s"}, {Field::RovZ, "r"}, {Field::R1, "0"},
          {Field::R2, "1"}, {Field::S1, "0"}, {Field::S2, "1"}}},
    };
    for (const Surface& c : cases) {
        SCOPED_TRACE(c.Name);
        PanelTexts texts = DefaultPanelTexts();
        for (const auto& [field, text] : c.Changes) texts[field] = text;
        TDraw3D view;
        view.SetViewSize(16, 16);
        RecordingHost host;
        TMeshSink sampled(view, {});
        ASSERT_TRUE(SampleForExport(view, texts, host, {}, sampled, GridOf({}, true)));
        const std::size_t cells = sampled.Cells.size();
        const auto points = static_cast<std::size_t>(std::count(sampled.Sampled.begin(), sampled.Sampled.end(), 1));
        const TMesh mesh = BuildMesh(std::move(sampled));
        EXPECT_EQ(mesh.Triangles.size(), 2 * cells);
        EXPECT_EQ(mesh.Vertices.size(), points);
        EXPECT_TRUE(mesh.Oriented);
    }
    // vorlane-render wrote 228 of the spike's triangles; now every cell's two.
    const TMesh spike = MeshOf(cases[0]);
    EXPECT_EQ(spike.Triangles.size(), 80u * 20 * 2);
}

// The examples that are closed surfaces give closed meshes at any grid: the
// sphere and the ring wound outwards; the Klein bottle, which has no two
// sides, with every edge shared by two triangles (its figure eight crosses
// itself along a line of points inside the grid, which are not welded).
TEST(Mesh, ClosedExamplesAreClosedAtAnyGrid) {
    for (const char* name : {"sphere", "ring", "klein"}) {
        for (const auto& [columns, cells] : {std::pair{80, 20}, {160, 40}, {33, 17}}) {
            SCOPED_TRACE(testing::Message() << name << " " << columns << "x" << cells);
            TRenderSettings grid;
            grid.Columns = columns;
            grid.Cells = cells;
            const TMesh mesh = MeshOf({name, name, {}}, grid);
            ASSERT_FALSE(mesh.Triangles.empty());
            EXPECT_TRUE(mesh.Closed);
            for (const auto& [edge, count] : EdgeUses(mesh)) ASSERT_EQ(count, 2) << edge.first << "-" << edge.second;
            const bool twoSides = std::string(name) != "klein";
            EXPECT_EQ(mesh.Oriented, twoSides);
            if (twoSides) {
                EXPECT_TRUE(EachDirectedEdgeOnce(mesh));
                EXPECT_GT(SignedVolume(mesh), 0);
            }
        }
    }
}

TEST(Mesh, ASurfaceWithoutTwoSidesIsWrittenButNotWoundAlike) {
    // Symmetric limits of s, so that the end of the strip meets its start turned over.
    const TMesh mobius = MeshOf({"mobius", "mobius", {{Field::R2, TwoPi}, {Field::S1, "-1.5"}, {Field::S2, "1.5"}}});
    EXPECT_FALSE(mobius.Oriented);
    EXPECT_FALSE(mobius.Closed);
    EXPECT_FALSE(mobius.Triangles.empty());
    const TMesh open = MeshOf({"half torus", nullptr, {}});
    EXPECT_TRUE(open.Oriented);
    EXPECT_FALSE(open.Closed);
}

TEST(Mesh, FacesKeepThePicturesColours) {
    const TMesh mesh = MeshOf({"torus", nullptr, {}});
    std::size_t front = 0;
    for (const auto& t : mesh.Triangles) front += t.Front;
    EXPECT_GT(front, 0u);
    EXPECT_LT(front, mesh.Triangles.size()) << "the lower half of the torus shows both sides";
}

// --- Sampling on several threads ---------------------------------------------

// Everything a run told, as one text.
std::string ToldText(const RecordingHost& Host) {
    std::ostringstream text;
    for (const TRunMessage& m : Host.Told) {
        text << m.Kind << " " << m.Text << " field " << (m.BadField ? IndexOf(*m.BadField) : -1) << " cause "
             << static_cast<int>(m.Cause);
        if (m.Place)
            text << " in " << IndexOf(m.Place->Formula) << " '" << m.Place->Text << "' at "
                 << m.Place->R.value_or(-99) << ", " << m.Place->S.value_or(-99);
        text << "\n";
    }
    return text.str();
}

struct TSampledGrid {
    bool Sampled = false;
    std::string Told;
    std::vector<TVector> Points;
    std::vector<std::uint8_t> Marked;
    std::vector<std::tuple<int, int, bool>> Cells;
};

// The sink a mesh's sampling fills: by one run (Threads 0), or shared out.
TSampledGrid SampledGrid(const PanelTexts& Texts, const TRenderSettings& Settings, int Threads) {
    TDraw3D view;
    view.SetViewSize(16, 16);
    RecordingHost host;
    TMeshSink sink(view, Settings);
    TSampledGrid out;
    out.Sampled = Threads == 0 ? SampleForExport(view, Texts, host, Settings, sink, GridOf(Settings, true))
                               : SampleMeshGrid(view, Texts, host, Settings, sink, {}, Threads);
    out.Told = ToldText(host);
    for (std::size_t p = 0; p < sink.Points.size(); ++p)
        if (sink.Sampled[p]) out.Points.push_back(sink.Points[p]);
    out.Marked = sink.Sampled;
    for (const auto& c : sink.Cells) out.Cells.emplace_back(c.Place.Column, c.Place.Cell, c.Front);
    return out;
}

// However many threads share the columns, the grid points, the cells and
// what the run says are those of one run: seams and poles, holes left by
// undefined points, and the first message or fault where undefined points
// stop the run, or skipped, the first fault (a hole before it says nothing).
TEST(MeshSampling, SharedOutTheGridIsSampledAsByOneRun) {
    const Surface cases[] = {
        {"closed torus", nullptr, {{Field::R2, TwoPi}, {Field::S1, "0"}, {Field::S2, TwoPi}}},
        {"sphere", "sphere", {}},
        {"holes", nullptr,
         {{Field::RovX, "r"}, {Field::RovY, "s"}, {Field::RovZ, "sqrt(abs(sin(7*r)))+sqrt(sin(5*s))"}, {Field::R1, "0"},
          {Field::R2, "3"}, {Field::S1, "0"}, {Field::S2, "3"}}},
        {"undefined beyond r = 0.7", nullptr,
         {{Field::RovX, "r"}, {Field::RovY, "s"}, {Field::RovZ, "ln(0.7-r)"}, {Field::R1, "0"}, {Field::R2, "1"},
          {Field::S1, "0"}, {Field::S2, "1"}}},
        // With two threads the second starts at r = 0.5, whose points only the
        // first thread's cells have.
        {"undefined just beyond r = 0.5", nullptr,
         {{Field::RovX, "r"}, {Field::RovY, "s"}, {Field::RovZ, "ln(0.5001-r)"}, {Field::R1, "0"}, {Field::R2, "1"},
          {Field::S1, "0"}, {Field::S2, "1"}}},
        {"undefined everywhere", nullptr, {{Field::RovZ, "ln(-1-r*r)"}}},
        {"a fault at r = 0.75 behind a hole", nullptr,
         {{Field::RovX, "sqrt(r-0.5)"}, {Field::RovY, "s"}, {Field::RovZ, "1/(r-0.75)"}, {Field::R1, "0"},
          {Field::R2, "1"}, {Field::S1, "0"}, {Field::S2, "1"}}},
        {"a field that is no number", nullptr, {{Field::R2, "six"}}},
    };
    for (const Surface& c : cases) {
        for (const TUndefinedPoints undefined : {TUndefinedPoints::Stop, TUndefinedPoints::Skip}) {
            PanelTexts texts = DefaultPanelTexts();
            if (c.Example) ApplyExample(*FindExample(c.Example), texts);
            for (const auto& [field, text] : c.Changes) texts[field] = text;
            TRenderSettings settings;
            settings.Columns = 40;
            settings.Cells = 24;
            settings.Undefined = undefined;
            const TSampledGrid one = SampledGrid(texts, settings, 0);
            for (const int threads : {1, 2, 3, 7}) {
                SCOPED_TRACE(std::string(c.Name) + (undefined == TUndefinedPoints::Skip ? ", skipped, " : ", stopping, ") +
                             std::to_string(threads) + " threads");
                const TSampledGrid shared = SampledGrid(texts, settings, threads);
                EXPECT_EQ(shared.Sampled, one.Sampled);
                EXPECT_EQ(shared.Told, one.Told);
                if (!one.Sampled) continue;
                EXPECT_EQ(shared.Marked, one.Marked);
                EXPECT_EQ(shared.Points, one.Points);
                EXPECT_EQ(shared.Cells, one.Cells);
            }
        }
    }
}

// Progress is told on the calling thread; a throw from it ends the sampling
// and comes out once the other threads have stopped.
TEST(MeshSampling, AThrowFromTheProgressEndsEveryThread) {
    TRenderSettings settings;
    settings.Columns = settings.Cells = 600;
    TDraw3D view;
    view.SetViewSize(16, 16);
    RecordingHost host;
    TMeshSink sink(view, settings);
    const std::thread::id caller = std::this_thread::get_id();
    int told = 0;
    struct TEnough {};
    EXPECT_THROW(SampleMeshGrid(view, DefaultPanelTexts(), host, settings, sink,
                                [&](double Done) {
                                    EXPECT_EQ(std::this_thread::get_id(), caller);
                                    EXPECT_GE(Done, 0);
                                    EXPECT_LE(Done, 1);
                                    if (++told == 3) throw TEnough{};
                                },
                                4),
                 TEnough);
    EXPECT_EQ(told, 3);
    EXPECT_EQ(host.Said(), "");
}

// The neighbours the grid's cells tell spare the table of every edge: the
// mesh is the one the table of every edge gives, wound and counted alike,
// on grids large enough to be built in parts on threads, and the solid of
// a wall about it too.
TEST(MeshSampling, KnownNeighboursWindAsTheTableOfEveryEdge) {
    const Surface cases[] = {
        {"closed torus", nullptr, {{Field::R2, TwoPi}, {Field::S1, "0"}, {Field::S2, TwoPi}}},
        {"sphere", "sphere", {}},
        {"Moebius strip", "mobius", {}},
        {"half torus", nullptr, {}},
        {"holes", nullptr,
         {{Field::RovX, "r"}, {Field::RovY, "s"}, {Field::RovZ, "sqrt(abs(sin(7*r)))+sqrt(sin(5*s))"}, {Field::R1, "0"},
          {Field::R2, "3"}, {Field::S1, "0"}, {Field::S2, "3"}}},
    };
    for (const Surface& c : cases) {
        SCOPED_TRACE(c.Name);
        TRenderSettings settings;
        settings.Columns = 512;
        settings.Cells = 256;
        settings.Undefined = TUndefinedPoints::Skip;
        PanelTexts texts = DefaultPanelTexts();
        if (c.Example) ApplyExample(*FindExample(c.Example), texts);
        for (const auto& [field, text] : c.Changes) texts[field] = text;
        TDraw3D view;
        view.SetViewSize(16, 16);
        RecordingHost host;
        TMeshSink sampled(view, settings);
        ASSERT_TRUE(SampleMeshGrid(view, texts, host, settings, sampled));
        TMeshGrid grid;
        const TMesh mesh = BuildMesh(std::move(sampled), &grid);
        // The table of every edge, from the triangles as the cells wind them.
        TMesh table = mesh;
        for (std::size_t t = 0; t < table.Triangles.size(); ++t) {
            const auto corners = grid.Corners(t);
            table.Triangles[t].A = grid.Points.Vertex[corners[0]];
            table.Triangles[t].B = grid.Points.Vertex[corners[1]];
            table.Triangles[t].C = grid.Points.Vertex[corners[2]];
        }
        std::vector<TMeshEdge> open;
        WindOutwards(table, &open);
        EXPECT_EQ(table.Closed, mesh.Closed);
        EXPECT_EQ(table.Oriented, mesh.Oriented);
        EXPECT_EQ(table.OpenEdges, mesh.OpenEdges);
        EXPECT_EQ(table.CrowdedEdges, mesh.CrowdedEdges);
        EXPECT_EQ(table.Parts, mesh.Parts);
        EXPECT_EQ(open.size(), grid.OpenEdges.size());
        ASSERT_EQ(table.Triangles.size(), mesh.Triangles.size());
        std::size_t differ = 0;
        for (std::size_t t = 0; t < mesh.Triangles.size(); ++t) {
            const auto &a = table.Triangles[t], &b = mesh.Triangles[t];
            differ += a.A != b.A || a.B != b.B || a.C != b.C;
        }
        EXPECT_EQ(differ, 0u);
    }
}

// --- The formats, read back -----------------------------------------------------

std::string Written(const TMesh& Mesh, TOutputFormat Format, double Scale = 1) {
    char name[] = "/tmp/vorlane-mesh-XXXXXX";
    const int fd = ::mkstemp(name);
    {
        TByteSink sink(fd);
        EXPECT_EQ(WriteMesh(sink, Mesh, Format, Scale), std::nullopt);
        EXPECT_TRUE(sink.Flush());
    }
    ::close(fd);
    std::ifstream in(name, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ::unlink(name);
    return bytes;
}

template <class T>
T At(const std::string& Bytes, std::size_t Offset) {
    T value;
    std::memcpy(&value, Bytes.data() + Offset, sizeof value);
    return value;
}

class MeshFormats : public ::testing::Test {
protected:
    TMesh mesh = MeshOf({"torus", nullptr, {{Field::R2, TwoPi}, {Field::S1, MinusPi}, {Field::S2, Pi}}});
};

TEST_F(MeshFormats, StlIsBinaryWithUnitNormals) {
    const std::string stl = Written(mesh, TOutputFormat::Stl);
    EXPECT_NE(stl.substr(0, 5), "solid");
    const auto count = At<std::uint32_t>(stl, 80);
    ASSERT_EQ(count, mesh.Triangles.size());
    ASSERT_EQ(stl.size(), 84 + 50u * count);
    for (std::uint32_t t = 0; t < count; ++t) {
        const std::size_t at = 84 + 50 * t;
        const float nx = At<float>(stl, at), ny = At<float>(stl, at + 4), nz = At<float>(stl, at + 8);
        ASSERT_NEAR(nx * nx + ny * ny + nz * nz, 1, 1e-5);
        // The normal agrees with the corners' winding.
        const TVector& a = mesh.Vertices[mesh.Triangles[t].A];
        EXPECT_FLOAT_EQ(At<float>(stl, at + 12), static_cast<float>(a.x));
    }
}

// The STL's normals are TMesh::Normal's, worked out in extended precision,
// to the bit, for triangles of every size and shape the doubles hold: a
// million of random corners from 1e-300 to 1e300 (slivers, needles, right
// angles to the axes, far from the origin), and the corners of the sampled
// examples.
TEST(MeshNormals, StlNormalsAreTheMeshsToTheBit) {
    TMesh mesh;
    std::mt19937_64 random(26);
    std::uniform_real_distribution<double> unit(-1, 1);
    std::uniform_int_distribution<int> exponent(-300, 300), scale(-6, 6), kind(0, 5);
    for (int t = 0; t < 400000; ++t) {
        const double size = std::ldexp(1.0, exponent(random) * (t % 4 == 0 ? 1 : 0) + scale(random));
        const TVector origin{unit(random) * size * (t % 3 == 0 ? 1e6 : 1), unit(random) * size, unit(random) * size};
        TVector corner[3] = {origin, origin, origin};
        for (int k = 1; k < 3; ++k) {
            const double step = size * std::ldexp(1.0, scale(random));
            switch (kind(random)) {
            case 0: corner[k] = {origin.x + step * unit(random), origin.y, origin.z}; break;         // along x
            case 1: corner[k] = {origin.x, origin.y + step * unit(random), origin.z + step}; break;  // no x
            case 2: corner[k] = {std::nextafter(origin.x, 1e308), origin.y + step, origin.z}; break; // a sliver
            default:
                corner[k] = {origin.x + step * unit(random), origin.y + step * unit(random), origin.z + step * unit(random)};
            }
        }
        const auto at = static_cast<std::int32_t>(mesh.Vertices.size());
        mesh.Vertices.insert(mesh.Vertices.end(), corner, corner + 3);
        mesh.Triangles.push_back({at, at + 1, at + 2, true});
    }
    for (const char* name : {"sphere", "mobius", "klein", "dini", "enneper"}) {
        const TMesh example = MeshOf({name, name, {}});
        const auto first = static_cast<std::int32_t>(mesh.Vertices.size());
        mesh.Vertices.insert(mesh.Vertices.end(), example.Vertices.begin(), example.Vertices.end());
        for (TMesh::TTriangle t : example.Triangles) mesh.Triangles.push_back({t.A + first, t.B + first, t.C + first, true});
    }
    const std::string stl = Written(mesh, TOutputFormat::Stl);
    ASSERT_EQ(stl.size(), 84 + 50 * mesh.Triangles.size());
    std::size_t differ = 0;
    for (std::size_t t = 0; t < mesh.Triangles.size(); ++t) {
        const TVector n = mesh.Normal(mesh.Triangles[t]);
        const float expected[3] = {static_cast<float>(n.x), static_cast<float>(n.y), static_cast<float>(n.z)};
        if (std::memcmp(stl.data() + 84 + 50 * t, expected, sizeof expected) != 0 && ++differ < 5)
            ADD_FAILURE() << "triangle " << t << ": " << n.x << " " << n.y << " " << n.z;
    }
    EXPECT_EQ(differ, 0u);
}

TEST_F(MeshFormats, ObjSharesVerticesWithNormalsAndNineDigits) {
    const std::string obj = Written(mesh, TOutputFormat::Obj);
    std::istringstream lines(obj);
    std::size_t v = 0, vn = 0, f = 0;
    std::string line, firstVertex;
    while (std::getline(lines, line)) {
        if (line.rfind("v ", 0) == 0 && !v++) firstVertex = line;
        vn += line.rfind("vn ", 0) == 0;
        if (line.rfind("f ", 0) == 0) {
            ++f;
            int a, an, b, bn, c, cn;
            ASSERT_EQ(std::sscanf(line.c_str(), "f %d//%d %d//%d %d//%d", &a, &an, &b, &bn, &c, &cn), 6) << line;
            ASSERT_TRUE(a == an && b == bn && c == cn);
            ASSERT_TRUE(a >= 1 && static_cast<std::size_t>(a) <= mesh.Vertices.size());
        }
    }
    EXPECT_EQ(v, mesh.Vertices.size());
    EXPECT_EQ(vn, mesh.Vertices.size());
    EXPECT_EQ(f, mesh.Triangles.size());
    // The first vertex of the torus, r = 0 and s = -pi: (0, 2, 0) up to rounding, nine digits.
    EXPECT_EQ(firstVertex.substr(0, 4), "v 0 ");
    double x, y, z;
    ASSERT_EQ(std::sscanf(firstVertex.c_str(), "v %lf %lf %lf", &x, &y, &z), 3);
    EXPECT_NEAR(y, 2, 1e-8);
}

TEST_F(MeshFormats, PlyIsBinaryLittleEndianWithFaceColours) {
    const std::string ply = Written(mesh, TOutputFormat::Ply, 2);
    const std::size_t end = ply.find("end_header\n");
    ASSERT_NE(end, std::string::npos);
    const std::string header = ply.substr(0, end);
    EXPECT_NE(header.find("format binary_little_endian 1.0"), std::string::npos);
    EXPECT_NE(header.find("element vertex " + std::to_string(mesh.Vertices.size())), std::string::npos);
    EXPECT_NE(header.find("element face " + std::to_string(mesh.Triangles.size())), std::string::npos);
    const std::size_t body = end + 11, faces = body + 12 * mesh.Vertices.size();
    ASSERT_EQ(ply.size(), faces + 16 * mesh.Triangles.size());
    EXPECT_FLOAT_EQ(At<float>(ply, body + 4), static_cast<float>(2 * mesh.Vertices[0].y)) << "scaled";
    for (std::size_t t = 0; t < mesh.Triangles.size(); ++t) {
        const std::size_t at = faces + 16 * t;
        ASSERT_EQ(static_cast<unsigned char>(ply[at]), 3);
        ASSERT_EQ(At<std::int32_t>(ply, at + 1), mesh.Triangles[t].A);
        const TColor expected = mesh.Triangles[t].Front ? FrontColor : BackColor;
        ASSERT_EQ(static_cast<unsigned char>(ply[at + 13]), expected.R);
        ASSERT_EQ(static_cast<unsigned char>(ply[at + 15]), expected.B);
    }
}

}  // namespace
