// The playback control's transport on the simulator's demo NVR, with the simulator's clock in
// the test's hand: the recorded time of the pictures (the control's trace lines) against the
// clock shows where and how fast it plays.
#include "sdk/playctl/NvrPlaybackCtrl.h"

#include "platform/core/Paths.h"
#include "platform/core/Trace.h"
#include "platform/core/Waits.h"
#include "sdk/vyrasite/SimControl.h"
#include "tests/common/TestEnv.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <cstdlib>
#include <mutex>
#include <vector>

namespace {

class NvrPlaybackSpeedTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        vyrasim::SimControl::Reset();
        // Noon today: the NVR has recorded all morning.
        vyrasim::SimControl::UseManualClock(
            QDateTime(QDate::currentDate(), QTime(12, 0)).toMSecsSinceEpoch());
        vyra::SetTraceSink([this](const QString& line) {
            static const QString prefix = QStringLiteral("QXM-Playback: picture at ");
            if (!line.startsWith(prefix))
                return;
            std::lock_guard lock(m_mutex);
            m_times.push_back(line.mid(prefix.size()).section(QLatin1Char(','), 0, 0).toLongLong());
        });
        m_ctrl = std::make_unique<CNvrPlaybackCtrl>();
        m_ctrl->resize(800, 500);
        m_ctrl->Login(
            QStringLiteral("127.0.0.1"), 1095, QStringLiteral("admin"), QStringLiteral("admin"));
        m_ctrl->Refresh();
        ASSERT_TRUE(vyra::WaitPumping([&] { return m_ctrl->CameraCount() > 0; }, 20000));
        m_ctrl->CheckCamera(0, true);
    }
    void TearDown() override
    {
        m_ctrl.reset();
        vyra::SetTraceSink({});
        vyrasim::SimControl::Reset();
    }

    void Click(const char* name)
    {
        auto* button = m_ctrl->findChild<QPushButton*>(QString::fromLatin1(name));
        ASSERT_TRUE(button) << name;
        button->click();
    }
    int64_t LastTime()
    {
        std::lock_guard lock(m_mutex);
        return m_times.empty() ? 0 : m_times.back();
    }
    // Waits for the first picture after a Play and gives its recorded time.
    int64_t FirstPictureTime()
    {
        {
            std::lock_guard lock(m_mutex);
            m_times.clear();
        }
        EXPECT_TRUE(vyra::WaitPumping(
            [&] {
                vyrasim::SimControl::AdvanceClock(1);
                return LastTime() != 0;
            },
            20000));
        return LastTime();
    }
    // Waits until the pictures show `expected` (within a second); false when they never do.
    bool PicturesReach(int64_t expected)
    {
        return vyra::WaitPumping([&] { return std::llabs(LastTime() - expected) <= 1; }, 10000);
    }

    std::unique_ptr<CNvrPlaybackCtrl> m_ctrl;
    std::mutex m_mutex;
    std::vector<int64_t> m_times;
};

// Each entry of the speed list plays at the speed it shows, also when it was chosen before
// Play: ten seconds of the clock move the pictures on by ten times the speed.
TEST_F(NvrPlaybackSpeedTest, EachSpeedPlaysAtWhatItShowsAlsoWhenChosenBeforePlay)
{
    auto* speed = m_ctrl->findChild<QComboBox*>(QStringLiteral("Speed"));
    ASSERT_TRUE(speed);
    EXPECT_EQ(speed->currentText(), QStringLiteral("1x"));
    const struct {
        const char* text;
        int factor;
    } cases[] = { { "4x", 4 }, { "1x", 1 }, { "2x", 2 }, { "8x", 8 } }; // the first before any Play
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const int index = speed->findText(QString::fromLatin1(c.text));
        ASSERT_GE(index, 0);
        speed->setCurrentIndex(index);
        Click("Play");
        const int64_t start = FirstPictureTime();
        vyrasim::SimControl::AdvanceClock(10000);
        EXPECT_TRUE(PicturesReach(start + 10 * c.factor))
            << "pictures at +" << LastTime() - start << " s";
    }
}

// Play after Pause goes on where the pictures stopped, not at the start of the recordings.
TEST_F(NvrPlaybackSpeedTest, PlayAfterPauseGoesOnWhereItPaused)
{
    Click("Play");
    const int64_t start = FirstPictureTime();
    vyrasim::SimControl::AdvanceClock(30000);
    ASSERT_TRUE(PicturesReach(start + 30));
    Click("Pause");
    EXPECT_TRUE(m_ctrl->IsPaused());
    vyrasim::SimControl::AdvanceClock(20000); // paused: the pictures stay
    Click("Play");
    EXPECT_FALSE(m_ctrl->IsPaused());
    vyrasim::SimControl::AdvanceClock(5000);
    EXPECT_TRUE(PicturesReach(start + 35)) << "pictures at +" << LastTime() - start << " s";
}

// A speed chosen while paused keeps the paused picture where it is, and Play goes on from
// there at that speed.
TEST_F(NvrPlaybackSpeedTest, SpeedChosenWhilePausedKeepsThePlaceAndPlaysFromIt)
{
    auto* speed = m_ctrl->findChild<QComboBox*>(QStringLiteral("Speed"));
    ASSERT_TRUE(speed);
    Click("Play");
    const int64_t start = FirstPictureTime();
    vyrasim::SimControl::AdvanceClock(128000);
    ASSERT_TRUE(PicturesReach(start + 128));
    Click("Pause");
    speed->setCurrentIndex(speed->findText(QStringLiteral("2x")));
    EXPECT_TRUE(m_ctrl->IsPaused());
    vyrasim::SimControl::AdvanceClock(20000); // still paused: the pictures stay
    vyra::PumpMessages(300);
    EXPECT_LE(std::llabs(LastTime() - (start + 128)), 1)
        << "paused pictures at +" << LastTime() - start << " s";
    Click("Play");
    EXPECT_FALSE(m_ctrl->IsPaused());
    vyrasim::SimControl::AdvanceClock(10000);
    EXPECT_TRUE(PicturesReach(start + 148)) << "pictures at +" << LastTime() - start << " s";
}

// A camera ticked while one plays joins it where it stands, whether 2x2 was on before the
// tick (Play) or comes on after it (the 2x2 button plays the new set).
TEST_F(NvrPlaybackSpeedTest, CameraAddedToAPlaybackJoinsAtItsPosition)
{
    for (const bool quadFirst : { true, false }) {
        SCOPED_TRACE(quadFirst);
        auto* quad = m_ctrl->findChild<QPushButton*>(QStringLiteral("Layout"));
        ASSERT_TRUE(quad);
        m_ctrl->CheckCamera(1, false);
        quad->setChecked(quadFirst);
        Click("Play");
        const int64_t start = FirstPictureTime();
        vyrasim::SimControl::AdvanceClock(128000);
        ASSERT_TRUE(PicturesReach(start + 128));
        {
            std::lock_guard lock(m_mutex);
            m_times.clear();
        }
        m_ctrl->CheckCamera(1, true);
        if (quadFirst)
            Click("Play");
        else
            quad->setChecked(true);
        EXPECT_EQ(m_ctrl->PlayingCount(), 2);
        ASSERT_TRUE(vyra::WaitPumping([&] { return LastTime() != 0; }, 20000));
        EXPECT_LE(std::llabs(LastTime() - (start + 128)), 1)
            << "pictures at +" << LastTime() - start << " s";
        Click("Pause");
    }
}

// Export is greyed for an NVR that does not hand out its files, its tooltip saying why; else it
// says first, in plain words, what keeps it from starting, and asks for no folder then; once it
// can start it asks for its folder in the operator's documents (never the program folder).
TEST_F(NvrPlaybackSpeedTest, ExportChecksBeforeItAsksForAFolderInTheDocumentsFolder)
{
    const QString docs = vyra::test::MakeTempDir(QStringLiteral("qxm-docs"));
    qputenv("VYRA_DOCUMENTS_DIR", QFile::encodeName(docs));
    const char* const kNoFiles
        = "This NVR does not hand out its recording files, so they cannot be exported.";
    struct Case {
        int port; // the NVR logged in to
        bool tick; // its first camera ticked
        const char* greyed; // the greyed button's tooltip, or none
        const char* said; // the message before any folder, or none
    } const cases[] = {
        { 1095, true, kNoFiles, nullptr },
        { 18000, false, nullptr, "Tick a camera that has recordings on this day first." },
        { 18000, true, nullptr, nullptr },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.port);
        m_ctrl = std::make_unique<CNvrPlaybackCtrl>();
        m_ctrl->SetExportAllowed(true);
        m_ctrl->Login(
            QStringLiteral("127.0.0.1"), c.port, QStringLiteral("admin"), QStringLiteral("admin"));
        m_ctrl->Refresh();
        ASSERT_TRUE(vyra::WaitPumping([&] { return m_ctrl->CameraCount() > 0; }, 20000));
        if (c.tick)
            m_ctrl->CheckCamera(0, true);
        auto* button = m_ctrl->findChild<QPushButton*>(QStringLiteral("Export"));
        ASSERT_TRUE(button);
        EXPECT_EQ(button->isEnabled(), c.greyed == nullptr);
        EXPECT_EQ(button->toolTip(), QString::fromLatin1(c.greyed));
        QString folder, said;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
                folder = dialog->directory().absolutePath();
                dialog->reject();
            } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                // The question about the NVR's tools comes before the folder: not wanted.
                if (QAbstractButton* no = box->button(QMessageBox::No)) {
                    no->click();
                    return;
                }
                said = box->text();
                box->close();
            }
        });
        poll.start(20);
        Click("Export");
        poll.stop();
        if (c.greyed || c.said) {
            EXPECT_EQ(said, QString::fromLatin1(c.said));
            EXPECT_TRUE(folder.isEmpty()) << "no folder asked for";
        } else {
            EXPECT_TRUE(said.isEmpty()) << said.toStdString();
            EXPECT_EQ(QDir(folder).canonicalPath(), QDir(docs).canonicalPath());
        }
    }
    qunsetenv("VYRA_DOCUMENTS_DIR");
}

// An NVR without recordings on the listed day says so on the date line.
TEST_F(NvrPlaybackSpeedTest, ADayWithoutRecordingsIsNamed)
{
    bool plain = false;
    for (QLabel* l : m_ctrl->findChildren<QLabel*>())
        plain = plain || l->text() == QDate::currentDate().toString(Qt::ISODate);
    EXPECT_TRUE(plain) << "this NVR recorded today";
    // Ten days back the NVR's recordings end: the day before them has none.
    vyrasim::SimControl::UseManualClock(
        QDateTime(QDate::currentDate().addDays(-30), QTime(12, 0)).toMSecsSinceEpoch());
    m_ctrl->Refresh();
    bool named = false;
    for (QLabel* l : m_ctrl->findChildren<QLabel*>())
        named = named || l->text().endsWith(QStringLiteral("(no recordings)"));
    EXPECT_TRUE(named);
}

} // namespace
