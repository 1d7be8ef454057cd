#include "mainframe/MainFrame.h"

#include "accounts/UACManager.h"
#include "app/VyraClientApp.h"
#include "app/VyraClientDoc.h"
#include "devices/DeviceClock.h"
#include "devices/SiteInfo.h"
#include "liveview/CustomLayout.h"
#include "liveview/LayoutCells.h"
#include "liveview/LayoutSelection.h"
#include "liveview/LivePump.h"
#include "liveview/LiveviewHost.h"
#include "liveview/LiveviewView.h"
#include "liveview/SplitterView.h"
#include "liveview/ViewerManager.h"
#include "platform/core/Clock.h"
#include "platform/core/Waits.h"
#include "platform/ui/DockingPaneManager.h"
#include "platform/ui/RibbonBar.h"
#include "runtime/Globals.h"
#include "sdk/vyrasite/SimControl.h"
#include "sdk/vyrasite/vyrasite.h"
#include "tests/common/ClientFrameFixture.h"
#include "tests/common/TestEnv.h"
#include "tools/vyra-demo-seed/DemoSeed.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLayout>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <thread>

using namespace vyra;

namespace {

class MainFrameLiveTest : public test::ClientFrameFixture {
protected:
    MainFrameLiveTest()
        : ClientFrameFixture(QStringLiteral("live"))
    {
    }
    void SetUp() override
    {
        ClientFrameFixture::SetUp();
        UseManualClocks();
    }
    void Start() { StartDemo(QSize(1600, 1000)); }

    static bool HasPicture(const QImage& img)
    {
        int coloured = 0;
        for (int y = img.height() / 4; y < img.height() * 3 / 4; y += 4)
            for (int x = 0; x < img.width(); x += 4) {
                const QColor c = img.pixelColor(x, y);
                coloured += (c.red() + c.green() + c.blue() > 60 && c != QColor(255, 0, 0)) ? 1 : 0;
            }
        return coloured > 100;
    }
};

} // namespace

TEST_F(MainFrameLiveTest, FirstStartShowsFourChannelsInTwoByTwoWithPicturesAndNames)
{
    Start();
    // The stored layout comes back: 2 x 2, not the 8 x 8 of a start without a profile.
    EXPECT_EQ(m_frame->Links().LiveGrid().GetTabLayout(kTabLiveview), 2);
    Passes(3);
    const auto cells = Cells();
    ASSERT_EQ(cells.size(), 4u);
    CViewerManager& viewers = m_doc->GetViewerManager();
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(cells[size_t(i)]->GetCellIndex(), i);
        CViewerInfo* tile = nullptr;
        ASSERT_TRUE(viewers.FindByCellIndex(i, &tile));
        EXPECT_EQ(tile->GetDeviceID(), m_shown[i]);
        EXPECT_EQ(tile->Display().Name,
            QStringLiteral("%1/%2").arg(
                QLatin1String(kDemoSeedCells[i].nvr), QLatin1String(kDemoSeedCells[i].channel)));
        EXPECT_FALSE(tile->IsConnecting());
        const QImage shot = cells[size_t(i)]->grab().toImage();
        EXPECT_TRUE(HasPicture(shot));
    }
    EXPECT_EQ(m_frame->Links().LiveGrid().LivePump()->Stats().decodeErrors, 0);
    EXPECT_GT(m_frame->Links().LiveGrid().LivePump()->Stats().framesDecoded, 0);
    EXPECT_GT(m_frame->Links().LiveGrid().LivePump()->Stats().rowFrames, 0);
    m_frame->grab().save(test::ShotsDir() + QStringLiteral("/liveview-main-window-2x2.png"));
}

TEST_F(MainFrameLiveTest, EachGridButtonRebuildsItsCellsAndKeepsTheTiles)
{
    Start();
    Passes(1);
    RibbonBar* ribbon = m_frame->GetRibbonBar();
    const std::pair<int, int> buttons[] = { { 130, 1 }, { 131, 2 }, { 132, 3 }, { 133, 4 },
        { 134, 5 }, { 135, 6 }, { 160, 7 }, { 161, 8 }, { 162, 9 }, { 131, 2 } };
    for (auto [id, n] : buttons) {
        SCOPED_TRACE(id);
        ASSERT_TRUE(ribbon->Execute(id));
        QApplication::processEvents();
        const auto cells = Cells();
        ASSERT_EQ(int(cells.size()), n * n);
        for (int i = 0; i < n * n; ++i)
            EXPECT_EQ(cells[size_t(i)]->GetCellIndex(), i);
        EXPECT_EQ(m_doc->GetViewerManager().GetCount(), 4) << "tiles are kept";
        EXPECT_EQ(g_strLayoutKey, QString::number(n));
    }
    // Back in 2 x 2 the four channels play again and show pictures.
    Passes(3);
    for (CLiveviewView* cell : Cells())
        EXPECT_TRUE(HasPicture(cell->grab().toImage())) << cell->GetCellIndex();
}

TEST_F(MainFrameLiveTest, HundredDelayedConnectsAllWaitAtOnce)
{
    std::string world = "<VyraSimWorld>";
    for (int i = 0; i < 100; ++i)
        world += "<Camera host='127.0.0.1' port='" + std::to_string(20000 + i)
            + "' plugin='8' name='Cam" + std::to_string(i)
            + "' user='admin' password='admin'><Stream width='64' height='48' codec='JPEG'/>"
              "</Camera>";
    world += "</VyraSimWorld>";
    ASSERT_TRUE(vyrasim::SimControl::LoadWorldText(world));
    m_frame = std::make_unique<CMainFrame>();
    ASSERT_TRUE(m_frame->Create());
    m_doc = std::make_unique<CVyraClientDoc>();
    theApp.m_pDoc = m_doc.get(); // as the start-up's new-document step sets it
    for (int i = 0; i < 100; ++i) {
        QString id;
        CDevice* d = m_doc->GetDeviceManager().CreateDevice(
            1, QStringLiteral("Mollavex"), QStringLiteral("Cam%1").arg(i), id);
        ASSERT_TRUE(d);
        d->SetIP(QStringLiteral("127.0.0.1"));
        d->SetPort(QString::number(20000 + i), 0);
        d->SetUsername(QStringLiteral("admin"));
        d->SetPassword(QStringLiteral("admin"));
        vyrasim::SimControl::SetConnectDelay("127.0.0.1:" + std::to_string(20000 + i), 5000);
    }
    // One worker per device: all hundred wait on the engine at the same time; then the clock
    // moves once and every connect finishes.
    int most = 0;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        const int waiting = vyrasim::SimControl::WaitingConnects();
        most = std::max(most, waiting);
        if (waiting == 100)
            vyrasim::SimControl::AdvanceClock(5000);
    });
    watch.start(5);
    ASSERT_TRUE(m_frame->Links().DeviceWorkers().ConnectAllDevices());
    watch.stop();
    EXPECT_EQ(most, 100);
    EXPECT_EQ(vyrasim::SimControl::ConnectionCount(), 100);
}

TEST_F(MainFrameLiveTest, PlacementFillsFreeCellsAndRespectsRightsAndRoom)
{
    Start();
    CViewerManager& viewers = m_doc->GetViewerManager();
    ASSERT_EQ(viewers.GetCount(), 4);
    // The 2 x 2 grid is full: a fifth camera has no room.
    CDevice* door = nullptr;
    QString id;
    CDeviceManager& devices = m_doc->GetDeviceManager();
    for (int i = 0; i < devices.GetDeviceCount(true); ++i) {
        CDevice* d = nullptr;
        if (devices.GetDeviceID(i, id, true) && devices.FindDevice(id, d)
            && d->GetName() == QLatin1String("Front Door"))
            door = d;
    }
    ASSERT_TRUE(door);
    m_frame->Links().Selection().ShowDeviceInLiveview(door, false);
    EXPECT_EQ(viewers.GetCount(), 4);
    // In 3 x 3 it goes into cell 4, once.
    ASSERT_TRUE(m_frame->GetRibbonBar()->Execute(132));
    m_frame->Links().Selection().ShowDeviceInLiveview(door, false);
    m_frame->Links().Selection().ShowDeviceInLiveview(door, false);
    EXPECT_EQ(viewers.GetCount(), 5);
    CViewerInfo* tile = nullptr;
    ASSERT_TRUE(viewers.FindByCellIndex(4, &tile));
    EXPECT_EQ(tile->GetDeviceID(), door->GetID());
    EXPECT_EQ(m_frame->Links().Selection().GetViewerIdAtCell(4), tile->GetViewerID());
    // SetViewerFlagForDevice with an NVR's id reaches its channels' tiles.
    const QString nvrId = m_shown[0].section(QLatin1Char('/'), 0, 0);
    m_frame->Links().Selection().SetViewerFlagForDevice(nvrId, false);
    int off = 0;
    for (int i = 0; i < viewers.GetCount(); ++i)
        if (viewers.GetAt(i, &tile) && !tile->IsLiveAllowed())
            ++off;
    EXPECT_EQ(off, 2);
    m_frame->Links().Selection().SetViewerFlagForDevice(QString(), true);
}

TEST_F(MainFrameLiveTest, ADirectCameraSwitchedToItsOtherStreamShowsThatStreamsSize)
{
    Start();
    CSiteInfo* camera = nullptr;
    for (const auto& d : *m_doc->GetDeviceManager().Devices())
        if (d->GetName() == QLatin1String("Front Door"))
            camera = static_cast<CSiteInfo*>(d.get());
    ASSERT_TRUE(camera && !camera->GetParent());
    camera->SetAutoSwitch(false); // the operator's choice, not the cell's size, picks the stream
    ASSERT_TRUE(m_frame->GetRibbonBar()->Execute(132));
    m_frame->Links().Selection().ShowDeviceInLiveview(camera, false);
    const auto pictureWidth = [camera] {
        VyraSite site;
        site.Object(camera->GetConnectionID());
        BITMAPINFO bmi;
        return site.CurImageGet(0, &bmi, nullptr, nullptr) ? int(bmi.bmiHeader.biWidth) : 0;
    };
    const int widths[2] = { 1280, 640 };
    ASSERT_TRUE(QTest::qWaitFor([&] {
        Passes(1);
        return pictureWidth() != 0;
    }));
    // From the stream the engine plays now, to the other one and back.
    const int shown = pictureWidth() == widths[1] ? 1 : 0;
    // Both ways: the engine is asked for the chosen stream each time the camera connects.
    for (const int stream : { 1 - shown, shown }) {
        SCOPED_TRACE(stream);
        ASSERT_TRUE(camera->SetStreamIndex(stream, true));
        ASSERT_TRUE(QTest::qWaitFor([&] {
            Passes(1);
            return pictureWidth() == widths[stream];
        }));
        EXPECT_EQ(camera->GetStreamName(0),
            stream == 1 ? QStringLiteral("Stream2") : QStringLiteral("Stream1"));
    }
}

TEST_F(MainFrameLiveTest, StopWorkersTakeTheDeviceLockWithoutBlockingCallsToTheWindow)
{
    Start();
    // A reconnect thread holds the device lock while it waits for the window to run a call.
    std::atomic<bool> holding { false };
    std::atomic<bool> ran { false };
    std::thread reconnect([&] {
        CsLock lock(::g_csDevices);
        holding = true;
        CallOnUiThread([&] { ran = true; });
    });
    while (!holding)
        std::this_thread::yield();
    const long long passes = m_frame->Links().LiveGrid().LivePump()->Stats().passes;
    m_frame->SetTimer(0, 1); // passes would run in the waits if nothing held them off
    EXPECT_TRUE(m_frame->Links().DeviceWorkers().DisableAllLiveview());
    m_frame->KillTimer(0);
    reconnect.join();
    EXPECT_TRUE(ran);
    EXPECT_EQ(m_frame->Links().LiveGrid().LivePump()->Stats().passes, passes) << "no pass inside the stop";
    // Every shown channel was stopped once.
    for (const QString& key : m_shown) {
        CDevice* d = nullptr;
        ASSERT_TRUE(m_doc->GetDeviceManager().FindDevice(key, d));
        EXPECT_FALSE(static_cast<CSiteInfo*>(d)->IsPlaying()) << key.toStdString();
    }
}

TEST_F(MainFrameLiveTest, ViewKindsAndTheFallbackLayout)
{
    Start();
    QWidget* grid = m_frame->CurrentView();
    ASSERT_TRUE(qobject_cast<CSplitterView*>(grid));
    // Unknown kinds leave the client area as it is (kinds 2 and 3, the picture map and the
    // geographic page, are registered by the map concern).
    for (int kind : { 0, 6 }) {
        m_frame->Links().LiveGrid().OnChooseView(kind);
        EXPECT_EQ(m_frame->CurrentView(), grid) << kind;
    }
    EXPECT_EQ(m_doc->GetViewerManager().GetCount(), 4);
    // A layout number outside 1..9 falls back to 8 x 8.
    m_frame->Links().LiveGrid().LayoutSelection().m_nLiveviewLayout = 10;
    m_frame->Links().LiveGrid().OnChooseView(1);
    EXPECT_EQ(m_frame->Links().LiveGrid().GetTabLayout(kTabLiveview), 8);
    EXPECT_EQ(Cells().size(), 64u);
    // A registered picture-map view replaces the grid and the tiles go.
    QPointer<QWidget> map;
    m_frame->Links().LiveGrid().RegisterViewFactory(2, [&](QWidget* parent) { return map = new QWidget(parent); });
    m_frame->Links().LiveGrid().SwitchToEmapView();
    EXPECT_EQ(m_frame->CurrentView(), map.data());
    EXPECT_EQ(m_doc->GetViewerManager().GetCount(), 0);
}

// A grid chosen while another grid change waits for the device lock (the wait pumps events):
// the later change must replace whatever is shown by then, so one view remains and no view
// that was already replaced is touched again.
TEST_F(MainFrameLiveTest, AGridChosenDuringAnotherGridChangeLeavesOneView)
{
    Start();
    Passes(1);
    RibbonBar* ribbon = m_frame->GetRibbonBar();
    std::atomic<bool> held { false }, release { false };
    std::thread holder([&] {
        std::lock_guard<CriticalSection> lock(vyra::g_csDevices);
        held = true;
        while (!release)
            std::this_thread::yield();
    });
    while (!held)
        std::this_thread::yield();
    bool nestedRan = false;
    QTimer::singleShot(0, m_frame.get(), [&] {
        // Runs inside the first change's pumped wait; its own wait pumps until the release.
        QTimer::singleShot(30, m_frame.get(), [&] { release = true; });
        nestedRan = ribbon->Execute(131);
    });
    ASSERT_TRUE(ribbon->Execute(133));
    holder.join();
    EXPECT_TRUE(nestedRan);
    QApplication::processEvents();
    QLayout* layout = m_frame->centralWidget()->layout();
    int views = 0;
    for (int i = 0; i < layout->count(); ++i)
        views += layout->itemAt(i)->widget() ? 1 : 0;
    EXPECT_EQ(views, 1);
    EXPECT_EQ(m_frame->CurrentView(), layout->itemAt(0)->widget());
    // The grid picked last (2 x 2, while the 4 x 4 change waited) is the one shown.
    EXPECT_EQ(int(Cells().size()), 4);
    EXPECT_EQ(g_strLayoutKey, QStringLiteral("2"));
}
