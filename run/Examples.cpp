#include "Examples.h"

#include <array>

namespace {

// Orientation follows the panel's torus, x from sin(r) and y from cos(r), so
// the outside of a closed surface faces the eye in light blue.
//
// The limits are the constants they mean (2*pi for a whole turn), so that a
// closed surface closes and its meshes have no gaps. Every grid but the
// classic 80 x 20 ends exactly on them; the classic grid keeps its stepping,
// which may start one more column or cell on an upper limit, so the limits
// are chosen where it does not (the torus, the panel's surface, keeps the
// extra row of s the panel's defaults have): each example looks the same at
// every grid. The Moebius strip and the hyperboloid run s over -1.45..1.45,
// the helicoid two turns of r with s over -4.2..4.2, Enneper's surface s
// over 0..1.22.
//
// Each window is square, like the picture, and leaves about 9% of the
// picture free on its tighter side (the torus keeps the panel's window).
constexpr std::array<TExample, 9> Table = {{
    {"torus", "Torus",
     "sin(r)*(4+2*cos(s))", "cos(r)*(4+2*cos(s))", "2*sin(s)",
     "0", "2*pi", "pi", "2*pi",
     "-7", "7", "-7", "7"},
    {"ring", "Ring torus (closed)",
     "sin(r)*(4+2*cos(s))", "cos(r)*(4+2*cos(s))", "2*sin(s)",
     "0", "2*pi", "-pi", "pi",
     "-7", "7", "-7", "7"},
    {"sphere", "Sphere",
     "5*cos(s)*sin(r)", "5*cos(s)*cos(r)", "5*sin(s)",
     "0", "2*pi", "-pi/2", "pi/2",
     "-6.48", "6.48", "-6.48", "6.48"},
    {"mobius", "Möbius strip",
     "sin(r)*(4+s*cos(r/2))", "cos(r)*(4+s*cos(r/2))", "s*sin(r/2)",
     "0", "2*pi", "-1.45", "1.45",
     "-6.27", "7.05", "-6.78", "6.54"},
    {"klein", "Klein bottle (figure-eight)",
     "sin(r)*(3-1.5*(cos(r/2)*sin(s)-sin(r/2)*sin(2*s)))", "cos(r)*(3-1.5*(cos(r/2)*sin(s)-sin(r/2)*sin(2*s)))",
     "-1.5*(sin(r/2)*sin(s)+cos(r/2)*sin(2*s))",
     "0", "2*pi", "-pi", "pi",
     "-6.10", "5.98", "-6.64", "5.44", "45"},
    {"helicoid", "Helicoid",
     "s*sin(r)", "s*cos(r)", "0.6*(r-2*pi)",
     "0", "4*pi", "-4.2", "4.2",
     "-5.89", "5.89", "-6.49", "5.29"},
    {"enneper", "Enneper's surface",
     "-3*(s*sin(r)+s^3/3*sin(3*r))", "3*(s*cos(r)-s^3/3*cos(3*r))", "3*s^2*cos(2*r)",
     "0", "2*pi", "0", "1.22",
     "-7.52", "6.38", "-7.19", "6.71"},
    {"dini", "Dini's surface",
     "2*sin(s)*sin(r)", "2*sin(s)*cos(r)", "2*(cos(s)+ln(tan(s/2)))+0.3*r",
     "0", "4*pi", "0.1", "2.1",
     "-4.32", "4.38", "-4.11", "4.59"},
    {"hyperboloid", "Hyperboloid of one sheet",
     "2*sqrt(1+s*s)*sin(r)", "2*sqrt(1+s*s)*cos(r)", "2*s",
     "0", "2*pi", "-1.45", "1.45",
     "-5.30", "5.30", "-5.90", "4.70"},
}};

}  // namespace

std::span<const TExample> Examples() { return Table; }

const TExample* FindExample(std::string_view Name) {
    for (const TExample& e : Table)
        if (Name == e.Name) return &e;
    return nullptr;
}

void ApplyExample(const TExample& Example, PanelTexts& Texts) {
    const auto set = [&](Field f, const char* text) { Texts[f] = text; };
    set(Field::RovX, Example.X);
    set(Field::RovY, Example.Y);
    set(Field::RovZ, Example.Z);
    set(Field::R1, Example.R1);
    set(Field::R2, Example.R2);
    set(Field::S1, Example.S1);
    set(Field::S2, Example.S2);
    set(Field::X1, Example.X1);
    set(Field::X2, Example.X2);
    set(Field::Y1, Example.Y1);
    set(Field::Y2, Example.Y2);
    if (Example.Beta) set(Field::Beta, Example.Beta);
}
