// The view window's Axes and Labels submenu: the box, the axes and the
// colour bar switched on and off, and Title and Labels… for the title, the
// axes' labels, the ticks and the font.
#pragma once

#include <QDialog>
#include <QObject>

#include <functional>
#include <optional>

#include "Decorations.h"

class QAction;
class QDoubleSpinBox;
class QFontComboBox;
class QLineEdit;
class QMenu;
class QSpinBox;
class QWidget;
class TRenderMenus;

// The texts, ticks and font of the decorations.
class TDecorationDialog : public QDialog {
    Q_OBJECT

public:
    TDecorationDialog(QWidget* Parent, const TDecorations& Current);
    // The decorations with the dialog's entries, or the message of the first
    // entry that cannot be taken.
    std::optional<std::string> read(TDecorations& Decorations) const;

public slots:
    void accept() override;

private:
    TDecorations start;
    QLineEdit *title, *xLabel, *yLabel, *zLabel;
    QSpinBox* ticks;
    QFontComboBox* font;
    QDoubleSpinBox* fontSize;
};

class TDecorationMenu : public QObject {
    Q_OBJECT

public:
    // The submenu is a child of Window, which shows its dialog; choices go
    // to Menus, which holds the settings and asks for a run.
    TDecorationMenu(QWidget* Window, TRenderMenus& Menus);
    QMenu* menu() const { return decorationMenu; }

    // Asks for the texts, offering Current; nothing when cancelled. Tests
    // replace it, the program asks with TDecorationDialog.
    std::function<std::optional<TDecorations>(QWidget* Parent, const TDecorations& Current)> askTexts;

private:
    void toggle(bool TDecorations::*Member, bool On);
    void editTexts();
    void checkCurrent();

    QWidget* window;
    TRenderMenus& menus;
    QMenu* decorationMenu;
    QAction *box, *axes, *colorBar;
};
