// The Python module vorlane._vorlane: Surface and its runs, over the same
// libraries as vorlane-render, in the interpreter's own process. Settings
// are vorlane-render's options by the same names (light_alpha for
// --light-alpha); every run releases the interpreter while it draws and
// asks it now and then whether Ctrl+C came; the run's messages become
// exceptions. vorlane/__init__.py adds what is written in Python.
#include <fcntl.h>
#include <unistd.h>

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

#include "Drawing.h"
#include "Examples.h"
#include "FormulaReference.h"
#include "Messages.h"
#include "OutputFormat.h"
#include "Outputs.h"
#include "PictureFile.h"
#include "SurfaceOptions.h"
#include "Turning.h"
#include "Turntable.h"
#include "Version.h"

namespace py = pybind11;

namespace {

// The module's exceptions, created once and kept for the process.
PyObject* ErrorType = nullptr;
// FormulaError and PrintError derive from Error and ValueError, Fault from Error and
// ArithmeticError, and PrintWarning only from UserWarning, so catching Error does not catch the
// warning.
PyObject* FormulaErrorType = nullptr;
PyObject* FaultType = nullptr;
PyObject* PrintErrorType = nullptr;
PyObject* PrintWarningType = nullptr;

// A text of the run as a Python str; bytes that are not UTF-8 (a setup
// file may hold any) kept as surrogates rather than refused.
py::str Str(const std::string& Text) {
    // surrogateescape maps each byte that is not valid UTF-8 to a lone surrogate, so decoding does
    // not fail on such bytes; reinterpret_steal takes over the new reference.
    return py::reinterpret_steal<py::str>(
        PyUnicode_DecodeUTF8(Text.data(), static_cast<Py_ssize_t>(Text.size()), "surrogateescape"));
}

// "light-alpha" as a keyword: light_alpha; and back.
std::string KeywordOf(std::string Name) {
    // "light-alpha" becomes "light_alpha"; OptionNameOf below reverses it.
    for (char& c : Name)
        if (c == '-') c = '_';
    return Name;
}
std::string OptionNameOf(std::string Keyword) {
    for (char& c : Keyword)
        if (c == '_') c = '-';
    return Keyword;
}
// The keyword of a field: z, x1, light_alpha.
std::string KeywordOf(Field f) { return KeywordOf(OptionOf(f).substr(2)); }

// Raises Type with the text, every attribute set (None where unknown).
[[noreturn]] void Raise(PyObject* Type, const std::string& Text, const py::dict& Attributes = {}) {
    // The exception gets the line as its only argument, then all nine attributes, None where
    // Attributes lacks one, so Python code can read any of them without hasattr. Setting the error
    // and throwing error_already_set hands it to pybind11 as already raised.
    py::object error = py::reinterpret_borrow<py::object>(Type)(Str(Text));
    for (const char* name : {"message", "explanation", "field", "place", "r", "s", "frame", "alpha", "parameters"})
        error.attr(name) = Attributes.contains(name) ? py::object(Attributes[name]) : py::object(py::none());
    PyErr_SetObject(Type, error.ptr());
    throw py::error_already_set();
}

// A run's message: the classic text, its explanation in English and where.
[[noreturn]] void RaiseMessage(const TRunMessage& Message, const py::dict& Extra = {}) {
    // Builds both the line that becomes the exception's text and its attributes. A fault takes its
    // explanation from CauseText; a message with a place names the formula's setting and where; a
    // message with only a bad field explains that the setting needs a number. Example: text X in z
    // at place W gives the line "X (z, W)".
    py::dict a = Extra;
    a["message"] = Str(Message.Text);
    std::string line = Message.Text;
    std::string explanation;
    if (Message.Kind == TRunMessage::Fault) {
        explanation = CauseText(Message, [](Field f) { return KeywordOf(f); });
        if (Message.BadField) a["field"] = KeywordOf(*Message.BadField);
    } else if (Message.Place) {
        // The colour formula c(r,s) is given by color_by.
        const std::string field =
                              Message.Place->ColorFormula ? "color_by" : KeywordOf(Message.Place->Formula),
                          where = WhereIn(*Message.Place);
        a["field"] = field;
        a["place"] = Str(where);
        // r and s are set only when both are known.
        if (Message.Place->R && Message.Place->S) {
            a["r"] = *Message.Place->R;
            a["s"] = *Message.Place->S;
        }
        line += " (" + field + ", " + where + ")";
        explanation = "In " + field + ", " + where + ".";
    } else if (Message.BadField) {
        const std::string field = KeywordOf(*Message.BadField);
        a["field"] = field;
        line += " (" + field + ")";
        explanation = field + " holds no number: a number such as 6.28 or a constant formula such as 2*pi is needed.";
    }
    // The fault branch above does not set r and s, so they are taken here when its place has both.
    if (Message.Kind == TRunMessage::Fault && Message.Place && Message.Place->R && Message.Place->S) {
        a["r"] = *Message.Place->R;
        a["s"] = *Message.Place->S;
    }
    if (!explanation.empty()) a["explanation"] = Str(explanation);
    // Only a fault's line carries the explanation; other messages keep it in the explanation
    // attribute alone.
    if (Message.Kind == TRunMessage::Fault && !explanation.empty()) line += " " + explanation;
    // frame, alpha and parameters come from Extra, as FrameExtra builds it: frame 5 at angle 1.2
    // with t at 0.5 adds "(frame 5, alpha = 1.2, t = 0.5)".
    if (a.contains("frame") && !a["frame"].is_none()) {
        line += " (frame " + py::str(a["frame"]).cast<std::string>();
        if (a.contains("alpha") && !a["alpha"].is_none()) line += ", alpha = " + py::str(a["alpha"]).cast<std::string>();
        if (a.contains("parameters"))
            for (const auto& [letter, value] : py::reinterpret_borrow<py::dict>(a["parameters"]))
                line += ", " + py::str(letter).cast<std::string>() + " = " + py::str(value).cast<std::string>();
        line += ")";
    }
    // A fault raises Fault; a text IsMessage recognises raises FormulaError; anything else raises
    // the plain Error.
    PyObject* type = Message.Kind == TRunMessage::Fault ? FaultType
                     : IsMessage(Message.Text)          ? FormulaErrorType
                                                        : ErrorType;
    Raise(type, line, a);
}

// Why a run gave nothing: Ctrl+C (its KeyboardInterrupt already raised),
// the run's message, or a reason of its own.
[[noreturn]] void RaiseEnd(const TDrawingHost& Host, const std::string& Reason, const py::dict& Extra = {}) {
    // The order matters: an error a signal handler left pending during the run is raised first, so
    // a Ctrl+C's own KeyboardInterrupt is not replaced; then the run's message, then a cancel,
    // then the reason or a fallback.
    if (PyErr_Occurred()) throw py::error_already_set();
    if (Host.Said) RaiseMessage(*Host.Said, Extra);
    if (Host.Cancelled) {
        PyErr_SetNone(PyExc_KeyboardInterrupt);
        throw py::error_already_set();
    }
    Raise(ErrorType, Reason.empty() ? "the run gave nothing" : Reason);
}

// Asked between parts of a run that does not hold the interpreter: takes
// it back for a moment to run the signal handlers; Ctrl+C's handler raises
// KeyboardInterrupt, which cancels the run.
// The run's notes as warnings ("t is 0 here (no value set)"), each once a
// call; a warning filter that makes them errors raises the first.
void WarnNotes(const TDrawingHost& Host) {
    // The host keeps each note once, so each warns once a call. PyErr_WarnEx below a zero means a
    // filter made the warning an error; it is raised and later notes are not told.
    for (const std::string& note : Host.Notes) {
        std::string text = note;
        // A note such as "t is 0 here (no value set)", a letter then a space, gains the hint ";
        // parameters={'t': VALUE} gives it one".
        if (note.size() > 2 && note[1] == ' ') text += "; parameters={'" + note.substr(0, 1) + "': VALUE} gives it one";
        if (PyErr_WarnEx(PyExc_UserWarning, text.c_str(), 2) < 0) throw py::error_already_set();
    }
}

// Runs on the drawing thread, which does not hold the interpreter; it takes the interpreter for
// the check and gives it back on return. A handler that raises leaves its error set and makes this
// return false, which cancels the run.
bool NoInterrupt() {
    py::gil_scoped_acquire gil;
    return PyErr_CheckSignals() == 0;
}

// A value of a setting as its option's text: a str as it is, a whole
// number in decimal, a float as Python writes it (exactly, shortest), a
// pair for size and grid as WIDTHxHEIGHT, and for mesh_lines as R,S.
std::string TextOf(const std::string& Keyword, py::handle Value) {
    // Order matters: bool is a subclass of int, so it is refused before the index check would turn
    // True into "1".
    if (PyUnicode_Check(Value.ptr())) return Value.cast<std::string>();
    if (PyBool_Check(Value.ptr())) throw py::type_error(Keyword + " takes a text or a number, not True or False");
    // Covers int and any type with __index__; the whole number is written in decimal.
    if (PyIndex_Check(Value.ptr())) return py::str(py::reinterpret_steal<py::object>(PyNumber_Index(Value.ptr())));
    // repr gives the shortest text that reads back to the same float: 0.1 becomes "0.1".
    if (PyFloat_Check(Value.ptr())) return py::repr(Value);
    // Each element goes through TextOf too: (800, 600) becomes "800x600", and mesh_lines (10, 4)
    // becomes "10,4".
    if ((Keyword == "size" || Keyword == "grid") && (PyTuple_Check(Value.ptr()) || PyList_Check(Value.ptr())) &&
        py::len(Value) == 2) {
        const py::sequence pair = py::reinterpret_borrow<py::sequence>(Value);
        return TextOf(Keyword, pair[0]) + "x" + TextOf(Keyword, pair[1]);
    }
    if (Keyword == "mesh_lines" && (PyTuple_Check(Value.ptr()) || PyList_Check(Value.ptr())) && py::len(Value) == 2) {
        const py::sequence pair = py::reinterpret_borrow<py::sequence>(Value);
        return TextOf(Keyword, pair[0]) + "," + TextOf(Keyword, pair[1]);
    }
    // Other numbers with __float__ are converted to a Python float first; complex numbers are
    // refused.
    if (py::hasattr(Value, "__float__") && !PyComplex_Check(Value.ptr()))
        return py::repr(py::float_(py::reinterpret_borrow<py::object>(Value)));
    throw py::type_error(Keyword + " takes a text or a number, not " +
                         py::str(py::type::of(Value).attr("__name__")).cast<std::string>());
}

// The keyword arguments as changes of options; r and s take pairs of limits.
std::vector<TSurfaceOptions::TChange> ChangesOf(const py::kwargs& Settings) {
    std::vector<TSurfaceOptions::TChange> changes;
    for (const auto& [key, value] : Settings) {
        const std::string keyword = py::str(key);
        if (keyword == "r" || keyword == "s") {
            if (value.is_none()) {
                changes.push_back({keyword + "1", std::nullopt});
                changes.push_back({keyword + "2", std::nullopt});
                continue;
            }
            if (!(PyTuple_Check(value.ptr()) || PyList_Check(value.ptr())) || py::len(value) != 2)
                throw py::type_error(keyword + " takes a pair of limits, (from, to)");
            const py::sequence pair = py::reinterpret_borrow<py::sequence>(value);
            changes.push_back({keyword + "1", TextOf(keyword, pair[0])});
            changes.push_back({keyword + "2", TextOf(keyword, pair[1])});
            continue;
        }
        if (keyword == "parameters") {
            // The letters' values all at once: the dict replaces those given before.
            changes.push_back({"set", std::nullopt});
            if (value.is_none()) continue;
            if (!PyDict_Check(value.ptr()))
                throw py::type_error("parameters takes a dict of letters and values, such as {'t': 0.5}");
            for (const auto& [letter, given] : py::reinterpret_borrow<py::dict>(value)) {
                if (!PyUnicode_Check(letter.ptr()))
                    throw py::type_error("parameters' keys are letters: k, n, t, x, y or z");
                if (given.is_none()) continue;
                const std::string name = letter.cast<std::string>();
                // The letter serves as the keyword for TextOf, so a wrong value's error names the
                // letter.
                changes.push_back({"set", name + "=" + TextOf(name, given)});
            }
            continue;
        }
        const std::string name = OptionNameOf(keyword);
        // "set" is reachable only through parameters, and a keyword holding '-' is refused so only
        // the underscore spelling is accepted.
        if (name == "set" || !TSurfaceOptions::Takes(name) || name != OptionNameOf(KeywordOf(name)) ||
            keyword.find('-') != std::string::npos)
            throw py::type_error("no setting named '" + keyword + "' (vorlane.settings() lists them)");
        if (value.is_none()) {
            changes.push_back({name, std::nullopt});
        } else if (TSurfaceOptions::IsFlag(name)) {
            // Only a real bool is taken: True gives the text "true", False leaves the flag out.
            if (!PyBool_Check(value.ptr())) throw py::type_error(keyword + " takes True or False");
            changes.push_back({name, value.cast<bool>() ? std::optional<std::string>("true") : std::nullopt});
        } else {
            changes.push_back({name, TextOf(keyword, value)});
        }
    }
    return changes;
}

void Refuse(const std::optional<TOptionRefusal>& Refusal) {
    if (!Refusal) return;
    // An unknown name raises TypeError, as Python does for an unexpected keyword; a bad value
    // raises ValueError.
    if (Refusal->Kind == TOptionRefusal::UnknownName) throw py::type_error(Refusal->Text);
    throw py::value_error(Refusal->Text);
}

// A path as os.fspath gives it.
std::string PathOf(const py::object& Path) {
    // os.fspath accepts str, bytes and os.PathLike; bytes are refused below, as are an empty name
    // and "-".
    const py::object path = py::module_::import("os").attr("fspath")(Path);
    if (!PyUnicode_Check(path.ptr())) throw py::type_error("a path is a str or an os.PathLike of one");
    const std::string text = path.cast<std::string>();
    if (text.empty() || text == "-") throw py::value_error("a file name is needed");
    return text;
}

// The picture's rows as an H x W x 3 array of red, green, blue without a
// copy: the rows hold blue, green, red, so the array reads each pixel
// backwards from its third byte. The array owns the rows.
py::array ArrayOf(std::unique_ptr<TPixelRows> Rows) {
    // The pointer is read before release hands the rows to the capsule, which deletes them once
    // the array and every view of it are gone. Channel c of pixel x in row y is read at
    // ScanLine(y) + 3x + 2 - c: red from byte 2, blue from byte 0.
    const TPixelRows* rows = Rows.get();
    const py::capsule owner(Rows.release(), [](void* p) { delete static_cast<TPixelRows*>(p); });
    return py::array(py::dtype::of<std::uint8_t>(), {rows->Height(), rows->Width(), 3},
                     {static_cast<py::ssize_t>(rows->Stride()), py::ssize_t{3}, py::ssize_t{-1}},
                     rows->ScanLine(0) + 2, owner);
}

// What Python holds: the options, and which picture a notebook shows.
struct TSurface {
    TSurfaceOptions Options;
    std::string DisplayFormat = "png";
};

std::unique_ptr<TPixelRows> DrawRows(const TSurface& Surface) {
    // The run then works on a copy while the interpreter is released.
    const TSurfaceOptions options = Surface.Options;  // another thread may change the surface
    TDrawingHost host(NoInterrupt);
    std::unique_ptr<TPixelRows> rows;
    {
        // The interpreter is released only inside this block and taken back before the warnings
        // and exceptions below, which need it.
        py::gil_scoped_release release;
        rows = DrawPicture(options.Texts(), options.Settings(), host);
    }
    // Notes are told before any raise, so they appear even when the run fails, unless a filter
    // turns one into an error first.
    WarnNotes(host);
    if (!rows) RaiseEnd(host, {});
    return rows;
}

py::array Render(const TSurface& Surface) { return ArrayOf(DrawRows(Surface)); }

// A mesh's printability report: its warnings as Python warnings
// (vorlane.PrintWarning), or with strict as a vorlane.PrintError.
void TellReport(const TPrintReport& Report, bool Strict) {
    // With strict, one PrintError lists every warning, a line each; otherwise each warning is
    // issued on its own.
    if (!Warns(Report)) return;
    std::string warnings;
    for (const TPrintFinding& f : Report)
        if (f.Warning) warnings += "\n" + f.Text;
    if (Strict) Raise(PrintErrorType, "strict: the printability report warns, nothing made:" + warnings);
    for (const TPrintFinding& f : Report)
        if (f.Warning && PyErr_WarnEx(PrintWarningType, f.Text.c_str(), 2) < 0) throw py::error_already_set();
}

py::tuple Mesh(const TSurface& Surface) {
    const TSurfaceOptions options = Surface.Options;
    TDrawingHost host(NoInterrupt);
    std::unique_ptr<TPrintMesh> print;
    std::string reason;
    {
        py::gil_scoped_release release;
        print = DrawMesh(options.Texts(), options.Settings(), host, reason);
    }
    WarnNotes(host);
    if (!print) RaiseEnd(host, reason);
    // Strictness comes from the surface's print settings.
    TellReport(print->Report, options.Settings().Print.Strict);
    const TMesh& mesh = print->Mesh;
    const auto n = static_cast<py::ssize_t>(mesh.Vertices.size());
    const auto m = static_cast<py::ssize_t>(mesh.Triangles.size());
    // Faces are copied into an int32 array; the vertices below are shared without a copy.
    py::array_t<std::int32_t> faces({m, py::ssize_t{3}});
    auto f = faces.mutable_unchecked<2>();
    for (py::ssize_t i = 0; i < m; ++i) {
        const TMesh::TTriangle& t = mesh.Triangles[static_cast<std::size_t>(i)];
        f(i, 0) = t.A;
        f(i, 1) = t.B;
        f(i, 2) = t.C;
    }
    // The points as the mesh holds them, x y z doubles each, without a copy.
    static_assert(sizeof(TVector) == 3 * sizeof(double));
    const double* points = &mesh.Vertices.front().x;
    // points is taken before the mesh is released to the capsule, which keeps it alive for as long
    // as the vertex array.
    const py::capsule owner(print.release(), [](void* p) { delete static_cast<TPrintMesh*>(p); });
    const py::array_t<double> vertices({n, py::ssize_t{3}}, points, owner);
    return py::make_tuple(vertices, faces);
}

py::bytes PngBytes(const TPixelRows& Rows) {
    std::string why;
    const auto bytes = BytesOf([&](TByteSink& sink) { return WritePicture(sink, Rows, TOutputFormat::Png); }, why);
    if (!bytes) Raise(ErrorType, "cannot form the PNG: " + why);
    return py::bytes(*bytes);
}

py::object ReprPng(const TSurface& Surface) {
    // None tells a notebook this form is not offered, so only the chosen display format is drawn.
    if (Surface.DisplayFormat != "png") return py::none();
    return PngBytes(*DrawRows(Surface));
}

py::object ReprSvg(const TSurface& Surface) {
    if (Surface.DisplayFormat != "svg") return py::none();
    const TSurfaceOptions options = Surface.Options;
    TDrawingHost host(NoInterrupt);
    std::optional<std::string> svg;
    std::string reason;
    {
        py::gil_scoped_release release;
        svg = DrawVector(options.Texts(), options.Settings(), TOutputFormat::Svg, host, reason);
    }
    WarnNotes(host);
    if (!svg) RaiseEnd(host, reason);
    return Str(*svg);
}

// A whole number from First to Last, or a ValueError naming the keyword.
int WholeNumber(const char* Keyword, const py::object& Value, int First, int Last) {
    // Bools are refused although they are ints; anything with __index__ is accepted. The range is
    // inclusive: frames=0 with a first of 1 raises a ValueError.
    if (PyBool_Check(Value.ptr()) || !PyIndex_Check(Value.ptr()))
        throw py::type_error(std::string(Keyword) + " takes a whole number");
    const long long v = py::int_(Value).cast<long long>();
    if (v < First || v > Last)
        throw py::value_error(std::string(Keyword) + " takes a whole number from " + std::to_string(First) + " to " +
                              std::to_string(Last) + ", not " + std::to_string(v));
    return static_cast<int>(v);
}

// An animated parameter and whether the eye turns meanwhile, for Save.
struct TAnimationAsked {
    std::optional<TParameterAnimation> Animation;
    // True is the turntable's default; Animate sets it from its turn argument.
    bool Turn = true;
    bool FixedLight = false;
};

// The settings of the surface, its animated parameter at its first frame's
// value: what the frames' other settings are, and what a fitted window fits.
TRenderSettings FirstFrame(const TSurfaceOptions& Options, const TAnimationAsked& Asked) {
    TRenderSettings settings = Options.Settings();
    // The frames' other settings come from this, so a fitted window fits the animation's first
    // value.
    if (Asked.Animation) SetParameterValue(settings.Parameters, Asked.Animation->Letter, Asked.Animation->From);
    return settings;
}


// The stopped frame's place for the exception: its frame, its angle where
// the eye turns and its value where a parameter goes.
py::dict FrameExtra(int Frame, const std::string& AlfaText, const std::string& ValueText, const TAnimationAsked& Asked) {
    py::dict extra;
    extra["frame"] = Frame;
    // alpha is None when the eye does not turn; the parameters dict maps the letter to the stopped
    // frame's value text.
    extra["alpha"] = Asked.Turn ? py::object(Str(AlfaText)) : py::object(py::none());
    if (Asked.Animation) {
        py::dict value;
        value[py::str(std::string(1, Asked.Animation->Letter))] = Str(ValueText);
        extra["parameters"] = value;
    }
    return extra;
}

// Save forwards here with no animation; Animate calls it directly with its own.
void SaveWith(const TSurface& Surface, const py::object& Path, const py::object& Format, const py::object& MeshSize,
              const py::object& Frames, const py::object& FrameMs, const TAnimationAsked& Asked,
              const py::kwargs& Settings = py::kwargs());

void Save(const TSurface& Surface, const py::object& Path, const py::object& Format, const py::object& MeshSize,
          const py::object& Frames, const py::object& FrameMs, const py::kwargs& Settings) {
    SaveWith(Surface, Path, Format, MeshSize, Frames, FrameMs, {}, Settings);
}

void SaveWith(const TSurface& Surface, const py::object& Path, const py::object& Format, const py::object& MeshSize,
              const py::object& Frames, const py::object& FrameMs, const TAnimationAsked& Asked,
              const py::kwargs& Settings) {
    // Every check on the arguments comes before any drawing, so a bad argument writes nothing. The
    // format comes from the format argument or the path as ChooseFormat decides.
    RenderRequest request;
    request.Output = PathOf(Path);
    if (!Format.is_none()) request.Format = Format.cast<std::string>();
    TOutputFormat format{};
    if (const auto failed = ChooseFormat(request, format)) throw py::value_error(*failed);
    const TOutputKind kind = KindOf(format);
    const bool turning = kind == TOutputKind::Animation || kind == TOutputKind::Frames;
    TExportOptions options;
    if (!MeshSize.is_none()) {
        if (kind != TOutputKind::Mesh) throw py::value_error("mesh_size is for meshes (.stl, .obj, .ply)");
        const double size = py::float_(MeshSize).cast<double>();
        // The negated comparison also refuses NaN, which fails size > 0.
        if (!(size > 0) || !std::isfinite(size))
            throw py::value_error("mesh_size takes a length in millimetres above 0");
        options.MeshSize = size;
    }
    if (Asked.Animation && !turning)
        throw py::value_error("an animation is written to .gif, .webp or a folder of frames (a path ending in /)");
    if (!turning && (!Frames.is_none() || !FrameMs.is_none()))
        throw py::value_error("frames and frame_ms are for turntables (.gif, .webp, or a folder of frames)");
    options.Turn = Asked.Turn;
    options.Animation = Asked.Animation;
    options.FixedLight = Asked.FixedLight;
    if (!Frames.is_none()) options.Frames = WholeNumber("frames", Frames, 1, MaxTurntableFrames);
    if (!FrameMs.is_none()) {
        // A folder of numbered frames has no timing, so frame_ms is refused for it even though
        // frames is accepted.
        if (kind == TOutputKind::Frames) throw py::value_error("frame_ms is for animations: frames have no timing");
        options.FrameMs = WholeNumber("frame_ms", FrameMs, 1, 65535);
    }
    // Settings given here are for this file only; a mesh's for a mesh.
    TSurfaceOptions surface = Surface.Options;
    // The keyword settings are applied to a copy, so they change this file only. Unknown names are
    // refused by Change before the mesh-only keys are checked.
    Refuse(surface.Change(ChangesOf(Settings)));
    if (kind != TOutputKind::Mesh)
        for (const TPrintKey& key : PrintKeys())
            if (Settings.contains(KeywordOf(std::string(key.Name))))
                throw py::value_error(KeywordOf(std::string(key.Name)) + " is for meshes (.stl, .obj, .ply)");
    TDrawingHost host(NoInterrupt);
    TExportEnd end;
    {
        py::gil_scoped_release release;
        // Returns false once the hook says no, recording the cancel so RaiseEnd raises it.
        const auto progress = [&](double) {
            if (host.Ask()) return true;
            host.Cancelled = true;
            return false;
        };
        end = Export(*request.Output, format, options, surface.Texts(), FirstFrame(surface, Asked), host, progress);
    }
    WarnNotes(host);
    // A written file's report only warns; strict refusals come back as Unprintable instead.
    if (end.Kind == TExportEnd::Written) TellReport(end.Report, false);
    switch (end.Kind) {
    case TExportEnd::Written:
        return;
    // TellReport with strict raises a PrintError listing the warnings; the Raise after it is
    // reached only when the report holds none.
    case TExportEnd::Unprintable:
        TellReport(end.Report, true);
        Raise(PrintErrorType, end.Reason);
    case TExportEnd::RunSaid: {
        py::dict extra;
        // Frame details are attached only for turning outputs whose run said something.
        if (turning && host.Said) extra = FrameExtra(end.Frame, end.AlfaText, end.ValueText, Asked);
        RaiseEnd(host, end.Reason, extra);
    }
    case TExportEnd::Cancelled:
        RaiseEnd(host, "cancelled");
    case TExportEnd::Refused:
        Raise(ErrorType, end.Reason);
    // The only ending that falls out of the switch: an OSError naming the path and the reason.
    case TExportEnd::WriteFailed:
        break;
    }
    PyErr_SetString(PyExc_OSError, ("cannot write " + *request.Output + ": " + end.Reason).c_str());
    throw py::error_already_set();
}

py::object Turntable(const TSurface& Surface, const py::object& FramesObject, const py::object& Path,
                     const py::object& FrameMs) {
    // With a path the frames go to Save, which picks the format by the path's suffix and also
    // takes frames None.
    if (!Path.is_none()) {
        Save(Surface, Path, py::none(), py::none(), FramesObject, FrameMs, py::kwargs());
        return py::none();
    }
    if (!FrameMs.is_none()) throw py::value_error("frame_ms is for an animation written to a file (path=...)");
    const int frames = WholeNumber("frames", FramesObject, 1, MaxTurntableFrames);
    const TSurfaceOptions options = Surface.Options;
    TDrawingHost host(NoInterrupt);
    TFramesEnd end;
    std::vector<TPixelRows> drawn;
    {
        py::gil_scoped_release release;
        drawn = DrawFrames(options.Texts(), options.Settings(), frames, host, end);
    }
    WarnNotes(host);
    if (drawn.empty()) {
        py::dict extra;
        if (host.Said) extra = FrameExtra(end.Frame, end.AlfaText, end.ValueText, {});
        RaiseEnd(host, end.Reason, extra);
    }
    py::list list;
    // Each frame moves into its own heap object, owned by its array.
    for (TPixelRows& rows : drawn) list.append(ArrayOf(std::make_unique<TPixelRows>(std::move(rows))));
    return list;
}

// A number or a constant formula of an animation's end.
double EndValue(const char* Keyword, const py::object& Value) {
    // The text is evaluated as a constant formula, so "pi/4" is accepted as well as a number.
    const std::string text = TextOf(Keyword, Value);
    const std::optional<double> value = FieldValue(text);
    if (!value) throw py::value_error(std::string(Keyword) + " must be a number or a constant formula such as pi/4, not " +
                                      py::repr(Str(text)).cast<std::string>());
    return *value;
}

py::object Animate(const TSurface& Surface, const std::string& Letter, const py::object& From, const py::object& To,
                   const py::object& FramesObject, bool Bounce, bool Turn, const py::object& Path,
                   const py::object& FrameMs, bool FixedLight) {
    TParameters scratch;
    // The letter is checked against the same rules as a setting; that check is what lets the index
    // lookup below be dereferenced.
    if (const auto refusal = SetParameter(scratch, Letter, "0")) throw py::value_error(*refusal);
    TAnimationAsked asked;
    asked.Turn = Turn;
    TParameterAnimation& animation = asked.Animation.emplace();
    animation.Letter = ParameterLetters[*ParameterIndex(Letter[0])];
    animation.From = EndValue("from_", From);
    animation.To = EndValue("to", To);
    animation.Frames = WholeNumber("frames", FramesObject, 1, MaxTurntableFrames);
    animation.Bounce = Bounce;
    // bounce gives 2 * frames - 2 frames in all: 60 frames become 118.
    if (animation.TotalFrames() > MaxTurntableFrames)
        throw py::value_error("bounce doubles the frames beyond " + std::to_string(MaxTurntableFrames));
    if (FixedLight && !Turn) throw py::value_error("fixed_light is for frames that turn (turn=True)");
    asked.FixedLight = FixedLight;
    if (!Path.is_none()) {
        // No keyword settings and no frames: the animation carries its own frame count.
        SaveWith(Surface, Path, py::none(), py::none(), py::none(), FrameMs, asked);
        return py::none();
    }
    if (!FrameMs.is_none()) throw py::value_error("frame_ms is for an animation written to a file (path=...)");
    const TSurfaceOptions options = Surface.Options;
    TDrawingHost host(NoInterrupt);
    TFramesEnd end;
    std::vector<TPixelRows> drawn;
    TFramePlan plan;
    plan.Turn = Turn;
    plan.FixedLight = FixedLight;
    plan.Animation = animation;
    {
        py::gil_scoped_release release;
        // The run is given every frame of the animation, bounce included, and the settings at its
        // first value.
        drawn = DrawFrames(options.Texts(), FirstFrame(options, asked), animation.TotalFrames(), host, end, plan);
    }
    WarnNotes(host);
    if (drawn.empty()) {
        py::dict extra;
        if (host.Said) extra = FrameExtra(end.Frame, end.AlfaText, end.ValueText, asked);
        RaiseEnd(host, end.Reason, extra);
    }
    py::list list;
    for (TPixelRows& rows : drawn) list.append(ArrayOf(std::make_unique<TPixelRows>(std::move(rows))));
    return list;
}

void ToSetup(const TSurface& Surface, const py::object& Path) {
    const std::string path = PathOf(Path);
    const TSurfaceOptions options = Surface.Options;
    TSetup setup;
    {
        // The interpreter is released because forming the setup can fit the window, which samples
        // the surface.
        py::gil_scoped_release release;  // fitting the window samples the surface
        setup = SetupOf(options.Texts(), options.Settings());
    }
    if (const auto failed = WriteOutput(path, [&](TByteSink& sink) { return WriteSetup(sink, setup); })) {
        PyErr_SetString(PyExc_OSError, ("cannot write " + path + ": " + *failed).c_str());
        throw py::error_already_set();
    }
}

TSurface FromSetup(const py::object& Path, const py::kwargs& Settings) {
    const std::string path = PathOf(Path);
    // A file that cannot be opened is the system's error, FileNotFoundError and the like.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        PyErr_SetFromErrnoWithFilename(PyExc_OSError, path.c_str());
        throw py::error_already_set();
    }
    ::close(fd);
    TSetup setup;
    if (const auto failed = ReadSetupFile(path, setup)) throw py::value_error(*failed);
    TSurface surface;
    // The file's setup is taken first, and the keyword settings are applied over it.
    Refuse(surface.Options.StartFrom(setup));
    Refuse(surface.Options.Change(ChangesOf(Settings)));
    return surface;
}

// How the surface would be made again: vorlane.Surface(z='...', size='800x600').
// The letters given values, and their texts: {"t": "0.5"}.
py::dict ParametersOf(const TSurface& Surface) {
    // Each "set" text such as "T=0.5" becomes {"t": "0.5"}, the letter lowered as the options
    // match it.
    py::dict parameters;
    for (const auto& [name, value] : Surface.Options.Given()) {
        if (name != "set") continue;
        const std::size_t equals = value.find('=');
        std::string letter = value.substr(0, equals);
        for (char& c : letter)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        parameters[Str(letter)] = Str(value.substr(equals + 1));
    }
    return parameters;
}

// Options appear in the order first given, flags as True and texts as their Python repr, then
// parameters last: vorlane.Surface(z='r*s', fit=True, parameters={'t': '0.5'}).
std::string ReprOf(const TSurface& Surface) {
    std::string text = "vorlane.Surface(";
    bool first = true;
    for (const auto& [name, value] : Surface.Options.Given()) {
        if (name == "set") continue;
        if (!first) text += ", ";
        first = false;
        text += KeywordOf(name) + "=";
        text += TSurfaceOptions::IsFlag(name) ? "True" : py::repr(Str(value)).cast<std::string>();
    }
    const py::dict parameters = ParametersOf(Surface);
    if (!parameters.empty()) text += std::string(first ? "" : ", ") + "parameters=" + py::repr(parameters).cast<std::string>();
    return text + ")";
}

py::dict SettingsOf(const TSurface& Surface) {
    py::dict settings;
    for (const auto& [name, value] : Surface.Options.Given())
        if (name != "set")
            settings[py::str(KeywordOf(name))] = TSurfaceOptions::IsFlag(name) ? py::object(py::bool_(true)) : Str(value);
    if (const py::dict parameters = ParametersOf(Surface); !parameters.empty()) settings["parameters"] = parameters;
    return settings;
}

py::dict TextsOf(const TSurface& Surface) {
    py::dict texts;
    const PanelTexts& given = Surface.Options.GivenTexts();
    // Every field is listed, given or default, as the texts stood before any fitting of the
    // window.
    for (const Field f : AllFields) texts[py::str(KeywordOf(f))] = Str(given[f]);
    return texts;
}

PyObject* NewException(const char* Name, const char* Doc, py::tuple Bases) {
    // The new reference is kept for the life of the process in the module's globals.
    PyObject* type = PyErr_NewExceptionWithDoc(Name, Doc, Bases.ptr(), nullptr);
    if (!type) throw py::error_already_set();
    return type;
}

}  // namespace

PYBIND11_MODULE(_vorlane, m) {
    m.doc() = "Vorlane's surfaces, drawn in this process: see help(vorlane.Surface).";
    m.attr("__version__") = VorlaneVersion;

    ErrorType = NewException("vorlane.Error",
                             "Something the run said instead of drawing. Attributes: message (the classic text), "
                             "explanation (in English, or None), field (the setting it arose in), place (where in "
                             "the formula), r and s (where it was evaluated), frame and alpha (a turntable's frame), parameters "
                             "(an animation's frame: the letter's value, {\"t\": \"0.5\"}).",
                             py::make_tuple(py::handle(PyExc_Exception)));
    FormulaErrorType = NewException("vorlane.FormulaError",
                                    "A formula, a number or the limits the run cannot take (its error box).",
                                    py::make_tuple(py::handle(ErrorType), py::handle(PyExc_ValueError)));
    FaultType = NewException("vorlane.Fault", "A floating-point fault of the run, with its cause where known.",
                             py::make_tuple(py::handle(ErrorType), py::handle(PyExc_ArithmeticError)));
    PrintErrorType = NewException("vorlane.PrintError",
                                  "A mesh made with strict=True whose printability report warns: nothing made. "
                                  "The message holds the warnings, a line each.",
                                  py::make_tuple(py::handle(ErrorType), py::handle(PyExc_ValueError)));
    PrintWarningType = NewException("vorlane.PrintWarning",
                                    "A warning of a mesh's printability report (open edges, one-sided, sheets that "
                                    "cross, a wall too thin): the mesh is made all the same.",
                                    py::make_tuple(py::handle(PyExc_UserWarning)));
    m.attr("Error") = py::handle(ErrorType);
    m.attr("PrintError") = py::handle(PrintErrorType);
    m.attr("PrintWarning") = py::handle(PrintWarningType);
    m.attr("FormulaError") = py::handle(FormulaErrorType);
    m.attr("Fault") = py::handle(FaultType);

    py::class_<TSurface>(m, "Surface", R"(A parametric surface and how it is drawn.

Surface(x=..., y=..., z=..., r=(0, "2*pi"), s=(0, "2*pi"), **settings)

Every setting is an option of vorlane-render by the same name, with _ for -
(light_alpha for --light-alpha), and takes the same text; numbers may be
given as numbers, size, grid and mesh_lines as pairs: size=(800, 600),
grid=(160, 40), mesh_lines=(10, 4), depth="exact", smooth=2,
undefined="skip", fit=True, example="klein".
r and s take both limits as a pair. A setting given None goes back to its
default. What is not given is the panel's default, as vorlane-render has it.
parameters={"t": 0.5, "k": "pi/4"} gives the letters k, n, t, x, y, z
values (vorlane-render --set t=0.5); a letter a formula reads without one
holds 0, and drawing warns: t is 0 here (no value set).)")
        .def(py::init([](const py::kwargs& settings) {
            TSurface surface;
            Refuse(surface.Options.Change(ChangesOf(settings)));
            return surface;
        }))
        .def_static("from_setup", &FromSetup, py::arg("path"),
                    "A surface from a setup file's texts and settings (as vorlane-render --setup reads it); "
                    "settings given here override it.")
        .def("to_setup", &ToSetup, py::arg("path"),
             "Writes the run's texts and settings as a setup file (as vorlane-render --write-setup).")
        .def(
            "set",
            [](TSurface& surface, const py::kwargs& settings) -> TSurface& {
                // reference_internal returns this same Python object, so calls can be chained.
                Refuse(surface.Options.Change(ChangesOf(settings)));
                return surface;
            },
            py::return_value_policy::reference_internal, "Changes settings; returns the surface.")
        .def(
            "copy",
            [](const TSurface& surface, const py::kwargs& settings) {
                // The copy is changed, so a refused setting raises and leaves the original
                // untouched.
                TSurface copy = surface;
                Refuse(copy.Options.Change(ChangesOf(settings)));
                return copy;
            },
            "A copy with these settings changed.")
        .def_property_readonly("settings", &SettingsOf, "The settings given, by name, as texts.")
        .def_property_readonly("texts", &TextsOf,
                               "The texts of the panel's nineteen fields the run reads, by setting name "
                               "(before fit=True fits the window).")
        .def_property_readonly("size", [](const TSurface& s) {
            return py::make_tuple(s.Options.Settings().Width, s.Options.Settings().Height);
        }, "The picture's (width, height) in pixels.")
        .def_property(
            "display_format", [](const TSurface& s) { return s.DisplayFormat; },
            [](TSurface& s, const std::string& format) {
                // Only these two values are kept; anything else raises and keeps the previous
                // format.
                if (format != "png" && format != "svg") throw py::value_error("display_format is \"png\" or \"svg\"");
                s.DisplayFormat = format;
            },
            "How a notebook shows the surface: \"png\" (the picture) or \"svg\" (its painted triangles).")
        .def("render", &Render,
             "Draws the picture: a NumPy uint8 array, height x width x 3 (red, green, blue), a view of the "
             "picture's own rows (np.ascontiguousarray packs it).")
        .def("mesh", &Mesh,
             "The sampled surface as a mesh, as vorlane-render writes it: (vertices float64 N x 3, faces "
             "int32 M x 3), faces counter-clockwise seen from outside; with thickness, the solid about the "
             "surface (in the surface's units, the thickness in them too). The printability report's warnings "
             "are vorlane.PrintWarning warnings, or with strict=True a vorlane.PrintError.")
        .def("save", &Save, py::arg("path"), py::arg("format") = py::none(), py::kw_only(),
             py::arg("mesh_size") = py::none(), py::arg("frames") = py::none(), py::arg("frame_ms") = py::none(),
             "Writes the surface to path in any format vorlane-render writes, chosen by the name's suffix or "
             "format: png, bmp, ppm, svg, pdf, stl, obj, ply, and turntables gif, webp or a folder of numbered PNG "
             "frames (path ending in /), of frames (default 72) and frame_ms (default 40). mesh_size scales a "
             "mesh to that many millimetres across. The file is replaced only once all of it is written. "
             "Settings given besides (thickness=1.2, strict=True) are for this file only. A mesh's printability "
             "warnings are vorlane.PrintWarning warnings, or with strict a vorlane.PrintError and no file.")
        .def("turntable", &Turntable, py::arg("frames") = 72, py::kw_only(), py::arg("path") = py::none(),
             py::arg("frame_ms") = py::none(),
             "The horizontal angle turned once around in frames steps: a list of pictures as render() gives "
             "them, or, with path, an animation (.gif, .webp) or a folder of frames written there.")
        .def("animate", &Animate, py::arg("letter"), py::arg("from_"), py::arg("to"), py::kw_only(),
             py::arg("frames") = 60, py::arg("bounce") = false, py::arg("turn") = false, py::arg("path") = py::none(),
             py::arg("frame_ms") = py::none(), py::arg("fixed_light") = false,
             "The parameter letter (k, n, t, x, y or z) going from from_ to to (numbers or constant formulas) in "
             "frames steps, frame k at from_ + k * (to - from_) / (frames - 1), as vorlane-render --animate: a "
             "list of pictures as render() gives them, or, with path, an animation (.gif, .webp) or a folder of "
             "frames written there. bounce: back to from_ after, neither end twice (2 * frames - 2 frames); "
             "turn: the eye turns once around over the frames too, as with --turntable.")
        .def("_repr_png_", &ReprPng)
        .def("_repr_svg_", &ReprSvg)
        .def("__repr__", &ReprOf);

    m.def(
        "settings",
        [] {
            py::list names;
            names.append("r");
            names.append("s");
            // "set" is shown as parameters, the keyword ChangesOf takes for it.
            for (const std::string& name : TSurfaceOptions::Names())
                names.append(name == "set" ? std::string("parameters") : KeywordOf(name));
            return names;
        },
        "The names of the settings a Surface takes.");
    m.def(
        "examples",
        [] {
            py::list list;
            for (const TExample& e : Examples()) list.append(py::make_tuple(e.Name, Str(e.Title)));
            return list;
        },
        "The example surfaces: (name, title) pairs.");
    m.def(
        "example",
        [](const std::string& name, const py::kwargs& settings) {
            // Checked here so the error names the example; the example is set before the keyword
            // settings, which then override it.
            if (!FindExample(name)) throw py::value_error("unknown example '" + name + "' (vorlane.examples() lists them)");
            TSurface surface;
            Refuse(surface.Options.Change({{"example", name}}));
            Refuse(surface.Options.Change(ChangesOf(settings)));
            return surface;
        },
        py::arg("name"), "The example surface of that name, with these settings changed.");
    m.def("formulas", [] { return FormulaReferenceText(); }, "The formula language, as vorlane-render --formulas prints it.");
}
