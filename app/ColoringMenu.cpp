/*
 * Builds the Colours submenu and keeps it in step with the coloring held in the render settings
 * that menus exposes. Each entry copies the current TColoring, changes one part of it and passes
 * it to choose. choose hands it to menus.chooseColoring, then calls checkCurrent so the checks and
 * entry texts match what the settings now hold. Entries that need typed text (a formula, a range,
 * a front or back colour) go through askKey, which asks via askText and lets the named coloring
 * key parse the answer. checkCurrent also runs before the menu shows, since the settings can
 * change elsewhere.
 */
#include "ColoringMenu.h"

#include <QAction>
#include <QActionGroup>
#include <QInputDialog>
#include <QMenu>

#include <string>
#include <tuple>

#include "RenderMenus.h"
#include "Settings.h"

namespace {

// Finds the coloring key by its name with a linear search; a name that matches none yields the
// first key.
const TColoringKey& Key(std::string_view Name) {
    for (const TColoringKey& key : ColoringKeys())
        if (key.Name == Name) return key;
    return ColoringKeys()[0];
}

struct ValueEntry {
    const char* Text;
    const char* Name;
    TColorBy By;
};

// The order here is the order of the first actions in the values group, which checkCurrent relies
// on when it pairs action i with Values[i].
constexpr ValueEntry Values[] = {
    {"Classic (Front and Back)", "ColorByClassic", TColorBy::Classic},
    {"Height (z)", "ColorByHeight", TColorBy::Height},
    {"Parameter r", "ColorByR", TColorBy::R},
    {"Parameter s", "ColorByS", TColorBy::S},
};

}  // namespace

TColoringMenu::TColoringMenu(QWidget* Window, TRenderMenus& Menus) : QObject(Window), window(Window), menus(Menus) {
    // Default asker: an input dialog whose Cancel gives nullopt, which ends askKey's loop.
    askText = [](QWidget* parent, const QString& title, const QString& label,
                 const QString& current) -> std::optional<QString> {
        bool ok = false;
        const QString text = QInputDialog::getText(parent, title, label, QLineEdit::Normal, current, &ok);
        return ok ? std::optional(text) : std::nullopt;
    };

    coloringMenu = new QMenu("Colours", Window);
    coloringMenu->setObjectName("Colours");
    coloringMenu->setAccessibleName("Colours");
    coloringMenu->setAccessibleDescription("What colours the cells, the colour map and its range, and the light");
    coloringMenu->setToolTipsVisible(true);

    values = new QActionGroup(this);
    for (const ValueEntry& v : Values) {
        QAction* entry = coloringMenu->addAction(v.Text);
        entry->setObjectName(v.Name);
        entry->setCheckable(true);
        values->addAction(entry);
        // A fixed value replaces any formula, so the formula text is cleared along with the change
        // of By.
        connect(entry, &QAction::triggered, this, [this, by = v.By] {
            TColoring coloring = menus.settings().Coloring;
            coloring.By = by;
            coloring.Formula.clear();
            choose(coloring);
        });
    }
    formula = coloringMenu->addAction("Formula c(r,s)…");
    formula->setObjectName("ColorByFormula");
    formula->setCheckable(true);
    values->addAction(formula);
    connect(formula, &QAction::triggered, this, [this] {
        const TColoring& c = menus.settings().Coloring;
        askKey("color-by", "Colour By", "A formula c(r,s), evaluated at each cell's centre:", c);
    });

    coloringMenu->addSeparator();
    QMenu* mapMenu = coloringMenu->addMenu("Colour Map");
    mapMenu->setObjectName("ColorMap");
    mapMenu->setAccessibleName("Colour Map");
    mapMenu->setAccessibleDescription("The colour map that the value colouring the cells goes through");
    mapMenu->setToolTipsVisible(true);
    maps = new QActionGroup(this);
    for (std::size_t i = 0; i < ColorMapNames.size(); ++i) {
        QAction* entry = mapMenu->addAction(QString::fromUtf8(ColorMapNames[i].data(),
                                                              static_cast<qsizetype>(ColorMapNames[i].size())));
        entry->setCheckable(true);
        entry->setData(static_cast<int>(i));
        entry->setToolTip("With the classic colours, chooses Height too");
        maps->addAction(entry);
        connect(entry, &QAction::triggered, this, [this, i] {
            // A map shows only where it colours something: from the classic
            // colours it colours by height.
            TColoring coloring = menus.settings().Coloring;
            coloring.Map = static_cast<TColorMap>(i);
            if (!coloring.Mapped()) coloring.By = TColorBy::Height;
            choose(coloring);
        });
    }
    range = coloringMenu->addAction("Colour Range…");
    range->setObjectName("ColorRange");
    connect(range, &QAction::triggered, this, [this] {
        askKey("color-range", "Colour Range",
               "The values at the map's ends, LO,HI, or auto for the least and greatest value drawn:",
               menus.settings().Coloring);
    });
    shade = coloringMenu->addAction("Shaded by the Light");
    shade->setObjectName("ColorShade");
    shade->setCheckable(true);
    shade->setToolTip("Off: the colours alone, to read values from the map");
    // on is the action's new checked state after the click.
    connect(shade, &QAction::triggered, this, [this](bool on) {
        TColoring coloring = menus.settings().Coloring;
        coloring.Shade = on;
        choose(coloring);
    });

    coloringMenu->addSeparator();
    for (const auto& [text, key, name] : {std::tuple{"Front Colour…", "front-color", "ColorFront"},
                                          std::tuple{"Back Colour…", "back-color", "ColorBack"}}) {
        QAction* entry = coloringMenu->addAction(text);
        entry->setObjectName(name);
        entry->setToolTip("Of the classic colouring, which it chooses too");
        connect(entry, &QAction::triggered, this, [this, text, key] {
            // The pair colours only the classic colouring, which it chooses.
            TColoring start = menus.settings().Coloring;
            start.By = TColorBy::Classic;
            start.Formula.clear();
            askKey(key, QString(text).remove("…"), "#RRGGBB or a CSS colour name (tomato, SteelBlue):", start);
        });
    }
    // The settings may come from elsewhere (a setup file): the checks follow them.
    connect(coloringMenu, &QMenu::aboutToShow, this, &TColoringMenu::checkCurrent);
    checkCurrent();
}

void TColoringMenu::askKey(const char* Name, const QString& Title, const QString& Label, const TColoring& Start) {
    // An unknown Name would fall back to the first key rather than fail.
    const TColoringKey& key = Key(Name);
    // The key reads and writes whole render settings, so a copy of the current ones carries
    // Start's coloring while it is asked about.
    TRenderSettings settings = menus.settings();
    settings.Coloring = Start;
    QString offered = QString::fromStdString(key.Text(settings));
    // For color-by the field starts empty unless Start already colours by a formula, so a fixed
    // value is not offered as a formula.
    if (key.Name == "color-by" && Start.By != TColorBy::Formula) offered.clear();
    // Each answer is offered again on the next round, so a refused text comes back for editing;
    // cancelling ends the loop without choosing.
    while (const std::optional<QString> typed = askText(window, Title, Label, offered)) {
        offered = *typed;
        // A fresh copy each round keeps a refused attempt's partial changes out of the next one.
        TRenderSettings candidate = settings;
        // A formula is taken as typed; the other texts without blanks around them.
        const std::string text = key.Name == "color-by" ? typed->toStdString() : typed->trimmed().toStdString();
        if (const auto refusal = key.Set(candidate, text)) {
            emit menus.refused(QString::fromStdString(*refusal));
            continue;
        }
        // "height", "r" or "s" typed as a formula is that value, as the option reads it.
        choose(candidate.Coloring);
        break;
    }
    // Triggering a checkable entry toggles its check even when the question is cancelled or
    // refused; this puts the checks back in line with the settings.
    checkCurrent();
}

void TColoringMenu::choose(const TColoring& Coloring) {
    menus.chooseColoring(Coloring);
    checkCurrent();
}

void TColoringMenu::checkCurrent() {
    const TColoring& c = menus.settings().Coloring;
    // Actions come in insertion order: the Values entries first, then formula last.
    const QList<QAction*> v = values->actions();
    for (int i = 0; i < v.size(); ++i)
        v[i]->setChecked(i < static_cast<int>(std::size(Values)) ? Values[i].By == c.By : c.By == TColorBy::Formula);
    formula->setText(c.By == TColorBy::Formula ? "Formula c(r,s) = " + QString::fromStdString(c.Formula) + "…"
                                               : "Formula c(r,s)…");
    // Each map entry's data is its index into ColorMapNames, which equals the TColorMap value it
    // sets when triggered.
    for (QAction* entry : maps->actions()) entry->setChecked(entry->data().toInt() == static_cast<int>(c.Map));
    // A fixed range shows the range key's own text in the entry, the same text askKey would offer.
    range->setText(c.AutoRange ? "Colour Range (Auto)…"
                               : "Colour Range (" + QString::fromStdString(Key("color-range").Text(menus.settings())) +
                                     ")…");
    shade->setChecked(c.Shade);
}
