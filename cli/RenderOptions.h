// vorlane-render's command line: the options (one per panel field, with the
// panel's texts as given) and what they ask for. The texts of the run are
// layered from the panel's defaults, an example, a setup file and the options.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "Examples.h"
#include "Fields.h"
#include "SetupFile.h"

// The picture's size, as the window shows it.
inline constexpr int PictureSize = 500;

// What the command line asks for; an option not given is empty.
struct RenderRequest {
    std::optional<std::string> Output, Format, Example, Setup, WriteSetup;
    std::array<std::optional<std::string>, FieldCount> Texts;  // by Field
    bool HelpAsked = false, VersionAsked = false, ListExamples = false;
    std::string Help;  // the --help text, also shown after a usage error
};

// Reads the command line into Request. Nothing when it could be read, the
// usage error otherwise (Request.Help is set either way).
std::optional<std::string> ReadCommandLine(int argc, char** argv, RenderRequest& Request);

// "--x" for the field behind the formula x(r,s), and so on.
std::string OptionOf(Field f);

// The texts of the run: the panel's defaults, then the example, then the
// setup file, then the options. The top edge follows the other three, as on
// the panel, unless the last of these to touch the window gave it.
PanelTexts RunTexts(const RenderRequest& Request, const TExample* Example, const TSetup& Setup);
