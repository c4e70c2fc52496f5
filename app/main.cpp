// The window program: the control panel, which creates the view window.
#include <QApplication>

#include "ControlPanel.h"
#include "Version.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(Title::Application);
    QApplication::setApplicationVersion(VorlaneVersion);
    TControl_Panel Control_Panel;
    return QApplication::exec();
}
