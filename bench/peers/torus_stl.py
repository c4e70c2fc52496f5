"""The panel's default torus as a binary STL with facet normals, in plain
NumPy: the peer of vorlane-render --grid 1000x1000 -o x.stl. The grid lines
are those of the exact stepping, r from 0 to 6.28 and s from 3.14 to 6.28 in
1000 steps each, every cell's two triangles P0 P1 P2 and P2 P3 P0.

    python3 bench/peers/torus_stl.py x.stl
"""
import sys

import numpy as np

n = 1000
r = np.linspace(0.0, 6.28, n + 1)
s = np.linspace(3.14, 6.28, n + 1)
R, S = np.meshgrid(r, s, indexing="ij")
p = np.stack([np.sin(R) * (4 + 2 * np.cos(S)), np.cos(R) * (4 + 2 * np.cos(S)), 2 * np.sin(S)], axis=-1)
p0, p1, p2, p3 = p[:-1, :-1], p[:-1, 1:], p[1:, 1:], p[1:, :-1]
tri = np.stack([np.stack([p0, p1, p2], -2), np.stack([p2, p3, p0], -2)], 2).reshape(-1, 3, 3)
nrm = np.cross(tri[:, 1] - tri[:, 0], tri[:, 2] - tri[:, 0])
length = np.linalg.norm(nrm, axis=1, keepdims=True)
nrm = np.divide(nrm, length, out=np.zeros_like(nrm), where=length > 0)
rec = np.zeros(len(tri), dtype=[("n", "<f4", 3), ("v", "<f4", (3, 3)), ("a", "<u2")])
rec["n"] = nrm
rec["v"] = tri
with open(sys.argv[1], "wb") as f:
    f.write(b"numpy binary STL".ljust(80, b" "))
    np.uint32(len(tri)).tofile(f)
    rec.tofile(f)
