// The view window's Colours submenu: what colours the cells (Colour By),
// the colour map, the range of values, whether the light shades the
// colour, and the front and back colours of the classic colouring.
#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

#include "Coloring.h"

class QAction;
class QActionGroup;
class QMenu;
class QWidget;
class TRenderMenus;

class TColoringMenu : public QObject {
    Q_OBJECT

public:
    // The submenu is a child of Window, which shows its questions; choices
    // go to Menus, which holds the settings, asks for a run and says why a
    // text was refused.
    TColoringMenu(QWidget* Window, TRenderMenus& Menus);
    QMenu* menu() const { return coloringMenu; }

    // Asks for a text (a formula, a range, a colour), offering Current;
    // nothing when cancelled. Tests replace it, the program asks with an
    // input dialog.
    std::function<std::optional<QString>(QWidget* Parent, const QString& Title, const QString& Label,
                                         const QString& Current)>
        askText;

private:
    // Asks for the key's text until it is taken or the question is
    // cancelled; a refused text is said and offered again.
    void askKey(const char* Key, const QString& Title, const QString& Label, const TColoring& Start);
    void choose(const TColoring& Coloring);
    void checkCurrent();

    QWidget* window;
    TRenderMenus& menus;
    QMenu* coloringMenu;
    QActionGroup* values;
    QActionGroup* maps;
    QAction *formula, *range, *shade;
};
