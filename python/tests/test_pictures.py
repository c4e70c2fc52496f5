"""The module draws vorlane-render's pictures and files, byte for byte."""
import re

import numpy as np
import pytest

import vorlane
from conftest import read_ppm, read_stl

# Settings by keyword and the same as vorlane-render's options.
CASES = [
    ({}, []),
    ({"example": "klein"}, ["--example", "klein"]),
    ({"mesh_lines": (6, 4), "mesh_color": "tomato", "opacity": 0.5, "grid": (40, 10)},
     ["--mesh-lines", "6,4", "--mesh-color", "tomato", "--opacity", "0.5", "--grid", "40x10"]),
    ({"z": "sin(r)*cos(s)*3", "r": (-3, 3), "s": (-3, "3"), "size": (320, 200), "alpha": 45.5},
     ["--z", "sin(r)*cos(s)*3", "--r1", "-3", "--r2", "3", "--s1", "-3", "--s2", "3", "--size", "320x200",
      "--alpha", "45.5"]),
    ({"example": "sphere", "depth": "exact", "smooth": 2, "grid": (120, 30), "light_alpha": 100},
     ["--example", "sphere", "--depth", "exact", "--smooth", "2", "--grid", "120x30", "--light-alpha", "100"]),
    ({"example": "helicoid", "fit": True, "size": "300x240"}, ["--example", "helicoid", "--fit", "--size", "300x240"]),
]


def same_file(a, b):
    """The same bytes, but for the second a PDF was made in."""
    def steady(data):
        return re.sub(rb"/CreationDate \(D:\d+Z\)", b"/CreationDate (D:Z)", data)
    return steady(a) == steady(b)


@pytest.mark.parametrize("settings,options", CASES)
def test_render_gives_the_pixels_of_vorlane_render(cli, settings, options):
    pixels = vorlane.Surface(**settings).render()
    expected = read_ppm(cli(*options, name="x.ppm"))
    assert pixels.dtype == np.uint8 and pixels.shape == expected.shape
    assert np.array_equal(pixels, expected)


@pytest.mark.parametrize("settings,options", CASES[:4])
@pytest.mark.parametrize("suffix", ["png", "bmp", "ppm", "svg", "stl", "obj", "ply"])
def test_save_writes_the_bytes_of_vorlane_render(cli, tmp_path, settings, options, suffix):
    path = tmp_path / ("py." + suffix)
    vorlane.Surface(**settings).save(path)
    assert same_file(path.read_bytes(), cli(*options, name="x." + suffix))


def test_pdf_and_format_by_name(cli, tmp_path):
    surface = vorlane.example("torus")
    surface.save(tmp_path / "py.pdf")
    assert same_file((tmp_path / "py.pdf").read_bytes(), cli("--example", "torus", name="x.pdf"))
    surface.save(str(tmp_path / "noname"), "png")
    assert (tmp_path / "noname").read_bytes() == cli("--example", "torus", name="x.png")


def test_mesh_size_scales_as_vorlane_render(cli, tmp_path):
    vorlane.example("mobius").save(tmp_path / "py.stl", mesh_size=80)
    assert (tmp_path / "py.stl").read_bytes() == cli("--example", "mobius", "--mesh-size", "80", name="x.stl")


def test_render_is_a_view_of_the_rows_in_rgb():
    pixels = vorlane.Surface().render()
    assert pixels.shape == (500, 500, 3)
    assert not pixels.flags.c_contiguous and pixels.base is not None
    assert tuple(pixels[0, 0]) == (255, 255, 255)
    packed = np.ascontiguousarray(pixels)
    assert np.array_equal(packed, pixels)


@pytest.mark.parametrize("name", [n for n, _ in vorlane.examples()])
def test_mesh_holds_the_triangles_of_the_stl(cli, name):
    vertices, faces = vorlane.example(name).mesh()
    assert vertices.dtype == np.float64 and vertices.ndim == 2 and vertices.shape[1] == 3
    assert faces.dtype == np.int32 and faces.ndim == 2 and faces.shape[1] == 3
    assert faces.min() >= 0 and faces.max() < len(vertices)
    stl = read_stl(cli("--example", name, name="x.stl"))
    assert np.array_equal(vertices[faces].astype(np.float32), stl)


def test_repr_png_is_the_png_and_svg_only_when_asked(cli):
    surface = vorlane.Surface(size=(200, 100))
    assert surface._repr_png_() == cli("--size", "200x100")
    assert surface._repr_svg_() is None
    surface.display_format = "svg"
    assert surface._repr_png_() is None
    assert same_file(surface._repr_svg_().encode(), cli("--size", "200x100", name="x.svg"))
    with pytest.raises(ValueError):
        surface.display_format = "jpeg"


def test_turntable_frames_turn_as_vorlane_render(cli, tmp_path):
    surface = vorlane.Surface(size=(64, 48))
    frames = surface.turntable(frames=4)
    assert len(frames) == 4 and all(f.shape == (48, 64, 3) for f in frames)
    assert np.array_equal(frames[0], surface.render())
    # The light turns with the eye, as vorlane-render's turntables do.
    assert np.array_equal(frames[1], surface.copy(alpha=30 + 90, light_alpha=60 + 90).render())
    surface.turntable(4, path=tmp_path / "py.gif")
    assert (tmp_path / "py.gif").read_bytes() == cli("--size", "64x48", "--turntable", "4", name="x.gif")
    surface.save(tmp_path / "py.webp", frames=3, frame_ms=100)
    assert (tmp_path / "py.webp").read_bytes() == cli("--size", "64x48", "--turntable", "3", "--frame-ms", "100",
                                                      name="x.webp")
    surface.save(str(tmp_path / "frames") + "/", frames=2)
    assert len(list((tmp_path / "frames").iterdir())) == 2
