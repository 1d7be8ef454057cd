// Regenerates the golden ribbon dumps of tests/mainframe after a deliberate change of the
// ribbon tables:
//
//   build-test/bin/vyra-ribbon-dump tests/data/mainframe
//
// writes ribbon_administrator.txt and ribbon_operator.txt into that folder: the ribbon of a
// frame built for an administrator and for an operator whose every permission flag is set,
// after one idle update, with no playback program installed. Review the diff before
// committing it; the tests never write these files.
#include "accounts/UACManager.h"
#include "mainframe/MainFrame.h"
#include "mainframe/PlaybackProgram.h"
#include "platform/ui/DockingPaneManager.h"
#include "platform/ui/RibbonBar.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace {

bool WriteDump(const QString& folder, const QString& name, const QString& user, int grade)
{
    g_AccountList.clear();
    auto account = std::make_unique<CAccount>(user, QStringLiteral("pw"), grade);
    for (const auto& authority : account->Authorities())
        authority->SetAllowed(1);
    g_AccountList.push_back(std::move(account));
    if (!g_UACManager.SetCurrentUser(user)) {
        std::fprintf(stderr, "cannot make %s the current user\n", qPrintable(user));
        return false;
    }
    auto frame = std::make_unique<vyra::CMainFrame>();
    if (!frame->Create()) {
        std::fprintf(stderr, "the main frame was not created\n");
        return false;
    }
    frame->GetRibbonBar()->SetIdleUpdateInterval(0);
    frame->GetRibbonBar()->RunIdleUpdate();
    QFile f(folder + QLatin1Char('/') + name);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(f.fileName()));
        return false;
    }
    f.write(frame->GetRibbonBar()->Dump().toUtf8());
    std::printf("%s\n", qPrintable(f.fileName()));
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder of the golden files>\n", argv[0]);
        return 2;
    }
    // Nothing of the user's own settings may reach the dump: a private HOME and XDG tree.
    static QTemporaryDir home(QDir::tempPath() + QStringLiteral("/vyra-ribbon-dump-XXXXXX"));
    for (const char* var :
        { "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR" })
        setenv(var, home.path().toUtf8().constData(), 1);
    if (!getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    // Absolute now: making the frame changes the current folder to the program folder.
    const QString folder = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
    vyra::DockingPaneManager::SetLayoutFolder(home.path());
    SetPlaybackProgramCheck([] { return false; });
    const bool ok = WriteDump(folder, QStringLiteral("ribbon_administrator.txt"),
                        QStringLiteral("admin"), kGradeAdministrator)
        && WriteDump(folder, QStringLiteral("ribbon_operator.txt"), QStringLiteral("operator"),
            kGradeOperator);
    g_AccountList.clear();
    return ok ? 0 : 1;
}
