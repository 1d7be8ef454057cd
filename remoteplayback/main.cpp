// QXM-Playback: plays back the recordings of the NVRs that Vyra-Client hands over.
// Command line: the quoted path of the NVR list file and a language code.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("QXM-Playback"));
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("QXM-Playback"));
    window.resize(960, 600);
    window.show();
    return QApplication::exec();
}
