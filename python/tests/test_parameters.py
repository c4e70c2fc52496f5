"""Parameters: the letters k, n, t, x, y, z given values (parameters=, as
--set), their notes as warnings, animations of one (animate(), as
--animate), and interact()'s sliders for them."""
import warnings

import numpy as np
import pytest

import vorlane
from conftest import read_ppm, render_cli

SMALL = dict(size=(80, 60))


def test_a_letter_set_is_the_number_written_in(tmp_path):
    set_ = vorlane.Surface(z="t*sin(s)+K", parameters={"T": "pi/4", "k": -1.5}, **SMALL).render()
    written = vorlane.Surface(z="pi/4*sin(s)+(-1.5)", **SMALL).render()
    assert np.array_equal(set_, written)
    cli = read_ppm(render_cli(tmp_path, "--size", "80x60", "--z", "t*sin(s)+K", "--set", "t=pi/4", "--set", "k=-1.5",
                              name="p.ppm"))
    assert np.array_equal(set_, cli)


def test_parameters_are_one_setting_given_whole():
    s = vorlane.Surface(z="t*s", parameters={"t": 0.5, "K": "2"})
    assert s.settings == {"z": "t*s", "parameters": {"t": "0.5", "k": "2"}}
    assert repr(s) == "vorlane.Surface(z='t*s', parameters={'t': '0.5', 'k': '2'})"
    assert s.copy(parameters={"n": 1}).settings["parameters"] == {"n": "1"}
    assert "parameters" not in s.copy(parameters=None).settings
    assert "parameters" not in s.copy(parameters={"t": None}).settings
    assert "parameters" in vorlane.settings() and "set" not in vorlane.settings()
    for name in ("animate", "frames", "bounce"):
        assert name not in vorlane.settings()


@pytest.mark.parametrize("parameters, error", [
    ({"r": 1}, ValueError),
    ({"q": 1}, ValueError),
    ({"t": "abc"}, ValueError),
    ({1: 2}, TypeError),
    ("t=1", TypeError),
])
def test_bad_parameters_are_refused_and_change_nothing(parameters, error):
    s = vorlane.Surface(parameters={"t": 1})
    with pytest.raises(error):
        s.set(parameters=parameters)
    assert s.settings == {"parameters": {"t": "1"}}
    with pytest.raises(TypeError):
        vorlane.Surface(set="t=1")


def test_an_unset_letter_warns_and_holds_zero():
    with pytest.warns(UserWarning, match=r"^t is 0 here \(no value set\); parameters=\{'t': VALUE\} gives it one$"):
        unset = vorlane.Surface(z="t*sin(s)", **SMALL).render()
    assert np.array_equal(unset, vorlane.Surface(z="0*sin(s)", **SMALL).render())
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        vorlane.Surface(z="t*sin(s)", parameters={"t": 0}, **SMALL).render()
        vorlane.Surface(**SMALL).render()
        # A warning made an error is raised, not lost.
        with pytest.raises(UserWarning):
            vorlane.Surface(z="n", **SMALL).mesh()


def test_animation_frames_are_the_renders_at_their_values(tmp_path):
    s = vorlane.Surface(z="t*2*sin(s)", **SMALL)
    frames = s.animate("t", 0, "2*1", frames=3, bounce=True)
    assert len(frames) == 4
    for frame, value in zip(frames, (0, 1, 2, 1)):
        assert np.array_equal(frame, s.copy(parameters={"t": value}).render())
    turning = s.animate("t", 0, 1, frames=2, turn=True)
    assert np.array_equal(turning[1], s.copy(parameters={"t": 1}, alpha=210, light_alpha=240).render())
    s.animate("t", 0, 1, frames=3, path=tmp_path / "m.gif")
    assert (tmp_path / "m.gif").read_bytes()[:6] == b"GIF89a"
    s.animate("t", 0, 1, frames=2, path=str(tmp_path / "f") + "/")
    assert sorted(p.name for p in (tmp_path / "f").iterdir()) == ["frame-0001.png", "frame-0002.png"]


def test_animation_refusals_and_a_frames_message(tmp_path):
    s = vorlane.Surface(z="1/(t-1)", **SMALL)
    with pytest.raises(ValueError, match="r and s are the surface's own parameters"):
        s.animate("r", 0, 1)
    with pytest.raises(ValueError, match="to must be a number or a constant formula"):
        s.animate("t", 0, "x")
    with pytest.raises(ValueError):
        s.animate("t", 0, 1, frames=0)
    with pytest.raises(ValueError):
        s.animate("t", 0, 1, path=tmp_path / "x.png")
    with pytest.raises(vorlane.FormulaError) as said:
        s.animate("t", 0, 2, frames=3)
    assert (said.value.frame, said.value.parameters, said.value.alpha) == (1, {"t": "1"}, None)
    assert str(said.value).endswith("(frame 1, t = 1)")
    assert list(tmp_path.iterdir()) == []


def test_interact_drives_parameters():
    ipywidgets = pytest.importorskip("ipywidgets")
    surface = vorlane.Surface(z="t*2*sin(s)+x", parameters={"x": "0.5"}, **SMALL)
    box = vorlane.interact(surface, t=(0, 1, 0.25), parameters={"x": (0, 2)}, alpha=(0, 360))
    alpha, x, t, picture, message = box.children  # the settings', then the parameters' sliders
    assert (t.value, x.value, alpha.value) == (0, 0.5, 30)
    t.value = 0.75
    assert surface.settings["parameters"] == {"x": "0.5", "t": "0.75"}
    assert picture.value == vorlane.Surface(z="t*2*sin(s)+x", parameters={"t": 0.75, "x": 0.5}, **SMALL)._repr_png_()
    assert message.value == ""
    assert isinstance(box, ipywidgets.VBox)
    with pytest.raises(ValueError):
        vorlane.interact(surface, parameters={"r": (0, 1)})
