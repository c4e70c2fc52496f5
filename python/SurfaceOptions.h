// A surface as the Python module holds it: the options of vorlane-render it
// was given, by the same names and as the same texts ("light-alpha",
// "size" "800x600"), read by vorlane-render's own parser into the texts
// and settings of its run. Plain C++.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Examples.h"
#include "RenderOptions.h"
#include "SetupFile.h"

// Why a change was refused: a name no surface takes, or a value its option
// does not take.
struct TOptionRefusal {
    enum TKind { UnknownName, BadValue } Kind = BadValue;
    std::string Text;
};

class TSurfaceOptions {
public:
    // One change: the option's new text, or nothing to leave it out again.
    // A flag (fit) is given as "true" or left out. "set" ("t=0.5") is
    // given once a letter, and left out for every letter at once.
    using TChange = std::pair<std::string, std::optional<std::string>>;

    // The panel's defaults, as vorlane-render draws them without options.
    TSurfaceOptions() { Resolve({}, {}); }

    // Makes the changes together; none of them when one is refused.
    std::optional<TOptionRefusal> Change(const std::vector<TChange>& Changes);

    // Starts from a setup file's texts and settings, under the options, as
    // vorlane-render's --setup does; refused as Change is.
    std::optional<TOptionRefusal> StartFrom(const TSetup& Setup);

    // The options given, in the order they were first given.
    const std::vector<std::pair<std::string, std::string>>& Given() const { return Options; }

    // The run's texts and settings, as vorlane-render would draw them with
    // these options; Texts() fits the window where fit is given, which
    // samples the surface.
    const TRenderSettings& Settings() const { return RunSettingsOf; }
    PanelTexts Texts() const;
    // The texts before any fitting of the window.
    const PanelTexts& GivenTexts() const { return TextsOf; }

    // Whether the name is an option of a surface, and whether it is a flag.
    static bool Takes(std::string_view Name);
    static bool IsFlag(std::string_view Name);
    // Every option a surface takes, in --help's order.
    static std::vector<std::string> Names();

private:
    std::optional<TOptionRefusal> Resolve(const std::vector<std::pair<std::string, std::string>>& Options,
                                          const TSetup& Setup);

    std::vector<std::pair<std::string, std::string>> Options;
    TSetup Setup;
    RenderRequest Request;
    const TExample* Example = nullptr;
    TRenderSettings RunSettingsOf;
    PanelTexts TextsOf = DefaultPanelTexts();
};
