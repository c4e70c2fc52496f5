// The view window's Lines and Shading submenu: the mesh lines (how many,
// their colour and width), the style (the surface, or its lines alone),
// the shading (flat or smooth) and the cells' opacity.
#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

#include "Settings.h"

class QAction;
class QActionGroup;
class QMenu;
class QWidget;
class TRenderMenus;

class TLookMenu : public QObject {
    Q_OBJECT

public:
    // The submenu is a child of Window, which shows its questions; choices
    // go to Menus, which holds the settings, asks for a run and says why a
    // choice or a text was refused.
    TLookMenu(QWidget* Window, TRenderMenus& Menus);
    QMenu* menu() const { return lookMenu; }

    // Asks for a text (the lines, a colour, a width, the opacity), offering
    // Current; nothing when cancelled. Tests replace it, the program asks
    // with an input dialog.
    std::function<std::optional<QString>(QWidget* Parent, const QString& Title, const QString& Label,
                                         const QString& Current)>
        askText;

private:
    // Asks for the key's text until it is taken or the question is
    // cancelled; a refused text is said and offered again.
    void askKey(const char* Key, const QString& Title, const QString& Label);
    void choose(const TSurfaceLook& Look);
    void checkCurrent();

    QWidget* window;
    TRenderMenus& menus;
    QMenu* lookMenu;
    QAction *lines, *color, *width, *opacity;
    QActionGroup* styles;
    QActionGroup* shadings;
};
