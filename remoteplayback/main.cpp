// QXM-Playback: plays back the recordings of the NVRs that Vyra-Client hands over.
// Command line: the path of the NVR list file and a language code.
#include "platform/core/IniFile.h"
#include "platform/core/SingleInstance.h"
#include "platform/ui/MessageBox.h"
#include "remoteplayback/QXMClientPBDlg.h"
#include "sdk/playctl/NvrPlaybackCtrl.h"

#include <QApplication>
#include <QDir>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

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

    CNvrPlaybackCtrl control;
    CQXMClientPBDlg window(&control, args[1], args[2], product);
    const QByteArray shot = qgetenv("VYRA_QXM_SHOT");
    if (!shot.isEmpty())
        ArmScreenshot(window, control, QString::fromLocal8Bit(shot));
    window.show();
    return QApplication::exec();
}
