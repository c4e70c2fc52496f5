// Setup files: the panel's field texts as a JSON object keyed by the fields'
// names ({"EditRovX": "sin(r)*(4+2*cos(s))", ...}), every value a string as
// typed into the field, and the render settings beside them ("size":
// "800x600", "grid", "depth", "smooth", "undefined", the colouring's
// "color-by", "colormap" and the rest, the look's "mesh-lines", "style"
// and the rest, the decorations' "box", "axes", "title" and the rest, and
// a mesh's "thickness", "thicken" and "strict", as their options take
// them), and the parameters as an object of their own ("parameters":
// {"t": "0.5"}). A file may name some keys only; the others keep what the
// reader already has. A file written now opens with "version": 2; one
// without a version is of the first form (everything but the parameters),
// read as it always was. A file of a later version is read where every key
// in it is known here, and otherwise refused as any unknown key is, the
// message naming its version.
// No Qt.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "AtomicFile.h"
#include "Fields.h"
#include "Settings.h"

// What a setup file holds: a text for each key it names.
struct TSetup {
    std::array<std::optional<std::string>, FieldCount> Fields;  // by Field
    std::optional<std::string> Size, Grid, Depth, Smooth, Undefined;
    std::array<std::optional<std::string>, ColoringKeyCount> Coloring;       // as ColoringKeys()
    std::array<std::optional<std::string>, DecorationKeyCount> Decorations;  // as DecorationKeys()
    std::array<std::optional<std::string>, ParameterCount> Parameters;     // by ParameterLetters
    std::optional<int> Version;  // as read; SetupOf gives SetupVersion
    std::array<std::optional<std::string>, LookKeyCount> Look;               // as LookKeys()
    std::array<std::optional<std::string>, PrintKeyCount> Print;             // as PrintKeys()
};

// The version of the setup files written now.
inline constexpr int SetupVersion = 2;

// A key a setup file may hold, where its text goes, and for a setting the
// reader that checks it (the setting's message when it is not a value).
struct TSetupKey {
    std::string_view Name;
    std::optional<std::string>& (*Slot)(TSetup&);
    std::optional<std::string> (*Set)(TRenderSettings&, std::string_view) = nullptr;
};

// Every key whose value is a string, in the order a setup file is written:
// the panel's reading order. "version" goes before them, "parameters" after.
std::span<const TSetupKey> SetupKeys();

// A setup of every field's text and every setting.
TSetup SetupOf(const PanelTexts& Texts, const TRenderSettings& Settings = {});
// Writes the texts the setup names into Texts.
void ApplySetup(const TSetup& Setup, PanelTexts& Texts);
// Writes the settings the setup names into Settings; a file's settings were
// checked when it was read, so only a setup made otherwise can fail, with
// the setting's message.
std::optional<std::string> ApplySetup(const TSetup& Setup, TRenderSettings& Settings);

// Reads a setup file's text; Name is the file's name for the messages.
// Nothing when read; otherwise "NAME:LINE: what is wrong" (or "NAME: why"
// for a file that cannot be read). Setup is changed only on success. Any
// text is read without harm: what is not a setup file is said so.
std::optional<std::string> ReadSetupText(std::string_view Text, std::string_view Name, TSetup& Setup);
// A file is opened without blocking, and one that is not a regular file (a
// named pipe, a device) is refused.
std::optional<std::string> ReadSetupFile(const std::string& Path, TSetup& Setup);
// What is left to read of an open descriptor (standard input), named Name.
std::optional<std::string> ReadSetupStream(int Fd, std::string_view Name, TSetup& Setup);

// The file's text: a pretty-printed JSON object of the keys the setup names,
// in SetupKeys' order, UTF-8. Nothing when a text is not UTF-8 (JSON cannot
// hold it); Why then names the key.
std::optional<std::string> SetupText(const TSetup& Setup, std::string* Why = nullptr);

// Writes the setup into the sink (for WriteFileSafely and standard output).
std::optional<std::string> WriteSetup(TByteSink& Sink, const TSetup& Setup);
