// Checks of a mesh counted independently of the builder: how many triangles
// use each edge, whether each directed edge occurs once, the signed volume.
#pragma once

#include <algorithm>
#include <map>
#include <utility>

#include "Mesh.h"

inline std::map<std::pair<int, int>, int> EdgeUses(const TMesh& M) {
    std::map<std::pair<int, int>, int> uses;
    for (const auto& t : M.Triangles)
        for (const auto& [a, b] : {std::pair{t.A, t.B}, {t.B, t.C}, {t.C, t.A}}) ++uses[{std::min(a, b), std::max(a, b)}];
    return uses;
}

// Directed edges: in a consistently wound closed mesh each appears once.
inline bool EachDirectedEdgeOnce(const TMesh& M) {
    std::map<std::pair<int, int>, int> directed;
    for (const auto& t : M.Triangles)
        for (const auto& e : {std::pair{t.A, t.B}, {t.B, t.C}, {t.C, t.A}})
            if (++directed[e] > 1) return false;
    return true;
}

inline double SignedVolume(const TMesh& M) {
    long double v = 0;
    for (const auto& t : M.Triangles) {
        const TVector &a = M.Vertices[t.A], &b = M.Vertices[t.B], &c = M.Vertices[t.C];
        v += (a.x * ((long double)b.y * c.z - (long double)b.z * c.y) - a.y * ((long double)b.x * c.z - (long double)b.z * c.x) +
              a.z * ((long double)b.x * c.y - (long double)b.y * c.x)) / 6;
    }
    return static_cast<double>(v);
}
