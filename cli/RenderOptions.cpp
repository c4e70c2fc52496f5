/*
 * Declares the command line's options with CLI11 and reads them into a RenderRequest in which each
 * option's text is kept only if that option was given. From the request it then builds the render
 * settings, the panel texts and the output format. DefineOptions is the single declaration, used
 * for parsing, for the help and for OptionNames. Each key table (colouring, look, decorations,
 * printing) is paired with its help table by index. Settings are applied in a fixed order, setup
 * first, and stop at the first refusal. Panel texts are layered from example, setup and options,
 * and the top edge is derived when no layer left it given.
 */
#include "RenderOptions.h"

#include <CLI/CLI.hpp>

#include <memory>
#include <string_view>
#include <vector>

#include "Framing.h"
#include "Printable.h"

namespace {

// One panel field's option: its name without dashes and its help text; the field's default is
// appended to the help when the option is declared.
struct FieldOption {
    Field field;
    const char* name;
    const char* description;
};

// The order here is the order of the field options in the help, and OptionOf searches this table
// for a field's option.
constexpr FieldOption Options[] = {
    {Field::RovX, "x", "Formula for x(r,s)."},
    {Field::RovY, "y", "Formula for y(r,s)."},
    {Field::RovZ, "z", "Formula for z(r,s)."},
    {Field::R1, "r1", "Lower limit of r."},
    {Field::R2, "r2", "Upper limit of r."},
    {Field::S1, "s1", "Lower limit of s."},
    {Field::S2, "s2", "Upper limit of s."},
    {Field::X1, "x1", "Left edge of the window."},
    {Field::X2, "x2", "Right edge of the window."},
    {Field::Y1, "y1", "Bottom edge of the window."},
    {Field::Y2, "y2",
     "Top edge of the window (when not given: in proportion to the picture, two decimals, unless an example "
     "sets it and --x1, --x2, --y1 are not given)."},
    {Field::Alfa, "alpha", "Horizontal angle of the eye, degrees."},
    {Field::Beta, "beta", "Vertical angle of the eye, degrees."},
    {Field::D, "distance", "Distance of the eye from the origin."},
    {Field::AlfaLight, "light-alpha", "Horizontal angle of the light, degrees."},
    {Field::BetaLight, "light-beta", "Vertical angle of the light, degrees."},
    {Field::Light, "light", "Gain of the light term."},
    {Field::Gloss, "shine", "Sharpness of the light term."},
    {Field::Disp, "disp", "Ambient term."},
};

// The colouring's options, in the order of ColoringKeys(): the value's
// name in the help, and what it does.
constexpr const char* ColoringOptions[][2] = {
    {"WHAT", "What colours the cells: classic (the light blue front and light orange back), height (z, the mean "
             "of a cell's corners), r or s (at the cell's centre), or any other text as a formula c(r,s) of the "
             "formula language, evaluated at each cell's centre; all but classic go through --colormap. Default: "
             "classic"},
    {"MAP", "The colour map of --color-by: viridis, cividis, magma, plasma, inferno, gray or coolwarm (each from "
            "its published table of 256 colours, interpolated). Default: viridis"},
    {"RANGE", "The values at the colour map's two ends: auto (the least and greatest value sampled) or LO,HI; "
              "values outside are given the end's colour. Default: auto"},
    {"ON|OFF", "on: the light term shades the colour, as the classic colours are shaded; off: the colour alone, "
               "to read values from the map. Default: on"},
    {"COLOUR", "The colour of a cell whose front faces the eye, with --color-by classic: #RRGGBB or a CSS "
               "colour name. Default: #8FEBFF"},
    {"COLOUR", "The colour of a cell whose back faces the eye, with --color-by classic: #RRGGBB or a CSS "
               "colour name. Default: #FFBC70"},
};

// The look's options, in the order of LookKeys().
constexpr const char* LookOptions[][2] = {
    {"R,S", "Mesh lines over the surface: R lines of constant r and S of constant s (each 0 to 1000, 0 for none), "
            "evenly over the limits with both edges among them, whatever the grid, each following the grid's steps "
            "of the other parameter; a point where a formula is undefined breaks its line. With the painter each "
            "cell's lines are drawn with it, so that nearer cells hide them; with exact depth they are hidden "
            "where the surface lies in front. Default: 0,0"},
    {"COLOUR", "The mesh lines' colour: #RRGGBB or a CSS colour name. Default: #000000"},
    {"PX", "The mesh lines' width in pixels, 0.1 to 100, or auto: 1 at 500 pixels, in proportion to the picture's "
           "smaller side. Default: auto"},
    {"STYLE", "surface: the shaded surface (with its mesh lines over it); lines: the mesh lines alone on white, "
              "the surface hiding the lines behind it (without --mesh-lines, the lines of the grid). Default: "
              "surface"},
    {"MODE", "flat: each cell one colour; smooth: a normal at every grid point, lit at every pixel (needs "
             "--depth exact or --smooth; not drawn yet). Default: flat"},
    {"A", "The cells' opacity, 0.05 to 1: below 1 each cell is blended over what lies behind it, in the painter's "
          "order (an approximation where cells cross), and in SVG and PDF as the fill's opacity; with exact depth "
          "not drawn yet. Default: 1"},
};

// The decorations' options, in the order of DecorationKeys(); a flag's
// name is its key's, and "no-" before it turns it off.
constexpr const char* DecorationOptions[][2] = {
    {"", "Draws the surface's bounding box, the parts of it the surface hides left out (--no-box: none, the "
         "default)."},
    {"", "Draws three axes along the box's edges nearest the viewer, with ticks at 1, 2 or 5 times a power of ten "
         "and their values, and the axes' labels; the box then reaches to the first and last ticks, and the "
         "surface's window shrinks to leave room for the labels, the picture keeping its size (--no-axes: none, "
         "the default)."},
    {"N", "How many ticks an axis should have, 2 to 20, or auto: 4 to 8, as fits its range. Default: auto"},
    {"TEXT", "The x axis's label (--xlabel= for none). Default: x"},
    {"TEXT", "The y axis's label. Default: y"},
    {"TEXT", "The z axis's label. Default: z"},
    {"TEXT", "A title above the surface, which makes room for it. Default: none"},
    {"", "Beside the surface, the colour map with its values and their name, when a colour map colours the "
         "surface (--no-colorbar: none, the default)."},
    {"FAMILY", "The font family of the text, any that fontconfig knows (fc-list : family). Default: DejaVu Sans"},
    {"PT", "The labels' size in points, a point a pixel (the title a fifth larger), 1 to 1000, or auto: 12 at 500 "
           "pixels, in proportion to the picture's smaller side. Default: auto"},
};

// The text broken into lines of at most Width characters, at blanks; the
// help's layout indents the lines after the first.
std::string Wrapped(std::string_view Text, std::size_t Width) {
    // The result is built word by word; lineStart is the offset in out where the current line
    // begins.
    std::string out;
    std::size_t lineStart = 0;
    while (!Text.empty()) {
        const std::size_t blank = Text.find(' ');
        const std::string_view word = Text.substr(0, blank);
        // A word that would take the current line past Width starts a new line, unless the line is
        // still empty, so a word longer than Width stands unbroken on a line of its own. With
        // Width 10 and "aaaa bbbb cccc": 4 + 1 + 4 = 9 fits, giving "aaaa bbbb", then 9 + 1 + 4 =
        // 14 does not, so "cccc" goes on the next line.
        if (out.size() > lineStart && out.size() - lineStart + 1 + word.size() > Width) {
            out += '\n';
            lineStart = out.size();
        } else if (out.size() > lineStart) {
            out += ' ';
        }
        out += word;
        // The last word has no blank after it (npos), so all that is left of the text is dropped
        // and the loop ends.
        Text.remove_prefix(blank == std::string_view::npos ? Text.size() : blank + 1);
    }
    return out;
}

// The name column plus the description width makes 79 characters a line.
constexpr std::size_t NameColumn = 24, DescriptionWidth = 79 - NameColumn;

// "-o, --output" with a blank after the comma, as help2man needs to read
// both names as options when it makes the manual page from --help.
class HelpFormatter : public CLI::Formatter {
public:
    std::string make_option_name(const CLI::Option* Option, bool IsPositional) const override {
        // "--box, --no-box" without CLI11's "{false}" after the flag that turns it off.
        std::string names;
        bool braced = false;
        // Everything between braces, the braces included, is dropped. Each comma is kept and gets
        // a blank after it.
        for (const char c : CLI::Formatter::make_option_name(Option, IsPositional)) {
            if (c == '{' || c == '}') braced = c == '{';
            else if (!braced) names += c;
            if (c == ',') names += ' ';
        }
        return names;
    }
};

// The options' values as CLI11 fills them; an option's count tells whether
// it was given.
struct Values {
    // CLI11 writes into these strings. An option given as empty text and an option not given both
    // leave an empty string here, so only the option's count tells them apart.
    std::string output, format, example, setup, writeSetup;
    // Indexed by IndexOf of the field, as Request.Texts is.
    std::array<std::string, FieldCount> texts;
    std::string size, grid, depth, smooth, undefined;
    std::array<std::string, ColoringKeyCount> coloring;
    std::array<std::string, LookKeyCount> look;
    std::array<std::string, DecorationKeyCount> decorations;
    // Value-initialised to false. A flag's value is read only when its option's count shows it was
    // given.
    std::array<bool, DecorationKeyCount> flags{};
    std::string meshSize;
    std::array<std::string, PrintKeyCount> print;
    std::array<bool, PrintKeyCount> printFlags{};
    std::string turntable, frameMs;
    std::vector<std::string> set;
    std::string animate, frames;
};

// The options of a mesh for printing, in the order of PrintKeys(): the
// value's name in the help, and what it does.
constexpr const char* PrintOptions[][2] = {
    {"MM", "Makes a mesh a solid to print: two sheets MM millimetres apart (of the mesh as --mesh-size scales it), "
           "offset along the surface's normals and joined by a rim along every open edge. A surface that is closed "
           "and two-sided is a solid already and stays as it is. A wall under 0.8 mm (two 0.4 mm perimeters) does "
           "not print; 1.2 to 1.6 mm is safe. Default: off"},
    {"SIDE", "Where the wall of --thickness lies: both (half of it each side of the surface), out (along the "
             "surface's normals) or in (against them); a one-sided surface (a Moebius strip) is thickened both "
             "ways. Default: both"},
    {"", "A mesh whose printability report warns (open edges, one-sided, sheets that cross, a wall too thin) is "
         "not written, and vorlane-render exits with status 5 (--no-strict: the report warns and the mesh is "
         "written, the default)."},
};

// Declares every option in app. Option values go into v, and plain flags go straight into r. The
// order of the calls is the order of the options in the help.
void DefineOptions(CLI::App& app, Values& v, RenderRequest& r) {
    app.formatter(std::make_shared<HelpFormatter>());
    // Applies to the formatter installed on the line before, so the two calls must stay in this
    // order.
    app.get_formatter()->column_width(NameColumn);
    app.set_help_flag("-h,--help", "Shows this help.");
    // As before: an option given twice takes its last value.
    app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    app.add_flag("--version", r.VersionAsked, "Prints the version and exits.");
    app.add_option("-o,--output", v.output,
                   "The output file: a picture (.png, .bmp or .ppm), a vector picture of the painted triangles "
                   "(.svg or .pdf), an animation (.gif or .webp, with --turntable) or the sampled surface as a mesh "
                   "(.stl, .obj or .ply), or - for standard output. A file is replaced only once all of it is written; a "
                   "FIFO or a device is written directly.")
        ->type_name("FILE");
    app.add_option("--mesh-size", v.meshSize,
                   "Scales a mesh so that its largest extent is MM millimetres (STL has no units; slicers take "
                   "them as millimetres). Default: the surface's own units")
        ->type_name("MM");
    // PrintOptions is indexed with the same i, so it must keep PrintKeys()' order and count.
    for (std::size_t i = 0; i < PrintKeyCount; ++i) {
        const TPrintKey& key = PrintKeys()[i];
        const std::string name = "--" + std::string(key.Name);
        if (key.Flag)
            app.add_flag(name + ",!--no-" + std::string(key.Name), v.printFlags[i], PrintOptions[i][1]);
        else
            app.add_option(name, v.print[i], PrintOptions[i][1])->type_name(PrintOptions[i][0]);
    }
    app.add_option("--turntable", v.turntable,
                   "Writes N frames (1 to 3600) turning the horizontal angle once around: frame k at the given "
                   "angle + k * 360 / N, every other setting as given. The output is an animation (.gif, or "
                   ".webp with exact colours; both loop) or a folder (-o FOLDER/) of numbered PNG frames.")
        ->type_name("N");
    app.add_option("--frame-ms", v.frameMs,
                   "How long an animation shows each frame, 1 to 65535 milliseconds (GIF counts in hundredths "
                   "of a second: rounded to the nearest 10, at least 10). Default: 40")
        ->type_name("MS");
    app.add_option("--animate", v.animate,
                   "Writes an animation of the parameter LETTER (k, n, t, x, y or z) going from FROM to TO, each "
                   "a number or a constant formula, over --frames frames: frame k at FROM + k * (TO - FROM) / "
                   "(frames - 1), every other setting as given. The output is an animation (.gif or .webp) or a "
                   "folder (-o FOLDER/) of numbered PNG frames, as for --turntable; with --turntable too, the eye "
                   "turns once around over the same frames.")
        ->type_name("LETTER=FROM:TO");
    app.add_option("--frames", v.frames,
                   "The frames of --animate, 1 to 3600. Default: the N of --turntable where it is given, else 60")
        ->type_name("N");
    app.add_flag("--bounce", r.Bounce,
                 "With --animate: after reaching TO the parameter goes back to FROM, neither end drawn twice, so "
                 "that the animation loops smoothly: 2 * frames - 2 frames in all.");
    app.add_flag("--fit", r.Fit,
                 "Sets the window (--x1, --x2, --y1, and --y2 as derived) so that the surface, as the eye sees it, "
                 "fills about 90 % of the picture, centred; points behind the eye and undefined points are left "
                 "out. Overrides the window given.");
    app.add_flag("--fixed-light", r.FixedLight,
                 "With --turntable: the light stays where it is while the eye turns, as in a single picture at "
                 "each frame's angle. Without it the light turns with the eye, so that every frame is lit as the "
                 "first.");
    app.add_flag("--quiet", r.Quiet,
                 "No progress line on a terminal while a turntable or an animation is drawn, no notes on "
                 "standard error (\"t is 0 here (no value set)\"), and of a mesh's printability report only the "
                 "warnings.");
    app.add_option("--format", v.format,
                   "The output's format, png, bmp, ppm, svg, pdf, gif, webp, stl, obj or ply, where the file name "
                   "does not tell it; png for -o - when not given.")
        ->type_name("FORMAT");
    app.add_option("--example", v.example, "Starts from the example surface NAME; other options override it.")
        ->type_name("NAME");
    app.add_flag("--list-examples", r.ListExamples, "Lists the example surfaces and exits.");
    app.add_flag("--formulas", r.FormulasAsked,
                 "Prints the formula language: numbers, letters, operators in the order they bind, every "
                 "function with its domain, the length limit and examples; then exits.");
    app.add_option("--setup", v.setup,
                   "Starts from the field texts of the JSON setup file FILE (keys EditX1 ... EditDisp, as the "
                   "panel names its fields; - for standard input); other options override it.")
        ->type_name("FILE");
    app.add_option("--write-setup", v.writeSetup,
                   "Writes the field texts of the run as a JSON setup file (- for standard output) and exits "
                   "without drawing.")
        ->type_name("FILE");
    app.add_option("--set", v.set,
                   "Gives the letter k, n, t, x, y or z (either case), a parameter of the formulas, the value of "
                   "VALUE: a number or a constant formula (--set t=pi/4); repeat it for more letters. A letter "
                   "that a formula reads with no value set holds 0, and the run says so on standard error (\"t "
                   "is 0 here (no value set)\"); r and s are the surface's own parameters.")
        ->type_name("LETTER=VALUE")
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    app.add_option("--size", v.size, "The picture's size in pixels, WIDTHxHEIGHT, each from 16 to 8192. Default: 500x500")
        ->type_name("WxH");
    app.add_option("--grid", v.grid,
                   "Steps of r and of s, COLUMNSxCELLS, each from 1 to 2000; every grid but 80x20, and every "
                   "mesh, has exactly that many cells, ending on the limits. Default: 80x20")
        ->type_name("CxR");
    app.add_option("--depth", v.depth,
                   "painter: cells painted farthest first, as the panel does; exact: the nearest surface at "
                   "every pixel, triangles clipped at the picture's edges and just in front of the eye. "
                   "Default: painter")
        ->type_name("MODE");
    app.add_option("--smooth", v.smooth,
                   "Smooth edges: K x K samples a pixel, averaged (1 to 4; above 1 implies --depth exact). "
                   "Default: 1")
        ->type_name("K");
    app.add_option("--undefined", v.undefined,
                   "stop: the first point where a formula is undefined ends the run with its message; skip: "
                   "cells with such a corner are left out. Default: stop")
        ->type_name("WHAT");
    // The help tables are indexed like the key lists (ColoringOptions with ColoringKeys(),
    // LookOptions with LookKeys(), DecorationOptions with DecorationKeys()); adding a key means
    // adding its row at the same place.
    for (std::size_t i = 0; i < ColoringKeyCount; ++i)
        app.add_option("--" + std::string(ColoringKeys()[i].Name), v.coloring[i], ColoringOptions[i][1])
            ->type_name(ColoringOptions[i][0]);
    for (std::size_t i = 0; i < LookKeyCount; ++i)
        app.add_option("--" + std::string(LookKeys()[i].Name), v.look[i], LookOptions[i][1])->type_name(LookOptions[i][0]);
    for (std::size_t i = 0; i < DecorationKeyCount; ++i) {
        const TDecorationKey& key = DecorationKeys()[i];
        const std::string name = "--" + std::string(key.Name);
        if (key.Flag)
            app.add_flag(name + ",!--no-" + std::string(key.Name), v.flags[i], DecorationOptions[i][1]);
        else
            app.add_option(name, v.decorations[i], DecorationOptions[i][1])->type_name(DecorationOptions[i][0]);
    }
    for (const FieldOption& o : Options) {
        const std::string name = o.name;
        // One-letter names (x, y, z) get a short option too, "-x,--x"; longer names such as "r1"
        // are long only.
        const std::string names = (name.size() == 1 ? "-" + name + ",--" : "--") + name;
        app.add_option(names, v.texts[IndexOf(o.field)],
                       std::string(o.description) + " Default: " + std::string(FieldDefault(o.field)))
            ->type_name("TEXT");
    }
}

// The help, formed only when it is asked for: its descriptions wrapped to
// the help's width.
std::string HelpOf(CLI::App& app) {
    // Replaces each option's description with a wrapped copy, changing app. It is called only once
    // parsing has stopped for the help.
    for (CLI::Option* option : app.get_options())
        option->description(Wrapped(option->get_description(), DescriptionWidth));
    return app.help();
}

// "--y2=" gives an empty text, as a field may hold; CLI11 would take it for
// a missing value.
std::vector<std::string> EmptyValuesSplit(int argc, char** argv) {
    std::vector<std::string> args;
    for (int i = 0; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // Only arguments after the program name are checked, and only those that start with "--",
        // end in '=' and have no other '='. Longer than 3 keeps a bare "--=" as it is. "--y2="
        // becomes "--y2" followed by an empty argument.
        if (i > 0 && arg.size() > 3 && arg.starts_with("--") && arg.ends_with('=') &&
            arg.find('=') == arg.size() - 1) {
            args.emplace_back(arg.substr(0, arg.size() - 1));
            args.emplace_back();
        } else {
            args.emplace_back(arg);
        }
    }
    return args;
}

}  // namespace

std::optional<std::string> ReadCommandLine(int argc, char** argv, RenderRequest& Request) {
    CLI::App app("Draws a shaded parametric surface into a picture, 500 x 500 pixels unless --size says otherwise.",
                 "vorlane-render");
    Values values;
    DefineOptions(app, values, Request);

    // args is not changed after this, so the pointers into its strings stay valid through parse.
    std::vector<std::string> args = EmptyValuesSplit(argc, argv);
    std::vector<char*> pointers;
    for (std::string& arg : args) pointers.push_back(arg.data());
    try {
        app.parse(static_cast<int>(pointers.size()), pointers.data());
    } catch (const CLI::CallForHelp&) {
        Request.HelpAsked = true;
        Request.Help = HelpOf(app);
        return std::nullopt;
    } catch (const CLI::ParseError& e) {
        // A parse error's message is the refusal, made printable.
        return Printable(e.what());
    }
    // The value only where CLI11 counted the option, so "--y2=" gives an empty text while an
    // absent --y2 gives nullopt.
    const auto given = [&](const char* name, const std::string& value) {
        return app.count(name) ? std::optional<std::string>(value) : std::nullopt;
    };
    Request.Output = given("--output", values.output);
    Request.Format = given("--format", values.format);
    Request.Example = given("--example", values.example);
    Request.Setup = given("--setup", values.setup);
    Request.WriteSetup = given("--write-setup", values.writeSetup);
    for (const FieldOption& o : Options)
        Request.Texts[IndexOf(o.field)] = given(("--" + std::string(o.name)).c_str(), values.texts[IndexOf(o.field)]);
    Request.Size = given("--size", values.size);
    Request.Grid = given("--grid", values.grid);
    Request.Depth = given("--depth", values.depth);
    Request.Smooth = given("--smooth", values.smooth);
    Request.Undefined = given("--undefined", values.undefined);
    for (std::size_t i = 0; i < ColoringKeyCount; ++i)
        Request.Coloring[i] = given(("--" + std::string(ColoringKeys()[i].Name)).c_str(), values.coloring[i]);
    for (std::size_t i = 0; i < LookKeyCount; ++i)
        Request.Look[i] = given(("--" + std::string(LookKeys()[i].Name)).c_str(), values.look[i]);
    for (std::size_t i = 0; i < DecorationKeyCount; ++i) {
        const TDecorationKey& key = DecorationKeys()[i];
        const std::string name = "--" + std::string(key.Name);
        // When a decoration flag was given, its bool becomes the text "on" or "off", so flags and
        // valued keys both go through the key's Set with a text.
        Request.Decorations[i] = key.Flag ? (app.count(name) ? std::optional<std::string>(values.flags[i] ? "on" : "off")
                                                            : std::nullopt)
                                          : given(name.c_str(), values.decorations[i]);
    }
    Request.MeshSize = given("--mesh-size", values.meshSize);
    for (std::size_t i = 0; i < PrintKeyCount; ++i) {
        const TPrintKey& key = PrintKeys()[i];
        const std::string name = "--" + std::string(key.Name);
        Request.Print[i] = key.Flag ? (app.count(name) ? std::optional<std::string>(values.printFlags[i] ? "on" : "off")
                                                       : std::nullopt)
                                    : given(name.c_str(), values.print[i]);
    }
    Request.Turntable = given("--turntable", values.turntable);
    Request.FrameMs = given("--frame-ms", values.frameMs);
    // Every assignment is kept, in the order given, since --set takes all its values.
    Request.Set = values.set;
    Request.Animate = given("--animate", values.animate);
    Request.Frames = given("--frames", values.frames);
    return std::nullopt;
}

// Builds into a local copy and assigns Settings only once every step has passed, so a refusal
// leaves Settings as it was.
std::optional<std::string> RunSettings(const RenderRequest& Request, const TSetup& Setup, TRenderSettings& Settings) {
    TRenderSettings settings;
    // The setup is applied first, so every option that was given overrides it.
    if (auto refusal = ApplySetup(Setup, settings)) return refusal;
    const std::pair<const std::optional<std::string>*, std::optional<std::string> (*)(TRenderSettings&, std::string_view)>
        options[] = {{&Request.Size, SetSize}, {&Request.Grid, SetGrid}, {&Request.Depth, SetDepth},
                     {&Request.Smooth, SetSmooth}, {&Request.Undefined, SetUndefined}};
    // Size, grid, depth, smoothing and undefined points are applied in this order, and only the
    // ones given.
    for (const auto& [text, set] : options)
        if (*text)
            if (auto refusal = set(settings, **text)) return refusal;
    for (std::size_t i = 0; i < ColoringKeyCount; ++i)
        if (const auto& text = Request.Coloring[i])
            if (auto refusal = ColoringKeys()[i].Set(settings, *text)) return refusal;
    for (std::size_t i = 0; i < LookKeyCount; ++i)
        if (const auto& text = Request.Look[i])
            if (auto refusal = LookKeys()[i].Set(settings, *text)) return refusal;
    for (std::size_t i = 0; i < DecorationKeyCount; ++i)
        if (const auto& text = Request.Decorations[i])
            if (auto refusal = DecorationKeys()[i].Set(settings, *text)) return refusal;
    for (std::size_t i = 0; i < PrintKeyCount; ++i)
        if (const auto& text = Request.Print[i])
            if (auto refusal = PrintKeys()[i].Set(settings, *text)) return refusal;
    // Assignments are applied in the order they were given on the command line.
    for (const std::string& assignment : Request.Set)
        if (auto refusal = SetParameter(settings.Parameters, assignment)) return refusal;
    // After every key has been set, the settings are checked together.
    if (auto refusal = LookRefusal(settings)) return refusal;
    Settings = settings;
    return std::nullopt;
}

// Declares the options into a throwaway app and lists each one's first long name, together with
// whether it may take no value, as a flag does. Options with no long name are left out.
std::vector<TOptionName> OptionNames() {
    CLI::App app;
    Values values;
    RenderRequest request;
    DefineOptions(app, values, request);
    std::vector<TOptionName> names;
    for (const CLI::Option* option : app.get_options()) {
        if (option->get_lnames().empty()) continue;
        names.push_back({option->get_lnames().front(), option->get_expected_min() == 0});
    }
    return names;
}

// Searches the field table; a field that has no option gives an empty text.
std::string OptionOf(Field f) {
    for (const FieldOption& o : Options)
        if (o.field == f) return std::string("--") + o.name;
    return {};
}

PanelTexts RunTexts(const RenderRequest& Request, const TExample* Example, const TSetup& Setup,
                    const TRenderSettings& Settings) {
    // Layers from bottom to top: the defaults, then the example, then the setup, then the field
    // options. y2Given tracks whether the top edge last came from a layer.
    PanelTexts texts = DefaultPanelTexts();
    bool y2Given = false;
    // One layer: whether it gives the top edge, or only moves another edge.
    const auto layer = [&](const auto& Gives) {
        if (Gives(Field::Y2)) y2Given = true;
        else if (Gives(Field::X1) || Gives(Field::X2) || Gives(Field::Y1)) y2Given = false;
    };
    if (Example) {
        ApplyExample(*Example, texts);
        // An example counts as giving the top edge, until a later layer moves another edge.
        y2Given = true;
    }
    ApplySetup(Setup, texts);
    layer([&](Field f) { return Setup.Fields[IndexOf(f)].has_value(); });
    for (const Field f : AllFields)
        if (const auto& text = Request.Texts[IndexOf(f)]) texts[f] = *text;
    layer([&](Field f) { return Request.Texts[IndexOf(f)].has_value(); });
    if (!y2Given) {
        // Leaving the text as it was where the other three edges are not numbers.
        if (auto y2 = DeriveY2Text(texts[Field::X1], texts[Field::X2], texts[Field::Y1], Settings.Width,
                                   Settings.Height))
            texts[Field::Y2] = *y2;
    }
    return texts;
}

PanelTexts TextsOfRun(const RenderRequest& Request, const TExample* Example, const TSetup& Setup,
                      const TRenderSettings& Settings) {
    PanelTexts texts = RunTexts(Request, Example, Setup, Settings);
    // Fitting runs after the layering, so it overrides any window given. When FitWindow gives
    // nothing, the texts are left as they were.
    if (Request.Fit)
        if (const auto window = FitWindow(texts, Settings)) ApplyWindow(*window, texts);
    return texts;
}

std::optional<std::string> ChooseFormat(const RenderRequest& Request, TOutputFormat& Format) {
    // Expects Output to be set.
    const std::string& output = *Request.Output;
    const std::optional<TOutputFormat> named = OutputFormatOfName(output);
    const std::string formats(OutputFormatNames());
    // A folder target is checked first: it takes only PNG frames. --format png, or no --format at
    // all, is accepted; any other name is refused, an unknown one included, since nullopt differs
    // from Png.
    if (output != "-" && IsFolderTarget(output)) {
        if (Request.Format && OutputFormatNamed(*Request.Format) != TOutputFormat::Png)
            return "a folder takes numbered PNG frames, not --format " + Printable(*Request.Format);
        Format = TOutputFormat::Frames;
        return std::nullopt;
    }
    if (!Request.Format) {
        if (output != "-" && !named) return "the output file must end in ." + formats;
        // "-" with no --format writes PNG.
        Format = output == "-" ? TOutputFormat::Png : *named;
        return std::nullopt;
    }
    const std::optional<TOutputFormat> format = OutputFormatNamed(*Request.Format);
    if (!format) return "unknown format " + Printable(*Request.Format) + " (" + formats + ")";
    // When both the file name and --format name a format, they must agree. A name that tells no
    // format takes --format's.
    if (output != "-" && named && named != format) return "the output file's name and --format name different formats";
    Format = *format;
    return std::nullopt;
}
