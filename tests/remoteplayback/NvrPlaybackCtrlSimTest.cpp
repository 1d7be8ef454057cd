// The real playback control against the simulator's demo NVRs: each family logs in with the
// site type it takes (the second family refuses type 20 with -4 and is asked again as 28),
// lists today's cameras and plays one into a picture with its clock; every image lock is
// released; closing the connection calls De_Si. In the program's window an export refuses the
// choice of another NVR and the close until it ends.
#include "sdk/playctl/NvrPlaybackCtrl.h"

#include "platform/core/Trace.h"
#include "platform/core/Waits.h"
#include "platform/ui/MessageBox.h"
#include "remoteplayback/PlaybackStrings.h"
#include "remoteplayback/QXMClientPBDlg.h"
#include "sdk/vyrasite/SimControl.h"
#include "tests/common/TestEnv.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <thread>

namespace {

bool NotBlack(const QImage& image)
{
    long long sum = 0;
    for (int y = 0; y < image.height(); y += 4)
        for (int x = 0; x < image.width(); x += 4)
            sum += qGray(image.pixel(x, y));
    return sum > 0;
}

int Count(const std::vector<std::string>& log, const std::string& prefix)
{
    return int(std::count_if(
        log.begin(), log.end(), [&](const std::string& s) { return s.rfind(prefix, 0) == 0; }));
}

// Every image lock the control took was released, with held cookies only.
void ExpectLocksBalanced(const char* when)
{
    const vyrasim::LockStats s = vyrasim::SimControl::GetLockStats();
    EXPECT_GT(s.locks, 0) << when;
    EXPECT_EQ(s.unlocks, s.locks) << when;
    EXPECT_EQ(s.outstanding, 0) << when;
    EXPECT_EQ(s.badUnlocks, 0) << when;
    EXPECT_EQ(s.badCookies, 0) << when;
}

// The port of a test's own that "S-NVR East" is named by and serves its exports on: the client
// on the demo world may hold the NVR's own port.
int ExportPort()
{
    return vyrasim::SimControl::ServeExportsOnOwnPort("127.0.0.1:18000");
}

bool WaitForPicture(CNvrPlaybackCtrl& ctrl)
{
    return vyra::WaitPumping(
        [&] {
            vyrasim::SimControl::AdvanceClock(40);
            return ctrl.HasPicture() && NotBlack(ctrl.Picture());
        },
        20000);
}

} // namespace

TEST(NvrPlaybackCtrlSim, EachFamilyLogsInListsItsCamerasAndPlays)
{
    struct Case {
        int port;
        int siteType;
        int refusals; // Cr_Si calls before the one that connects
    };
    const Case cases[] = { { 1095, 20, 0 }, { 18000, 28, 1 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.port);
        vyrasim::SimControl::Reset();
        // Noon today: both NVRs have recorded this morning (the second one from 06:00).
        vyrasim::SimControl::UseManualClock(
            QDateTime(QDate::currentDate(), QTime(12, 0)).toMSecsSinceEpoch());
        {
            CNvrPlaybackCtrl ctrl;
            ctrl.resize(800, 500);
            ctrl.Invoke(1,
                { QStringLiteral("127.0.0.1"), c.port, QStringLiteral("admin"),
                    QStringLiteral("admin") });
            ctrl.Invoke(7, {});
            ASSERT_TRUE(vyra::WaitPumping([&] { return ctrl.CameraCount() > 0; }, 20000));
            EXPECT_TRUE(ctrl.IsConnected());
            EXPECT_EQ(ctrl.SiteType(), c.siteType);
            EXPECT_EQ(Count(vyrasim::SimControl::CallLogText(), "Cr_Si"), c.refusals + 1);
            ctrl.CheckCamera(0, true);
            ctrl.Play();
            ASSERT_TRUE(vyra::WaitPumping(
                [&] {
                    vyrasim::SimControl::AdvanceClock(40);
                    return ctrl.HasPicture();
                },
                20000));
            EXPECT_TRUE(NotBlack(ctrl.Picture()));
            auto* clock = ctrl.findChild<QLabel*>(QStringLiteral("Clock"));
            ASSERT_TRUE(clock);
            EXPECT_TRUE(vyra::WaitPumping(
                [&] {
                    vyrasim::SimControl::AdvanceClock(40);
                    return !clock->text().isEmpty();
                },
                5000));
            ExpectLocksBalanced("playing");
            vyrasim::SimControl::ClearCallLog();
            ctrl.Invoke(10, {});
            EXPECT_FALSE(ctrl.IsConnected());
        }
        EXPECT_EQ(Count(vyrasim::SimControl::CallLogText(), "De_Si"), 1);
        ExpectLocksBalanced("closed");
    }
    vyrasim::SimControl::Reset();
}

TEST(NvrPlaybackCtrlSim, TwoByTwoPlaysUpToFourCheckedCamerasTogether)
{
    vyrasim::SimControl::Reset();
    vyrasim::SimControl::UseManualClock(
        QDateTime(QDate::currentDate(), QTime(12, 0)).toMSecsSinceEpoch());
    {
        CNvrPlaybackCtrl ctrl;
        ctrl.resize(800, 500);
        ctrl.show(); // pictures are fitted to the laid-out pane
        ctrl.Login(
            QStringLiteral("127.0.0.1"), 1095, QStringLiteral("admin"), QStringLiteral("admin"));
        ctrl.Refresh();
        ASSERT_TRUE(vyra::WaitPumping([&] { return ctrl.CameraCount() >= 2; }, 20000));
        ctrl.CheckCamera(0, true);
        ctrl.CheckCamera(1, true);
        // One picture: only the first checked camera plays.
        ctrl.Play();
        EXPECT_EQ(ctrl.PlayingCount(), 1);
        // The "2x2" button starts the running playback again with both cameras.
        auto* quad = ctrl.findChild<QPushButton*>(QStringLiteral("Layout"));
        ASSERT_NE(quad, nullptr);
        quad->click();
        EXPECT_EQ(ctrl.PlayingCount(), 2);
        const auto quarterLit = [&](int i) {
            const QImage p = ctrl.Picture();
            const QRect q(
                (i % 2) * p.width() / 2, (i / 2) * p.height() / 2, p.width() / 2, p.height() / 2);
            return NotBlack(p.copy(q));
        };
        ASSERT_TRUE(vyra::WaitPumping(
            [&] {
                vyrasim::SimControl::AdvanceClock(40);
                return ctrl.HasPicture() && quarterLit(0) && quarterLit(1);
            },
            20000));
        EXPECT_FALSE(quarterLit(2));
        EXPECT_FALSE(quarterLit(3));
        EXPECT_EQ(ctrl.Picture().size(), QSize(1280, 720));
        ExpectLocksBalanced("2x2");
        const auto log = vyrasim::SimControl::CallLogText();
        EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const std::string& s) {
            return s.find("Play(") == 0 && s.find("0&1") != s.npos;
        })) << "both slots open in one playback";
        ctrl.grab().save(vyra::test::ShotsDir() + QStringLiteral("/qxm-playback-2x2.png"));
    }
    vyrasim::SimControl::Reset();
}

TEST(NvrPlaybackCtrlSim, ExportOfTheSecondFamilyWritesNumberedFiles)
{
    vyrasim::SimControl::Reset();
    vyrasim::SimControl::UseManualClock(
        QDateTime(QDate::currentDate(), QTime(12, 0)).toMSecsSinceEpoch());
    const QString folder = vyra::test::MakeTempDir(QStringLiteral("pb-export"));
    const int port = ExportPort();
    ASSERT_GT(port, 0);
    {
        CNvrPlaybackCtrl ctrl;
        EXPECT_FALSE(ctrl.Export(folder)) << "not connected";
        ctrl.Login(
            QStringLiteral("127.0.0.1"), port, QStringLiteral("admin"), QStringLiteral("admin"));
        ctrl.Refresh();
        ASSERT_TRUE(vyra::WaitPumping([&] { return ctrl.CameraCount() > 0; }, 20000));
        EXPECT_FALSE(ctrl.Export(folder)) << "no camera checked";
        ctrl.CheckCamera(0, true);
        int done = -1;
        QObject::connect(&ctrl, &CNvrPlaybackCtrl::ExportDone, [&](int files) { done = files; });
        ASSERT_TRUE(ctrl.Export(folder));
        EXPECT_NE(ctrl.IsBusy(), 0);
        EXPECT_FALSE(ctrl.Export(folder)) << "one export at a time";
        ASSERT_TRUE(vyra::WaitPumping([&] { return done >= 0; }, 30000));
        EXPECT_EQ(ctrl.IsBusy(), 0);
        const QStringList files = QDir(folder).entryList(QDir::Files, QDir::Name);
        ASSERT_GT(done, 0);
        EXPECT_EQ(files.size(), done);
        for (const QString& f : files)
            EXPECT_TRUE(f.section(QLatin1Char('.'), 0, 0).toInt() > 0) << f.toStdString();
        ctrl.Invoke(10, {});
    }
    vyrasim::SimControl::Reset();
}

// Export from the button into the folder it offers (the operator's documents), twice: no file is
// ever replaced. The operator's own "1.avi" and the first export's files keep their bytes; each
// export's files take the next free name of their number ("1 (2).avi", "1 (3).avi").
TEST(NvrPlaybackCtrlSim, ExportIntoAFolderReplacesNoFile)
{
    vyrasim::SimControl::Reset();
    vyrasim::SimControl::UseManualClock(
        QDateTime(QDate::currentDate(), QTime(12, 0)).toMSecsSinceEpoch());
    const QString docs = vyra::test::MakeTempDir(QStringLiteral("pb-export-docs"));
    qputenv("VYRA_DOCUMENTS_DIR", QFile::encodeName(docs));
    const QByteArray own = "the operator's own picture";
    {
        QFile f(docs + QStringLiteral("/1.avi"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(own);
    }
    const int port = ExportPort();
    ASSERT_GT(port, 0);
    auto contents = [&] {
        std::map<QString, QByteArray> files;
        for (const QString& name : QDir(docs).entryList(QDir::Files | QDir::Hidden)) {
            QFile f(docs + QLatin1Char('/') + name);
            EXPECT_TRUE(f.open(QIODevice::ReadOnly));
            files[name] = f.readAll();
        }
        return files;
    };
    {
        CNvrPlaybackCtrl ctrl;
        ctrl.Login(
            QStringLiteral("127.0.0.1"), port, QStringLiteral("admin"), QStringLiteral("admin"));
        ctrl.Refresh();
        ASSERT_TRUE(vyra::WaitPumping([&] { return ctrl.CameraCount() > 0; }, 20000));
        ctrl.CheckCamera(0, true);
        auto* button = ctrl.findChild<QPushButton*>(QStringLiteral("Export"));
        ASSERT_TRUE(button);
        int done = -1;
        QObject::connect(&ctrl, &CNvrPlaybackCtrl::ExportDone, [&](int files) { done = files; });
        // Takes the folder the dialog offers.
        QTimer accept;
        QObject::connect(&accept, &QTimer::timeout, [] {
            if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
                dialog->selectFile(dialog->directory().absolutePath());
                static_cast<QDialog*>(dialog)->accept(); // QFileDialog hides it
            }
        });
        accept.start(20);
        std::vector<std::map<QString, QByteArray>> after;
        std::vector<int> written;
        for (int round = 0; round < 2; ++round) {
            done = -1;
            button->click();
            ASSERT_TRUE(vyra::WaitPumping([&] { return done >= 0; }, 30000)) << round;
            ASSERT_GT(done, 1) << round;
            written.push_back(done);
            after.push_back(contents());
        }
        EXPECT_EQ(after[1].size(), size_t(1 + written[0] + written[1]));
        EXPECT_EQ(after[1][QStringLiteral("1.avi")], own);
        for (const auto& [name, bytes] : after[0])
            EXPECT_EQ(after[1][name], bytes) << name.toStdString() << " replaced";
        for (const char* name : { "1 (2).avi", "1 (3).avi", "2.avi", "2 (2).avi" })
            EXPECT_EQ(after[1].count(QString::fromLatin1(name)), 1u) << name;
        ctrl.Invoke(10, {});
    }
    qunsetenv("VYRA_DOCUMENTS_DIR");
    vyrasim::SimControl::Reset();
}

// QXM-Playback's window with the real control: "S-NVR East" plays and exports; while the export
// runs, choosing "VU-RAD Main" from the menu shows message 103 and touches no connection, and the
// window stays open; once it ends the choice logs in to the other NVR, which plays too. Every
// image lock is released and closing the window calls De_Si.
TEST(NvrPlaybackCtrlSim, WindowRefusesAnotherNvrWhileAnExportRuns)
{
    vyrasim::SimControl::Reset();
    vyrasim::SimControl::UseManualClock(
        QDateTime(QDate::currentDate(), QTime(12, 0)).toMSecsSinceEpoch());
    const QString dir = vyra::test::MakeTempDir(QStringLiteral("pb-window"));
    const QString list = dir + QStringLiteral("/playback_info.ini");
    const int port = ExportPort();
    ASSERT_GT(port, 0);
    {
        QFile f(list);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[PlaybackInfo]\r\nCount=2\r\nNVR1=VU-RAD Main,127.0.0.1,1095,admin,admin\r\n"
                "NVR2=S-NVR East,127.0.0.1,"
            + QByteArray::number(port) + ",admin,admin\r\n");
    }
    vyra::MessageBox::SetAutoAnswer(vyra::IDOK);
    vyra::MessageBox::ClearShownTexts();
    QStringList traces;
    vyra::SetTraceSink([&traces](const QString& line) { traces << line; });
    {
        CNvrPlaybackCtrl ctrl;
        CQXMClientPBDlg w(
            &ctrl, list, QStringLiteral("en-us"), QStringLiteral("Vyra"), QRect(0, 0, 1280, 800));
        w.show();
        QAction* east = nullptr;
        QAction* main = nullptr;
        for (QAction* a : w.NvrMenu()->actions())
            (a->text() == QStringLiteral("S-NVR East") ? east : main) = a;
        ASSERT_TRUE(east && main);
        EXPECT_EQ(east->data().toInt(), CQXMClientPBDlg::kFirstNvrId); // names in UTF-16 order

        east->trigger();
        ASSERT_TRUE(vyra::WaitPumping([&] { return ctrl.CameraCount() > 0; }, 20000));
        EXPECT_EQ(ctrl.SiteType(), 28);
        ctrl.CheckCamera(0, true);
        ctrl.Play();
        ASSERT_TRUE(WaitForPicture(ctrl));

        int exported = -1;
        QObject::connect(
            &ctrl, &CNvrPlaybackCtrl::ExportDone, [&](int files) { exported = files; });
        ASSERT_TRUE(ctrl.Export(dir + QStringLiteral("/export")));
        vyrasim::SimControl::ClearCallLog();
        main->trigger();
        EXPECT_EQ(vyra::MessageBox::ShownTexts().value(0), vyra::playback::PlaybackString(103, 9));
        EXPECT_TRUE(traces.join(QString()).contains(QStringLiteral("RemotePB Detect: 1")));
        EXPECT_EQ(Count(vyrasim::SimControl::CallLogText(), "Cr_Si"), 0);
        EXPECT_EQ(Count(vyrasim::SimControl::CallLogText(), "De_Si"), 0);
        EXPECT_TRUE(ctrl.IsConnected());
        EXPECT_EQ(ctrl.SiteType(), 28) << "still on S-NVR East";
        EXPECT_FALSE(w.close()) << "an export runs";
        EXPECT_TRUE(w.isVisible());
        EXPECT_EQ(vyra::MessageBox::ShownTexts().size(), 2);

        ASSERT_TRUE(vyra::WaitPumping([&] { return exported >= 0; }, 30000));
        EXPECT_GT(exported, 0);
        EXPECT_EQ(QDir(dir + QStringLiteral("/export")).entryList(QDir::Files).size(), exported);
        ExpectLocksBalanced("after the export");

        main->trigger();
        EXPECT_EQ(Count(vyrasim::SimControl::CallLogText(), "De_Si"), 1) << "East closed";
        ASSERT_TRUE(vyra::WaitPumping([&] { return ctrl.CameraCount() > 0; }, 20000));
        EXPECT_EQ(ctrl.SiteType(), 20);
        ctrl.CheckCamera(0, true);
        ctrl.Play();
        ASSERT_TRUE(WaitForPicture(ctrl));
        ExpectLocksBalanced("on VU-RAD Main");

        EXPECT_TRUE(w.close());
        EXPECT_EQ(Count(vyrasim::SimControl::CallLogText(), "De_Si"), 2);
        EXPECT_FALSE(ctrl.IsConnected());
    }
    EXPECT_EQ(Count(vyrasim::SimControl::CallLogText(), "De_Si"), 2) << "closed once";
    ExpectLocksBalanced("closed");
    EXPECT_EQ(vyra::MessageBox::ShownTexts().size(), 2);
    vyra::SetTraceSink({});
    vyra::MessageBox::SetAutoAnswer(0);
    vyrasim::SimControl::Reset();
}

// An NVR that never answers (its connect waits for the engine's whole connect time): choosing
// another NVR, or closing the window, while that connect runs ends it at once; the window never
// stops answering for it. (Should the wait hang, a watchdog lets the engine's time run out, so
// the test fails rather than hangs.)
TEST(NvrPlaybackCtrlSim, ChoiceOrCloseDuringAConnectToADeadNvrDoesNotFreezeTheWindow)
{
    const std::string dead = "127.0.0.1:1095";
    for (const bool close : { false, true }) {
        SCOPED_TRACE(close ? "close" : "another NVR");
        vyrasim::SimControl::Reset();
        vyrasim::SimControl::UseManualClock(
            QDateTime(QDate::currentDate(), QTime(12, 0)).toMSecsSinceEpoch());
        const int port = ExportPort();
        ASSERT_GT(port, 0);
        constexpr int64_t kConnectTimeMs = 600000;
        vyrasim::SimControl::SetConnectDelay(dead, kConnectTimeMs);
        const QString list
            = vyra::test::MakeTempDir(QStringLiteral("pb-dead")) + QStringLiteral("/nvrs.ini");
        {
            QFile f(list);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("[PlaybackInfo]\r\nCount=2\r\nNVR1=VU-RAD Main,127.0.0.1,1095,admin,admin\r\n"
                    "NVR2=S-NVR East,127.0.0.1,"
                + QByteArray::number(port) + ",admin,admin\r\n");
        }
        CNvrPlaybackCtrl ctrl;
        auto w = std::make_unique<CQXMClientPBDlg>(
            &ctrl, list, QStringLiteral("en-us"), QStringLiteral("Vyra"), QRect(0, 0, 1280, 800));
        w->show();
        QAction* east = nullptr;
        QAction* main = nullptr;
        for (QAction* a : w->NvrMenu()->actions())
            (a->text() == QStringLiteral("S-NVR East") ? east : main) = a;
        ASSERT_TRUE(east && main);

        main->trigger();
        ASSERT_TRUE(
            vyra::WaitPumping([] { return vyrasim::SimControl::WaitingConnects() == 1; }, 20000));

        std::atomic<bool> returned { false };
        std::atomic<bool> unstuck { false };
        std::thread watchdog([&] {
            for (int i = 0; i < 3000 && !returned.load(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (!returned.load()) {
                unstuck = true;
                vyrasim::SimControl::AdvanceClock(kConnectTimeMs);
            }
        });
        if (close)
            EXPECT_TRUE(w->close());
        else
            east->trigger();
        returned = true;
        watchdog.join();
        EXPECT_FALSE(unstuck.load()) << "the window waited for the dead NVR's connect";
        if (!close) {
            ASSERT_TRUE(vyra::WaitPumping([&] { return ctrl.CameraCount() > 0; }, 20000));
            EXPECT_EQ(ctrl.SiteType(), 28) << "on S-NVR East";
        }
        w.reset();
        EXPECT_FALSE(ctrl.IsConnected());
    }
    vyrasim::SimControl::Reset();
}
