// The Parameters window: it stays away from the classic start, comes with
// the rows of the letters a run reads and its note, and its sliders and
// fields draw the surface as a run with those values draws it outside the
// window; refused texts are said and kept; the values go into setup files
// and come back.
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QTemporaryDir>
#include <QtTest>

#include "ControlPanel.h"
#include "PanelFixture.h"
#include "ParametersPanel.h"
#include "SetupFile.h"
#include "ViewWindow.h"

class TestParametersWindow : public QObject, PanelFixture {
    Q_OBJECT

    QStringList boxes;

    TParametersPanel& parameters() { return panel->parametersPanel(); }
    template <class T>
    T* child(const char* Name) {
        return parameters().findChild<T*>(Name);
    }
    QString notes() { return child<QLabel>("ParameterNotes")->isVisible() ? child<QLabel>("ParameterNotes")->text() : ""; }
    // The picture, once the runs are done, is what a run of the fields and
    // the window's settings with these values draws.
    bool drawnWith(const TParameters& Values) {
        panel->waitForRuns();
        TRenderSettings settings = view().renderSettings();
        settings.Parameters = Values;
        const TDraw3D& v = view().view();
        return Bytes(v) == Drawn(texts(), settings, {v.ViewWidth(), v.ViewHeight()});
    }
    static TParameters Values(std::initializer_list<std::pair<const char*, const char*>> Given) {
        TParameters p;
        for (const auto& [letter, text] : Given) SetParameter(p, letter, text);
        return p;
    }
    void typeValue(const char* Field, const QString& Text) {
        QLineEdit* field = child<QLineEdit>(Field);
        field->setFocus();
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Delete);
        QTest::keyClicks(field, Text);
        QTest::keyClick(field, Qt::Key_Return);
    }

private slots:
    void init() {
        boxes.clear();
        QVERIFY(openPanel([this](QWidget*, const QString& Title, const QString& Text) { boxes << Title + ": " + Text; }));
    }
    void cleanup() { panel.reset(); }

    // The classic panel starts and draws as it always has: no Parameters window.
    void theClassicRunHasNoParametersWindow() {
        start();
        QVERIFY(!parameters().isVisible());
        QVERIFY(drawnWith({}));
        QCOMPARE(notes(), QString());
    }

    // A run reading t shows t's row and the note, and draws t as 0.
    void aLetterReadShowsItsRowAndNote() {
        edit(Field::RovZ)->setText("t*2*sin(s)");
        start();
        QVERIFY(parameters().isVisible());
        QVERIFY(child<QSlider>("SliderT")->isVisible());
        QVERIFY(!child<QSlider>("SliderK")->isVisible());
        QCOMPARE(notes(), QString("t is 0 here (no value set)"));
        QCOMPARE(boxes, QStringList{});
        QVERIFY(drawnWith({}));
        QCOMPARE(child<QLineEdit>("FromT")->text(), QString("0"));
        QCOMPARE(child<QLineEdit>("ToT")->text(), QString("1"));
        QCOMPARE(child<QLineEdit>("StepT")->text(), QString("0.01"));
        // Closed, it stays closed for the same letters, and comes back with a new one.
        parameters().close();
        start();
        QVERIFY(!parameters().isVisible());
        edit(Field::RovX)->setText("sin(r)*(4+k+2*cos(s))");
        start();
        QVERIFY(parameters().isVisible());
        // x(r,s) is read first.
        QCOMPARE(notes(), QString("k is 0 here (no value set)\nt is 0 here (no value set)"));
    }

    // A slider's steps are the values typed: 37 steps of 0.01 are 0.37,
    // and the picture is the run at t = 0.37; a burst of moves leaves the
    // latest value's picture.
    void aSliderDrawsItsValue() {
        edit(Field::RovZ)->setText("t*2*sin(s)");
        start();
        QSlider* slider = child<QSlider>("SliderT");
        QCOMPARE(slider->maximum(), 100);
        for (int step : {5, 12, 20, 37}) slider->setValue(step);
        QCOMPARE(child<QLineEdit>("ValueT")->text(), QString("0.37"));
        QVERIFY(drawnWith(Values({{"t", "0.37"}})));
        QCOMPARE(notes(), QString());
        slider->setValue(100);
        QCOMPARE(child<QLineEdit>("ValueT")->text(), QString("1"));
        QVERIFY(drawnWith(Values({{"t", "1"}})));
    }

    // A typed value draws as Start; beyond the slider it widens the range
    // to a whole step past it; a refused text is said below the rows, kept,
    // and draws nothing new; an empty field takes the value away.
    void typedValuesAndRanges() {
        edit(Field::RovZ)->setText("t*2*sin(s)");
        start();
        typeValue("ValueT", "pi/2");
        QVERIFY(drawnWith(Values({{"t", "pi/2"}})));
        QCOMPARE(child<QLineEdit>("ToT")->text(), QString("1.58"));
        QCOMPARE(child<QSlider>("SliderT")->value(), 157);

        const QByteArray before = Bytes(view().view());
        typeValue("ValueT", "pi/x");
        panel->waitForRuns();
        QCOMPARE(notes(), QString("The value of t must be a number or a constant formula such as pi/4, not \"pi/x\""));
        QCOMPARE(child<QLineEdit>("ValueT")->text(), QString("pi/x"));
        QCOMPARE(parameters().parameters(), Values({{"t", "pi/2"}}));
        QCOMPARE(Bytes(view().view()), before);

        typeValue("StepT", "0");
        QVERIFY(notes().startsWith("t: the slider goes from a number below its to"));
        typeValue("StepT", "0.5");
        typeValue("ToT", "3");
        QCOMPARE(notes(), QString());
        QCOMPARE(child<QSlider>("SliderT")->maximum(), 6);
        child<QSlider>("SliderT")->setValue(5);
        QVERIFY(drawnWith(Values({{"t", "2.5"}})));

        typeValue("ValueT", "");
        QVERIFY(drawnWith({}));
        QCOMPARE(notes(), QString("t is 0 here (no value set)"));
    }

    // Save Setup writes the values, Open Setup brings them back (and a
    // file without them keeps those set).
    void setupFilesKeepTheValues() {
        QTemporaryDir dir;
        edit(Field::RovZ)->setText("t*2*sin(s)+n");
        start();
        typeValue("ValueT", "0.25");
        typeValue("ValueN", "-1");
        panel->waitForRuns();
        const QString path = dir.filePath("p.json");
        QCOMPARE(panel->saveSetup(path), QString());
        TSetup setup;
        QCOMPARE(ReadSetupFile(path.toStdString(), setup), std::nullopt);
        QCOMPARE(setup.Parameters[1], std::optional<std::string>("-1"));
        QCOMPARE(setup.Parameters[2], std::optional<std::string>("0.25"));

        typeValue("ValueT", "0.75");
        panel->waitForRuns();
        QVERIFY(panel->openSetup(path));
        QCOMPARE(child<QLineEdit>("ValueT")->text(), QString("0.25"));
        QCOMPARE(child<QSlider>("SliderT")->value(), 25);
        QVERIFY(drawnWith(Values({{"t", "0.25"}, {"n", "-1"}})));
    }
};

QTEST_MAIN(TestParametersWindow)
#include "test_parameters_window.moc"
