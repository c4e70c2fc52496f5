"""vorlane.interact: sliders that set the surface and draw it again."""
import pytest

import vorlane

ipywidgets = pytest.importorskip("ipywidgets")


def test_sliders_set_the_surface_and_draw_it_again():
    surface = vorlane.Surface(size=(40, 30))
    box = vorlane.interact(surface, alpha=(0, 360), beta=(-90, 90, 5))
    alpha, beta, picture, message = box.children
    assert (alpha.value, beta.value, beta.step) == (30, 25, 5)
    first = picture.value
    assert first == vorlane.Surface(size=(40, 30))._repr_png_()
    alpha.value = 200
    assert surface.settings["alpha"] == "200.0"
    assert picture.value == vorlane.Surface(size=(40, 30), alpha=200)._repr_png_() != first
    assert message.value == ""


def test_a_message_shows_under_the_picture():
    surface = vorlane.Surface(size=(40, 30), z="1/(s-3)", s1=3)
    box = vorlane.interact(surface, s1=(3, 4))
    assert box.children[-1].value.startswith("Dělení nulou")
    box.children[0].value = 3.5
    assert box.children[-1].value == ""


def test_ranges_and_names_are_checked():
    surface = vorlane.Surface()
    with pytest.raises(TypeError):
        vorlane.interact(surface, colour=(0, 1))
    with pytest.raises(TypeError):
        vorlane.interact(surface, alpha=5)
    with pytest.raises(ValueError):
        vorlane.interact(surface, alpha=(5, 1))
