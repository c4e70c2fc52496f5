"""Meshes made to print from Python: thickness, thicken and strict as
settings, the same bytes as vorlane-render, the report's warnings as
Python warnings and strict's as an exception."""
import warnings
from collections import Counter

import numpy as np
import pytest

import vorlane


def test_thickness_saves_the_bytes_of_vorlane_render(cli, tmp_path):
    options = ("--example", "helicoid", "--mesh-size", "60", "--thickness", "1.2", "--thicken", "out")
    expected = cli(*options, name="x.stl")
    # As a setting of the surface, and as a setting for this file only.
    vorlane.example("helicoid", thickness=1.2, thicken="out").save(tmp_path / "a.stl", mesh_size=60)
    vorlane.example("helicoid").save(tmp_path / "b.stl", mesh_size=60, thickness=1.2, thicken="out")
    assert (tmp_path / "a.stl").read_bytes() == expected
    assert (tmp_path / "b.stl").read_bytes() == expected


def test_the_mesh_of_a_thick_strip_is_closed():
    vertices, faces = vorlane.example("mobius", thickness=0.2).mesh()
    edges = Counter()
    for a, b, c in faces.tolist():
        for u, v in ((a, b), (b, c), (c, a)):
            edges[(u, v)] += 1
    assert all(n == 1 for n in edges.values()), "each directed edge once"
    assert all((v, u) in edges for (u, v) in edges), "and each the other way round too"
    corners = vertices[faces]
    volume = np.einsum("ij,ij->i", corners[:, 0], np.cross(corners[:, 1], corners[:, 2])).sum() / 6
    assert volume > 0


def test_warnings_are_python_warnings_and_strict_an_exception(tmp_path):
    strip = vorlane.example("mobius")
    with pytest.warns(vorlane.PrintWarning, match="a sheet without thickness"):
        strip.save(tmp_path / "sheet.stl")
    assert (tmp_path / "sheet.stl").exists()
    with pytest.raises(vorlane.PrintError, match="a sheet without thickness") as said:
        strip.save(tmp_path / "strict.stl", strict=True)
    assert isinstance(said.value, vorlane.Error)
    assert not (tmp_path / "strict.stl").exists()
    with pytest.raises(vorlane.PrintError):
        strip.copy(strict=True).mesh()
    # A solid has nothing to warn of.
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        strip.save(tmp_path / "solid.stl", thickness=1.2, strict=True)
    assert (tmp_path / "solid.stl").exists()


def test_print_settings_are_refused_where_they_do_not_apply(tmp_path):
    with pytest.raises(ValueError, match="The thickness must be a number of millimetres"):
        vorlane.Surface(thickness="thick")
    with pytest.raises(ValueError, match="thickness is for meshes"):
        vorlane.Surface().save(tmp_path / "x.png", thickness=1.2)
    assert list(tmp_path.iterdir()) == []


def test_print_settings_go_into_setup_files(tmp_path):
    vorlane.Surface(thickness=1.5, strict=True).to_setup(tmp_path / "s.json")
    text = (tmp_path / "s.json").read_text()
    assert '"thickness": "1.5"' in text and '"strict": "on"' in text
    vorlane.Surface.from_setup(tmp_path / "s.json").save(tmp_path / "a.stl")
    vorlane.Surface(thickness=1.5).save(tmp_path / "b.stl")
    assert (tmp_path / "a.stl").read_bytes() == (tmp_path / "b.stl").read_bytes()
