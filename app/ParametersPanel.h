// The Parameters window beside the control panel: for each letter K N T X
// Y Z the formulas read, a slider between its own from and to in its own
// steps (0 to 1 in steps of 0.01 until changed) and the value's field,
// which takes a number or a constant formula, or nothing: then the letter
// has no value and holds 0. Below the rows, the last run's notes ("t is 0
// here (no value set)") and what a field could not take. It shows itself
// when a run reads a letter it had no row for; the panel's fields and the
// view window are not touched.
#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

#include <array>
#include <string>

#include "Parameters.h"

class QLabel;
class QLineEdit;
class QSlider;

class TParametersPanel : public QWidget {
    Q_OBJECT

public:
    explicit TParametersPanel(QWidget* parent = nullptr);

    // The values set, as a run takes them.
    const TParameters& parameters() const { return values; }
    // Values from elsewhere (a setup file); a slider's range widens to
    // take a value beyond it.
    void setParameters(const TParameters& Parameters);
    // The rows of the letters the formulas read (lower case), the others
    // hidden with their values kept. The window shows itself (without
    // taking the focus) when a letter comes that had no row shown before.
    void showLetters(const std::string& Letters);
    // The last run's notes.
    void setNotes(const QStringList& Notes);

    // A slider's range, and its steps. The slider moves in whole steps
    // from From; To is the last position, even where the steps do not
    // reach it exactly.
    struct TRange {
        double From = 0, To = 1, Step = 0.01;
    };
    TRange range(char Letter) const { return rows[*ParameterIndex(Letter)].Range; }

signals:
    // A value changed: Sliding when a slider moved it, as a drag would
    // (only the latest value's finished picture is wanted), otherwise as
    // Start.
    void changed(bool Sliding);

private:
    struct TRow {
        QLabel* Label = nullptr;
        QLineEdit *From = nullptr, *To = nullptr, *Step = nullptr, *Value = nullptr;
        QSlider* Slider = nullptr;
        TRange Range;
        bool Shown = false;  // in the letters of the last showLetters
    };

    void buildRow(int Index);
    void slid(int Index, int Position);
    void valueEdited(int Index);
    void rangeEdited(int Index);
    void widen(int Index);
    // The slider at the value's position (the nearest step), not moving it.
    void placeSlider(int Index);
    // The texts of the range's fields, as its numbers read.
    void showRange(int Index);
    // Under the rows: the notes, and the refusal of a field's text.
    void showMessages();
    bool eventFilter(QObject* Watched, QEvent* Event) override;

    TParameters values;
    std::array<TRow, ParameterCount> rows;
    QLabel* none = nullptr;      // shown when no formula reads a letter
    QLabel* messages = nullptr;  // notes and refusals
    QStringList notes;
    QString refusal;
};
