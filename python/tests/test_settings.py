"""Settings by vorlane-render's option names, and setup files."""
import pytest

import vorlane


def test_settings_are_the_options_of_vorlane_render():
    names = vorlane.settings()
    for name in ["x", "y", "z", "r", "s", "r1", "s2", "x1", "y2", "alpha", "beta", "distance", "light_alpha",
                 "light_beta", "light", "shine", "disp", "size", "grid", "depth", "smooth", "undefined", "fit",
                 "example", "mesh_lines", "mesh_color", "mesh_width", "style", "shading", "opacity"]:
        assert name in names
    for command_only in ["output", "format", "help", "version", "setup", "write_setup", "quiet"]:
        assert command_only not in names


def test_values_are_texts_as_typed():
    s = vorlane.Surface(z=2, r=(0, "2*pi"), alpha=12.5, size=(800, 600), grid="160x40", fit=True)
    assert s.settings == {"z": "2", "r1": "0", "r2": "2*pi", "alpha": "12.5", "size": "800x600", "grid": "160x40",
                          "fit": True}
    assert s.size == (800, 600)
    assert s.texts["z"] == "2" and s.texts["light_alpha"] == "60"
    s.set(z=None, fit=False)
    assert "z" not in s.settings and "fit" not in s.settings
    assert s.texts["z"] == "2*sin(s)"
    assert eval(repr(s), {"vorlane": vorlane}).settings == s.settings


@pytest.mark.parametrize("settings,error", [
    ({"size": "1x1"}, ValueError),
    ({"grid": (0, 20)}, ValueError),
    ({"depth": "deep"}, ValueError),
    ({"smooth": 9}, ValueError),
    ({"undefined": "maybe"}, ValueError),
    ({"mesh_lines": (1001, 0)}, ValueError),
    ({"opacity": 0}, ValueError),
    ({"shading": "smooth"}, ValueError),
    ({"mesh_lines": (1, 2, 3)}, TypeError),
    ({"example": "teapot"}, ValueError),
    ({"colour": "red"}, TypeError),
    ({"output": "x.png"}, TypeError),
    ({"light-alpha": 3}, TypeError),
    ({"fit": 1}, TypeError),
    ({"z": True}, TypeError),
    ({"z": [1]}, TypeError),
    ({"r": 3}, TypeError),
])
def test_bad_settings_are_refused_and_change_nothing(settings, error):
    s = vorlane.Surface(alpha=10)
    with pytest.raises(error):
        s.set(**settings)
    assert s.settings == {"alpha": "10"}
    with pytest.raises(error):
        vorlane.Surface(**settings)


def test_setup_round_trip(cli, tmp_path):
    s = vorlane.Surface(example="mobius", beta=40, size=(300, 200), depth="exact", smooth=2)
    s.to_setup(tmp_path / "a.json")
    t = vorlane.Surface.from_setup(tmp_path / "a.json")
    assert t.texts == s.texts and t.size == (300, 200)
    assert (t.render() == s.render()).all()
    assert t._repr_png_() == cli("--setup", str(tmp_path / "a.json"))
    # Settings given beside the file override it, as options do --setup's.
    u = vorlane.Surface.from_setup(tmp_path / "a.json", beta=10, size=(100, 100))
    assert u.texts["beta"] == "10" and u.size == (100, 100)
    assert u._repr_png_() == cli("--setup", str(tmp_path / "a.json"), "--beta", "10", "--size", "100x100")


def test_setup_files_that_cannot_be_read(tmp_path):
    with pytest.raises(FileNotFoundError):
        vorlane.Surface.from_setup(tmp_path / "none.json")
    (tmp_path / "bad.json").write_text("{\"EditRovX\": 3}")
    with pytest.raises(ValueError, match="bad.json"):
        vorlane.Surface.from_setup(tmp_path / "bad.json")
    with pytest.raises(OSError):
        vorlane.Surface().to_setup(tmp_path / "no" / "such" / "folder.json")


def test_save_refuses_what_vorlane_render_refuses(tmp_path):
    s = vorlane.Surface()
    for args, kw in [((tmp_path / "x.jpg",), {}), ((tmp_path / "x.png", "gif"), {}),
                     ((tmp_path / "x.png",), {"mesh_size": 10}), ((tmp_path / "x.stl",), {"mesh_size": -1}),
                     ((tmp_path / "x.png",), {"frames": 3}), ((tmp_path / "x.gif",), {"frames": 0}),
                     ((tmp_path / "x.gif",), {"frame_ms": 70000}), (("-",), {})]:
        with pytest.raises(ValueError):
            s.save(*args, **kw)
    with pytest.raises(OSError):
        s.save(tmp_path / "no" / "x.png")
    assert list(tmp_path.iterdir()) == []


def test_examples():
    names = [name for name, _ in vorlane.examples()]
    assert names[0] == "torus" and "klein" in names
    assert vorlane.example("klein").settings == {"example": "klein"}
    assert vorlane.example("klein", size=(90, 90)).size == (90, 90)
    with pytest.raises(ValueError):
        vorlane.example("teapot")
