// The render settings as the view window's context menu offers them: the
// Quality, Grid and Undefined Points submenus, with a check on the current
// choice. The settings' picture size is the window's, kept here so that a
// choice can be held against the memory there is.
#pragma once

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

#include "Settings.h"

class QAction;
class QActionGroup;
class QMenu;
class QWidget;

class TRenderMenus : public QObject {
    Q_OBJECT

public:
    // The submenus are made children of Window, which shows their boxes.
    explicit TRenderMenus(QWidget* Window);

    QMenu* quality() const { return qualityMenu; }
    QMenu* grid() const { return gridMenu; }
    QMenu* undefinedPoints() const { return undefinedMenu; }

    const TRenderSettings& settings() const { return current; }
    // Takes settings chosen elsewhere (a setup file) and checks their
    // entries; the picture size stays the window's.
    void setSettings(const TRenderSettings& Settings);
    void setPictureSize(int Width, int Height);
    // The box, axes and labels chosen (Axes and Labels): a run shows them.
    void chooseDecorations(const TDecorations& Decorations);
    // The colouring chosen (Colours): a run shows it.
    void chooseColoring(const TColoring& Coloring);
    // The look chosen (Lines and Shading): a run shows it, unless it was
    // refused (smooth shading without exact depth, said with the reason).
    bool chooseLook(const TSurfaceLook& Look);

    // Asks for a custom grid, offering Current; nothing when cancelled.
    // Tests replace it, the program asks with an input dialog.
    std::function<std::optional<QString>(QWidget* Parent, const QString& Current)> askGrid;
    // The memory a run may take; tests replace it.
    std::function<std::uint64_t()> availableMemory;

    // The texts of the Quality and Grid entries ("Smooth 2×", "80 × 20"),
    // for tests and the README.
    static QString qualityText(const TRenderSettings& Settings);
    static QString gridText(const TRenderSettings& Settings);

signals:
    // The user chose other settings: a run should show them.
    void changed();
    // A choice was refused (a grid that is no grid, too large for the
    // memory, or settings that cannot go together, such as smooth shading
    // without exact depth); the settings are as they were.
    void refused(const QString& Message);

private:
    void chooseQuality(int Depth, int Smooth);
    void chooseGrid(QAction* Entry);
    void chooseUndefined(TUndefinedPoints Undefined);
    // Takes Candidate unless it would not fit in memory.
    bool choose(const TRenderSettings& Candidate);
    void checkCurrent();

    QWidget* window;
    TRenderSettings current;
    QMenu* qualityMenu;
    QMenu* gridMenu;
    QMenu* undefinedMenu;
    QActionGroup* qualities;
    QActionGroup* grids;
    QActionGroup* undefineds;
    QAction* customGrid;
};
