// The real playback control against the simulator's demo NVRs: each family logs in with the
// site type it takes (the second family refuses type 20 with -4 and is asked again as 28),
// lists today's cameras and plays one into a picture with its clock; closing the connection
// calls De_Si.
#include "sdk/playctl/NvrPlaybackCtrl.h"

#include "platform/core/Waits.h"
#include "sdk/vyrasite/SimControl.h"
#include "tests/common/TestEnv.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QLabel>

#include <algorithm>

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
            vyrasim::SimControl::ClearCallLog();
            ctrl.Invoke(10, {});
            EXPECT_FALSE(ctrl.IsConnected());
        }
        EXPECT_EQ(Count(vyrasim::SimControl::CallLogText(), "De_Si"), 1);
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
        ctrl.Login(
            QStringLiteral("127.0.0.1"), 1095, QStringLiteral("admin"), QStringLiteral("admin"));
        ctrl.Refresh();
        ASSERT_TRUE(vyra::WaitPumping([&] { return ctrl.CameraCount() >= 2; }, 20000));
        ctrl.CheckCamera(0, true);
        ctrl.CheckCamera(1, true);
        // One picture: only the first checked camera plays.
        ctrl.Play();
        EXPECT_EQ(ctrl.PlayingCount(), 1);
        ctrl.SetQuad(true);
        ctrl.Play();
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
        const auto log = vyrasim::SimControl::CallLogText();
        EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const std::string& s) {
            return s.find("Play(") == 0 && s.find("0&1") != s.npos;
        })) << "both slots open in one playback";
        ctrl.show();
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
    {
        CNvrPlaybackCtrl ctrl;
        EXPECT_FALSE(ctrl.Export(folder)) << "not connected";
        ctrl.Login(
            QStringLiteral("127.0.0.1"), 18000, QStringLiteral("admin"), QStringLiteral("admin"));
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
