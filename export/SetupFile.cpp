#include "SetupFile.h"

#include <fcntl.h>
#include <sys/stat.h>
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

template <std::size_t I>
std::optional<std::string>& DecorationSlot(TSetup& Setup) {
    return Setup.Decorations[I];
}
template <std::size_t I>
TSetupKey DecorationKey() {
    return {DecorationKeys()[I].Name, DecorationSlot<I>, DecorationKeys()[I].Set};
}

template <std::size_t I>
std::optional<std::string>& PrintSlot(TSetup& Setup) {
    return Setup.Print[I];
}
template <std::size_t I>
TSetupKey PrintKey() {
    return {PrintKeys()[I].Name, PrintSlot<I>, PrintKeys()[I].Set};
}

template <std::size_t I>
std::optional<std::string>& ColoringSlot(TSetup& Setup) {
    return Setup.Coloring[I];
}
template <std::size_t I>
TSetupKey ColoringKey() {
    return {ColoringKeys()[I].Name, ColoringSlot<I>, ColoringKeys()[I].Set};
}

template <std::size_t I>
std::optional<std::string>& LookSlot(TSetup& Setup) {
    return Setup.Look[I];
}
template <std::size_t I>
TSetupKey LookKey() {
    return {LookKeys()[I].Name, LookSlot<I>, LookKeys()[I].Set};
}

// One line a key.
const TSetupKey Keys[] = {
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
    ColoringKey<0>(), ColoringKey<1>(), ColoringKey<2>(), ColoringKey<3>(), ColoringKey<4>(), ColoringKey<5>(),
    LookKey<0>(), LookKey<1>(), LookKey<2>(), LookKey<3>(), LookKey<4>(), LookKey<5>(),
    DecorationKey<0>(), DecorationKey<1>(), DecorationKey<2>(), DecorationKey<3>(), DecorationKey<4>(),
    DecorationKey<5>(), DecorationKey<6>(), DecorationKey<7>(), DecorationKey<8>(), DecorationKey<9>(),
    PrintKey<0>(), PrintKey<1>(), PrintKey<2>(),
};
static_assert(DecorationKeyCount == 10, "a key for each decoration");
static_assert(PrintKeyCount == 3, "a key for each setting of a mesh for printing");
static_assert(ColoringKeyCount == 6, "a key for each setting of the colouring");
static_assert(LookKeyCount == 6, "a key for each setting of the look");

constexpr std::string_view VersionKey = "version", ParametersKey = "parameters";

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

// The bytes of a text for the parser, counting the line feeds it has read:
// a key's line is known when the parser hands the key over.
class TLineCounting {
public:
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    TLineCounting(const char* At, int* Lines) : At(At), Lines(Lines) {}
    reference operator*() const { return *At; }
    TLineCounting& operator++() {
        if (*At++ == '\n') ++*Lines;
        return *this;
    }
    TLineCounting operator++(int) {
        TLineCounting was = *this;
        ++*this;
        return was;
    }
    bool operator==(const TLineCounting& Other) const { return At == Other.At; }

private:
    const char* At;
    int* Lines;
};

// What a setup file's top level holds, in the order written, as the parser
// meets it: each key with its line and what its value is. One parse gives
// both, so the keys and their values cannot disagree.
class TTopLevel : public nlohmann::json_sax<nlohmann::json> {
public:
    static constexpr const char* ObjectKind = "an object";
    struct TEntry {
        std::string Name;
        int Line = 0;
        std::optional<std::string> Text;  // a string value
        const char* Kind = nullptr;       // otherwise what it is: "a number", ...
        std::optional<std::uint64_t> Whole;  // a whole number's value
        std::vector<TEntry> Members;      // an object's keys and their values, one level deep
    };
    std::vector<TEntry> Entries;
    const char* Kind = nullptr;  // what the document is, "an object" for a setup file
    int Lines = 0;               // line feeds the parser has read
    // The parser's complaint, and the byte it was at (from 1, or one past the end).
    std::optional<std::pair<std::size_t, std::string>> Error;

    bool null() override { return Value("a null"); }
    bool boolean(bool) override { return Value("a boolean"); }
    bool number_integer(number_integer_t) override { return Value("a number"); }
    bool number_unsigned(number_unsigned_t Number) override {
        if (TEntry* entry = Taking()) entry->Whole = Number;
        return Value("a number");
    }
    bool number_float(number_float_t, const string_t&) override { return Value("a number"); }
    bool string(string_t& Text) override {
        if (TEntry* entry = Taking()) entry->Text = std::move(Text);
        else Value("a string");
        return true;
    }
    bool binary(binary_t&) override { return Value("binary data"); }
    bool start_object(std::size_t) override {
        Value(ObjectKind);
        ++Depth;
        return true;
    }
    bool end_object() override {
        --Depth;
        return true;
    }
    bool start_array(std::size_t) override {
        Value("an array");
        ++Depth;
        return true;
    }
    bool end_array() override {
        --Depth;
        return true;
    }
    bool key(string_t& Name) override {
        if (Depth == 1) Entries.push_back(Entry(std::move(Name)));
        else if (Depth == 2 && InObject()) Entries.back().Members.push_back(Entry(std::move(Name)));
        return true;
    }
    bool parse_error(std::size_t Byte, const std::string&, const nlohmann::json::exception& Why) override {
        Error = {Byte, LibraryText(Why.what())};
        return false;
    }

    // nlohmann's message less its "[json.exception...] " prefix and a
    // parse error's "parse error at line L, column C: ", which the caller's
    // NAME:LINE replaces.
    static std::string LibraryText(std::string_view What) {
        if (What.starts_with("[json.exception.")) {
            const std::size_t bracket = What.find("] ");
            if (bracket != std::string_view::npos) What.remove_prefix(bracket + 2);
        }
        if (What.starts_with("parse error")) {
            const std::size_t column = What.find("column ");
            const std::size_t colon = column == std::string_view::npos ? column : What.find(": ", column);
            if (colon != std::string_view::npos) What.remove_prefix(colon + 2);
        }
        return std::string(What);
    }

private:
    // A value where it is met: the document, a key's value, or something
    // inside one, which only its container's kind describes.
    bool Value(const char* What) {
        if (Depth == 0) Kind = What;
        else if (TEntry* entry = Taking()) entry->Kind = What;
        return true;
    }
    static bool Unset(const TEntry& Entry) { return !Entry.Kind && !Entry.Text; }
    // A key met now, its value still to come.
    TEntry Entry(std::string Name) const {
        TEntry entry;
        entry.Name = std::move(Name);
        entry.Line = Lines + 1;
        return entry;
    }
    // Whether the top level's last key has an object for its value, whose
    // keys are being read.
    bool InObject() const {
        return Kind == ObjectKind && !Entries.empty() && Entries.back().Kind == ObjectKind;
    }
    // The entry a value met now is the value of: the top level's last key,
    // or the last key of the object that is its value; nothing for a value
    // deeper down, which only its container's kind describes.
    TEntry* Taking() {
        if (Kind != ObjectKind || Entries.empty()) return nullptr;
        TEntry& last = Entries.back();
        if (Depth == 1) return Unset(last) ? &last : nullptr;
        if (Depth == 2 && InObject() && !last.Members.empty() && Unset(last.Members.back()))
            return &last.Members.back();
        return nullptr;
    }
    int Depth = 0;
};

}  // namespace

std::span<const TSetupKey> SetupKeys() { return Keys; }

namespace {

// The parameters' object: a letter's value for each key, every value a
// string as --set takes it.
template <class Failure>
std::optional<std::string> ReadParameters(const TTopLevel::TEntry& Entry, TSetup& Read, const Failure& failure) {
    if (Entry.Kind != TTopLevel::ObjectKind)
        return failure(Entry.Line, std::string("the value of \"parameters\" is ") + (Entry.Kind ? Entry.Kind : "a string") +
                                       ", not an object such as {\"t\": \"0.5\"}");
    TSetup read = Read;
    std::array<bool, ParameterCount> given{};
    for (const TTopLevel::TEntry& member : Entry.Members) {
        const std::string& letter = member.Name;
        TParameters scratch;
        // The letter first: the value of a key that is no parameter is not the fault.
        if (const auto refusal = SetParameter(scratch, letter, "0")) return failure(member.Line, *refusal);
        const int index = *ParameterIndex(letter[0]);
        if (given[index])
            return failure(member.Line, "the parameter " + std::string(1, ParameterLetters[index]) + " is given twice");
        given[index] = true;
        if (!member.Text)
            return failure(member.Line, "the value of \"" + letter + "\" in \"parameters\" is " + member.Kind +
                                            ", not a string");
        if (const auto refusal = SetParameter(scratch, letter, *member.Text)) return failure(member.Line, *refusal);
        read.Parameters[index] = *member.Text;
    }
    Read = std::move(read);
    return std::nullopt;
}

}  // namespace

TSetup SetupOf(const PanelTexts& Texts, const TRenderSettings& Settings) {
    TSetup setup;
    for (const Field f : AllFields) setup.Fields[IndexOf(f)] = Texts[f];
    setup.Size = SizeText(Settings);
    setup.Grid = GridText(Settings);
    setup.Depth = DepthText(Settings);
    setup.Smooth = SmoothText(Settings);
    setup.Undefined = UndefinedText(Settings);
    // The colouring, the decorations and a mesh's wall where they are not
    // the defaults, so that a classic setup is written as it always was.
    const TRenderSettings defaults;
    for (std::size_t i = 0; i < ColoringKeyCount; ++i) {
        const TColoringKey& key = ColoringKeys()[i];
        if (std::string text = key.Text(Settings); text != key.Text(defaults)) setup.Coloring[i] = std::move(text);
    }
    for (std::size_t i = 0; i < LookKeyCount; ++i) {
        const TLookKey& key = LookKeys()[i];
        if (std::string text = key.Text(Settings); text != key.Text(defaults)) setup.Look[i] = std::move(text);
    }
    for (std::size_t i = 0; i < DecorationKeyCount; ++i) {
        const TDecorationKey& key = DecorationKeys()[i];
        if (std::string text = key.Text(Settings); text != key.Text(defaults)) setup.Decorations[i] = std::move(text);
    }
    for (std::size_t i = 0; i < PrintKeyCount; ++i) {
        const TPrintKey& key = PrintKeys()[i];
        if (std::string text = key.Text(Settings); text != key.Text(defaults)) setup.Print[i] = std::move(text);
    }
    for (int i = 0; i < ParameterCount; ++i)
        if (const auto& parameter = Settings.Parameters.Values[i]) setup.Parameters[i] = parameter->Text;
    setup.Version = SetupVersion;
    return setup;
}

std::optional<std::string> ApplySetup(const TSetup& Setup, TRenderSettings& Settings) {
    TSetup setup = Setup;  // a copy, as Slot gives write access
    for (const TSetupKey& key : Keys)
        if (key.Set && key.Slot(setup))
            if (auto refusal = key.Set(Settings, *key.Slot(setup))) return refusal;
    for (int i = 0; i < ParameterCount; ++i)
        if (const auto& text = Setup.Parameters[i])
            if (auto refusal = SetParameter(Settings.Parameters, std::string(1, ParameterLetters[i]), *text))
                return refusal;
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
    // The parser would take a NUL byte for the end of the text and read
    // what comes before it alone.
    if (const std::size_t nul = Text.find('\0'); nul != std::string_view::npos)
        return failure(LineAt(Text, nul), "a NUL byte, which a setup file cannot hold");
    TTopLevel top;
    try {
        nlohmann::json::sax_parse(TLineCounting(Text.data(), &top.Lines),
                                  TLineCounting(Text.data() + Text.size(), &top.Lines), &top);
    } catch (const nlohmann::json::exception& e) {
        // Whatever else the library may throw is the file's fault too.
        top.Error = {Text.size(), TTopLevel::LibraryText(e.what())};
    }
    if (top.Error) return failure(LineAt(Text, top.Error->first == 0 ? 0 : top.Error->first - 1), top.Error->second);
    if (top.Kind != TTopLevel::ObjectKind) {
        const std::size_t start = Text.find_first_not_of(" \t\r\n");
        return failure(LineAt(Text, start), std::string("a setup file holds a JSON object, not ") + top.Kind);
    }
    TSetup read = Setup;
    // A later version's file may hold keys this one does not know: its
    // version is read first, to say so where one is met.
    std::optional<int> version;
    for (const TTopLevel::TEntry& entry : top.Entries) {
        if (entry.Name != VersionKey || version) continue;
        if (!entry.Whole || *entry.Whole < 1 || *entry.Whole > 1000000)
            return failure(entry.Line, std::string("the value of \"version\" is ") +
                                           (entry.Whole ? "not a version" : entry.Kind ? entry.Kind : "a string") +
                                           ", not a whole number from 1");
        version = static_cast<int>(*entry.Whole);
    }
    const std::string later =
        version && *version > SetupVersion
            ? " (the file is of setup version " + std::to_string(*version) + "; this Vorlane reads versions 1 to " +
                  std::to_string(SetupVersion) + ")"
            : std::string();
    std::vector<std::string_view> seen;
    for (const TTopLevel::TEntry& entry : top.Entries) {
        const std::string& name = entry.Name;
        const TSetupKey* key = KeyNamed(name);
        const bool own = name == VersionKey || name == ParametersKey;
        if (!key && !own) return failure(entry.Line, "unknown key \"" + name + "\"" + later);
        if (std::find(seen.begin(), seen.end(), name) != seen.end())
            return failure(entry.Line, "\"" + name + "\" is given twice");
        seen.push_back(name);
        if (name == VersionKey) {
            read.Version = version;
            continue;
        }
        if (name == ParametersKey) {
            if (const auto failed = ReadParameters(entry, read, failure)) return failed;
            continue;
        }
        if (!entry.Text)
            return failure(entry.Line, "the value of \"" + name + "\" is " + entry.Kind + ", not a string");
        if (key->Set) {
            TRenderSettings scratch;
            if (const auto refusal = key->Set(scratch, *entry.Text)) return failure(entry.Line, *refusal);
        }
        key->Slot(read) = *entry.Text;
    }
    Setup = std::move(read);
    return std::nullopt;
}

namespace {

// What a file that is not a regular one is, for the message.
const char* KindOfFile(mode_t Mode) {
    if (S_ISFIFO(Mode)) return "a named pipe";
    if (S_ISCHR(Mode) || S_ISBLK(Mode)) return "a device";
    if (S_ISSOCK(Mode)) return "a socket";
    return "not a regular file";
}

// Reads the rest of Fd into Text: nothing when read, otherwise why not
// (after "NAME: ").
std::optional<std::string> ReadAll(int Fd, std::string& Text) {
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(Fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::strerror(errno);
        if (n == 0) return std::nullopt;
        Text.append(buffer, static_cast<std::size_t>(n));
        if (Text.size() > MaxSetupBytes) return "larger than 1 MiB, not a setup file";
    }
}

}  // namespace

std::optional<std::string> ReadSetupFile(const std::string& Path, TSetup& Setup) {
    const auto failure = [&](const std::string& Why) { return Printable(Path) + ": " + Why; };
    // Without blocking: opening a named pipe would wait for a writer.
    const int fd = ::open(Path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return failure(std::strerror(errno));
    struct stat st;
    std::optional<std::string> failed;
    if (::fstat(fd, &st) != 0) failed = std::strerror(errno);
    else if (S_ISDIR(st.st_mode)) failed = std::strerror(EISDIR);
    else if (!S_ISREG(st.st_mode)) failed = std::string(KindOfFile(st.st_mode)) + ", not a setup file";
    std::string text;
    if (!failed) failed = ReadAll(fd, text);
    ::close(fd);
    if (failed) return failure(*failed);
    return ReadSetupText(text, Path, Setup);
}

std::optional<std::string> ReadSetupStream(int Fd, std::string_view Name, TSetup& Setup) {
    std::string text;
    if (const auto failed = ReadAll(Fd, text)) return Printable(Name) + ": " + *failed;
    return ReadSetupText(text, Name, Setup);
}

std::optional<std::string> SetupText(const TSetup& Setup, std::string* Why) {
    nlohmann::ordered_json document = nlohmann::ordered_json::object();
    if (Setup.Version) document[std::string(VersionKey)] = *Setup.Version;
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
    nlohmann::ordered_json parameters = nlohmann::ordered_json::object();
    for (int i = 0; i < ParameterCount; ++i)
        if (const auto& text = Setup.Parameters[i]) {
            if (!IsUtf8(*text)) {
                if (Why) *Why = "the text of the parameter " + std::string(1, ParameterLetters[i]) + " is not UTF-8";
                return std::nullopt;
            }
            parameters[std::string(1, ParameterLetters[i])] = *text;
        }
    if (!parameters.empty()) document[std::string(ParametersKey)] = std::move(parameters);
    return document.dump(4, ' ', false) + "\n";
}

std::optional<std::string> WriteSetup(TByteSink& Sink, const TSetup& Setup) {
    std::string why;
    const std::optional<std::string> text = SetupText(Setup, &why);
    if (!text) return why;
    Sink.Write(*text);
    return std::nullopt;
}
