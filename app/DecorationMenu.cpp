/*
 * Builds the Axes and Labels submenu and its Title and Labels dialog. The Box, Axes and Colour Bar
 * actions each copy the current decorations from TRenderMenus, change one flag and hand the whole
 * set back through chooseDecorations. Their checks are reset from the settings after each toggle
 * and whenever the menu is about to show. The dialog's read() passes every entry as text through
 * the same decoration keys the setup file uses, so both accept and refuse the same values.
 * editTexts reaches the dialog only through the replaceable askTexts function.
 */
#include "DecorationMenu.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFontComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QSpinBox>
#include <QVBoxLayout>

#include "Messages.h"
#include "RenderMenus.h"
#include "Settings.h"

namespace {

// Makes a line edit holding Text, with one phrase serving as both its accessible name and its
// accessible description.
QLineEdit* TextField(const char* Name, const std::string& Text, const char* Accessible) {
    auto* field = new QLineEdit(QString::fromStdString(Text));
    field->setObjectName(Name);
    field->setAccessibleName(Accessible);
    field->setAccessibleDescription(Accessible);
    return field;
}

// The key's setter, for the dialog's entries as the setup file's keys are read.
const TDecorationKey& Key(std::string_view Name) {
    // Compares against each key's Name; an unknown name falls through to the first key rather than
    // failing.
    for (const TDecorationKey& key : DecorationKeys())
        if (key.Name == Name) return key;
    return DecorationKeys()[0];
}

}  // namespace

// start is kept so read() begins from the current decorations, and fields the dialog does not show
// (the box, axes and colour bar flags) come through unchanged.
TDecorationDialog::TDecorationDialog(QWidget* Parent, const TDecorations& Current) : QDialog(Parent), start(Current) {
    setObjectName("DecorationDialog");
    setWindowTitle("Title and Labels");
    title = TextField("DecorationTitle", Current.Title, "Title above the surface; empty for none");
    xLabel = TextField("DecorationXLabel", Current.XLabel, "Label of the x axis");
    yLabel = TextField("DecorationYLabel", Current.YLabel, "Label of the y axis");
    zLabel = TextField("DecorationZLabel", Current.ZLabel, "Label of the z axis");
    ticks = new QSpinBox;
    ticks->setObjectName("DecorationTicks");
    // One below the least is "auto".
    ticks->setRange(TDecorations::MinTicks - 1, TDecorations::MaxTicks);
    ticks->setSpecialValueText("auto (4 to 8)");
    // Stored ticks of 0 mean auto, so they are shown at the spin box's minimum, where the special
    // "auto" text appears.
    ticks->setValue(Current.Ticks == 0 ? TDecorations::MinTicks - 1 : Current.Ticks);
    ticks->setAccessibleName("Ticks an axis should have");
    ticks->setAccessibleDescription("How many ticks an axis should have, 2 to 20, or auto");
    font = new QFontComboBox;
    font->setObjectName("DecorationFont");
    // Editable, so a family name can be typed; whether it is taken is left to the "font" key's
    // setter when read() runs.
    font->setEditable(true);
    font->setCurrentText(QString::fromStdString(Current.Font));
    font->setAccessibleName("Font family of the text");
    font->setAccessibleDescription("Font family of the title and labels");
    fontSize = new QDoubleSpinBox;
    fontSize->setObjectName("DecorationFontSize");
    // The range starts at 0 because 0 is the special "auto" size; a stored FontSize of 0 shows as
    // auto.
    fontSize->setRange(0, TDecorations::MaxFontSize);
    fontSize->setDecimals(1);
    fontSize->setSpecialValueText("auto (12 at 500 pixels)");
    fontSize->setSuffix(" pt");
    fontSize->setValue(Current.FontSize);
    fontSize->setAccessibleName("Size of the labels, points");
    fontSize->setAccessibleDescription("Size of the labels in points, a point a pixel, or auto");

    auto* form = new QFormLayout;
    form->addRow("Title:", title);
    form->addRow("x label:", xLabel);
    form->addRow("y label:", yLabel);
    form->addRow("z label:", zLabel);
    form->addRow("Ticks:", ticks);
    form->addRow("Font:", font);
    form->addRow("Size:", fontSize);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    // accepted goes to the overriding accept(), which checks the entries before the dialog may
    // close.
    connect(buttons, &QDialogButtonBox::accepted, this, &TDecorationDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TDecorationDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

std::optional<std::string> TDecorationDialog::read(TDecorations& Decorations) const {
    TRenderSettings settings;
    settings.Decorations = start;
    // Each entry is turned back into setup-file text: ticks below the minimum become "auto", and a
    // size of 0 becomes "auto", otherwise cleanText gives the number without the " pt" suffix.
    const std::pair<const char*, std::string> entries[] = {
        {"title", title->text().toStdString()},
        {"xlabel", xLabel->text().toStdString()},
        {"ylabel", yLabel->text().toStdString()},
        {"zlabel", zLabel->text().toStdString()},
        {"ticks", ticks->value() < TDecorations::MinTicks ? "auto" : std::to_string(ticks->value())},
        {"font", font->currentText().toStdString()},
        {"font-size", fontSize->value() == 0 ? "auto" : fontSize->cleanText().toStdString()},
    };
    // Stops at the first refusal and returns its message; Decorations is written only when all
    // seven entries were taken.
    for (const auto& [name, text] : entries)
        if (auto refusal = Key(name).Set(settings, text)) return refusal;
    Decorations = settings.Decorations;
    return std::nullopt;
}

// A refused entry is said and the dialog stays, so nothing typed is lost.
void TDecorationDialog::accept() {
    TDecorations decorations;
    if (const auto refusal = read(decorations))
        return void(QMessageBox::warning(this, Title::Application, QString::fromStdString(*refusal)));
    QDialog::accept();
}

TDecorationMenu::TDecorationMenu(QWidget* Window, TRenderMenus& Menus) : QObject(Window), window(Window), menus(Menus) {
    askTexts = [](QWidget* parent, const TDecorations& current) -> std::optional<TDecorations> {
        TDecorationDialog dialog(parent, current);
        TDecorations chosen;
        // read() runs again after exec; accept() only closes once it succeeded, and a refusal here
        // still yields nothing.
        if (dialog.exec() != QDialog::Accepted || dialog.read(chosen)) return std::nullopt;
        return chosen;
    };
    decorationMenu = new QMenu("Axes and Labels", Window);
    decorationMenu->setObjectName("Decorations");
    decorationMenu->setAccessibleName("Axes and Labels");
    decorationMenu->setAccessibleDescription("The surface's box, axes with ticks and labels, a title and a colour bar");
    // One lambda serves all three flags through a pointer to the TDecorations member each one
    // switches.
    const auto flag = [&](const char* Text, const char* Name, bool TDecorations::*Member) {
        QAction* entry = decorationMenu->addAction(Text);
        entry->setObjectName(Name);
        entry->setCheckable(true);
        // Member is captured by value because the connection outlives the constructor.
        connect(entry, &QAction::triggered, this, [this, Member](bool on) { toggle(Member, on); });
        return entry;
    };
    box = flag("Box", "DecorationBox", &TDecorations::Box);
    axes = flag("Axes", "DecorationAxes", &TDecorations::Axes);
    colorBar = flag("Colour Bar", "DecorationColorBar", &TDecorations::ColorBar);
    colorBar->setToolTip("Shown beside the surface when a colour map colours it");
    decorationMenu->setToolTipsVisible(true);
    decorationMenu->addSeparator();
    QAction* texts = decorationMenu->addAction("Title and Labels…");
    texts->setObjectName("DecorationTexts");
    connect(texts, &QAction::triggered, this, &TDecorationMenu::editTexts);
    // The settings may come from elsewhere (a setup file): the checks follow them.
    connect(decorationMenu, &QMenu::aboutToShow, this, &TDecorationMenu::checkCurrent);
    // Sets the checks once before the menu is first opened.
    checkCurrent();
}

void TDecorationMenu::toggle(bool TDecorations::*Member, bool On) {
    // The whole current set is copied so only the one flag changes; checkCurrent afterwards shows
    // what Menus now holds.
    TDecorations decorations = menus.settings().Decorations;
    decorations.*Member = On;
    menus.chooseDecorations(decorations);
    checkCurrent();
}

void TDecorationMenu::editTexts() {
    // Nothing changes when askTexts returns no value, as on Cancel.
    if (const std::optional<TDecorations> chosen = askTexts(window, menus.settings().Decorations))
        menus.chooseDecorations(*chosen);
}

void TDecorationMenu::checkCurrent() {
    const TDecorations& d = menus.settings().Decorations;
    box->setChecked(d.Box);
    axes->setChecked(d.Axes);
    colorBar->setChecked(d.ColorBar);
}
