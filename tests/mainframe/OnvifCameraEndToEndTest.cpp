// A real ONVIF camera in the real main window beside the simulator's demo devices: added
// through the Add Camera dialog, playing in a cell, snapshot, PTZ, a stream that goes away and
// comes back, a camera down at the start, and a wrong password. The camera is our ONVIF
// responder in front of GStreamer's RTSP server, both on 127.0.0.1 (tests/data/onvif).
#include "mainframe/MainFrame.h"

#include "cameractl/PtzCalls.h"
#include "controls/ProgressBarDlg.h"
#include "devicemgmt/AddNVRDlg.h"
#include "devicemgmt/DeviceDlg.h"
#include "devicemgmt/DevicePanel.h"
#include "devicemgmt/DeviceTreeIcons.h"
#include "devices/SiteInfo.h"
#include "liveview/CellMenu.h"
#include "platform/core/Clock.h"
#include "platform/core/HttpClient.h"
#include "platform/ui/DragFormats.h"
#include "platform/ui/MessageBox.h"
#include "sdk/vyrasite/OnvifEngine.h"
#include "sdk/vyrasite/vyrasite.h"
#include "settings/SettingsCipher.h"
#include "tests/mainframe/OnvifFrameFixture.h"
#include "tests/sdk/OnvifPeers.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <thread>

using namespace vyra;
using onviftest::OnvifPeers;
using onviftest::PeerProcess;

namespace {

// Every wait ends on its event; this only ends a wait whose event never comes. It is long
// because a machine busy with a parallel test run may starve the peers' encoders for a while.
constexpr int kWaitMs = 60000;

class OnvifCameraEndToEndTest : public test::OnvifFrameFixture {
protected:
    OnvifCameraEndToEndTest()
        : OnvifFrameFixture(QStringLiteral("onvif-e2e"))
    {
    }
    // The live pump's passes, as its timer runs them, until pred holds.
    bool PumpUntil(const std::function<bool()>& pred, int timeoutMs = kWaitMs)
    {
        return onviftest::WaitFor(
            [&] {
                m_frame->Links().LiveGrid().LivePump()->Pass();
                return pred();
            },
            timeoutMs);
    }

    CAddNVRDlg* OpenAddCamera(const QString& name, const QString& password, int port = 0)
    {
        m_frame->Links().DeviceTab().DeviceTab()->OnPanelCommand(32782); // the tree's "Add Camera"
        CAddNVRDlg* add = m_frame->Links().DeviceTab().DeviceTab()->AddDialog();
        auto* brand = add->findChild<QComboBox*>(QStringLiteral("1050"));
        EXPECT_TRUE(brand && brand->isVisible());
        if (!brand)
            return add;
        brand->setCurrentText(QStringLiteral("ONVIF"));
        EXPECT_EQ(add->Edit(CAddNVRDlg::Port)->text(), QStringLiteral("80"));
        const QString values[] = { name, QStringLiteral("127.0.0.1"),
            QString::number(port ? port : m_peers.OnvifPort()), QStringLiteral("admin"), password };
        for (int i = 0; i < CAddNVRDlg::FieldCount; ++i)
            add->Edit(i)->setText(values[i]);
        return add;
    }

    // Closes the main window (saving) and starts it again on the same data folder, the start's
    // connects included; between the two, whatever the test has to do.
    void Restart(const std::function<void()>& betweenStopAndStart = {})
    {
        MessageBox::SetAutoAnswer(IDYES);
        ASSERT_TRUE(m_frame->close());
        Stop();
        if (betweenStopAndStart)
            betweenStopAndStart();
        MessageBox::SetAutoAnswer(IDOK);
        ShowNewFrame(QSize(1280, 800));
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_frame.get()));
    }

    // What the cell showing the camera shows (a null image while none does). The cell and its
    // tile are looked up each time: a wait may make the grid anew.
    QImage Picture(const CSiteInfo* camera) const
    {
        CLiveviewView* cell = CellOf(camera->GetName());
        return cell ? cell->grab().toImage() : QImage();
    }
    bool PictureMoved(const CSiteInfo* camera, const QImage& before) const
    {
        const QImage now = Picture(camera);
        return !now.isNull() && now != before;
    }
    bool StreamConnected(const CSiteInfo* camera) const
    {
        CViewerInfo* tile = nullptr;
        return m_doc->GetViewerManager().FindByDeviceText(camera->GetID(), &tile) && tile
            && tile->IsStreamConnected();
    }

    // The engine's current picture of a direct camera: its width, or 0.
    static int PictureWidth(int connectionId)
    {
        VyraSite site;
        site.Object(connectionId);
        BITMAPINFO bmi;
        return site.CurImageGet(0, &bmi, nullptr, nullptr) ? bmi.bmiHeader.biWidth : 0;
    }
};

} // namespace

TEST_F(OnvifCameraEndToEndTest, AddedThroughTheDialogItPlaysSnapsMovesAndRecovers)
{
    CAddNVRDlg* add = OpenAddCamera(QStringLiteral("Gate ONVIF"), QStringLiteral("secret"));
    add->accept();
    CSiteInfo* camera = Camera(QStringLiteral("Gate ONVIF"));
    ASSERT_TRUE(camera);
    EXPECT_FALSE(add->isVisible());
    EXPECT_EQ(camera->GetPluginName(), QStringLiteral("ONVIF"));
    EXPECT_EQ(camera->GetModelName(), QStringLiteral("TestCam-1"));
    int w = 0, h = 0;
    camera->GetResolution(0, w, h);
    EXPECT_EQ(QSize(w, h), QSize(640, 360));
    camera->GetResolution(1, w, h);
    EXPECT_EQ(QSize(w, h), QSize(320, 180));
    EXPECT_EQ(camera->GetVideoCodec(0), QStringLiteral("H264"));
    QByteArray setting;
    ASSERT_TRUE(DecryptSettingsFileBytes(DataPath(QStringLiteral("setting.xml")), setting));
    EXPECT_TRUE(setting.contains("PluginName=\"ONVIF\"")) << "connects again at the next start";

    // Dropped on the first cell, beside the simulator's cameras.
    ASSERT_GE(Cells().size(), 4u);
    ASSERT_TRUE(Cells()[0]->DropDeviceKey(DragFormats::EncodeDeviceKey(camera->GetFullID())));
    // The live view shows the stream the camera's sizes and the cell choose; it may change its
    // mind once the cell has its size, so wait for a picture of the stream chosen by then.
    const int widths[2] = { 640, 320 };
    ASSERT_TRUE(PumpUntil([&] {
        return PictureWidth(camera->GetConnectionID()) == widths[camera->GetStreamIndex()];
    })) << "decoded pictures: "
        << vyraonvif::OnvifEngine::Get().ReaderStats(camera->GetConnectionID()).pictures
        << ", width " << PictureWidth(camera->GetConnectionID()) << ", stream "
        << camera->GetStreamIndex();
    const int shownStream = camera->GetStreamIndex();
    const QImage first = Picture(camera);
    ASSERT_TRUE(PumpUntil([&] { return PictureMoved(camera, first); }))
        << "the pattern moves in the cell";
    m_frame->grab().save(test::ShotsDir() + QStringLiteral("/onvif-camera-live.png"));
    EXPECT_TRUE(StreamConnected(camera));

    // Snapshot of the cell: a file of the newest picture.
    const QStringList before
        = QDir(m_frame->Links().LiveCells().SnapshotFolder()).entryList(QDir::Files);
    ASSERT_TRUE(CellOf(camera->GetName()));
    EXPECT_TRUE(CellOf(camera->GetName())->OnCellCommand(cellcmd::kSnapshotSingle));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return QDir(m_frame->Links().LiveCells().SnapshotFolder()).entryList(QDir::Files).size()
                > before.size();
        },
        kWaitMs));

    // PTZ as the control's buttons send it.
    EXPECT_EQ(ptz::DomeControl(camera->GetConnectionID(), "RIGHT", 0), 1);
    EXPECT_EQ(ptz::DomeControl(camera->GetConnectionID(), "STOP", 0), 1);
    EXPECT_TRUE(m_peers.WaitForCall(QStringLiteral("CALL ContinuousMove pan=1.000"), kWaitMs));
    EXPECT_TRUE(m_peers.WaitForCall(QStringLiteral("CALL Stop"), kWaitMs));

    // The other stream: the camera connects again and the picture takes that stream's size.
    const int other = 1 - shownStream;
    camera->SetAutoSwitch(false); // the operator's choice, not the cell's size, picks the stream
    EXPECT_TRUE(camera->SetStreamIndex(other, true));
    ASSERT_TRUE(PumpUntil([&] { return PictureWidth(camera->GetConnectionID()) == widths[other]; }))
        << "the switch to stream " << other + 1 << " took effect";
    ASSERT_TRUE(PumpUntil([&] { return StreamConnected(camera); }));

    // The RTSP server goes away: the cell shows the loss, then the picture comes back.
    m_peers.StopRtsp();
    ASSERT_TRUE(PumpUntil([&] { return !StreamConnected(camera); }));
    m_frame->grab().save(test::ShotsDir() + QStringLiteral("/onvif-camera-lost.png"));
    QString why;
    ASSERT_TRUE(m_peers.StartRtspAgain(&why)) << why.toStdString();
    // The reader tries again at most 4 s apart, but the server's start and its first encoded
    // picture take what the machine gives them: wait for the picture, not for a time.
    ASSERT_TRUE(PumpUntil([&] { return StreamConnected(camera); })) << "back after the return";
    const QImage back = Picture(camera);
    EXPECT_TRUE(PumpUntil([&] { return PictureMoved(camera, back); }));
}

// The camera as the settings keep it: after a restart it connects from setting.xml with its
// stored password at start-up, before any cell asks for it, and plays in a cell.
TEST_F(OnvifCameraEndToEndTest, AStoredCameraConnectsAndPlaysAfterARestart)
{
    OpenAddCamera(QStringLiteral("Gate ONVIF"), QStringLiteral("secret"))->accept();
    CSiteInfo* camera = Camera(QStringLiteral("Gate ONVIF"));
    ASSERT_TRUE(camera);
    ASSERT_TRUE(Cells().at(1)->DropDeviceKey(DragFormats::EncodeDeviceKey(camera->GetFullID())));
    ASSERT_TRUE(PumpUntil([&] { return PictureWidth(camera->GetConnectionID()) > 0; }));

    const int calls = int(m_peers.Calls().size());
    Restart();
    ASSERT_FALSE(HasFatalFailure());

    camera = Camera(QStringLiteral("Gate ONVIF"));
    ASSERT_TRUE(camera) << "the camera is read back from setting.xml";
    EXPECT_EQ(camera->GetPluginName(), QStringLiteral("ONVIF"));
    // Connected by the start itself, before any cell asks for it.
    ASSERT_TRUE(PumpUntil([&] { return vyraonvif::OnvifEngine::Owns(camera->GetConnectionID()); }));
    const QStringList again = m_peers.Calls().mid(calls);
    EXPECT_TRUE(std::any_of(again.begin(), again.end(),
        [](const QString& line) { return line.startsWith(QStringLiteral("CALL GetStreamUri")); }))
        << "the camera was asked for its stream again: " << again.join(u';').toStdString();
    if (!CellOf(camera->GetName()))
        ASSERT_TRUE(
            Cells().at(1)->DropDeviceKey(DragFormats::EncodeDeviceKey(camera->GetFullID())));
    ASSERT_TRUE(PumpUntil([&] { return PictureWidth(camera->GetConnectionID()) > 0; }))
        << "pictures after the restart: "
        << vyraonvif::OnvifEngine::Get().ReaderStats(camera->GetConnectionID()).pictures;
    const QImage first = Picture(camera);
    EXPECT_TRUE(PumpUntil([&] { return PictureMoved(camera, first); }))
        << "the pattern moves in the cell";
}

TEST_F(OnvifCameraEndToEndTest, AWrongPasswordIsRefusedWithTheDialogsMessage)
{
    CAddNVRDlg* add = OpenAddCamera(QStringLiteral("Gate ONVIF"), QStringLiteral("wrong"));
    MessageBox::ClearShownTexts();
    const int count = m_doc->GetDeviceManager().GetDeviceCount(true);
    add->accept();
    EXPECT_EQ(MessageBox::ShownTexts(), QStringList({ "Invalid Username and Password!" }));
    EXPECT_EQ(m_doc->GetDeviceManager().GetDeviceCount(true), count);
    EXPECT_FALSE(Camera(QStringLiteral("Gate ONVIF")));
    EXPECT_TRUE(add->isVisible());
    EXPECT_EQ(add->Edit(CAddNVRDlg::Password)->text(), QStringLiteral("wrong"));
    EXPECT_TRUE(m_peers.WaitForCall(QStringLiteral("CALL GetCapabilities refused"), kWaitMs));
    add->hide();
}

TEST_F(OnvifCameraEndToEndTest, ACameraThatTricklesHoldsNeitherTheStartNorAddCameraNorTheQuit)
{
    OpenAddCamera(QStringLiteral("Gate ONVIF"), QStringLiteral("secret"))->accept();
    ASSERT_TRUE(Camera(QStringLiteral("Gate ONVIF")));
    // The stored camera now sends one byte of each answer every 6 s.
    const QStringList trickle { QStringLiteral("--behave"), QStringLiteral("trickle"),
        QStringLiteral("--trickle-seconds"), QStringLiteral("6") };
    QString why;
    ASSERT_TRUE(m_peers.RestartOnvif(trickle, &why)) << why.toStdString();
    QElapsedTimer spent;
    spent.start();
    Restart();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_LT(spent.elapsed(), 15000) << "the main window is up";

    // Add Camera against a second such camera: a message within the connect's deadline.
    PeerProcess slow;
    bool missing = false;
    ASSERT_TRUE(slow.Start(OnvifPeers::Script(QStringLiteral("onvif_responder.py")),
        QStringList { QStringLiteral("--rtsp-port"), QStringLiteral("1") } + trickle, &why,
        &missing))
        << why.toStdString();
    const int count = m_doc->GetDeviceManager().GetDeviceCount(true);
    CAddNVRDlg* add
        = OpenAddCamera(QStringLiteral("Slow ONVIF"), QStringLiteral("secret"), slow.Port());
    MessageBox::ClearShownTexts();
    spent.restart();
    add->accept();
    EXPECT_LT(spent.elapsed(), 11000);
    EXPECT_EQ(MessageBox::ShownTexts().size(), 1);
    EXPECT_EQ(m_doc->GetDeviceManager().GetDeviceCount(true), count);
    EXPECT_TRUE(add->isVisible());

    // Again, and the operator presses the busy box's Cancel: the dialog is back at once.
    QElapsedTimer pressed;
    QTimer pressCancel;
    QObject::connect(&pressCancel, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<CProgressBarDlg*>(w);
            auto* cancel = box ? box->findChild<QPushButton*>(QStringLiteral("cancel")) : nullptr;
            if (box && box->isVisible() && cancel && cancel->isEnabled() && !pressed.isValid()) {
                pressed.start();
                cancel->click();
            }
        }
    });
    pressCancel.start(50);
    MessageBox::ClearShownTexts();
    add->accept();
    pressCancel.stop();
    ASSERT_TRUE(pressed.isValid()) << "the busy box had a Cancel button";
    EXPECT_LT(pressed.elapsed(), 1500);
    EXPECT_TRUE(MessageBox::ShownTexts().isEmpty());
    EXPECT_EQ(m_doc->GetDeviceManager().GetDeviceCount(true), count);
    EXPECT_TRUE(add->isVisible());
    add->hide();

    // The quit ends whatever the camera does.
    MessageBox::SetAutoAnswer(IDYES);
    spent.restart();
    ASSERT_TRUE(m_frame->close());
    Stop();
    EXPECT_LT(spent.elapsed(), 5000);
}

// Another camera's connect is under way (its camera answers slowly) when the operator cancels
// Add Camera against a camera that never answers: the add's connect ends, the other one runs
// on and connects.
TEST_F(OnvifCameraEndToEndTest, CancellingAddCameraEndsOnlyItsOwnConnect)
{
    // A hostile wait inside the busy box's own wait takes the device lock that the add's
    // connect holds: the Cancel is seen only once that connect has ended by itself.
    if (qgetenv("VYRA_HOSTILE_WAITS") == "1")
        GTEST_SKIP() << "the cancel cannot be served while a nested wait holds the busy box";
    const QString dir = test::MakeTempDir(QStringLiteral("onvif-cancel"));
    const auto logOf = [&](const QString& name) {
        QFile f(dir + QLatin1Char('/') + name);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    };
    PeerProcess slow, silent;
    QString why;
    bool missing = false;
    const QString script = OnvifPeers::Script(QStringLiteral("onvif_responder.py"));
    const QStringList common { QStringLiteral("--rtsp-port"), QStringLiteral("1"),
        QStringLiteral("--log") };
    ASSERT_TRUE(slow.Start(script,
        common
            + QStringList { dir + QStringLiteral("/slow.log"), QStringLiteral("--delay-seconds"),
                QStringLiteral("2") },
        &why, &missing))
        << why.toStdString();
    ASSERT_TRUE(silent.Start(script,
        common
            + QStringList { dir + QStringLiteral("/silent.log"), QStringLiteral("--behave"),
                QStringLiteral("silent") },
        &why, &missing))
        << why.toStdString();
    // Neither connect ends by a deadline while the test runs, however slowly the busy box
    // comes to its Cancel: only an abort ends the one held.
    ManualClock frozen;
    HttpClient::SetClockForTests(&frozen);
    vyraonvif::OnvifEngine::Get().SetConnectLimitForTests(kWaitMs);
    VyraMonitor monitor;
    monitor.Object(CreateSiteConnectionMode(".", 0));
    std::atomic<int> other { 0 };
    std::atomic<bool> otherDone { false };
    std::thread connecting([&] {
        int error = 0;
        other = monitor.Cr_Si("127.0.0.1", slow.Port(), "admin", "secret", error, nullptr,
            VYRA_PLUGIN_ONVIF, 1, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr, nullptr, 1,
            false);
        otherDone = true;
    });
    const auto endOther = qScopeGuard([&] {
        while (!otherDone.load()) {
            vyraonvif::OnvifEngine::Get().AbortConnects(connecting.get_id());
            onviftest::WaitFor([&] { return otherDone.load(); }, 100);
        }
        connecting.join();
        vyraonvif::OnvifEngine::Get().SetConnectLimitForTests(0);
        HttpClient::SetClockForTests(nullptr);
    });
    ASSERT_TRUE(onviftest::WaitFor(
        [&] { return logOf(QStringLiteral("slow.log")).contains(QLatin1String("CALL ")); },
        kWaitMs));

    const int count = m_doc->GetDeviceManager().GetDeviceCount(true);
    CAddNVRDlg* add
        = OpenAddCamera(QStringLiteral("Silent ONVIF"), QStringLiteral("secret"), silent.Port());
    bool pressed = false;
    bool otherRunningAtCancel = false;
    QTimer pressCancel;
    QObject::connect(&pressCancel, &QTimer::timeout, [&] {
        if (pressed || !logOf(QStringLiteral("silent.log")).contains(QLatin1String("CALL held")))
            return;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<CProgressBarDlg*>(w);
            auto* cancel = box ? box->findChild<QPushButton*>(QStringLiteral("cancel")) : nullptr;
            if (box && box->isVisible() && cancel && cancel->isEnabled()) {
                pressed = true;
                otherRunningAtCancel = !otherDone.load();
                cancel->click();
                return;
            }
        }
    });
    pressCancel.start(50);
    MessageBox::ClearShownTexts();
    add->accept();
    pressCancel.stop();
    EXPECT_TRUE(pressed) << "the busy box had a Cancel button";
    EXPECT_TRUE(otherRunningAtCancel) << "the slow camera answers for longer than the add";
    EXPECT_TRUE(MessageBox::ShownTexts().isEmpty())
        << MessageBox::ShownTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(m_doc->GetDeviceManager().GetDeviceCount(true), count);
    add->hide();

    EXPECT_TRUE(onviftest::WaitFor([&] { return otherDone.load(); }, 2 * kWaitMs));
    EXPECT_GE(other.load(), 0) << logOf(QStringLiteral("slow.log")).toStdString();
    if (other.load() >= 0)
        monitor.De_Si(other.load());
}

// The stored camera is down when the program starts and comes up only when the test lets it:
// the start tries it again by itself, the cell says "Reconnecting..." meanwhile and plays once
// the camera is up.
// Later its stream goes away while it plays: "Reconnecting..." again, as for a lost channel of
// an NVR, until the stream is back. (The cell and the tile are looked up after each wait.)
TEST_F(OnvifCameraEndToEndTest, ACameraDownAtTheStartOrLosingItsStreamSaysReconnectingAndComesBack)
{
    OpenAddCamera(QStringLiteral("Gate ONVIF"), QStringLiteral("secret"))->accept();
    CSiteInfo* camera = Camera(QStringLiteral("Gate ONVIF"));
    ASSERT_TRUE(camera);
    ASSERT_TRUE(Cells().at(1)->DropDeviceKey(DragFormats::EncodeDeviceKey(camera->GetFullID())));
    ASSERT_TRUE(PumpUntil([&] { return PictureWidth(camera->GetConnectionID()) > 0; }));

    const auto ups = [&] { return int(m_peers.Calls().count(QStringLiteral("UP"))); };
    const int upsBefore = ups();
    // The camera starts anew with the program and listens only once the gate file exists.
    const QString gate = test::MakeTempDir(QStringLiteral("onvif-gate")) + QStringLiteral("/up");
    bool late = false;
    QString why;
    Restart([&] { late = m_peers.RestartOnvif({ QStringLiteral("--listen-when"), gate }, &why); });
    ASSERT_TRUE(late) << why.toStdString();
    ASSERT_FALSE(HasFatalFailure());
    camera = Camera(QStringLiteral("Gate ONVIF"));
    ASSERT_TRUE(camera);
    if (!CellOf(camera->GetName())) {
        ASSERT_TRUE(
            Cells().at(1)->DropDeviceKey(DragFormats::EncodeDeviceKey(camera->GetFullID())));
    }
    const auto tileSays = [&](bool reconnecting) {
        CViewerInfo* tile = nullptr;
        return m_doc->GetViewerManager().FindByDeviceText(camera->GetID(), &tile) && tile
            && tile->WasConnected() == reconnecting;
    };
    ASSERT_TRUE(PumpUntil([&] { return tileSays(true); })) << "the cell says \"Reconnecting...\"";
    EXPECT_TRUE(camera->IsOffline());
    EXPECT_TRUE(camera->IsReconnecting());
    const auto treeIcon = [&] {
        CDeviceDlg* tab = m_frame->Links().DeviceTab().DeviceTab();
        QTreeWidgetItem* item = tab ? tab->FindDeviceItem(camera->GetID()) : nullptr;
        return item ? CDevicePanel::ItemIcon(item) : -1;
    };
    EXPECT_TRUE(PumpUntil([&] { return treeIcon() == devtree::kIconLost; }))
        << "the tree shows the camera lost";
    EXPECT_EQ(ups(), upsBefore) << "the camera is still down";
    m_frame->grab().save(test::ShotsDir() + QStringLiteral("/onvif-camera-down-at-start.png"));

    {
        QFile up(gate);
        ASSERT_TRUE(up.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(PumpUntil([&] { return ups() > upsBefore; })) << "the camera comes up";
    QElapsedTimer sinceUp;
    sinceUp.start();
    ASSERT_TRUE(PumpUntil([&] {
        return PictureWidth(camera->GetConnectionID()) > 0 && tileSays(false);
    })) << "pictures: "
        << vyraonvif::OnvifEngine::Get().ReaderStats(camera->GetConnectionID()).pictures;
    EXPECT_LT(sinceUp.elapsed(), 15000) << "plays within 15 s of coming up";
    RecordProperty("PlaysAfterComingUpMs", int(sinceUp.elapsed()));
    EXPECT_FALSE(camera->IsOffline());
    EXPECT_FALSE(camera->IsConnectionLost());
    EXPECT_TRUE(PumpUntil([&] { return treeIcon() != devtree::kIconLost; }));

    // The RTSP server goes away while the camera plays, and comes back.
    m_peers.StopRtsp();
    ASSERT_TRUE(PumpUntil([&] { return !camera->IsOffline() && tileSays(true); }))
        << "the cell says \"Reconnecting...\"";
    m_frame->grab().save(test::ShotsDir() + QStringLiteral("/onvif-camera-stream-lost.png"));
    ASSERT_TRUE(m_peers.StartRtspAgain(&why)) << why.toStdString();
    ASSERT_TRUE(PumpUntil([&] { return tileSays(false); })) << "back after the return";
    ASSERT_TRUE(CellOf(camera->GetName()));
    const QImage back = CellOf(camera->GetName())->grab().toImage();
    EXPECT_TRUE(PumpUntil([&] {
        CLiveviewView* cell = CellOf(camera->GetName());
        return cell && cell->grab().toImage() != back;
    })) << "the pattern moves in the cell";
}
