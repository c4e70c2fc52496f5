// Help → Formulas: the formula language's reference in a window of its own
// beside the panel and the view, not modal, so that formulas can be typed
// while it is open.
#pragma once

class QWidget;

// The reference window, made a child of Parent's window (closed with it),
// not yet shown.
QWidget* MakeFormulaDialog(QWidget* Parent);
