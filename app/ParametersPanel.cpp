/*
 * Builds the Parameters window: one grid row per letter of ParameterLetters (label, from, to and
 * step fields, slider, value field), every cell hidden until showLetters names the letter. The
 * values live in values; slider moves and non-empty value texts go into it through SetParameter,
 * so each stored value is what its text reads. The slider is always placed from the value, with
 * its signal blocked, never the other way round. A slider move emits changed(true); a value
 * committed by Return or by leaving the field emits changed(false) and may widen the range.
 * Refusals and the run's notes share one label under the rows.
 */
#include "ParametersPanel.h"

#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <charconv>
#include <cmath>

#include "Turning.h"

namespace {

// A slider of more steps than this cannot be moved to each of them.
constexpr double MaxSteps = 100000;

// A fixed screen position for the window, used once by the constructor.
constexpr QPoint Place{520, 1};  // right of the control panel

// The letter of row Index, as the row's label and accessible names show it; Upper gives the same
// letter for the object names.
QString Letter(int Index) { return QString(QChar(ParameterLetters[static_cast<std::size_t>(Index)])); }
QString Upper(int Index) { return Letter(Index).toUpper(); }

// The decimals a number's shortest text has: "0.01" two, "5" none.
int DecimalsOf(double Value) {
    // Worked example: "0.01" has its point at 1 in a text of size 4, so 4 - 1 - 1 = 2 decimals;
    // "5" has no point and gives 0.
    const std::string text = ShortestText(Value);
    const std::size_t point = text.find('.');
    // A text in exponent form has no meaningful count after its point, so it is given 17, the most
    // StepText will print.
    if (text.find('e') != std::string::npos) return 17;
    return point == std::string::npos ? 0 : static_cast<int>(text.size() - point - 1);
}

// Value with Decimals decimals, less the trailing zeros: "0.37", "1".
std::string StepText(double Value, int Decimals) {
    char buffer[400];
    // Fixed notation with at most 17 decimals; the buffer is large enough for the widest fixed
    // double, and a failed conversion falls back to the shortest text.
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, Value, std::chars_format::fixed,
                                         std::min(Decimals, 17));
    if (ec != std::errc()) return ShortestText(Value);
    std::string text(buffer, end);
    if (text.find('.') != std::string::npos) {
        // Only a text with a point loses trailing zeros, so "100" stays whole; "1.00" becomes "1."
        // and then "1".
        text.erase(text.find_last_not_of('0') + 1);
        if (text.back() == '.') text.pop_back();
    }
    // A small negative value rounded to nothing, such as -0.001 at 2 decimals, reads "-0.00" and
    // trims to "-0", shown as "0".
    if (text == "-0") text = "0";
    return text;
}

// The steps of a range: positions 0 to the result, the last at To.
int LastPosition(const TParametersPanel::TRange& Range) {
    // Worked example: 0 to 1 in steps of 0.3 is 3.33 steps, so the last position is 4 and it
    // stands for To (1), not 1.2. The 1e-9 keeps a quotient that floating point leaves just above
    // a whole number, such as 100.0000000001 for steps of 0.01, from gaining an extra position.
    return static_cast<int>(std::ceil((Range.To - Range.From) / Range.Step - 1e-9));
}

// A plain line edit with the names assistive tools read and a fixed width; the caller lays it out.
QLineEdit* Field(const QString& Name, const QString& Accessible, const QString& Description, int Width) {
    auto* field = new QLineEdit;
    field->setObjectName(Name);
    field->setAccessibleName(Accessible);
    field->setAccessibleDescription(Description);
    field->setFixedWidth(Width);
    return field;
}

}  // namespace

TParametersPanel::TParametersPanel(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName("Parameters");
    setWindowTitle("Parameters");
    setAccessibleName("Parameters");
    setAccessibleDescription("The values of the letters k, n, t, x, y and z that the formulas read, each with a "
                             "slider");
    // Closing it only hides it; showing itself it leaves the focus where it is.
    setAttribute(Qt::WA_QuitOnClose, false);
    setAttribute(Qt::WA_ShowWithoutActivating);

    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    const char* headings[] = {"", "from", "", "to", "step", "value"};
    for (int c = 0; c < static_cast<int>(std::size(headings)); ++c) {
        auto* heading = new QLabel(headings[c]);
        heading->setAlignment(Qt::AlignCenter);
        grid->addWidget(heading, 0, c);
    }
    // Column 2 holds the sliders, so only they grow when the window is widened.
    grid->setColumnStretch(2, 1);
    layout->addLayout(grid);
    for (int i = 0; i < ParameterCount; ++i) {
        buildRow(i);
        TRow& row = rows[static_cast<std::size_t>(i)];
        QWidget* const cells[] = {row.Label, row.From, row.Slider, row.To, row.Step, row.Value};
        for (int c = 0; c < 6; ++c) {
            grid->addWidget(cells[c], i + 1, c);
            // Every cell starts hidden; showLetters shows the rows of the letters the formulas
            // read.
            cells[c]->hide();
        }
    }
    none = new QLabel("No formula reads k, n, t, x, y or z.");
    none->setObjectName("NoParameters");
    layout->addWidget(none);
    messages = new QLabel;
    messages->setObjectName("ParameterNotes");
    messages->setAccessibleName("Notes");
    messages->setAccessibleDescription("What the last run said of the letters, and what a field could not take");
    messages->setWordWrap(true);
    // Plain text, so a note or refusal containing markup characters is shown as typed.
    messages->setTextFormat(Qt::PlainText);
    messages->hide();
    layout->addWidget(messages);
    layout->addStretch(1);
    move(Place);
    resize(520, 120);
}

void TParametersPanel::buildRow(int i) {
    TRow& row = rows[static_cast<std::size_t>(i)];
    const QString letter = Letter(i), upper = Upper(i);
    row.Label = new QLabel(letter + " =");
    row.From = Field("From" + upper, letter + " from", "The value at the slider's left end", 50);
    row.To = Field("To" + upper, letter + " to", "The value at the slider's right end", 50);
    row.Step = Field("Step" + upper, letter + " step", "How far one step of the slider moves the value", 50);
    row.Value = Field("Value" + upper, letter,
                      "The value of " + letter + ": a number or a constant formula such as pi/4; empty, " + letter +
                          " holds 0",
                      80);
    row.Value->setPlaceholderText("0 (no value)");
    row.Slider = new QSlider(Qt::Horizontal);
    row.Slider->setObjectName("Slider" + upper);
    row.Slider->setAccessibleName(letter + " slider");
    row.Slider->setAccessibleDescription("Moves the value of " + letter + " from its from to its to");
    row.Slider->setMinimumWidth(180);
    // The range fields show the default TRange before the slider is first placed from the current
    // value.
    showRange(i);
    placeSlider(i);
    // Each row's handlers capture its index, so all rows share the same members.
    connect(row.Slider, &QSlider::valueChanged, this, [this, i](int position) { slid(i, position); });
    connect(row.Value, &QLineEdit::returnPressed, this, [this, i] { valueEdited(i); });
    for (QLineEdit* field : {row.From, row.To, row.Step})
        connect(field, &QLineEdit::returnPressed, this, [this, i] { rangeEdited(i); });
    // The filter lets leaving a field commit its text just as Return does.
    for (QLineEdit* field : {row.From, row.To, row.Step, row.Value}) field->installEventFilter(this);
}

// Leaving a field takes its text, as Return does; the focus going to
// another window or the field's own menu does not.
bool TParametersPanel::eventFilter(QObject* Watched, QEvent* Event) {
    if (Event->type() == QEvent::FocusOut) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(Event)->reason();
        // A focus loss caused by switching windows or opening the field's context menu does not
        // commit the text, so it can be finished later.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            for (int i = 0; i < ParameterCount; ++i) {
                const TRow& row = rows[static_cast<std::size_t>(i)];
                if (Watched == row.Value) valueEdited(i);
                else if (Watched == row.From || Watched == row.To || Watched == row.Step) rangeEdited(i);
            }
    }
    // The event is passed on and never consumed, so the field still loses focus normally.
    return QWidget::eventFilter(Watched, Event);
}

void TParametersPanel::slid(int i, int Position) {
    TRow& row = rows[static_cast<std::size_t>(i)];
    const int last = LastPosition(row.Range);
    // The last position is To itself, even where From plus whole steps would overshoot it; the sum
    // is formed in long double to limit rounding before it is narrowed.
    const double value = Position >= last ? row.Range.To
                                          : static_cast<double>(static_cast<long double>(row.Range.From) +
                                                                static_cast<long double>(Position) * row.Range.Step);
    // Worked example: From 0, Step 0.3, position 2 gives about 0.6000000000000001; with max(1, 0)
    // = 1 decimal StepText writes "0.6", which is what the field and SetParameter receive.
    const int decimals = std::max(DecimalsOf(row.Range.Step), DecimalsOf(row.Range.From));
    const std::string text = Position >= last ? ShortestText(row.Range.To) : StepText(value, decimals);
    const std::optional<TParameter> was = values.Values[static_cast<std::size_t>(i)];
    if (SetParameter(values, std::string(1, ParameterLetters[static_cast<std::size_t>(i)]), text)) return;
    row.Value->setText(QString::fromStdString(text));
    // Only a real change emits, so a slider move that lands on the same value triggers no run.
    if (values.Values[static_cast<std::size_t>(i)] != was) emit changed(true);
}

void TParametersPanel::valueEdited(int i) {
    TRow& row = rows[static_cast<std::size_t>(i)];
    const std::string text = row.Value->text().trimmed().toStdString();
    const std::optional<TParameter> was = values.Values[static_cast<std::size_t>(i)];
    // An empty field removes the letter's value rather than being refused.
    if (text.empty()) {
        values.Values[static_cast<std::size_t>(i)].reset();
    } else if (const auto refused = SetParameter(values, std::string(1, ParameterLetters[static_cast<std::size_t>(i)]), text)) {
        // The text stays for correcting; the value stays what it was.
        refusal = QString::fromStdString(*refused);
        showMessages();
        return;
    }
    refusal.clear();
    showMessages();
    // The range widens before the slider is placed so that the new value gets a position inside
    // it.
    widen(i);
    placeSlider(i);
    if (values.Values[static_cast<std::size_t>(i)] != was) emit changed(false);
}

void TParametersPanel::rangeEdited(int i) {
    TRow& row = rows[static_cast<std::size_t>(i)];
    const auto from = FieldValue(row.From->text().toStdString());
    const auto to = FieldValue(row.To->text().toStdString());
    const auto step = FieldValue(row.Step->text().toStdString());
    // The negated comparisons also refuse NaN. Worked example: 0 to 1 in steps of 0.00001 is
    // exactly 100000 steps and is taken; steps of 0.000001 give 1000000 and are refused. The value
    // is left alone; placeSlider clamps the slider to the new ends.
    if (!from || !to || !step || !(*from < *to) || !(*step > 0) || (*to - *from) / *step > MaxSteps) {
        refusal = Letter(i) +
                  ": the slider goes from a number below its to, in steps above 0, at most 100000 of them";
        showMessages();
        return;
    }
    refusal.clear();
    showMessages();
    row.Range = {*from, *to, *step};
    placeSlider(i);
}

// A value beyond the slider's ends moves the nearer end out to it, in
// whole steps, so that the slider reaches it; the steps grow where there
// would be too many.
void TParametersPanel::widen(int i) {
    TRow& row = rows[static_cast<std::size_t>(i)];
    const auto& value = values.Values[static_cast<std::size_t>(i)];
    if (!value || (value->Value >= row.Range.From && value->Value <= row.Range.To)) return;
    TRange& r = row.Range;
    const double low = std::min(r.From, value->Value), high = std::max(r.To, value->Value);
    // Worked example: range 0 to 1 in steps of 0.01 and value 5000 gives 500000 steps, too many,
    // so the step becomes 10^ceil(log10(50)) = 100, about a hundred steps over the span.
    if ((high - low) / r.Step > MaxSteps) r.Step = std::pow(10.0, std::ceil(std::log10((high - low) / 100)));
    const int decimals = std::max(DecimalsOf(r.Step), std::max(DecimalsOf(r.From), DecimalsOf(r.To)));
    // Whole steps from the other end, as a text of the steps' decimals reads.
    const auto stepped = [&](double End, double Distance) {
        // The 1e-9 keeps a distance that is a whole number of steps, up to rounding, from gaining
        // one step more.
        const double steps = std::ceil(std::fabs(Distance) / r.Step - 1e-9);
        return FieldValue(StepText(End + std::copysign(steps * r.Step, Distance), decimals));
    };
    // Worked example: range 0 to 1, step 0.01, value 2.345: ceil(234.5) = 235 steps from 0 gives
    // "2.35", so To becomes 2.35. The max keeps To at or beyond the value if the text rounded
    // short, and value_or falls back to the value itself when the text does not read back.
    if (value->Value > r.To) r.To = std::max(value->Value, stepped(r.From, value->Value - r.From).value_or(value->Value));
    if (value->Value < r.From) r.From = std::min(value->Value, stepped(r.To, value->Value - r.To).value_or(value->Value));
    showRange(i);
}

void TParametersPanel::placeSlider(int i) {
    TRow& row = rows[static_cast<std::size_t>(i)];
    // Blocked so that setting the range or position does not call slid, which would overwrite the
    // value with the step's rounded text.
    const QSignalBlocker quiet(row.Slider);
    const int last = LastPosition(row.Range);
    row.Slider->setRange(0, last);
    // A page step is a tenth of the slider, but at least one step.
    row.Slider->setPageStep(std::max(1, last / 10));
    const auto& value = values.Values[static_cast<std::size_t>(i)];
    const double v = value ? value->Value : 0;
    // A letter with no value is placed where 0 falls; a value outside the range is clamped to the
    // nearer end.
    const double position = std::round((v - row.Range.From) / row.Range.Step);
    row.Slider->setValue(static_cast<int>(std::clamp(position, 0.0, static_cast<double>(last))));
}

void TParametersPanel::showRange(int i) {
    TRow& row = rows[static_cast<std::size_t>(i)];
    for (const auto& [field, number] : {std::pair{row.From, row.Range.From}, std::pair{row.To, row.Range.To},
                                        std::pair{row.Step, row.Range.Step}}) {
        field->setText(QString::fromStdString(ShortestText(number)));
        // Without this a long number would show its end, where the cursor left it.
        field->home(false);  // the start of a long number shows
    }
}

void TParametersPanel::setParameters(const TParameters& Parameters) {
    values = Parameters;
    for (int i = 0; i < ParameterCount; ++i) {
        TRow& row = rows[static_cast<std::size_t>(i)];
        const auto& value = values.Values[static_cast<std::size_t>(i)];
        row.Value->setText(value ? QString::fromStdString(value->Text) : QString());
        // Each loaded value widens its row's range, so that the slider can reach a value the file
        // sets outside it.
        widen(i);
        placeSlider(i);
    }
    // A refusal left over from an edit no longer applies once every value has been replaced.
    refusal.clear();
    showMessages();
}

void TParametersPanel::showLetters(const std::string& Letters) {
    bool fresh = false, changedRows = false;
    for (int i = 0; i < ParameterCount; ++i) {
        TRow& row = rows[static_cast<std::size_t>(i)];
        const bool read = Letters.find(ParameterLetters[static_cast<std::size_t>(i)]) != std::string::npos;
        // fresh marks a letter now read whose row was hidden before; changedRows marks any row
        // shown or hidden by this call.
        fresh = fresh || (read && !row.Shown);
        changedRows = changedRows || read != row.Shown;
        row.Shown = read;
        for (QWidget* cell : {static_cast<QWidget*>(row.Label), static_cast<QWidget*>(row.From),
                              static_cast<QWidget*>(row.Slider), static_cast<QWidget*>(row.To),
                              static_cast<QWidget*>(row.Step), static_cast<QWidget*>(row.Value)})
            cell->setVisible(read);
    }
    // The placeholder shows only when no letter at all is passed.
    none->setVisible(Letters.empty());
    // The window keeps a size given to it while its rows stay the same.
    if (changedRows) adjustSize();
    // Only a newly read letter opens a hidden window; a user who closed it while the same letters
    // stay read is not interrupted.
    if (fresh && !isVisible()) show();
}

void TParametersPanel::setNotes(const QStringList& Notes) {
    notes = Notes;
    showMessages();
}

void TParametersPanel::showMessages() {
    QStringList lines = notes;
    // The refusal of a field's text follows the run's notes, each on its own line; the label hides
    // when both are empty.
    if (!refusal.isEmpty()) lines.append(refusal);
    messages->setText(lines.join('\n'));
    messages->setVisible(!lines.isEmpty());
}
