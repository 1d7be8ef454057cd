// Vyra-Client: the video surveillance client.
#include "app/VyraClientApp.h"
#include "sdk/vyrasite/SimControl.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vyra-Client"));
    // The simulated cameras answer their CGIs on their own loopback ports, as real ones would.
    vyrasim::SimControl::ServeCameraCgis();
    if (!vyra::theApp.InitInstance()) {
        vyrasim::SimControl::StopCameraCgis();
        return vyra::theApp.StartupExitCode();
    }
    const int code = QApplication::exec();
    vyra::theApp.ExitInstance();
    vyrasim::SimControl::StopCameraCgis();
    return code;
}
