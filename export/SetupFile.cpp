#include "SetupFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <nlohmann/json.hpp>
#include <utility>
#include <vector>

#include "Printable.h"

namespace {

template <Field F>
std::optional<std::string>& FieldSlot(TSetup& Setup) {
    return Setup.Fields[IndexOf(F)];
}
template <Field F>
constexpr TSetupKey FieldKey{FieldNames[IndexOf(F)], FieldSlot<F>};

template <std::optional<std::string> TSetup::*Member>
std::optional<std::string>& SettingSlot(TSetup& Setup) {
    return Setup.*Member;
}

// One line a key.
constexpr TSetupKey Keys[] = {
    FieldKey<Field::X1>,        FieldKey<Field::X2>,        FieldKey<Field::Y1>,    FieldKey<Field::Y2>,
    FieldKey<Field::R1>,        FieldKey<Field::R2>,        FieldKey<Field::S1>,    FieldKey<Field::S2>,
    FieldKey<Field::RovX>,      FieldKey<Field::RovY>,      FieldKey<Field::RovZ>,  FieldKey<Field::Alfa>,
    FieldKey<Field::Beta>,      FieldKey<Field::AlfaLight>, FieldKey<Field::BetaLight>, FieldKey<Field::D>,
    FieldKey<Field::Light>,     FieldKey<Field::Gloss>,     FieldKey<Field::Disp>,
    {"size", SettingSlot<&TSetup::Size>, SetSize},
    {"grid", SettingSlot<&TSetup::Grid>, SetGrid},
    {"depth", SettingSlot<&TSetup::Depth>, SetDepth},
    {"smooth", SettingSlot<&TSetup::Smooth>, SetSmooth},
    {"undefined", SettingSlot<&TSetup::Undefined>, SetUndefined},
};

const TSetupKey* KeyNamed(std::string_view Name) {
    for (const TSetupKey& key : Keys)
        if (key.Name == Name) return &key;
    return nullptr;
}

// A setup file is a few hundred bytes; this bounds what a wrong file
// (a device, a picture) can make the reader hold.
constexpr std::size_t MaxSetupBytes = 1 << 20;

int LineAt(std::string_view Text, std::size_t Offset) {
    Offset = std::min(Offset, Text.size());
    return 1 + static_cast<int>(std::count(Text.begin(), Text.begin() + static_cast<std::ptrdiff_t>(Offset), '\n'));
}

struct TKeyToken {
    std::string_view Raw;  // the key as written, quotes and escapes included
    int Line;
};

// The top-level keys of a well-formed JSON object, in the order written,
// with their lines: the parsed object keeps neither.
std::vector<TKeyToken> TopLevelKeys(std::string_view Text) {
    std::vector<TKeyToken> keys;
    int line = 1, depth = 0;
    bool keyNext = false;
    for (std::size_t i = 0; i < Text.size(); ++i) {
        const char c = Text[i];
        if (c == '\n') {
            ++line;
        } else if (c == '"') {
            std::size_t end = i + 1;
            while (end < Text.size() && Text[end] != '"') end += Text[end] == '\\' ? 2 : 1;
            if (depth == 1 && keyNext) keys.push_back({Text.substr(i, end - i + 1), line});
            keyNext = false;
            i = end;
        } else if (c == '{' || c == '[') {
            keyNext = ++depth == 1;
        } else if (c == '}' || c == ']') {
            --depth;
        } else if (c == ',' && depth == 1) {
            keyNext = true;
        }
    }
    return keys;
}

// nlohmann's message less its "[json.exception...] parse error at line L,
// column C: " prefix, which the caller's NAME:LINE replaces.
std::string ParseErrorText(const std::string& What) {
    const std::size_t column = What.find("column ");
    const std::size_t colon = column == std::string::npos ? std::string::npos : What.find(": ", column);
    return colon == std::string::npos ? What : What.substr(colon + 2);
}

}  // namespace

std::span<const TSetupKey> SetupKeys() { return Keys; }

TSetup SetupOf(const PanelTexts& Texts, const TRenderSettings& Settings) {
    TSetup setup;
    for (const Field f : AllFields) setup.Fields[IndexOf(f)] = Texts[f];
    setup.Size = SizeText(Settings);
    setup.Grid = GridText(Settings);
    setup.Depth = DepthText(Settings);
    setup.Smooth = SmoothText(Settings);
    setup.Undefined = UndefinedText(Settings);
    return setup;
}

std::optional<std::string> ApplySetup(const TSetup& Setup, TRenderSettings& Settings) {
    TSetup setup = Setup;  // a copy, as Slot gives write access
    for (const TSetupKey& key : Keys)
        if (key.Set && key.Slot(setup))
            if (auto refusal = key.Set(Settings, *key.Slot(setup))) return refusal;
    return std::nullopt;
}

void ApplySetup(const TSetup& Setup, PanelTexts& Texts) {
    for (const Field f : AllFields)
        if (const auto& text = Setup.Fields[IndexOf(f)]) Texts[f] = *text;
}

std::optional<std::string> ReadSetupText(std::string_view Text, std::string_view Name, TSetup& Setup) {
    const std::string where = Printable(Name);
    const auto failure = [&](int Line, const std::string& What) {
        return where + ":" + std::to_string(Line) + ": " + Printable(What);
    };
    nlohmann::json document;
    try {
        document = nlohmann::json::parse(Text);
    } catch (const nlohmann::json::parse_error& e) {
        // e.byte counts from 1 and may lie one past the end.
        return failure(LineAt(Text, e.byte == 0 ? 0 : e.byte - 1), ParseErrorText(e.what()));
    }
    if (!document.is_object()) {
        const std::size_t start = Text.find_first_not_of(" \t\r\n");
        return failure(LineAt(Text, start), std::string("a setup file holds a JSON object, not ") +
                                                (document.is_array() ? "an " : "a ") + document.type_name());
    }
    TSetup read = Setup;
    std::vector<std::string> seen;
    for (const TKeyToken& token : TopLevelKeys(Text)) {
        const std::string name = nlohmann::json::parse(token.Raw).get<std::string>();
        const TSetupKey* key = KeyNamed(name);
        if (!key) return failure(token.Line, "unknown key \"" + name + "\"");
        if (std::find(seen.begin(), seen.end(), name) != seen.end())
            return failure(token.Line, "\"" + name + "\" is given twice");
        seen.push_back(name);
        const nlohmann::json& value = document.at(name);
        if (!value.is_string())
            return failure(token.Line, "the value of \"" + name + "\" is " +
                                           (value.is_array() || value.is_object() ? "an " : "a ") +
                                           value.type_name() + ", not a string");
        std::string text = value.get<std::string>();
        if (key->Set) {
            TRenderSettings scratch;
            if (const auto refusal = key->Set(scratch, text)) return failure(token.Line, *refusal);
        }
        key->Slot(read) = std::move(text);
    }
    Setup = std::move(read);
    return std::nullopt;
}

std::optional<std::string> ReadSetupFile(const std::string& Path, TSetup& Setup) {
    const auto failure = [&](int Errno) { return Printable(Path) + ": " + std::strerror(Errno); };
    const int fd = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return failure(errno);
    std::string text;
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int why = errno;
            ::close(fd);
            return failure(why);
        }
        if (n == 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
        if (text.size() > MaxSetupBytes) {
            ::close(fd);
            return Printable(Path) + ": larger than 1 MiB, not a setup file";
        }
    }
    ::close(fd);
    return ReadSetupText(text, Path, Setup);
}

std::optional<std::string> SetupText(const TSetup& Setup, std::string* Why) {
    nlohmann::ordered_json document = nlohmann::ordered_json::object();
    TSetup setup = Setup;  // a copy, as Slot gives write access
    for (const TSetupKey& key : Keys) {
        const std::optional<std::string>& text = key.Slot(setup);
        if (!text) continue;
        if (!IsUtf8(*text)) {
            if (Why) *Why = "the text of " + std::string(key.Name) + " is not UTF-8";
            return std::nullopt;
        }
        document[std::string(key.Name)] = *text;
    }
    return document.dump(4, ' ', false) + "\n";
}

std::optional<std::string> WriteSetup(TByteSink& Sink, const TSetup& Setup) {
    std::string why;
    const std::optional<std::string> text = SetupText(Setup, &why);
    if (!text) return why;
    Sink.Write(*text);
    return std::nullopt;
}
