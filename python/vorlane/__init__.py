"""Vorlane: shaded parametric surfaces, drawn in this process.

    import vorlane
    s = vorlane.Surface(z="2*sin(s)", size=(800, 600))
    pixels = s.render()          # NumPy uint8, height x width x 3

Settings are vorlane-render's options by the same names (light_alpha for
--light-alpha); vorlane.settings() lists them. The run's messages are
exceptions: vorlane.FormulaError, vorlane.Fault (both vorlane.Error).
"""
from ._vorlane import (  # noqa: F401
    Error,
    Fault,
    FormulaError,
    Surface,
    __version__,
    example,
    examples,
    formulas,
    settings,
)

__all__ = ["Surface", "Error", "FormulaError", "Fault", "example", "examples", "formulas", "interact", "settings"]


def interact(surface, **ranges):
    """Sliders for settings of the surface, in a notebook, and its picture
    drawn again as they move:

        vorlane.interact(s, alpha=(0, 360), beta=(-90, 90, 5))

    Each range is (low, high) or (low, high, step); a slider starts at the
    setting's number where it holds one, otherwise at low. The surface
    itself is changed. Needs ipywidgets; returns the widget box."""
    try:
        import ipywidgets
    except ImportError as missing:
        raise ImportError("vorlane.interact needs ipywidgets (Debian: python3-ipywidgets)") from missing
    sliders = {}
    for name, bounds in ranges.items():
        if not isinstance(bounds, (tuple, list)) or len(bounds) not in (2, 3):
            raise TypeError(f"{name} takes a range, (low, high) or (low, high, step)")
        low, high = float(bounds[0]), float(bounds[1])
        if not low < high:
            raise ValueError(f"{name}: low must be below high")
        step = float(bounds[2]) if len(bounds) == 3 else (high - low) / 100
        surface.copy(**{name: low})  # refuses a name no surface has
        text = surface.texts.get(name, surface.settings.get(name))
        try:
            value = min(max(float(text), low), high)
        except (TypeError, ValueError):
            value = low
        sliders[name] = ipywidgets.FloatSlider(value=value, min=low, max=high, step=step, description=name,
                                               continuous_update=False)
    vector = surface.display_format == "svg"
    picture = ipywidgets.Image(format="svg+xml" if vector else "png")
    message = ipywidgets.Label()

    def draw(_=None):
        surface.set(**{name: slider.value for name, slider in sliders.items()})
        try:
            picture.value = surface._repr_svg_().encode() if vector else surface._repr_png_()
            message.value = ""
        except Error as said:
            message.value = str(said)

    for slider in sliders.values():
        slider.observe(draw, names="value")
    draw()
    return ipywidgets.VBox([*sliders.values(), picture, message])
