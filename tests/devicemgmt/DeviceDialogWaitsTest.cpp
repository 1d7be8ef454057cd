// The waits of the device pane and its search dialog: what runs inside them (the dialog's Cancel,
// a close that takes the pane along, a mass stop holding the device lock) ends them at once and
// leaves nothing used after it went.
#include "devicemgmt/SearchDevicesDlg.h"

#include "accounts/Account.h"
#include "accounts/UACManager.h"
#include "controls/BasicListCtrl.h"
#include "devicemgmt/AddNVRDlg.h"
#include "devicemgmt/DeviceDlg.h"
#include "devicemgmt/DevicePanel.h"
#include "devices/DeviceManager.h"
#include "platform/core/Waits.h"
#include "platform/ui/MessageBox.h"
#include "sdk/vyrasite/SimControl.h"
#include "tests/common/RecordingDeviceTabHost.h"
#include "tests/common/ScriptedTcpServer.h"
#include "tests/devicemgmt/LanResponder.h"
#include "tests/devicemgmt/SearchPageFixture.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

using namespace vyra;

namespace {

const QString kEast = QStringLiteral("00:1B:FE:40:00:01"); // the simulated NVR at :18000
const QString kNobody = QStringLiteral("00:1B:FE:40:00:03"); // made a camera where needed

class DeviceDialogWaitsTest : public test::SearchPageFixture {
protected:
    DeviceDialogWaitsTest()
        : SearchPageFixture({
            { "S-NVR East", "00:1B:FE:40:00:01", "127.0.0.1", "QV100", "18000" },
            { "Nobody", "00:1B:FE:40:00:03", "127.0.0.1", "QV300", "1" },
        })
    {
    }
    void TearDown() override
    {
        SetHostileWaits(false);
        SearchPageFixture::TearDown();
    }
    // Only that row ticked, with the login given to it and the boxes.
    void TickOnly(CSearchDevicesDlg* d, const QString& mac, const QString& password)
    {
        for (int r = 0; r < d->List()->RowCount(); ++r)
            d->List()->SetCellText(r, CSearchDevicesDlg::CellCheck,
                d->List()->GetCellText(r, CSearchDevicesDlg::CellMAC) == mac ? "1" : "0");
        d->findChild<QLineEdit*>(QStringLiteral("1087"))->setText(QStringLiteral("admin"));
        d->findChild<QLineEdit*>(QStringLiteral("1088"))->setText(password);
        ASSERT_TRUE(m_control.UpdateFoundDevice(mac, [&](SEARCH_DEVICE_INFO& found) {
            found.SetLoginUser(QStringLiteral("admin"));
            found.SetLoginPassword(password);
        }));
    }
    QPoint CellPoint(CSearchDevicesDlg* d, const QString& mac, int column)
    {
        CBasicListCtrl* list = d->List();
        const QRect rect = list->visualItemRect(
            list->topLevelItem(list->FindRow(CSearchDevicesDlg::CellMAC, mac)));
        return { list->header()->sectionViewportPosition(column) + 5, rect.center().y() };
    }
};

// A camera that trickles its answer to the stream question (each gap inside the time-out) held
// "Add" until the request's whole deadline, whether the dialog was cancelled (Escape) or closed
// with the pane. Either now ends the question at once; after Escape the camera, connected
// already, is added with the stream as it was.
TEST_F(DeviceDialogWaitsTest, CancelOrCloseEndsTheStreamQuestionOfATricklingCamera)
{
    for (const bool close : { false, true }) {
        SCOPED_TRACE(close ? "close" : "Escape");
        test::ScriptedTcpServer camera;
        ASSERT_TRUE(camera.IsListening());
        const std::string port = std::to_string(camera.Port());
        ASSERT_TRUE(vyrasim::SimControl::LoadWorldText(
            "<VyraSimWorld><Camera host='127.0.0.1' port='" + port
            + "' plugin='8' user='admin' password='admin'><Stream width='64' height='48' "
              "codec='JPEG'/></Camera></VyraSimWorld>"));
        camera.AddReply("GET /cgi-bin/channels.cgi",
            { "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\nCH1.video.format.codecType=" });
        if (!m_page) {
            m_page = std::make_unique<CDeviceDlg>(&m_host, nullptr);
            m_page->BuildDeviceTree();
        }
        CSearchDevicesDlg* d = Search();
        const QPointer<CSearchDevicesDlg> dialog(d);
        ASSERT_TRUE(m_control.UpdateFoundDevice(kNobody, [&](SEARCH_DEVICE_INFO& found) {
            found.kind = SEARCH_DEVICE_INFO::KindCamera;
            found.protocol = SEARCH_DEVICE_INFO::ProtocolUPnP;
            found.httpPort.enabled = 1;
            found.httpPort.port = camera.Port();
        }));
        TickOnly(d, kNobody, QStringLiteral("admin"));

        // A byte every 100 ms once the question is asked; Escape or the close after the third.
        int trickled = 0;
        QElapsedTimer sinceCancel;
        QTimer trickle;
        QObject::connect(&trickle, &QTimer::timeout, [&] {
            if (!camera.Received().contains("channels.cgi"))
                return;
            trickled += camera.Write("0") ? 1 : 0;
            if (trickled != 3)
                return;
            sinceCancel.start();
            if (close)
                m_page.reset();
            else
                QTest::keyClick(d, Qt::Key_Escape);
        });
        trickle.start(100);
        QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("1093")), Qt::LeftButton);
        const qint64 took = sinceCancel.isValid() ? sinceCancel.elapsed() : -1;
        trickle.stop();
        ASSERT_GE(trickled, 3);
        // The request's deadline is two minutes; ending within a moment is what counts.
        EXPECT_GE(took, 0);
        EXPECT_LT(took, 20000);
        EXPECT_EQ(camera.Received().count("channels.cgi"), 1);
        if (close) {
            EXPECT_FALSE(dialog);
        } else {
            EXPECT_FALSE(d->isVisible());
            EXPECT_EQ(m_host.devices.GetDeviceCount(false), 1);
            EXPECT_TRUE(m_host.uiEnabled);
        }
        m_host.devices.DisconnectAll();
        if (const auto list = m_host.devices.Devices())
            for (const auto& device : *list)
                m_host.devices.RemoveDevice(device->GetID());
    }
}

// A close confirmed inside one of the dialog's waits takes the device pane and the dialog
// along: Search Again, Add and a double click (in the connect, or in the login prompt) end
// without touching either. ASan tells a use after the close.
TEST_F(DeviceDialogWaitsTest, PaneClosedInsideAWaitOfTheDialogIsNotUsedAfterIt)
{
    enum Gesture { SearchAgain, Add, DoubleClick };
    struct Case {
        const char* what;
        Gesture gesture;
        const char* password; // "wrong": the double click brings up the login prompt
        bool inEventSetup = false; // the close in the event set-up's reload after the add
    };
    const Case cases[] = {
        { "Search Again", SearchAgain, "admin" },
        { "Add, in the connect", Add, "admin" },
        { "double click, in the connect", DoubleClick, "admin" },
        { "double click, in the login prompt", DoubleClick, "wrong" },
        { "Add, in the event set-up", Add, "admin", true },
        { "double click, in the event set-up", DoubleClick, "admin", true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!m_page) {
            m_page = std::make_unique<CDeviceDlg>(&m_host, nullptr);
            m_page->BuildDeviceTree();
        }
        CSearchDevicesDlg* d = Search();
        TickOnly(d, kEast, QString::fromLatin1(c.password));
        const QPointer<CSearchDevicesDlg> dialog(d);
        const bool inPrompt = QByteArray(c.password) == "wrong";
        // "Search Again" comes back a moment after the round started.
        auto* again = d->findChild<QPushButton*>(QStringLiteral("61499"));
        ASSERT_TRUE(WaitPumping([&] { return again->isEnabled(); }, 30000));
        // The close: in the first wait, or once the login prompt is open.
        SetHostileWaits(!inPrompt && !c.inEventSetup);
        const int hook = AddHostileWaitHook([&] { m_page.reset(); });
        if (c.inEventSetup)
            m_host.duringEventSetup = [&] { m_page.reset(); };
        QTimer prompt;
        QObject::connect(&prompt, &QTimer::timeout, [&] {
            auto* open = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (open && open->objectName() == "388")
                m_page.reset();
        });
        if (inPrompt)
            prompt.start(10);
        if (c.gesture == SearchAgain) {
            QTest::mouseClick(again, Qt::LeftButton);
        } else if (c.gesture == Add) {
            QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("1093")), Qt::LeftButton);
        } else {
            const QPoint at = CellPoint(d, kEast, 2);
            QTest::mouseClick(d->List()->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(d->List()->viewport(), Qt::LeftButton, {}, at);
        }
        prompt.stop();
        m_host.duringEventSetup = nullptr;
        RemoveHostileWaitHook(hook);
        SetHostileWaits(false);
        QApplication::processEvents();
        EXPECT_FALSE(m_page);
        EXPECT_FALSE(dialog);
        m_host.devices.DisconnectAll();
        if (const auto list = m_host.devices.Devices())
            for (const auto& device : *list)
                m_host.devices.RemoveDevice(device->GetID());
    }
}

// The Add dialog's OK: a close confirmed while the new device's event set-up reloads takes the
// pane and the dialog along; the device stays added, nothing of them is used after it.
TEST_F(DeviceDialogWaitsTest, PaneClosedInTheAddDialogsEventSetupIsNotUsedAfterIt)
{
    m_page->ShowAddNVRDialog();
    const QPointer<CAddNVRDlg> add(m_page->AddDialog());
    ASSERT_TRUE(add);
    const char* values[] = { "S-NVR East", "127.0.0.1", "18000", "admin", "admin" };
    for (int i = 0; i < CAddNVRDlg::FieldCount; ++i)
        add->Edit(i)->setText(QString::fromLatin1(values[i]));
    m_host.duringEventSetup = [&] { m_page.reset(); };
    add->accept();
    m_host.duringEventSetup = nullptr;
    EXPECT_FALSE(m_page);
    EXPECT_FALSE(add);
    EXPECT_EQ(m_host.devices.GetDeviceCount(true), 1);
}

// The IP address menu open while a close takes the pane along: the menu goes with the dialog,
// and nothing is opened.
TEST_F(DeviceDialogWaitsTest, PaneClosedWhileTheAddressMenuIsOpenOpensNothing)
{
    CSearchDevicesDlg* d = Search();
    d->show();
    bool closed = false;
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu || menu->objectName() != "390")
            return;
        const QPointer<QAction> open = menu->findChild<QAction*>(QStringLiteral("32787"));
        m_page.reset();
        closed = true;
        if (open)
            open->trigger();
    });
    const QPoint at = CellPoint(d, kEast, 3);
    QContextMenuEvent click(QContextMenuEvent::Mouse, at, d->List()->viewport()->mapToGlobal(at));
    QApplication::sendEvent(d->List()->viewport(), &click);
    QApplication::processEvents();
    EXPECT_TRUE(closed);
}

// A double click run inside a mass stop, which holds the device lock on this thread while it
// waits: the connect must not need that lock, or neither wait ever ends. The lock is let go
// after a generous while only so that a failing run ends.
TEST_F(DeviceDialogWaitsTest, DoubleClickInsideAWaitHoldingTheDeviceLockConnects)
{
    CSearchDevicesDlg* d = Search();
    TickOnly(d, kEast, QStringLiteral("admin"));
    std::unique_lock held(g_csDevices);
    bool rescued = false;
    QTimer rescue;
    rescue.setSingleShot(true);
    QObject::connect(&rescue, &QTimer::timeout, [&] {
        if (held.owns_lock()) {
            held.unlock();
            rescued = true;
        }
    });
    rescue.start(60000);
    const QPoint at = CellPoint(d, kEast, 2);
    QTest::mouseClick(d->List()->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(d->List()->viewport(), Qt::LeftButton, {}, at);
    rescue.stop();
    EXPECT_FALSE(rescued);
    if (held.owns_lock())
        held.unlock();
    EXPECT_EQ(m_host.devices.GetDeviceCount(false), 1);
    EXPECT_TRUE(m_host.uiEnabled);
}

// "Liveview" of the tree's menu pauses twice around the placement: a close confirmed in a pause
// takes the pane along, and nothing of it is used after.
TEST_F(DeviceDialogWaitsTest, LiveviewCommandClosedInItsPauseUsesNothingOfThePane)
{
    m_page->Tree()->SelectItem(m_page->Tree()->topLevelItem(0));
    m_host.Clear();
    SetHostileWaits(true);
    const int hook = AddHostileWaitHook([&] { m_page.reset(); });
    m_page->OnPanelCommand(32786);
    RemoveHostileWaitHook(hook);
    SetHostileWaits(false);
    EXPECT_FALSE(m_page);
    EXPECT_EQ(m_host.Count(QStringLiteral("ShowDeviceInLiveview")), 0);
}

} // namespace
