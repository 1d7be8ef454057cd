// Vyra-Client: the video surveillance client.
#include "app/VyraClientApp.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vyra-Client"));
    if (!vyra::theApp.InitInstance())
        return vyra::theApp.StartupExitCode();
    const int code = QApplication::exec();
    vyra::theApp.ExitInstance();
    return code;
}
