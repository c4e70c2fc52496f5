/*
 * Maps a batch of option changes onto the command's own parser and keeps the run that results.
 * Options are held as name and text pairs in the order first given. Change edits a copy and keeps
 * it only when Resolve accepts the whole set, so a refused batch leaves the surface as it was.
 * Resolve rebuilds a command line from the pairs, parses it, finds any example and derives the
 * run's settings and texts, storing them only once every step has passed. The names a surface
 * takes are every option except the command-only ones, computed once.
 */
#include "SurfaceOptions.h"

#include <algorithm>

#include "Printable.h"
#include "SetupFile.h"

namespace {

// The options that are not the surface's but the command's: where to write
// and how, what to print instead of drawing. save() and turntable() take
// the output's own as arguments of their own.
constexpr std::string_view NotOfSurface[] = {
    "help", "version", "output", "format", "setup", "write-setup", "list-examples",
    "formulas", "quiet", "turntable", "frame-ms", "mesh-size", "fixed-light", "animate", "frames", "bounce",
};

// The letter an option "set" gives a value ("t=0.5": t), lower case, so
// that each letter is given once; empty for any other option.
std::string SetLetter(std::string_view Name, std::string_view Text) {
    // Only ASCII A to Z are lowered, so "T=1" and "t=2" share the letter t and the later replaces
    // the earlier.
    if (Name != "set" || Text.empty()) return {};
    const char c = Text.front();
    return std::string(1, c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
}

const std::vector<TOptionName>& SurfaceOptionNames() {
    // Built once on first use; the kept names stay in the order OptionNames gives them.
    static const std::vector<TOptionName> names = [] {
        std::vector<TOptionName> all = OptionNames(), kept;
        for (const TOptionName& o : all)
            if (std::find(std::begin(NotOfSurface), std::end(NotOfSurface), o.Name) == std::end(NotOfSurface))
                kept.push_back(o);
        return kept;
    }();
    return names;
}

const TOptionName* Named(std::string_view Name) {
    for (const TOptionName& o : SurfaceOptionNames())
        if (o.Name == Name) return &o;
    return nullptr;
}

}  // namespace

bool TSurfaceOptions::Takes(std::string_view Name) { return Named(Name) != nullptr; }

bool TSurfaceOptions::IsFlag(std::string_view Name) {
    const TOptionName* o = Named(Name);
    return o && o->Flag;
}

std::vector<std::string> TSurfaceOptions::Names() {
    std::vector<std::string> names;
    for (const TOptionName& o : SurfaceOptionNames()) names.push_back(o.Name);
    return names;
}

// Every change is made on this copy; the member is replaced only at the end, so a refusal at any
// change keeps none of them.
std::optional<TOptionRefusal> TSurfaceOptions::Change(const std::vector<TChange>& Changes) {
    std::vector<std::pair<std::string, std::string>> options = Options;
    for (const auto& [name, text] : Changes) {
        if (!Takes(name)) return TOptionRefusal{TOptionRefusal::UnknownName, "no setting named " + Printable(name)};
        // "set" is given once a letter; left out, every letter's value goes.
        const std::string letter = text ? SetLetter(name, *text) : std::string();
        // "set" without a text removes every letter's value at once rather than one letter's.
        if (name == "set" && !text) {
            std::erase_if(options, [](const auto& o) { return o.first == "set"; });
            continue;
        }
        // Example: options holding set "t=0.5" and a change set "T=1" match on letter t, and the
        // entry becomes "T=1" in its first place.
        const auto at = std::find_if(options.begin(), options.end(), [&](const auto& o) {
            return o.first == name && SetLetter(o.first, o.second) == letter;
        });
        if (!text) {
            if (at != options.end()) options.erase(at);
        } else if (at != options.end()) {
            at->second = *text;
        } else {
            options.emplace_back(name, *text);
        }
    }
    // Resolve stores its run state only on success, so a refusal leaves both Options and the run
    // as they were.
    if (auto refusal = Resolve(options, Setup)) return refusal;
    Options = std::move(options);
    return std::nullopt;
}

std::optional<TOptionRefusal> TSurfaceOptions::StartFrom(const TSetup& From) {
    // The current options are resolved against the new setup before it is adopted; a refusal keeps
    // the old setup.
    if (auto refusal = Resolve(Options, From)) return refusal;
    Setup = From;
    return std::nullopt;
}

std::optional<TOptionRefusal> TSurfaceOptions::Resolve(const std::vector<std::pair<std::string, std::string>>& Given,
                                                       const TSetup& From) {
    // The command line vorlane-render would be given, read by its parser.
    std::vector<std::string> args{"vorlane-render"};
    // A flag is passed as a bare --name and its text is ignored; every other option as
    // --name=text.
    for (const auto& [name, text] : Given) args.push_back(IsFlag(name) ? "--" + name : "--" + name + "=" + text);
    std::vector<char*> argv;
    // argv points into the strings of args, which must outlive the parse and are not changed after
    // this loop.
    for (std::string& a : args) argv.push_back(a.data());
    RenderRequest request;
    if (auto failed = ReadCommandLine(static_cast<int>(argv.size()), argv.data(), request))
        return TOptionRefusal{TOptionRefusal::BadValue, *failed};
    const TExample* example = nullptr;
    if (request.Example) {
        // An example name the parser accepted is still refused here when no example has that name.
        example = FindExample(*request.Example);
        if (!example) return TOptionRefusal{TOptionRefusal::BadValue, "unknown example " + Printable(*request.Example)};
    }
    TRenderSettings settings;
    if (auto refusal = RunSettings(request, From, settings)) return TOptionRefusal{TOptionRefusal::BadValue, *refusal};
    // All run members are assigned only after every refusal above has been ruled out.
    TextsOf = RunTexts(request, example, From, settings);
    Request = std::move(request);
    Example = example;
    RunSettingsOf = settings;
    return std::nullopt;
}

// Recomputed on each call from the stored request, example, setup and settings rather than cached.
PanelTexts TSurfaceOptions::Texts() const { return TextsOfRun(Request, Example, Setup, RunSettingsOf); }
