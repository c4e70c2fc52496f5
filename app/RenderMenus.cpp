/*
 * Builds the Quality, Grid and Undefined Points menus of the view window and keeps the render
 * settings they control in current. Every change, whether from a menu entry or from
 * chooseDecorations, chooseColoring or chooseLook, is made on a copy and passes through choose,
 * which emits refused with the reason or, when the copy differs, stores it and emits changed.
 * checkCurrent then sets the check marks back from current, so a refused or cancelled choice
 * leaves the menus showing what is in force. The picture's width and height are set only by
 * setPictureSize; setSettings keeps them.
 */
#include "RenderMenus.h"

#include <QAction>
#include <QActionGroup>
#include <QInputDialog>
#include <QMenu>
#include <QSize>
#include <QWidget>

#include <string>

namespace {

struct QualityEntry {
    const char* Text;
    TDepthMode Depth;
    int Smooth;
};

// The order here must match the order the actions are added in, because checkCurrent pairs
// qualities->actions() with this table by index.
constexpr QualityEntry Qualities[] = {
    {"Classic", TDepthMode::Painter, 1},
    {"Exact Depth", TDepthMode::Exact, 1},
    {"Smooth 2×", TDepthMode::Exact, 2},
    {"Smooth 3×", TDepthMode::Exact, 3},
};

// The standard grids as steps of r by steps of s; each entry carries its size as data.
constexpr QSize Grids[] = {{80, 20}, {160, 40}, {320, 80}};

// The entry a setting belongs to: smoothing draws with exact depth whatever
// the depth says, so only the smoothing tells the smooth entries apart.
bool IsQuality(const TRenderSettings& S, const QualityEntry& Q) {
    // Worked example: Smooth 2 with Painter depth matches only "Smooth 2×", since depth is ignored
    // above 1; Smooth 1 with Painter matches only "Classic".
    return S.Smooth == Q.Smooth && (Q.Smooth > 1 || S.Depth == Q.Depth);
}

// "120 x 30" reads as "120x30": blanks around the parts are no fault.
std::string WithoutBlanks(const QString& Text) {
    std::string text = Text.toStdString();
    // Only spaces are removed; other whitespace is left for the grid parser to judge.
    std::erase(text, ' ');
    return text;
}

}  // namespace

TRenderMenus::TRenderMenus(QWidget* Window) : QObject(Window), window(Window) {
    // Held as replaceable functions, so the memory check and the grid question can be swapped
    // without a dialog or the real memory query.
    availableMemory = AvailableMemory;
    askGrid = [](QWidget* parent, const QString& current) -> std::optional<QString> {
        bool ok = false;
        const QString text = QInputDialog::getText(parent, "Grid", "Steps of r × steps of s, each from 1 to 2000:",
                                                   QLineEdit::Normal, current, &ok);
        return ok ? std::optional(text) : std::nullopt;
    };

    qualityMenu = new QMenu("Quality", Window);
    qualityMenu->setObjectName("Quality");
    qualityMenu->setAccessibleName("Quality");
    qualityMenu->setAccessibleDescription("How the cells are painted: classic, with exact depth, or smoothed");
    qualities = new QActionGroup(this);
    for (const QualityEntry& q : Qualities) {
        QAction* entry = qualityMenu->addAction(QString::fromUtf8(q.Text));
        entry->setCheckable(true);
        qualities->addAction(entry);
        // The depth is passed as an int and cast back in chooseQuality; each entry's lambda holds
        // its own copy of the table entry.
        connect(entry, &QAction::triggered, this, [this, q] { chooseQuality(static_cast<int>(q.Depth), q.Smooth); });
    }

    gridMenu = new QMenu("Grid", Window);
    gridMenu->setObjectName("Grid");
    gridMenu->setAccessibleName("Grid");
    gridMenu->setAccessibleDescription("How many steps of r and of s the surface is sampled in");
    grids = new QActionGroup(this);
    for (const QSize g : Grids) {
        TRenderSettings s;
        s.Columns = g.width();
        s.Cells = g.height();
        // The entry's label is built through gridText from a default settings object, so menu
        // labels and the custom label share one format.
        QAction* entry = gridMenu->addAction(gridText(s));
        entry->setData(g);
        entry->setCheckable(true);
        grids->addAction(entry);
    }
    // The custom entry has no data, and chooseGrid recognises it by pointer.
    customGrid = gridMenu->addAction("Custom…");
    customGrid->setCheckable(true);
    grids->addAction(customGrid);
    connect(grids, &QActionGroup::triggered, this, &TRenderMenus::chooseGrid);

    undefinedMenu = new QMenu("Undefined Points", Window);
    undefinedMenu->setObjectName("UndefinedPoints");
    undefinedMenu->setAccessibleName("Undefined Points");
    undefinedMenu->setAccessibleDescription("What a point where a formula is undefined does: stops the run or "
                                            "leaves its cells out");
    undefineds = new QActionGroup(this);
    for (const auto& [text, what] : {std::pair{"Stop with the Message", TUndefinedPoints::Stop},
                                     std::pair{"Leave Out Their Cells", TUndefinedPoints::Skip}}) {
        QAction* entry = undefinedMenu->addAction(text);
        entry->setCheckable(true);
        entry->setData(static_cast<int>(what));
        undefineds->addAction(entry);
        connect(entry, &QAction::triggered, this, [this, what] { chooseUndefined(what); });
    }
    // Every entry is checked from the default settings before any are loaded.
    checkCurrent();
}

QString TRenderMenus::qualityText(const TRenderSettings& Settings) {
    for (const QualityEntry& q : Qualities)
        if (IsQuality(Settings, q)) return QString::fromUtf8(q.Text);
    return {};
}

QString TRenderMenus::gridText(const TRenderSettings& Settings) {
    return QString("%1 × %2").arg(Settings.Columns).arg(Settings.Cells);
}

void TRenderMenus::setSettings(const TRenderSettings& Settings) {
    // Width and height are kept across the assignment, because the picture size is the view
    // window's, set through setPictureSize.
    const std::int32_t width = current.Width, height = current.Height;
    current = Settings;
    current.Width = width;
    current.Height = height;
    checkCurrent();
}

void TRenderMenus::setPictureSize(int Width, int Height) {
    current.Width = Width;
    current.Height = Height;
}

void TRenderMenus::chooseDecorations(const TDecorations& Decorations) {
    TRenderSettings candidate = current;
    candidate.Decorations = Decorations;
    choose(candidate);
}

void TRenderMenus::chooseColoring(const TColoring& Coloring) {
    TRenderSettings candidate = current;
    candidate.Coloring = Coloring;
    choose(candidate);
}

bool TRenderMenus::chooseLook(const TSurfaceLook& Look) {
    TRenderSettings candidate = current;
    candidate.Look = Look;
    return choose(candidate);
}

void TRenderMenus::chooseQuality(int Depth, int Smooth) {
    TRenderSettings candidate = current;
    // Settings take the mode back from the int the menu passed.
    candidate.Depth = static_cast<TDepthMode>(Depth);
    candidate.Smooth = Smooth;
    choose(candidate);
    checkCurrent();
}

// A custom grid is asked for until it is one, or the question is
// cancelled; a refused text is offered again, so nothing typed is lost.
void TRenderMenus::chooseGrid(QAction* Entry) {
    if (Entry != customGrid) {
        TRenderSettings candidate = current;
        candidate.Columns = Entry->data().toSize().width();
        candidate.Cells = Entry->data().toSize().height();
        choose(candidate);
        // checkCurrent runs even when choose refused, because the action group has already checked
        // the clicked entry.
        return checkCurrent();
    }
    QString offered = QString::fromStdString(GridText(current));
    // The question is asked again until the user cancels or a grid is accepted; each retry offers
    // the last typed text so it can be corrected.
    while (const std::optional<QString> typed = askGrid(window, offered)) {
        offered = *typed;
        TRenderSettings candidate = current;
        if (SetGrid(candidate, WithoutBlanks(*typed))) {
            // The message comes from reading the text as typed, blanks included, into a throwaway
            // settings so current is untouched; if that reading gives no refusal, the message is
            // empty.
            TRenderSettings scratch;
            emit refused(QString::fromStdString(SetGrid(scratch, typed->toStdString()).value_or("")));
            continue;
        }
        // A grid that parses but is refused by choose, for instance for memory, leaves the loop
        // running so another size can be typed.
        if (choose(candidate)) break;
    }
    checkCurrent();
}

void TRenderMenus::chooseUndefined(TUndefinedPoints Undefined) {
    TRenderSettings candidate = current;
    candidate.Undefined = Undefined;
    choose(candidate);
    checkCurrent();
}

bool TRenderMenus::choose(const TRenderSettings& Candidate) {
    // Look refusals are checked before memory, so only one reason is emitted per choice.
    if (const auto refusal = LookRefusal(Candidate)) {
        emit refused(QString::fromStdString(*refusal));
        return false;
    }
    if (const auto refusal = MemoryRefusal(Candidate, availableMemory())) {
        emit refused(QString::fromStdString(*refusal));
        return false;
    }
    // An unchanged candidate counts as accepted but emits nothing, so reselecting the current
    // entry starts no run.
    if (Candidate == current) return true;
    current = Candidate;
    emit changed();
    return true;
}

void TRenderMenus::checkCurrent() {
    const QList<QAction*> q = qualities->actions();
    for (int i = 0; i < q.size(); ++i) q[i]->setChecked(IsQuality(current, Qualities[i]));
    bool standard = false;
    for (QAction* entry : grids->actions()) {
        if (entry == customGrid) continue;
        const bool is = entry->data().toSize() == QSize(current.Columns, current.Cells);
        entry->setChecked(is);
        standard = standard || is;
    }
    // Custom is checked whenever current matches no standard grid, including after a file sets
    // one, and its label then shows that size.
    customGrid->setChecked(!standard);
    customGrid->setText(standard ? "Custom…" : "Custom (" + gridText(current) + ")…");
    for (QAction* entry : undefineds->actions())
        entry->setChecked(entry->data().toInt() == static_cast<int>(current.Undefined));
}
