// The run's host in the window program: the view window shows the picture,
// the panel's boxes the messages, with their detail, and the field to
// correct takes the focus. Private to the panel: ControlPanel.cpp only.
#pragma once

#include <QLineEdit>
#include <QProgressDialog>
#include <QString>
#include <QStringList>

#include <string>
#include <string_view>

#include "ControlPanel.h"
#include "Explanation.h"
#include "Turning.h"
#include "ViewWindow.h"

// The run's view of the windows.
class TControl_Panel::Host : public RunHost {
public:
    explicit Host(TControl_Panel& Panel) : panel(Panel) {}

    // Whether the run shows its picture as it grows or only once it ends.
    bool progressive = true;
    // Whether the run showed a box.
    bool said = false;
    // What the run noted, for the Parameters window once it ended.
    QStringList notes;

    void Note(const std::string& Text) override { notes.append(QString::fromStdString(Text)); }

    void RepaintView() override {
        showView();
        if (progressive)
            panel.Draw3D->repaintPicture();
    }

    void Tell(const TRunMessage& Message) override {
        // A number field is refused before the run touches the view; any
        // other message leaves the view as the run made it: shown.
        const bool numberField = Message.Kind == TRunMessage::Error && Message.BadField && !Message.Place;
        if (!numberField)
            showView();
        if (Message.Kind == TRunMessage::Fault)
            return fault(Message);
        if (Message.Place)
            return formulaError(Message);
        box(Title::ErrorBox, Message.Text, QString::fromStdString(ExplanationOf(Message)));
        if (Message.BadField)
            focus(*Message.BadField)->selectAll();
    }

    // What an export's run says: the same boxes, but the view's picture is
    // not the export's (a run of the window may be painting it meanwhile),
    // so it is neither shown nor taken for a run's that said something.
    void TellOfExport(const TRunMessage& Message) {
        exporting = true;
        Tell(Message);
        exporting = false;
    }

private:
    bool exporting = false;

    // The message stays the box's text; what it means, in which formula and
    // where in it, and what to do is its second line. The field shows the
    // offending part selected; the colour formula c(r,s) is in no field.
    void formulaError(const TRunMessage& Message) {
        const TFormulaPlace& Place = *Message.Place;
        const QByteArray text = QByteArray::fromStdString(Place.Text);
        box(Title::ErrorBox, Message.Text, QString::fromStdString(ExplanationOf(Message)));
        if (Place.ColorFormula)
            return;
        if (Place.R && Place.S)
            return focus(Place.Formula)->selectAll();
        const TFormulaSpot spot = Place.Spot.value_or(TFormulaSpot{0, Place.Text.size()});
        const auto offset = static_cast<qsizetype>(spot.Offset);
        const qsizetype first = QString::fromUtf8(text.left(offset)).size();
        const qsizetype length = QString::fromUtf8(text.mid(offset, static_cast<qsizetype>(spot.Length))).size();
        QLineEdit* edit = focus(Place.Formula);
        if (length > 0)
            edit->setSelection(first, length);
        else
            edit->setCursorPosition(first);
    }

    // A fault's text, its cause the second line, the field to correct selected.
    void fault(const TRunMessage& Message) {
        box(Title::Application, Message.Text, QString::fromStdString(ExplanationOf(Message)));
        if (Message.BadField)
            focus(*Message.BadField)->selectAll();
    }

    void showView() {
        if (!panel.Draw3D->isVisible())
            panel.Draw3D->show();
    }

    void box(const char* Title, const std::string& Text, const QString& Detail) {
        if (!exporting) {
            said = true;
            panel.Draw3D->repaintPicture();
        }
        panel.Draw3D->stopTurning();
        panel.showBox(&panel, Title, QString::fromStdString(Text), Detail);
    }

    // The field to correct, with the focus; the panel shown if it was closed.
    QLineEdit* focus(Field f) {
        if (!panel.isVisible())
            panel.showPanel();
        QLineEdit* edit = panel.field(f);
        edit->setFocus(Qt::OtherFocusReason);
        return edit;
    }

    TControl_Panel& panel;
};

// The export worker's host on the window's thread: an export shows no
// picture, and what its run says goes to the panel's boxes once it ended.
class TControl_Panel::ExportHost : public RunHost {
public:
    explicit ExportHost(TControl_Panel& Panel) : panel(Panel) {}
    void RepaintView() override {}
    void Tell(const TRunMessage& Message) override {
        if (panel.progressBox)
            panel.progressBox->hide();
        panel.host->TellOfExport(Message);
    }
    void Note(const std::string& Text) override { panel.host->Note(Text); }

private:
    TControl_Panel& panel;
};
