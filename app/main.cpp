// The window program: the control panel, which creates the view window.
#include <QApplication>
#include <QIcon>
#include <QSocketNotifier>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ControlPanel.h"
#include "EndSignals.h"
#include "Version.h"

namespace {

constexpr const char* Advice =
    "vorlane: there is no display to open the windows on.\n"
    "To draw a picture without windows, use vorlane-render:\n"
    "    vorlane-render -o torus.png\n"
    "To run the window program without a screen, give it a virtual one:\n"
    "    xvfb-run vorlane\n";

// Whether the toolkit has a display to use: an X or Wayland display, or a
// platform chosen on the command line or in the environment.
bool DisplayGiven(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "-platform") == 0 || std::strncmp(argv[i], "-platform=", 10) == 0) return true;
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        if (const char* value = std::getenv(name); value && *value) return true;
    return false;
}

// A display that is named but cannot be reached ends the toolkit's start
// with a fatal message: the advice follows it instead of an abort.
void AdviseOnFatal(QtMsgType Type, const QMessageLogContext&, const QString& Message) {
    std::fprintf(stderr, "%s\n", qPrintable(Message));
    if (Type == QtFatalMsg) {
        std::fputs(Advice, stderr);
        std::_Exit(1);
    }
}

}  // namespace

int main(int argc, char* argv[]) {
    if (!DisplayGiven(argc, argv)) {
        std::fputs(Advice, stderr);
        return 1;
    }
    const QtMessageHandler toolkit = qInstallMessageHandler(AdviseOnFatal);
    QApplication app(argc, argv);
    qInstallMessageHandler(toolkit);
    QApplication::setApplicationName(Title::Application);
    QApplication::setApplicationVersion(VorlaneVersion);
    // The installed desktop entry and icon go by this id.
    QGuiApplication::setDesktopFileName(VorlaneAppId);
    QApplication::setWindowIcon(QIcon::fromTheme(VorlaneAppId));
    // Ctrl+C, SIGTERM and SIGHUP cancel an export in progress, which removes
    // what it had written, and end the program as they would have.
    CancelOnEndSignals();
    QSocketNotifier ended(EndSignalNotifier(), QSocketNotifier::Read);
    QObject::connect(&ended, &QSocketNotifier::activated, [] { QCoreApplication::exit(128 + EndSignal()); });
    int status = 0;
    {
        TControl_Panel Control_Panel;
        status = QApplication::exec();
    }
    if (const int signal = EndSignal()) EndBySignal(signal);
    return status;
}
