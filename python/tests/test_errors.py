"""The run's messages as exceptions, as vorlane-render says them."""
import pytest

import vorlane
from conftest import cli_message

# Settings, vorlane-render's options, the exception.
CASES = [
    ({"z": "2*sin(s"}, ["--z", "2*sin(s"], vorlane.FormulaError),
    ({"x": "sin(r)*q"}, ["--x", "sin(r)*q"], vorlane.FormulaError),
    ({"y": ""}, ["--y="], vorlane.FormulaError),
    ({"z": "1/(s-s)"}, ["--z", "1/(s-s)"], vorlane.FormulaError),
    ({"z": "sqrt(s-5)"}, ["--z", "sqrt(s-5)"], vorlane.FormulaError),
    ({"x1": "abc"}, ["--x1", "abc"], vorlane.FormulaError),
    ({"r": (1, 1)}, ["--r1", "1", "--r2", "1"], vorlane.FormulaError),
    ({"x1": "7"}, ["--x1", "7"], vorlane.Fault),
    ({"distance": "1e400"}, ["--distance", "1e400"], vorlane.Fault),
    ({"s2": 1e300}, ["--s2", "1e300"], vorlane.Fault),
    ({"z": "exp(s*200)"}, ["--z", "exp(s*200)"], vorlane.Fault),
]


@pytest.mark.parametrize("settings,options,error", CASES)
def test_messages_are_exceptions_with_vorlane_renders_text(settings, options, error):
    expected, status = cli_message(*options)
    assert status in (1, 3)
    with pytest.raises(error) as caught:
        vorlane.Surface(**settings).render()
    e = caught.value
    assert isinstance(e, vorlane.Error)
    lines = expected.splitlines()
    assert e.message == lines[0].split(" (--")[0]
    # vorlane-render names the field by its option, Python by its keyword.
    if error is vorlane.Fault:
        assert str(e) == " ".join(lines).replace("--", "")
        assert (e.explanation is None) == (len(lines) == 1)
    else:
        assert str(e) == lines[0].replace("(--", "(")
        named = lines[0].split("(--")[1].split(",")[0].rstrip(")") if "(--" in lines[0] else None
        assert e.field == (named.replace("-", "_") if named else None)
        assert bool(e.explanation) == bool(named)


def test_a_formula_error_says_where():
    with pytest.raises(vorlane.FormulaError) as caught:
        vorlane.Surface(z="2*sin(s))").render()
    e = caught.value
    assert (e.message, e.field, e.place) == ("Chybny vyraz", "z", "at character 9")
    assert e.explanation == "In z, at character 9."
    assert isinstance(e, ValueError)
    with pytest.raises(vorlane.FormulaError) as caught:
        vorlane.Surface(z="ln(s-4)").render()
    e = caught.value
    assert e.message == "Nepřípustný argument logaritmu"
    assert e.field == "z" and e.r is not None and e.s is not None and e.s <= 4
    assert e.place.startswith("at r = ")


def test_every_kind_of_output_raises_the_message(tmp_path):
    s = vorlane.Surface(z="1/0")
    for call in [s.render, s.mesh, s._repr_png_, lambda: s.save(tmp_path / "x.svg"),
                 lambda: s.save(tmp_path / "x.ply"), lambda: s.turntable(3), lambda: s.save(tmp_path / "x.gif")]:
        with pytest.raises(vorlane.FormulaError, match="Dělení nulou"):
            call()
    assert list(tmp_path.iterdir()) == []
    s.display_format = "svg"
    with pytest.raises(vorlane.FormulaError):
        s._repr_svg_()


def test_a_turntable_names_the_frame(tmp_path):
    for turn in [lambda s: s.turntable(2), lambda s: s.save(tmp_path / "x.webp", frames=2)]:
        with pytest.raises(vorlane.FormulaError) as caught:
            turn(vorlane.Surface(size=(32, 32), alpha="abc"))
        e = caught.value
        assert (e.message, e.field, e.frame, e.alpha) == ("Chybne cislo", "alpha", 0, "abc")
        assert str(e) == "Chybne cislo (alpha) (frame 0, alpha = abc)"


def test_a_surface_without_triangles_has_no_mesh():
    with pytest.raises(vorlane.Error, match="no triangle"):
        vorlane.Surface(x="0", y="0", z="0").mesh()
