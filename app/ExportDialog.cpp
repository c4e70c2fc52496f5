/*
 * Builds the export dialog, in which a kind chosen from the Kinds table refills the format list
 * and turns the stacked options to that kind's page. A change of format rewrites the file name's
 * suffix. request() gathers every page's widgets into one TExportRequest whatever the kind, and
 * setRequest puts such a request back. The combo, the Kinds rows and the stacked pages share one
 * order, so one index picks all three. The constructor calls kindChosen last, after the
 * connections, so the format list and the suffix start filled.
 */
#include "ExportDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// A kind's combo text and its formats, each as the text shown in the format combo and the format
// it stands for.
struct TKindRow {
    const char* Text;
    std::initializer_list<std::pair<const char*, TOutputFormat>> Formats;
};

// The kinds in the order the dialog offers them, each with its formats;
// the stacked options follow the same order.
const TKindRow Kinds[] = {
    {"Picture", {{"PNG", TOutputFormat::Png}, {"BMP", TOutputFormat::Bmp}, {"PPM", TOutputFormat::Ppm}}},
    {"Vector picture", {{"SVG", TOutputFormat::Svg}, {"PDF", TOutputFormat::Pdf}}},
    {"Mesh", {{"STL", TOutputFormat::Stl}, {"OBJ", TOutputFormat::Obj}, {"PLY", TOutputFormat::Ply}}},
    {"Turntable", {{"GIF", TOutputFormat::Gif}, {"WebP", TOutputFormat::Webp}}},
    {"Animated parameter", {{"GIF", TOutputFormat::Gif}, {"WebP", TOutputFormat::Webp}}},
};
// Index of "Animated parameter" in Kinds; it has to move with that row if the order changes.
constexpr int AnimationKind = 4;

// Returns the first kind listing Format. GIF and WebP are listed by both Turntable (3) and
// Animated parameter (4), so they give 3, and setRequest uses the Animate flag to reach 4. An
// unlisted format gives 0.
int KindIndexOf(TOutputFormat Format) {
    for (int k = 0; k < static_cast<int>(std::size(Kinds)); ++k)
        for (const auto& [text, format] : Kinds[k].Formats)
            if (format == Format) return k;
    return 0;
}

// Lower-cases the format's shown text, so WebP gives "webp" and PNG gives "png"; an unlisted
// format falls back to "png".
QString SuffixOf(TOutputFormat Format) {
    for (const TKindRow& kind : Kinds)
        for (const auto& [text, format] : kind.Formats)
            if (format == Format) return QString::fromLatin1(text).toLower();
    return "png";
}

// The range is set before the value because QSpinBox clamps to its range; with the default range
// of 0 to 99, a width of 800 would be clamped to 99.
QSpinBox* SpinBox(const char* Name, int Low, int High, int Value, const char* Accessible) {
    auto* box = new QSpinBox;
    box->setObjectName(Name);
    box->setRange(Low, High);
    box->setValue(Value);
    box->setAccessibleName(Accessible);
    box->setAccessibleDescription(Accessible);
    return box;
}

}  // namespace

TExportDialog::TExportDialog(QWidget* Parent, const TRenderSettings& Current, const QString& Folder)
    : QDialog(Parent) {
    setObjectName("ExportDialog");
    setWindowTitle("Export");

    kind = new QComboBox;
    kind->setObjectName("ExportKind");
    kind->setAccessibleName("Kind of export");
    kind->setAccessibleDescription("A picture, a vector picture, a mesh, a turntable or an animated parameter");
    // Added in Kinds order, so the combo's index is the Kinds index and the stacked page index.
    for (const TKindRow& row : Kinds) kind->addItem(row.Text);
    format = new QComboBox;
    format->setObjectName("ExportFormat");
    format->setAccessibleName("File format");
    format->setAccessibleDescription("The format of the file written");

    // Pages are added in the same order as Kinds, and kindChosen shows the page with the kind's
    // index.
    options = new QStackedWidget;
    options->setObjectName("ExportOptions");
    // A picture: its own size and smoothing.
    auto* picture = new QWidget;
    auto* pictureForm = new QFormLayout(picture);
    width = SpinBox("ExportWidth", TRenderSettings::MinSide, TRenderSettings::MaxSide, Current.Width,
                    "Picture width, pixels");
    height = SpinBox("ExportHeight", TRenderSettings::MinSide, TRenderSettings::MaxSide, Current.Height,
                     "Picture height, pixels");
    smooth = SpinBox("ExportSmooth", 1, TRenderSettings::MaxSmooth, Current.Smooth,
                     "Smoothing: samples a pixel along each side");
    pictureForm->addRow("Width:", width);
    pictureForm->addRow("Height:", height);
    pictureForm->addRow("Smoothing:", smooth);
    options->addWidget(picture);
    // A vector picture: the painted triangles at the picture's size.
    auto* vector = new QLabel("The painted triangles, at the picture's size.");
    vector->setWordWrap(true);
    options->addWidget(vector);
    // A mesh: its size for printing.
    auto* mesh = new QWidget;
    auto* meshForm = new QFormLayout(mesh);
    millimetres = new QDoubleSpinBox;
    millimetres->setObjectName("ExportMillimetres");
    // Starts at 0, which shows the special text and keeps the surface's own units.
    millimetres->setRange(0, 100000);
    millimetres->setDecimals(1);
    millimetres->setSpecialValueText("the surface's units");
    millimetres->setSuffix(" mm");
    millimetres->setAccessibleName("Largest extent, millimetres");
    millimetres->setAccessibleDescription("The mesh is scaled so that its largest extent is this long; 0 keeps the "
                                          "surface's own units");
    meshForm->addRow("Largest extent:", millimetres);
    // Its wall to print, after the size: a sheet becomes a solid.
    thickness = new QDoubleSpinBox;
    thickness->setObjectName("ExportThickness");
    thickness->setRange(0, 1000);
    thickness->setDecimals(2);
    thickness->setSingleStep(0.1);
    thickness->setSpecialValueText("none");
    thickness->setSuffix(" mm");
    // The thickness, side and strictness start from the print settings of Current.
    thickness->setValue(Current.Print.Thickness);
    thickness->setAccessibleName("Thickness, millimetres");
    thickness->setAccessibleDescription("The wall the surface is thickened into to print, two sheets joined by a "
                                        "rim; none keeps the sheet. 1.2 to 1.6 mm prints safely");
    meshForm->addRow("Thickness:", thickness);
    thicken = new QComboBox;
    thicken->setObjectName("ExportThicken");
    thicken->addItem("Both sides", static_cast<int>(TThicken::Both));
    thicken->addItem("Outwards", static_cast<int>(TThicken::Out));
    thicken->addItem("Inwards", static_cast<int>(TThicken::In));
    thicken->setCurrentIndex(thicken->findData(static_cast<int>(Current.Print.Thicken)));
    thicken->setAccessibleName("Side of the wall");
    thicken->setAccessibleDescription("Half the thickness each side of the surface, or all of it along its normals "
                                      "or against them");
    meshForm->addRow("Wall:", thicken);
    strict = new QCheckBox("Strict");
    strict->setObjectName("ExportStrict");
    strict->setChecked(Current.Print.Strict);
    strict->setAccessibleName("Strict");
    strict->setAccessibleDescription("Nothing is written when the printability report warns");
    meshForm->addRow("", strict);
    report = new QLabel;
    report->setObjectName("ExportReport");
    report->setWordWrap(true);
    report->setTextInteractionFlags(Qt::TextSelectableByMouse);
    report->setAccessibleName("Printability report of the last mesh exported");
    // Hidden until setReport gives it a non-empty report.
    report->hide();
    meshForm->addRow(report);
    options->addWidget(mesh);
    // A turntable: its frames and their time.
    auto* turntable = new QWidget;
    auto* turntableForm = new QFormLayout(turntable);
    // At the defaults, 72 frames of 40 ms make one turn of 72 × 40 = 2880 ms.
    frames = SpinBox("ExportFrames", 1, MaxTurntableFrames, 72, "Frames of one turn");
    frameMs = SpinBox("ExportFrameMs", 1, 65535, 40, "Time a frame is shown, milliseconds");
    frameMs->setSuffix(" ms");
    turntableForm->addRow("Frames:", frames);
    turntableForm->addRow("Frame time:", frameMs);
    fixedLight = new QCheckBox("Fixed light");
    fixedLight->setObjectName("ExportFixedLight");
    fixedLight->setAccessibleName("Fixed light");
    fixedLight->setAccessibleDescription("The light stays where it is while the eye turns; otherwise it turns with "
                                         "the eye and every frame is lit as the first");
    turntableForm->addRow("", fixedLight);
    options->addWidget(turntable);
    // An animated parameter: the letter, its two ends, the frames.
    auto* animation = new QWidget;
    auto* animationForm = new QFormLayout(animation);
    letter = new QComboBox;
    letter->setObjectName("ExportLetter");
    letter->setAccessibleName("Parameter animated");
    letter->setAccessibleDescription("The letter whose value goes from the first value to the last");
    // Each item carries its letter as data, so findData can look a letter up, as here and in
    // setRequest.
    for (const char c : ParameterLetters) letter->addItem(QString(QChar(c)), QString(QChar(c)));
    letter->setCurrentIndex(letter->findData("t"));
    from = new QLineEdit("0");
    from->setObjectName("ExportFrom");
    from->setAccessibleName("First value");
    from->setAccessibleDescription("The parameter's value at the first frame: a number or a constant formula");
    to = new QLineEdit("1");
    to->setObjectName("ExportTo");
    to->setAccessibleName("Last value");
    to->setAccessibleDescription("The parameter's value at the last frame: a number or a constant formula");
    // At the defaults, 60 frames of 40 ms take 2.4 s from the first value to the last.
    animationFrames = SpinBox("ExportAnimationFrames", 1, MaxTurntableFrames, 60, "Frames from the first value to the last");
    animationFrameMs = SpinBox("ExportAnimationFrameMs", 1, 65535, 40, "Time a frame is shown, milliseconds");
    animationFrameMs->setSuffix(" ms");
    bounce = new QCheckBox("Back again");
    bounce->setObjectName("ExportBounce");
    bounce->setAccessibleName("Back again");
    bounce->setAccessibleDescription("After the last value the parameter goes back to the first, so that the "
                                     "animation loops smoothly");
    turn = new QCheckBox("Turning too");
    turn->setObjectName("ExportTurn");
    turn->setAccessibleName("Turning too");
    turn->setAccessibleDescription("The eye turns once around over the frames as well");
    animationForm->addRow("Parameter:", letter);
    animationForm->addRow("From:", from);
    animationForm->addRow("To:", to);
    animationForm->addRow("Frames:", animationFrames);
    animationForm->addRow("Frame time:", animationFrameMs);
    animationForm->addRow("", bounce);
    animationForm->addRow("", turn);
    options->addWidget(animation);

    // Starts as surface.png in Folder, or in the current directory when Folder is empty;
    // formatChosen fixes the suffix.
    path = new QLineEdit(QDir(Folder.isEmpty() ? QDir::currentPath() : Folder).filePath("surface.png"));
    path->setObjectName("ExportFile");
    path->setAccessibleName("File name");
    path->setAccessibleDescription("Where the export is written");
    auto* browseButton = new QPushButton("Browse…");
    browseButton->setObjectName("ExportBrowse");
    browseButton->setAccessibleName("Browse");
    browseButton->setAccessibleDescription("Choose the file name in a file dialog");
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(path, 1);
    fileRow->addWidget(browseButton);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    // Only the button's text and name change; it still emits accepted.
    buttons->button(QDialogButtonBox::Ok)->setText("Export");
    buttons->button(QDialogButtonBox::Ok)->setObjectName("ExportGo");

    auto* form = new QFormLayout;
    form->addRow("Export:", kind);
    form->addRow("Format:", format);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(options);
    auto* fileForm = new QFormLayout;
    fileForm->addRow("File:", fileRow);
    layout->addLayout(fileForm);
    layout->addWidget(buttons);

    connect(kind, &QComboBox::currentIndexChanged, this, &TExportDialog::kindChosen);
    connect(format, &QComboBox::currentIndexChanged, this, &TExportDialog::formatChosen);
    connect(browseButton, &QPushButton::clicked, this, &TExportDialog::browse);
    // The dialog closes without checking; the caller takes request() afterwards.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The format combo stays empty until this call fills it for kind 0 and sets the file suffix.
    kindChosen();
}

void TExportDialog::kindChosen() {
    const int k = kind->currentIndex();
    // Blocks format's signals so that clear and addItem do not run formatChosen on an empty or
    // half-filled list. formatChosen runs once below, after the list is complete.
    const QSignalBlocker quiet(format);
    format->clear();
    // Each format's data is its TOutputFormat as an int, which request() casts back.
    for (const auto& [text, f] : Kinds[k].Formats) format->addItem(text, static_cast<int>(f));
    options->setCurrentIndex(k);
    formatChosen();
}

// The file name's suffix follows the format.
void TExportDialog::formatChosen() {
    const QFileInfo file(path->text());
    // Keeps the folder and the base name and swaps only the suffix: "out/plot.png" with SVG chosen
    // becomes "out/plot.svg". A name with no base part becomes "surface".
    const QString name = file.completeBaseName().isEmpty() ? QString("surface") : file.completeBaseName();
    path->setText(QDir(file.path()).filePath(name + "." + SuffixOf(request().Format)));
}

void TExportDialog::browse() {
    // Offers a filter such as "PNG (*.png)" built from the current format; a cancelled file dialog
    // returns empty, and the path is kept.
    const QString suffix = SuffixOf(request().Format);
    const QString chosen = QFileDialog::getSaveFileName(this, "Export", path->text(),
                                                        QString("%1 (*.%2)").arg(suffix.toUpper(), suffix));
    if (!chosen.isEmpty()) path->setText(chosen);
}

TExportRequest TExportDialog::request() const {
    TExportRequest r;
    // Every page is read whatever the kind; the Format, Animate and kind fields tell which values
    // matter.
    r.Format = static_cast<TOutputFormat>(format->currentData().toInt());
    r.Path = path->text();
    r.Width = width->value();
    r.Height = height->value();
    r.Smooth = smooth->value();
    r.MeshMillimetres = millimetres->value();
    r.Thickness = thickness->value();
    r.Thicken = static_cast<TThicken>(thicken->currentData().toInt());
    r.Strict = strict->isChecked();
    r.Frames = frames->value();
    r.FrameMs = frameMs->value();
    r.FixedLight = fixedLight->isChecked();
    // Picture, mesh and turntable are told apart by Format; Animate alone marks the animated kind,
    // whose formats a turntable shares.
    r.Animate = kind->currentIndex() == AnimationKind;
    // An animated export takes its own frame time over the turntable's, both travelling in the one
    // FrameMs field.
    if (r.Animate) r.FrameMs = animationFrameMs->value();
    // The letter's data is a one-character string, and its first Latin-1 byte is the letter.
    r.Letter = letter->currentData().toString().toLatin1().at(0);
    r.From = from->text();
    r.To = to->text();
    r.AnimationFrames = animationFrames->value();
    r.Bounce = bounce->isChecked();
    r.Turn = turn->isChecked();
    return r;
}

void TExportDialog::setRequest(const TExportRequest& Request) {
    // Setting the kind runs kindChosen, which refills the formats before the next line picks one.
    // Picking the format runs formatChosen and rewrites the path, which is why the path is set
    // last.
    kind->setCurrentIndex(Request.Animate ? AnimationKind : KindIndexOf(Request.Format));
    format->setCurrentIndex(format->findData(static_cast<int>(Request.Format)));
    width->setValue(Request.Width);
    height->setValue(Request.Height);
    smooth->setValue(Request.Smooth);
    millimetres->setValue(Request.MeshMillimetres);
    thickness->setValue(Request.Thickness);
    thicken->setCurrentIndex(thicken->findData(static_cast<int>(Request.Thicken)));
    strict->setChecked(Request.Strict);
    frames->setValue(Request.Frames);
    // The one FrameMs is put into both frame time boxes, matching how request() fills it.
    frameMs->setValue(Request.FrameMs);
    fixedLight->setChecked(Request.FixedLight);
    // A letter not in the list falls back to the first entry instead of no selection.
    letter->setCurrentIndex(std::max(0, letter->findData(QString(QChar(Request.Letter)))));
    from->setText(Request.From);
    to->setText(Request.To);
    animationFrames->setValue(Request.AnimationFrames);
    animationFrameMs->setValue(Request.FrameMs);
    bounce->setChecked(Request.Bounce);
    turn->setChecked(Request.Turn);
    path->setText(Request.Path);
}

void TExportDialog::setReport(const QString& Report) {
    report->setText("The last mesh's printability:\n" + Report);
    // An empty report hides the label rather than showing only its heading.
    report->setVisible(!Report.isEmpty());
}
