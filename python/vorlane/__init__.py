"""Vorlane: shaded parametric surfaces, drawn in this process.

    import vorlane
    s = vorlane.Surface(z="2*sin(s)", size=(800, 600))
    pixels = s.render()          # NumPy uint8, height x width x 3

Settings are vorlane-render's options by the same names (light_alpha for
--light-alpha); vorlane.settings() lists them. parameters={"t": 0.5} gives
the letters k, n, t, x, y, z values (--set t=0.5); s.animate("t", 0, 2,
frames=60) animates one (--animate t=0:2 --frames 60). The run's messages
are exceptions: vorlane.FormulaError, vorlane.Fault (both vorlane.Error);
its notes ("t is 0 here (no value set)") are warnings. A mesh's
printability warnings are vorlane.PrintWarning warnings, or with
strict=True a vorlane.PrintError.
"""
from ._vorlane import (  # noqa: F401
    Error,
    Fault,
    FormulaError,
    PrintError,
    PrintWarning,
    Surface,
    __version__,
    example,
    examples,
    formulas,
    settings,
)

__all__ = ["Surface", "Error", "FormulaError", "Fault", "PrintError", "PrintWarning", "example", "examples", "formulas",
           "interact", "settings"]


# The letters a slider of interact() sets as parameters by name alone; x,
# y and z name the formulas there as everywhere, and are parameters through
# interact's parameters={...}.
_PARAMETER_NAMES = ("k", "n", "t")


def interact(surface, parameters=None, **ranges):
    """Sliders for settings and parameters of the surface, in a notebook,
    and its picture drawn again as they move:

        vorlane.interact(s, alpha=(0, 360), beta=(-90, 90, 5))
        vorlane.interact(s, t=(0, 1))                # the parameter t
        vorlane.interact(s, parameters={"x": (0, 2)})  # any letter

    Each range is (low, high) or (low, high, step); a slider starts at the
    setting's or parameter's number where it holds one, otherwise at low.
    k, n and t name parameters (the formula letters); x, y and z name the
    formulas, and their letters go in parameters. The surface itself is
    changed. Needs ipywidgets; returns the widget box."""
    try:
        import ipywidgets
    except ImportError as missing:
        raise ImportError("vorlane.interact needs ipywidgets (Debian: python3-ipywidgets)") from missing
    letters = dict(parameters or {})
    for name in _PARAMETER_NAMES:
        if name in ranges:
            letters[name] = ranges.pop(name)

    def bounds_of(name, bounds):
        if not isinstance(bounds, (tuple, list)) or len(bounds) not in (2, 3):
            raise TypeError(f"{name} takes a range, (low, high) or (low, high, step)")
        low, high = float(bounds[0]), float(bounds[1])
        if not low < high:
            raise ValueError(f"{name}: low must be below high")
        step = float(bounds[2]) if len(bounds) == 3 else (high - low) / 100
        return low, high, step

    def slider(name, low, high, step, text):
        try:
            value = min(max(float(text), low), high)
        except (TypeError, ValueError):
            value = low
        return ipywidgets.FloatSlider(value=value, min=low, max=high, step=step, description=name,
                                      continuous_update=False)

    sliders, parameter_sliders = {}, {}
    for name, bounds in ranges.items():
        low, high, step = bounds_of(name, bounds)
        surface.copy(**{name: low})  # refuses a name no surface has
        sliders[name] = slider(name, low, high, step, surface.texts.get(name, surface.settings.get(name)))
    given = surface.settings.get("parameters", {})
    for letter, bounds in letters.items():
        low, high, step = bounds_of(letter, bounds)
        surface.copy(parameters={**given, letter: low})  # refuses a letter that is no parameter
        parameter_sliders[letter.lower()] = slider(letter, low, high, step, given.get(letter.lower()))
    vector = surface.display_format == "svg"
    picture = ipywidgets.Image(format="svg+xml" if vector else "png")
    message = ipywidgets.Label()

    def draw(_=None):
        changes = {name: s.value for name, s in sliders.items()}
        if parameter_sliders:
            changes["parameters"] = {**surface.settings.get("parameters", {}),
                                     **{letter: s.value for letter, s in parameter_sliders.items()}}
        surface.set(**changes)
        try:
            picture.value = surface._repr_svg_().encode() if vector else surface._repr_png_()
            message.value = ""
        except Error as said:
            message.value = str(said)

    for s in (*sliders.values(), *parameter_sliders.values()):
        s.observe(draw, names="value")
    draw()
    return ipywidgets.VBox([*sliders.values(), *parameter_sliders.values(), picture, message])
