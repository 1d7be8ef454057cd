// QXM-Playback: plays back the recordings of the NVRs that Vyra-Client hands over.
// Command line: the path of the NVR list file and a language code.
#include "platform/core/IniFile.h"
#include "platform/core/SingleInstance.h"
#include "platform/ui/MessageBox.h"
#include "remoteplayback/QXMClientPBDlg.h"
#include "sdk/playctl/NvrPlaybackCtrl.h"

#include <QApplication>
#include <QDir>
#include <QSocketNotifier>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace {

QString ProductFromBrand(const QString& folder)
{
    const vyra::IniFile brand(folder + QStringLiteral("Brand.ini"));
    const QString product
        = brand.GetString(QStringLiteral("Brand"), QStringLiteral("Product"), QString(), 260);
    return product.isEmpty() ? QStringLiteral("QXM-Client") : product;
}

// Test hook: choose the first NVR, check its first camera, play, save a grab of the window once
// a picture shows, and exit.
void ArmScreenshot(CQXMClientPBDlg& window, CNvrPlaybackCtrl& control, const QString& png)
{
    QObject::connect(&control, &CNvrPlaybackCtrl::CamerasListed, &control, [&control] {
        if (control.CameraCount() > 0) {
            control.CheckCamera(0, true);
            control.Play();
        }
    });
    QObject::connect(&control, &CNvrPlaybackCtrl::PictureShown, &control, [&window, png] {
        // Let a few more frames and the clock arrive before the grab.
        QTimer::singleShot(600, &window, [&window, png] {
            const bool saved = window.grab().save(png);
            QCoreApplication::exit(saved ? 0 : 1);
        });
    });
    QTimer::singleShot(0, &window, [&window] { window.OnSelectNvr(CQXMClientPBDlg::kFirstNvrId); });
    QTimer::singleShot(30000, &window, [] { QCoreApplication::exit(3); });
}

int g_termPipe[2] = { -1, -1 };

void OnTerm(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_termPipe[1], &byte, 1);
}

// Vyra-Client ends the copy it started when its user changes: on SIGTERM the program leaves its
// loops, so the window goes the ordinary way and the control logs out of its NVR.
void QuitOnTerm(QObject* owner)
{
    if (::pipe2(g_termPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    auto* notifier = new QSocketNotifier(g_termPipe[0], QSocketNotifier::Read, owner);
    QObject::connect(notifier, &QSocketNotifier::activated, owner, [] {
        char byte;
        while (::read(g_termPipe[0], &byte, 1) > 0) { }
        QCoreApplication::exit(0);
    });
    struct sigaction action { };
    action.sa_handler = OnTerm;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("QXM-Playback"));
    QApplication::setApplicationVersion(QStringLiteral("1.1.3.3"));
    const QStringList args = QApplication::arguments();
    const QString folder = QApplication::applicationDirPath() + QLatin1Char('/');
    const QString product = ProductFromBrand(folder);
    if (args.size() < 3 || args[1].size() > 259 || args[2].size() > 15) {
        vyra::MessageBox::Show(nullptr,
            QStringLiteral("Usage: QXM-Playback <NVR list file> <language code>\n"
                           "(the path at most 259 characters, the code at most 15)"),
            vyra::MB_OK | vyra::MB_ICONWARNING, product);
        return 2;
    }
    // Vyra-Client asks this name to tell whether a copy runs; a copy started by hand while
    // another runs simply goes on without it.
    vyra::SingleInstance instance;
    instance.Acquire(QStringLiteral("QXM-Playback"));

    QuitOnTerm(&app);

    CNvrPlaybackCtrl control;
    CQXMClientPBDlg window(&control, args[1], args[2], product);
    const QByteArray shot = qgetenv("VYRA_QXM_SHOT");
    if (!shot.isEmpty())
        ArmScreenshot(window, control, QString::fromLocal8Bit(shot));
    window.show();
    return QApplication::exec();
}
