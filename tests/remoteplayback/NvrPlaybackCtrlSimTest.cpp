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
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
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

namespace {

// Answers the control's modal boxes as the operator would: the question about the tools with
// toolsAnswer, the folder picker with the folder it offers.
struct ModalAnswerer {
    QMessageBox::StandardButton toolsAnswer = QMessageBox::No;
    QStringList questions;
    QTimer timer;
    ModalAnswerer()
    {
        QObject::connect(&timer, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                questions << box->text();
                if (QAbstractButton* b = box->button(toolsAnswer))
                    b->click();
                else
                    box->reject();
            } else if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
                // The folder offered, chosen as the operator meets the dialog: active, with the
                // focus in its name field. Such a field keeps its text on selectFile(), which
                // would leave the dialog on the folder's parent and choose that; the whole path
                // typed into the field chooses the folder itself.
                if (!dialog->isActiveWindow()) {
                    dialog->activateWindow();
                    return;
                }
                auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                if (!name) {
                    dialog->reject();
                    return;
                }
                name->setText(dialog->directory().absolutePath());
                static_cast<QDialog*>(dialog)->accept();
            }
        });
        timer.start(20);
    }
};

QByteArray Contents(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// QXM-Playback's window on the client's list for "S-NVR East" (with the export right line given),
// the NVR chosen and its cameras listed.
struct EastWindow {
    CNvrPlaybackCtrl ctrl;
    std::unique_ptr<CQXMClientPBDlg> window;
    bool Open(const QString& dir, int port, const QByteArray& exportLine)
    {
        const QString list = dir + QStringLiteral("/list.ini");
        QFile f(list);
        if (!f.open(QIODevice::WriteOnly))
            return false;
        f.write("[PlaybackInfo]\r\nCount=1\r\nNVR1=S-NVR East,127.0.0.1," + QByteArray::number(port)
            + ",admin,admin\r\n" + exportLine);
        f.close();
        window = std::make_unique<CQXMClientPBDlg>(
            &ctrl, list, QStringLiteral("en-us"), QStringLiteral("Vyra"), QRect(0, 0, 1280, 800));
        window->OnSelectNvr(CQXMClientPBDlg::kFirstNvrId);
        return vyra::WaitPumping([&] { return ctrl.CameraCount() > 0; }, 20000);
    }
    ~EastWindow()
    {
        window.reset();
        ctrl.Invoke(10, {});
    }
};

} // namespace

TEST(NvrPlaybackCtrlSim, ExportOfTheSecondFamilyWritesTheNvrsFiles)
{
    vyrasim::SimControl::Reset();
    vyrasim::SimControl::UseManualClock(
        QDateTime(QDate::currentDate(), QTime(12, 0)).toMSecsSinceEpoch());
    const QString folder = vyra::test::MakeTempDir(QStringLiteral("pb-export"));
    const int port = ExportPort();
    ASSERT_GT(port, 0);
    {
        CNvrPlaybackCtrl ctrl;
        ctrl.SetExportAllowed(true);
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
            EXPECT_TRUE(f.endsWith(QLatin1String(".avi"))) << "no tools unasked: " << f.toStdString();
        ctrl.Invoke(10, {});
    }
    vyrasim::SimControl::Reset();
}

// Export from the button into the folder it offers (the operator's documents), twice: no file is
// ever replaced. The operator's own file of a recording's name and the first export's files keep
// their bytes; each export's files take the next free name ("<name> (2).avi", "<name> (3).avi").
TEST(NvrPlaybackCtrlSim, ExportIntoAFolderReplacesNoFile)
{
    vyrasim::SimControl::Reset();
    vyrasim::SimControl::UseManualClock(
        QDateTime(QDate::currentDate(), QTime(12, 0)).toMSecsSinceEpoch());
    const QString docs = vyra::test::MakeTempDir(QStringLiteral("pb-export-docs"));
    qputenv("VYRA_DOCUMENTS_DIR", QFile::encodeName(docs));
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
        ctrl.SetExportAllowed(true);
        ctrl.Login(
            QStringLiteral("127.0.0.1"), port, QStringLiteral("admin"), QStringLiteral("admin"));
        ctrl.Refresh();
        ASSERT_TRUE(vyra::WaitPumping([&] { return ctrl.CameraCount() > 0; }, 20000));
        ctrl.CheckCamera(0, true);
        int done = -1;
        QObject::connect(&ctrl, &CNvrPlaybackCtrl::ExportDone, [&](int files) { done = files; });
        // The names of the recordings, from an export elsewhere.
        const QString probe = vyra::test::MakeTempDir(QStringLiteral("pb-export-probe"));
        ASSERT_TRUE(ctrl.Export(probe));
        ASSERT_TRUE(vyra::WaitPumping([&] { return done >= 0; }, 30000));
        const QStringList names = QDir(probe).entryList(QDir::Files, QDir::Name);
        ASSERT_GE(names.size(), 2);
        const QString first = names[0];
        const QString second = names[1];
        const QByteArray own = "the operator's own picture";
        {
            QFile f(docs + QLatin1Char('/') + first);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(own);
        }
        auto* button = ctrl.findChild<QPushButton*>(QStringLiteral("Export"));
        ASSERT_TRUE(button);
        ModalAnswerer answerer; // no tools; the folder offered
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
        EXPECT_EQ(after[1][first], own);
        for (const auto& [name, bytes] : after[0])
            EXPECT_EQ(after[1][name], bytes) << name.toStdString() << " replaced";
        const QString stem = QFileInfo(first).completeBaseName();
        const QString stem2 = QFileInfo(second).completeBaseName();
        for (const QString& name : { stem + QStringLiteral(" (2).avi"),
                 stem + QStringLiteral(" (3).avi"), second, stem2 + QStringLiteral(" (2).avi") })
            EXPECT_EQ(after[1].count(name), 1u) << name.toStdString();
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
            + QByteArray::number(port) + ",admin,admin\r\nExport=1\r\n");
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


// S-NVR East, Gate ticked, Play, Export into the documents: each recording once, in a file of its
// own under the NVR's name for it (camera and time), the count told is the files written, and
// the NVR's player and check tools only when the operator answers Yes to the question.
TEST(NvrPlaybackCtrlSim, WindowExportsEachRecordingOnceUnderTheNvrsNames)
{
    vyrasim::SimControl::Reset();
    vyrasim::SimControl::UseManualClock(
        QDateTime(QDate::currentDate(), QTime(23, 0)).toMSecsSinceEpoch());
    const QString dir = vyra::test::MakeTempDir(QStringLiteral("pb-export-names"));
    const int port = ExportPort();
    ASSERT_GT(port, 0);
    {
        EastWindow east;
        ASSERT_TRUE(east.Open(dir, port, "Export=1\r\n"));
        auto* list = east.ctrl.findChild<QListWidget*>();
        ASSERT_TRUE(list);
        int gate = -1;
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->text().startsWith(QLatin1String("Gate")))
                gate = i;
        ASSERT_GE(gate, 0);
        east.ctrl.CheckCamera(gate, true);
        east.ctrl.Play();
        ASSERT_TRUE(WaitForPicture(east.ctrl));
        auto* button = east.ctrl.findChild<QPushButton*>(QStringLiteral("Export"));
        ASSERT_TRUE(button && button->isEnabled());
        int done = -1;
        QObject::connect(&east.ctrl, &CNvrPlaybackCtrl::ExportDone, [&](int files) { done = files; });
        std::map<QMessageBox::StandardButton, QStringList> names;
        for (QMessageBox::StandardButton answer : { QMessageBox::No, QMessageBox::Yes }) {
            SCOPED_TRACE(answer == QMessageBox::Yes ? "tools wanted" : "no tools");
            const QString docs
                = dir + (answer == QMessageBox::Yes ? QStringLiteral("/yes") : QStringLiteral("/no"));
            ASSERT_TRUE(QDir().mkpath(docs));
            qputenv("VYRA_DOCUMENTS_DIR", QFile::encodeName(docs));
            ModalAnswerer answerer;
            answerer.toolsAnswer = answer;
            done = -1;
            button->click();
            ASSERT_TRUE(vyra::WaitPumping([&] { return done >= 0; }, 30000));
            EXPECT_EQ(answerer.questions,
                QStringList { QStringLiteral("Do you need download KESTPlayer.exe and KESTCheck.exe?") });
            const QStringList files = QDir(docs).entryList(QDir::Files, QDir::Name);
            EXPECT_EQ(files.size(), done) << "the count told is the files written";
            bool told = false;
            for (const QLabel* label : east.ctrl.findChildren<QLabel*>())
                told = told || label->text().contains(QStringLiteral("(%1 files exported)").arg(done));
            EXPECT_TRUE(told);
            std::map<QByteArray, QString> byContents;
            for (const QString& file : files) {
                if (file.endsWith(QLatin1String(".exe")))
                    continue;
                EXPECT_TRUE(QRegularExpression(QStringLiteral("^Gate_\\d+\\.avi$")).match(file).hasMatch())
                    << file.toStdString();
                const QByteArray bytes = Contents(docs + QLatin1Char('/') + file);
                EXPECT_EQ(byContents.count(bytes), 0u)
                    << file.toStdString() << " repeats " << byContents[bytes].toStdString();
                byContents[bytes] = file;
            }
            names[answer] = files;
        }
        const QStringList tools { QStringLiteral("KESTCheck.exe"), QStringLiteral("KESTPlayer.exe") };
        QStringList withTools = names[QMessageBox::No] + tools;
        withTools.sort();
        EXPECT_EQ(names[QMessageBox::Yes], withTools);
        for (const QString& tool : tools)
            EXPECT_FALSE(names[QMessageBox::No].contains(tool));
        EXPECT_GT(names[QMessageBox::No].size(), 1);
    }
    qunsetenv("VYRA_DOCUMENTS_DIR");
    vyrasim::SimControl::Reset();
}

namespace {

// The demo world with "S-NVR East" changed by edit (text replacements in its block), loaded
// fresh; the control logged in to it with the export right, today's cameras listed. Export from
// the button answers the tools question with No into the folder offered (docs).
struct EditedEast {
    CNvrPlaybackCtrl ctrl;
    QString docs;
    int done = -1;
    bool Open(const std::vector<std::pair<std::string, std::string>>& edit, const QString& name)
    {
        vyrasim::SimControl::Reset();
        std::string world = vyrasim::SimControl::DemoWorldText();
        const size_t east = world.find("name=\"S-NVR East\"");
        for (const auto& [from, to] : edit) {
            const size_t at = world.find(from, east);
            if (east == std::string::npos || at == std::string::npos)
                return false;
            world.replace(at, from.size(), to);
        }
        if (!vyrasim::SimControl::LoadWorldText(world))
            return false;
        vyrasim::SimControl::UseManualClock(
            QDateTime(QDate::currentDate(), QTime(23, 0)).toMSecsSinceEpoch());
        const int port = ExportPort();
        docs = vyra::test::MakeTempDir(name);
        qputenv("VYRA_DOCUMENTS_DIR", QFile::encodeName(docs));
        QObject::connect(&ctrl, &CNvrPlaybackCtrl::ExportDone, [this](int files) { done = files; });
        ctrl.SetExportAllowed(true);
        ctrl.Login(
            QStringLiteral("127.0.0.1"), port, QStringLiteral("admin"), QStringLiteral("admin"));
        ctrl.Refresh();
        return port > 0 && vyra::WaitPumping([&] { return ctrl.CameraCount() > 0; }, 20000);
    }
    // The files written by an export from the button, or the texts of the boxes shown when none
    // is started.
    QStringList ExportFromTheButton(QStringList* shown)
    {
        auto* button = ctrl.findChild<QPushButton*>(QStringLiteral("Export"));
        if (!button)
            return {};
        ModalAnswerer answerer;
        done = -1;
        button->click();
        // Until it ends, or a box says why none started.
        vyra::WaitPumping(
            [&] {
                return done >= 0
                    || (!answerer.questions.isEmpty()
                        && !answerer.questions.last().startsWith(QLatin1String("Do you need")));
            },
            30000);
        if (shown)
            *shown = answerer.questions;
        return QDir(docs).entryList(QDir::Files, QDir::Name);
    }
    ~EditedEast()
    {
        ctrl.Invoke(10, {});
        qunsetenv("VYRA_DOCUMENTS_DIR");
        vyrasim::SimControl::Reset();
    }
};

} // namespace

// Answering No to the tools question leaves out the player and the check tool only: the
// recordings of a camera whose name holds the family's key are exported.
TEST(NvrPlaybackCtrlSim, ExportWithoutToolsKeepsCamerasNamedLikeTheTools)
{
    const struct {
        const char* key;
        const char* player;
        const char* check;
    } cases[] = {
        { "KEST", "KESTPlayer.exe", "KESTCheck.exe" },
        { "ZR", "ZRViewer.exe", "ZRCheck.exe" },
        { "NVR", "NVRPlayer.exe", "NVRCheck.exe" },
    };
    for (const auto& c : cases) {
        const char* key = c.key;
        SCOPED_TRACE(key);
        EditedEast east;
        ASSERT_TRUE(east.Open({ { "exportTools=\"KEST\"", std::string("exportTools=\"") + key + "\"" },
                                  { "<Channel name=\"Gate\"",
                                      std::string("<Channel name=\"") + key + " Gate\"" } },
            QStringLiteral("pb-export-named")));
        auto* list = east.ctrl.findChild<QListWidget*>();
        ASSERT_TRUE(list);
        int gate = -1;
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->text().startsWith(QLatin1String(key) + QLatin1String(" Gate")))
                gate = i;
        ASSERT_GE(gate, 0);
        east.ctrl.CheckCamera(gate, true);
        QStringList shown;
        const QStringList files = east.ExportFromTheButton(&shown);
        EXPECT_EQ(shown.join(QLatin1Char('|')).toStdString(),
            QStringLiteral("Do you need download %1 and %2?")
                .arg(QLatin1String(c.player), QLatin1String(c.check))
                .toStdString());
        EXPECT_EQ(files.size(), east.done);
        EXPECT_FALSE(files.contains(QLatin1String(c.player)) || files.contains(QLatin1String(c.check)));
        // The simulated NVR's own player of the ZR family ("ZRPlayer.exe") is no tool the
        // question names, and comes as any other file.
        int recordings = 0;
        for (const QString& file : files) {
            if (file.endsWith(QLatin1String(".exe")))
                continue;
            ++recordings;
            EXPECT_TRUE(QRegularExpression(QStringLiteral("^%1_Gate_\\d+\\.avi$").arg(key))
                            .match(file)
                            .hasMatch())
                << file.toStdString();
        }
        EXPECT_GT(recordings, 0) << shown.join('|').toStdString();
    }
}

// Every ticked camera with recordings is exported, however many are ticked.
TEST(NvrPlaybackCtrlSim, ExportTakesEveryTickedCamera)
{
    EditedEast east;
    std::string more;
    for (const char* name : { "Yard", "Lobby", "Fence" })
        more += std::string("<Channel name=\"") + name
            + "\" ip=\"192.168.2.40\" port=\"80\"><Stream width=\"640\" height=\"360\" "
              "codec=\"H264\" fps=\"25\"/></Channel>";
    ASSERT_TRUE(east.Open({ { "<Recording ", more + "<Recording " } },
        QStringLiteral("pb-export-many")));
    ASSERT_GE(east.ctrl.CameraCount(), 6);
    for (int i = 0; i < east.ctrl.CameraCount(); ++i)
        east.ctrl.CheckCamera(i, true);
    const QStringList files = east.ExportFromTheButton(nullptr);
    QSet<QString> cameras;
    for (const QString& file : files)
        cameras.insert(file.section(QLatin1Char('_'), 0, 0));
    for (const char* name : { "Gate", "Warehouse", "Yard", "Lobby", "Fence" })
        EXPECT_TRUE(cameras.contains(QLatin1String(name))) << name;
}

// The client hands over whether its account may export: without the right (the line 0, or no
// line) QXM-Playback's Export is greyed with the reason as its tooltip and an export is refused.
TEST(NvrPlaybackCtrlSim, ExportOnlyWithTheRightHandedOver)
{
    vyrasim::SimControl::Reset();
    vyrasim::SimControl::UseManualClock(
        QDateTime(QDate::currentDate(), QTime(12, 0)).toMSecsSinceEpoch());
    const int port = ExportPort();
    ASSERT_GT(port, 0);
    const struct {
        const char* line;
        bool allowed;
    } cases[] = { { "Export=1\r\n", true }, { "Export=0\r\n", false }, { "", false } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const QString dir = vyra::test::MakeTempDir(QStringLiteral("pb-export-right"));
        EastWindow east;
        ASSERT_TRUE(east.Open(dir, port, c.line));
        east.ctrl.CheckCamera(0, true);
        auto* button = east.ctrl.findChild<QPushButton*>(QStringLiteral("Export"));
        ASSERT_TRUE(button);
        EXPECT_EQ(button->isEnabled(), c.allowed);
        EXPECT_EQ(button->toolTip().isEmpty(), c.allowed);
        int done = -1;
        QObject::connect(&east.ctrl, &CNvrPlaybackCtrl::ExportDone, [&](int files) { done = files; });
        const bool started = east.ctrl.Export(dir + QStringLiteral("/export"));
        EXPECT_EQ(started, c.allowed);
        if (started)
            ASSERT_TRUE(vyra::WaitPumping([&] { return done >= 0; }, 30000));
        EXPECT_EQ(QDir(dir + QStringLiteral("/export")).entryList(QDir::Files).isEmpty(), !c.allowed);
    }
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
