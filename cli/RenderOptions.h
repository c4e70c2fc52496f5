// vorlane-render's command line: the options (one per panel field, with the
// panel's texts as given) and what they ask for. The texts of the run are
// layered from the panel's defaults, an example, a setup file and the options.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "Examples.h"
#include "Fields.h"
#include "OutputFormat.h"
#include "Settings.h"
#include "SetupFile.h"

// What the command line asks for; an option not given is empty.
struct RenderRequest {
    std::optional<std::string> Output, Format, Example, Setup, WriteSetup;
    std::array<std::optional<std::string>, FieldCount> Texts;  // by Field
    std::optional<std::string> Size, Grid, Depth, Smooth, Undefined;
    std::array<std::optional<std::string>, ColoringKeyCount> Coloring;       // as ColoringKeys()
    std::array<std::optional<std::string>, LookKeyCount> Look;               // as LookKeys()
    std::array<std::optional<std::string>, DecorationKeyCount> Decorations;  // as DecorationKeys(), flags "on" or "off"
    std::optional<std::string> MeshSize;
    std::array<std::optional<std::string>, PrintKeyCount> Print;  // as PrintKeys(), flags "on" or "off"
    std::optional<std::string> Turntable, FrameMs;
    std::vector<std::string> Set;  // --set LETTER=VALUE, in the order given
    std::optional<std::string> Animate, Frames;  // --animate LETTER=FROM:TO, --frames N
    bool Bounce = false;
    bool Quiet = false;
    bool Fit = false;  // the window fitted to the surface
    bool FixedLight = false;  // a turntable's light stays put
    bool HelpAsked = false, VersionAsked = false, ListExamples = false, FormulasAsked = false;
    std::string Help;  // the --help text
};

// Reads the command line into Request. Nothing when it could be read, the
// usage error otherwise (Request.Help is set where --help was given).
std::optional<std::string> ReadCommandLine(int argc, char** argv, RenderRequest& Request);

// "--x" for the field behind the formula x(r,s), and so on.
std::string OptionOf(Field f);

// Every option the command line takes, by its long name without dashes
// ("x", "light-alpha", "size", "fit"), in the order --help lists them;
// Flag: it takes no value. The Python module takes the same names.
struct TOptionName {
    std::string Name;
    bool Flag = false;
};
std::vector<TOptionName> OptionNames();

// The settings of the run: the classic ones, then the setup file's, then the
// options'. Nothing when they could be read, the usage error otherwise.
std::optional<std::string> RunSettings(const RenderRequest& Request, const TSetup& Setup, TRenderSettings& Settings);

// The texts of the run: the panel's defaults, then the example, then the
// setup file, then the options. The top edge follows the other three in
// the proportion of the picture, as on the panel, unless the last of these
// to touch the window gave it.
PanelTexts RunTexts(const RenderRequest& Request, const TExample* Example, const TSetup& Setup,
                    const TRenderSettings& Settings = {});

// RunTexts, with the window fitted to the surface where --fit asks.
PanelTexts TextsOfRun(const RenderRequest& Request, const TExample* Example, const TSetup& Setup,
                      const TRenderSettings& Settings);

// The output's format from --format or the output file's name (a folder:
// numbered frames): nothing when found, the usage error when not.
std::optional<std::string> ChooseFormat(const RenderRequest& Request, TOutputFormat& Format);
