// The panel each window test starts from: a fresh control panel with its
// view window shown, its boxes going where the test keeps them and its halt
// recorded instead of ending the test program.
#pragma once

#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <memory>
#include <vector>

#include "ControlPanel.h"
#include "Decorated.h"
#include "RunHost.h"
#include "ViewWindow.h"

// The surface's pixels, row after row, for comparing pictures byte for byte.
inline QByteArray Bytes(const TDraw3D& View) {
    return QByteArray(reinterpret_cast<const char*>(View.ScanLine(0)), View.BytesPerLine() * View.ViewHeight());
}

// The picture the same run draws away from the window, at the window's size.
inline QByteArray Drawn(const PanelTexts& Texts, const TRenderSettings& Settings, QSize Size) {
    auto view = std::make_unique<TDraw3D>();
    view->SetViewSize(Size.width(), Size.height());
    NullHost host;
    DrawPicture(*view, Texts, host, Settings);
    return Bytes(*view);
}

class PanelFixture {
protected:
    std::unique_ptr<TControl_Panel> panel;
    std::vector<int> halts;  // each status the panel would have ended with

    TViewWindow& view() { return panel->viewWindow(); }
    QLineEdit* edit(Field f) { return panel->field(f); }
    QPushButton* startButton() { return panel->findChild<QPushButton*>("Start_Button"); }
    // Start pressed, and the run it starts (on its own thread) done.
    void start() {
        startButton()->click();
        panel->waitForRuns();
    }
    // The fields' texts as they stand.
    PanelTexts texts() {
        PanelTexts t;
        for (const Field f : AllFields) t[f] = edit(f)->text().toStdString();
        return t;
    }

    // A new panel replacing the last one; Show receives its boxes. False
    // when the panel or its view window did not come up on screen.
    template <class F>
    bool openPanel(F Show) {
        panel = std::make_unique<TControl_Panel>();
        halts.clear();
        panel->showBox = std::move(Show);
        panel->halt = [this](int Status) { halts.push_back(Status); };
        return QTest::qWaitForWindowExposed(panel.get()) && QTest::qWaitForWindowExposed(&view());
    }
};
