// The search dialog against a device stand-in on 127.0.0.1 and the simulated engine: rows,
// statuses, the default credential, the login prompt, and the rows following the device tab.
#include "devicemgmt/SearchDevicesDlg.h"

#include "accounts/Account.h"
#include "accounts/AuthorityRegistry.h"
#include "accounts/UACManager.h"
#include "controls/BasicListCtrl.h"
#include "controls/StateTreeCtrl.h"
#include "devicemgmt/DeviceDlg.h"
#include "devicemgmt/DevicePanel.h"
#include "devicemgmt/DeviceTabHost.h"
#include "devicemgmt/ManualConnectDlg.h"
#include "devicemgmt/SearchLoginDlg.h"
#include "devices/DeviceManager.h"
#include "devices/NVSInfo.h"
#include "devices/SiteInfo.h"
#include "liveview/ViewerManager.h"
#include "platform/core/Waits.h"
#include "platform/ui/MessageBox.h"
#include "sdk/vyrasite/SimControl.h"
#include "sdk/vyrasite/VyraTypes.h"
#include "tests/common/RecordingDeviceTabHost.h"
#include "tests/common/TestEnv.h"
#include "tests/devicemgmt/LanResponder.h"
#include "tests/devicemgmt/SearchPageFixture.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

using namespace vyra;

namespace {

class SearchDevicesTest : public test::SearchPageFixture {
protected:
    SearchDevicesTest()
        : SearchPageFixture({
            { "S-NVR East", "00:1B:FE:40:00:01", "127.0.0.1", "QV100", "18000" },
            { "Far", "00:1B:FE:40:00:02", "10.0.0.5@x", "QV100", "80" },
            { "Nobody", "00:1B:FE:40:00:03", "127.0.0.1", "QV300", "1" },
        })
    {
    }
    QString Status(CSearchDevicesDlg* d, const char* mac)
    {
        const int row = d->List()->FindRow(CSearchDevicesDlg::CellMAC, QLatin1String(mac));
        return row < 0 ? QStringLiteral("<none>")
                       : d->List()->GetCellText(row, CSearchDevicesDlg::CellStatus);
    }
    void Tick(CSearchDevicesDlg* d, const char* mac, bool on)
    {
        const int row = d->List()->FindRow(CSearchDevicesDlg::CellMAC, QLatin1String(mac));
        d->List()->SetCellText(row, CSearchDevicesDlg::CellCheck, on ? "1" : "0");
    }
};

TEST_F(SearchDevicesTest, RowsPerMacAndAddWithTheDefaultCredentialIsRefused)
{
    CSearchDevicesDlg* d = Search();
    ASSERT_EQ(d->List()->RowCount(), 3);
    EXPECT_EQ(Status(d, "00:1B:FE:40:00:02"), "Invalid url"); // shown, never used
    EXPECT_EQ(Status(d, "00:1B:FE:40:00:01"), "");
    d->StartSearchRound(); // a second round: still one row per MAC
    WaitForRows(d);
    EXPECT_EQ(d->List()->RowCount(), 3);

    // No credentials: the default one is tried, and the simulated NVR refuses it.
    Tick(d, "00:1B:FE:40:00:01", true);
    Tick(d, "00:1B:FE:40:00:02", true);
    d->OnAdd();
    EXPECT_EQ(Status(d, "00:1B:FE:40:00:01"), "Username and password error");
    EXPECT_EQ(Status(d, "00:1B:FE:40:00:02"), "Invalid url");
    EXPECT_EQ(m_host.devices.GetDeviceCount(false), 0);
    EXPECT_TRUE(m_host.uiEnabled);
    SEARCH_DEVICE_INFO east;
    ASSERT_TRUE(m_control.CopyFoundDevice(QStringLiteral("00:1B:FE:40:00:01"), east));
    QString user, password;
    east.GetLogin(user, password);
    EXPECT_EQ(user, CSearchDevicesDlg::DefaultCredential());
    EXPECT_EQ(user, "quorp");
}

// Typing in one login box stores that box only: with the dialog shown again (both boxes empty,
// the same row current) a new user name keeps the password typed before.
TEST_F(SearchDevicesTest, TypingInOneLoginBoxKeepsTheOtherStoredValue)
{
    CSearchDevicesDlg* d = Search();
    const QString mac = QStringLiteral("00:1B:FE:40:00:01");
    const int row = d->List()->FindRow(CSearchDevicesDlg::CellMAC, mac);
    ASSERT_GE(row, 0);
    emit d->List()->itemClicked(d->List()->topLevelItem(row), 2);
    auto* user = d->findChild<QLineEdit*>(QStringLiteral("1087"));
    auto* password = d->findChild<QLineEdit*>(QStringLiteral("1088"));
    ASSERT_TRUE(user && password);
    user->clear();
    password->clear();
    QTest::keyClicks(user, QStringLiteral("admin"));
    QTest::keyClicks(password, QStringLiteral("secret"));
    d->hide();
    Search();
    ASSERT_TRUE(user->text().isEmpty() && password->text().isEmpty());
    QTest::keyClicks(user, QStringLiteral("root"));
    SEARCH_DEVICE_INFO stored;
    ASSERT_TRUE(m_control.CopyFoundDevice(mac, stored));
    QString storedUser, storedPassword;
    stored.GetLogin(storedUser, storedPassword);
    EXPECT_EQ(storedUser, QStringLiteral("root"));
    EXPECT_EQ(storedPassword, QStringLiteral("secret"));
}

// Types text a key at a time, as a keyboard of any layout does (QTest types ASCII only).
void TypeText(QWidget* box, const QString& text)
{
    for (const QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(box, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(box, &release);
    }
}

// Typed Cyrillic takes two bytes a character: the login boxes stop at what the record holds, so
// the text shown is the text stored and the one the device is given at "Add".
TEST_F(SearchDevicesTest, LoginBoxesKeepOnlyWhatTheRecordHoldsAndTheDeviceGetsWhatIsShown)
{
    CSearchDevicesDlg* d = Search();
    const QString mac = QStringLiteral("00:1B:FE:40:00:01");
    const int row = d->List()->FindRow(CSearchDevicesDlg::CellMAC, mac);
    ASSERT_GE(row, 0);
    emit d->List()->itemClicked(d->List()->topLevelItem(row), 2);
    auto* user = d->findChild<QLineEdit*>(QStringLiteral("1087"));
    auto* password = d->findChild<QLineEdit*>(QStringLiteral("1088"));
    ASSERT_TRUE(user && password);
    const QString typed(20, QChar(0x0416));
    TypeText(user, typed);
    TypeText(password, typed);
    for (QLineEdit* box : { user, password }) {
        EXPECT_TRUE(typed.startsWith(box->text()));
        EXPECT_LE(box->text().toUtf8().size(), 29);
        EXPECT_GE(box->text().size(), 14);
    }
    SEARCH_DEVICE_INFO stored;
    ASSERT_TRUE(m_control.CopyFoundDevice(mac, stored));
    QString storedUser, storedPassword;
    stored.GetLogin(storedUser, storedPassword);
    EXPECT_EQ(storedUser.toStdString(), user->text().toStdString());
    EXPECT_EQ(storedPassword.toStdString(), password->text().toStdString());

    // The login prompt of a double click takes no more either.
    CSearchLoginDlg prompt(d);
    for (const char* name : { "1087", "1088" }) {
        auto* box = prompt.findChild<QLineEdit*>(QLatin1String(name));
        ASSERT_TRUE(box);
        TypeText(box, typed);
        EXPECT_EQ(box->text().toStdString(), user->text().toStdString()) << name;
    }

    vyrasim::SimControl::ClearCallLog();
    Tick(d, "00:1B:FE:40:00:01", true);
    d->OnAdd();
    std::string given;
    for (const vyrasim::SimCall& call : vyrasim::SimControl::CallLog())
        if (call.name == "Cr_Si" && call.args.size() > 2 && call.args[1] == "18000")
            given = call.args[2];
    EXPECT_EQ(given, user->text().toStdString());
}

TEST_F(SearchDevicesTest, RefusedCodesGiveTheirStatusAndRemoveTheDevice)
{
    CSearchDevicesDlg* d = Search();
    d->findChild<QLineEdit*>(QStringLiteral("1087"))->setText(QStringLiteral("admin"));
    d->findChild<QLineEdit*>(QStringLiteral("1088"))->setText(QStringLiteral("admin"));
    struct Case {
        int error;
        const char* status;
    } cases[] = { { -4, "Invalid Plugin" }, { VYRA_INVALIDURL, "Invalid url" },
        { VYRA_CONNECT_MAX, "Connection full" }, { -99, "Error" } };
    for (const Case& c : cases) {
        vyrasim::SimControl::RefuseConnect("127.0.0.1:18000", c.error, 1);
        Tick(d, "00:1B:FE:40:00:01", true);
        d->OnAdd();
        EXPECT_EQ(Status(d, "00:1B:FE:40:00:01"), c.status) << c.error;
        EXPECT_EQ(m_host.devices.GetDeviceCount(false), 0) << c.error;
    }
    // Accepted: in the site list and the tree; the row says so and is unticked.
    d->OnAdd();
    EXPECT_EQ(m_host.devices.GetDeviceCount(false), 1);
    EXPECT_EQ(Status(d, "00:1B:FE:40:00:01"), "Already in Site List");
    QString added;
    ASSERT_TRUE(m_host.devices.GetDeviceID(0, added, false));
    EXPECT_NE(m_page->FindDeviceItem(added), nullptr);

    // Deleted in the device tab: the row is ticked again, its status empty.
    QString id;
    m_host.devices.GetDeviceID(0, id, false);
    CDevice* device = nullptr;
    ASSERT_TRUE(m_host.devices.FindDevice(id, device));
    m_page->SyncSearchList(device->GetIP(), nullptr, true);
    EXPECT_EQ(Status(d, "00:1B:FE:40:00:01"), "");
    const int row
        = d->List()->FindRow(CSearchDevicesDlg::CellMAC, QStringLiteral("00:1B:FE:40:00:01"));
    EXPECT_EQ(d->List()->GetCellText(row, CSearchDevicesDlg::CellCheck), "1");
}

TEST_F(SearchDevicesTest, DoubleClickAsksForTheLoginUntilAcceptedOrCancelled)
{
    CSearchDevicesDlg* d = Search();
    const int row
        = d->List()->FindRow(CSearchDevicesDlg::CellMAC, QStringLiteral("00:1B:FE:40:00:01"));
    int asked = 0;
    d->SetLoginPrompt([&](int, QString&, QString&) {
        ++asked;
        return false;
    });
    d->ConnectOne(row);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(m_host.devices.GetDeviceCount(false), 0); // cancelled: gone
    EXPECT_EQ(Status(d, "00:1B:FE:40:00:01"), "");
    d->SetLoginPrompt([&](int kind, QString& user, QString& password) {
        EXPECT_EQ(kind, SEARCH_DEVICE_INFO::KindNVR2);
        user = QStringLiteral("admin");
        password = ++asked == 2 ? QStringLiteral("wrong") : QStringLiteral("admin");
        return true;
    });
    d->ConnectOne(row);
    EXPECT_EQ(asked, 3); // asked again after the wrong one
    ASSERT_EQ(m_host.devices.GetDeviceCount(false), 1);
    EXPECT_EQ(Status(d, "00:1B:FE:40:00:01"), "Already in Site List");
    EXPECT_TRUE(m_host.uiEnabled);
}

// Inside the exit's waits the dialog still takes input: its Add and a double click add nothing
// then (the settings are saved already).
TEST_F(SearchDevicesTest, NothingIsAddedOnceTheExitIsUnderWay)
{
    CSearchDevicesDlg* d = Search();
    ASSERT_TRUE(d && d->isVisible());
    Tick(d, "00:1B:FE:40:00:01", true);
    d->findChild<QLineEdit*>(QStringLiteral("1087"))->setText(QStringLiteral("admin"));
    d->findChild<QLineEdit*>(QStringLiteral("1088"))->setText(QStringLiteral("admin"));
    m_host.closing = true;
    QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("1093")), Qt::LeftButton);
    d->ConnectOne(
        d->List()->FindRow(CSearchDevicesDlg::CellMAC, QStringLiteral("00:1B:FE:40:00:01")));
    QApplication::processEvents();
    EXPECT_EQ(m_host.devices.GetDeviceCount(false), 0);
    EXPECT_EQ(vyrasim::SimControl::ConnectionCount("127.0.0.1:18000"), 0);
}

// A found camera's web-port query waits with events running: a save of the settings or the
// exit meanwhile finds no device of an earlier row in the list (it would be stored though its
// add never finished); after the wait the rows are added as before, unless the exit began.
TEST_F(SearchDevicesTest, NoDeviceIsListedWhileAFoundCameraIsAskedForItsPorts)
{
    for (const bool exit : { false, true }) {
        SCOPED_TRACE(exit ? "exit in the wait" : "save in the wait");
        CSearchDevicesDlg* d = Search();
        ASSERT_TRUE(d && d->isVisible());
        // The "Nobody" row becomes a camera found by multicast: "Add" asks it for its web ports.
        ASSERT_TRUE(m_control.UpdateFoundDevice(
            QStringLiteral("00:1B:FE:40:00:03"), [](SEARCH_DEVICE_INFO& found) {
                found.kind = SEARCH_DEVICE_INFO::KindCamera;
                found.protocol = SEARCH_DEVICE_INFO::ProtocolMulticast;
            }));
        for (int r = 0; r < d->List()->RowCount(); ++r)
            d->List()->SetCellText(r, CSearchDevicesDlg::CellCheck, "0");
        Tick(d, "00:1B:FE:40:00:01", true);
        Tick(d, "00:1B:FE:40:00:03", true);
        d->findChild<QLineEdit*>(QStringLiteral("1087"))->setText(QStringLiteral("admin"));
        d->findChild<QLineEdit*>(QStringLiteral("1088"))->setText(QStringLiteral("admin"));
        // The first wait of "Add" is the camera's query.
        int listedInWait = -1;
        SetHostileWaits(true);
        const int hook = AddHostileWaitHook([&] {
            if (listedInWait >= 0)
                return;
            listedInWait = m_host.devices.GetDeviceCount(false);
            m_host.closing = exit;
        });
        const auto restore = qScopeGuard([&] {
            RemoveHostileWaitHook(hook);
            SetHostileWaits(false);
            m_host.closing = false;
        });
        QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("1093")), Qt::LeftButton);
        QApplication::processEvents();
        EXPECT_EQ(listedInWait, 0);
        if (exit) {
            EXPECT_EQ(m_host.devices.GetDeviceCount(false), 0);
            EXPECT_EQ(vyrasim::SimControl::ConnectionCount("127.0.0.1:18000"), 0);
        } else {
            EXPECT_GE(m_host.devices.GetDeviceCount(false), 1);
            EXPECT_EQ(Status(d, "00:1B:FE:40:00:01"), "Already in Site List");
            EXPECT_NE(Status(d, "00:1B:FE:40:00:03"), "");
            EXPECT_TRUE(m_host.uiEnabled);
            m_host.devices.DisconnectAll();
            while (m_host.devices.GetDeviceCount(false) > 0) {
                QString id;
                ASSERT_TRUE(m_host.devices.GetDeviceID(0, id, false));
                m_page->SyncSearchList(QStringLiteral("127.0.0.1"), nullptr, true);
                m_host.devices.RemoveDevice(id);
            }
            vyrasim::SimControl::Reset();
        }
    }
}

// The dialog is dragged from anywhere on its background, not only by its title bar.
TEST_F(SearchDevicesTest, PressOnTheBackgroundDragsTheDialog)
{
    CSearchDevicesDlg* d = Search();
    ASSERT_TRUE(d && d->isVisible());
    QPoint background(-1, -1);
    for (int y = 1; y < d->height() && background.x() < 0; y += 3)
        for (int x = 1; x < d->width() && background.x() < 0; x += 3)
            if (!d->childAt(x, y))
                background = { x, y };
    ASSERT_GE(background.x(), 0) << "no background between the controls";
    const QPoint before = d->pos();
    QTest::mousePress(d, Qt::LeftButton, {}, background);
    QTest::mouseMove(d, background + QPoint(40, 25));
    QTest::mouseRelease(d, Qt::LeftButton, {}, background + QPoint(40, 25));
    EXPECT_EQ(d->pos(), before + QPoint(40, 25));
    // A press on a control is the control's own.
    const QPoint afterDrag = d->pos();
    QWidget* rows = d->List()->viewport();
    QTest::mousePress(rows, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseMove(rows, QPoint(45, 30));
    QTest::mouseRelease(rows, Qt::LeftButton, {}, QPoint(45, 30));
    EXPECT_EQ(d->pos(), afterDrag);
}

// A camera of the maker added from the search, by "Add" or by a double click, is asked for the
// stream it plays: its codec, size and stream names come with it, as for one added by hand.
TEST_F(SearchDevicesTest, AddedCameraIsAskedForTheStreamItPlays)
{
    // The demo cameras on ports of this test's own: the client may run on this machine.
    const auto ports = vyrasim::SimControl::ServeCameraCgisOnOwnPorts();
    const auto stop = qScopeGuard([] { vyrasim::SimControl::StopCameraCgis(); });
    ASSERT_TRUE(ports.count("127.0.0.1:18081"));
    const int port = ports.at("127.0.0.1:18081");
    CSearchDevicesDlg* d = Search();
    // The "Nobody" row becomes the maker's camera "Front Door" at 127.0.0.1, over http.
    const QString mac = QStringLiteral("00:1B:FE:40:00:03");
    ASSERT_TRUE(m_control.UpdateFoundDevice(mac, [port](SEARCH_DEVICE_INFO& found) {
        found.kind = SEARCH_DEVICE_INFO::KindCamera;
        found.protocol = SEARCH_DEVICE_INFO::ProtocolUPnP;
        found.httpPort.enabled = 1;
        found.httpPort.port = port;
        found.SetLoginUser(QStringLiteral("admin"));
        found.SetLoginPassword(QStringLiteral("admin"));
    }));
    for (const bool byAdd : { true, false }) {
        const int row = d->List()->FindRow(CSearchDevicesDlg::CellMAC, mac);
        ASSERT_GE(row, 0);
        if (byAdd) {
            for (int r = 0; r < d->List()->RowCount(); ++r)
                d->List()->SetCellText(r, CSearchDevicesDlg::CellCheck, r == row ? "1" : "0");
            d->OnAdd();
        } else {
            d->ConnectOne(row);
        }
        QString id;
        ASSERT_TRUE(m_host.devices.GetDeviceID(0, id, false)) << byAdd;
        CDevice* device = nullptr;
        ASSERT_TRUE(m_host.devices.FindDevice(id, device)) << byAdd;
        ASSERT_EQ(device->GetType(), CDevice::TypeCamera) << byAdd;
        auto* camera = static_cast<CSiteInfo*>(device);
        const int stream = camera->GetStreamIndex();
        int w = 0, h = 0;
        camera->GetResolution(stream, w, h);
        EXPECT_EQ(camera->GetStreamName(0), QStringLiteral("Stream1")) << byAdd;
        EXPECT_EQ(camera->GetStreamName(stream), stream == 1 ? "Stream2" : "Stream1") << byAdd;
        EXPECT_EQ(camera->GetVideoCodec(stream), stream == 1 ? "H264" : "JPEG") << byAdd;
        EXPECT_EQ(QSize(w, h), stream == 1 ? QSize(640, 360) : QSize(1280, 720)) << byAdd;
        EXPECT_EQ(camera->GetAudioCodec(stream), QStringLiteral("G.711")) << byAdd;
        EXPECT_EQ(camera->GetCameraName(), QStringLiteral("Nobody")) << byAdd;
        EXPECT_EQ(Status(d, "00:1B:FE:40:00:03"), "Already in Site List") << byAdd;
        EXPECT_TRUE(m_host.uiEnabled) << byAdd;
        // Deleted again: the row is free for the other way.
        m_page->SyncSearchList(camera->GetIP(), nullptr, true);
        m_host.devices.RemoveDevice(id);
    }
}

// The dialog opened on the Liveview page stays open across a change to the Playback page: a
// device added there is listed only where the page's own build lists it, and nothing live can
// be dragged onto a Playback cell.
TEST_F(SearchDevicesTest, AddOnThePlaybackPageListsNoLiveDevice)
{
    const auto ports = vyrasim::SimControl::ServeCameraCgisOnOwnPorts();
    const auto stop = qScopeGuard([] { vyrasim::SimControl::StopCameraCgis(); });
    ASSERT_TRUE(ports.count("127.0.0.1:18081"));
    const int port = ports.at("127.0.0.1:18081");
    CSearchDevicesDlg* d = Search();
    ASSERT_TRUE(d && d->isVisible());
    ASSERT_TRUE(m_control.UpdateFoundDevice(
        QStringLiteral("00:1B:FE:40:00:03"), [port](SEARCH_DEVICE_INFO& found) {
            found.kind = SEARCH_DEVICE_INFO::KindCamera;
            found.protocol = SEARCH_DEVICE_INFO::ProtocolUPnP;
            found.httpPort.enabled = 1;
            found.httpPort.port = port;
        }));
    d->findChild<QLineEdit*>(QStringLiteral("1087"))->setText(QStringLiteral("admin"));
    d->findChild<QLineEdit*>(QStringLiteral("1088"))->setText(QStringLiteral("admin"));
    const struct {
        const char* what;
        const char* mac;
        CDevice::Type type;
    } rows[] = {
        { "NVR", "00:1B:FE:40:00:01", CDevice::TypeNVR },
        { "camera", "00:1B:FE:40:00:03", CDevice::TypeCamera },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // What the frame runs when the operator changes to the Playback page.
        m_page->SetTreeMode(1);
        m_page->BuildDeviceTree();
        for (int r = 0; r < d->List()->RowCount(); ++r)
            d->List()->SetCellText(r, CSearchDevicesDlg::CellCheck, "0");
        Tick(d, row.mac, true);
        QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("1093")), Qt::LeftButton);
        QApplication::processEvents();
        QString id;
        ASSERT_TRUE(m_host.devices.GetDeviceID(0, id, false));
        CDevice* device = nullptr;
        ASSERT_TRUE(m_host.devices.FindDevice(id, device) && device->GetType() == row.type);
        QTreeWidgetItem* root = m_page->Tree()->topLevelItem(0);
        ASSERT_TRUE(root);
        EXPECT_EQ(root->childCount(), 0) << "a live device on the Playback page";
        EXPECT_FALSE(m_page->FindDeviceItem(id));
        std::function<void(QTreeWidgetItem*)> noDrag = [&](QTreeWidgetItem* item) {
            EXPECT_TRUE(m_page->Tree()->DragBlockFor(item).isEmpty())
                << item->text(0).toStdString();
            for (int i = 0; i < item->childCount(); ++i)
                noDrag(item->child(i));
        };
        noDrag(root);
        // Back on the Liveview page it is listed.
        m_page->SetTreeMode(0);
        m_page->BuildDeviceTree();
        EXPECT_TRUE(m_page->FindDeviceItem(id));
        device->Disconnect(true);
        m_page->SyncSearchList(device->GetIP(), nullptr, true);
        m_host.devices.RemoveDevice(id);
    }
}

// A row of a device that the site list holds at the same address and port is refused, by a
// double click and by "Add", with the add dialog's word for it: the device is not connected a
// second time. Other rows ticked with it are added.
TEST_F(SearchDevicesTest, RowOfADeviceListedAlreadyIsRefusedAndTheOthersAreAdded)
{
    CSearchDevicesDlg* d = Search();
    ASSERT_TRUE(d && d->isVisible());
    const QString east = QStringLiteral("00:1B:FE:40:00:01");
    // The "Nobody" row becomes the maker's camera at 127.0.0.1:18081: the NVR's address on
    // another port.
    const QString camera = QStringLiteral("00:1B:FE:40:00:03");
    ASSERT_TRUE(m_control.UpdateFoundDevice(camera, [](SEARCH_DEVICE_INFO& found) {
        found.kind = SEARCH_DEVICE_INFO::KindCamera;
        found.protocol = SEARCH_DEVICE_INFO::ProtocolUPnP;
        found.httpPort.enabled = 1;
        found.httpPort.port = 18081;
    }));
    d->findChild<QLineEdit*>(QStringLiteral("1087"))->setText(QStringLiteral("admin"));
    d->findChild<QLineEdit*>(QStringLiteral("1088"))->setText(QStringLiteral("admin"));
    auto* add = d->findChild<QPushButton*>(QStringLiteral("1093"));
    ASSERT_TRUE(add);
    auto clickAdd = [&] {
        QTest::mouseClick(add, Qt::LeftButton);
        QApplication::processEvents();
    };
    for (int r = 0; r < d->List()->RowCount(); ++r)
        d->List()->SetCellText(r, CSearchDevicesDlg::CellCheck, "0");
    Tick(d, "00:1B:FE:40:00:01", true);
    ASSERT_TRUE(add->isEnabled());
    clickAdd();
    ASSERT_EQ(m_host.devices.GetDeviceCount(false), 1);
    ASSERT_EQ(Status(d, "00:1B:FE:40:00:01"), "Already in Site List");
    const int links = vyrasim::SimControl::ConnectionCount("127.0.0.1:18000");
    ASSERT_GE(links, 1);

    MessageBox::SetAutoAnswer(IDOK);
    MessageBox::ClearShownTexts();
    // A double click on the NVR's row, in its name.
    QTreeWidgetItem* item
        = d->List()->topLevelItem(d->List()->FindRow(CSearchDevicesDlg::CellMAC, east));
    ASSERT_TRUE(item);
    const QRect rect = d->List()->visualItemRect(item);
    const QPoint at(d->List()->columnViewportPosition(2) + 10, rect.center().y());
    // As the window system sends it: a click, then the double click and its release.
    QTest::mouseClick(d->List()->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(d->List()->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(d->List()->viewport(), Qt::LeftButton, {}, at);
    QApplication::processEvents();
    EXPECT_EQ(m_host.devices.GetDeviceCount(false), 1);
    EXPECT_EQ(vyrasim::SimControl::ConnectionCount("127.0.0.1:18000"), links);
    EXPECT_EQ(MessageBox::ShownTexts(), QStringList { "Already in Site List" });
    EXPECT_TRUE(m_host.uiEnabled);

    // Ticked again beside the camera, then "Add": the camera alone is added.
    MessageBox::ClearShownTexts();
    Tick(d, "00:1B:FE:40:00:01", true);
    Tick(d, "00:1B:FE:40:00:03", true);
    clickAdd();
    EXPECT_EQ(m_host.devices.GetDeviceCount(false), 2);
    EXPECT_EQ(vyrasim::SimControl::ConnectionCount("127.0.0.1:18000"), links);
    int nvrs = 0, cameras = 0;
    for (int i = 0; i < m_host.devices.GetDeviceCount(false); ++i) {
        QString id;
        CDevice* device = nullptr;
        if (m_host.devices.GetDeviceID(i, id, false) && m_host.devices.FindDevice(id, device))
            (device->GetType() == CDevice::TypeNVR ? nvrs : cameras) += 1;
    }
    EXPECT_EQ(nvrs, 1);
    EXPECT_EQ(cameras, 1);
    EXPECT_EQ(Status(d, "00:1B:FE:40:00:01"), "Already in Site List");
    EXPECT_EQ(Status(d, "00:1B:FE:40:00:03"), "Already in Site List");
    EXPECT_EQ(MessageBox::ShownTexts(), QStringList { "Already in Site List" });
    EXPECT_TRUE(m_host.uiEnabled);
    MessageBox::SetAutoAnswer(0);
}

// Catches what the dialog hands the desktop to open.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    UrlCatcher()
    {
        QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "Open");
        QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "Open");
    }
    ~UrlCatcher() override
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    }
    QList<QUrl> opened;
public slots:
    void Open(const QUrl& url) { opened.push_back(url); }
};

TEST_F(SearchDevicesTest, IpAddressMenuOpensOnlyAUsableWebPage)
{
    CSearchDevicesDlg* d = Search();
    d->show();
    UrlCatcher catcher;
    struct Case {
        const char* mac;
        int column;
        bool menu;
        QString url;
    } cases[] = {
        { "00:1B:FE:40:00:01", 3, true, QStringLiteral("http://127.0.0.1:18000") },
        { "00:1B:FE:40:00:02", 3, true, {} }, // the reply's address is not a dotted IPv4
        { "00:1B:FE:40:00:01", 2, false, {} }, // only the "IP Address" column has the menu
    };
    for (const Case& c : cases) {
        catcher.opened.clear();
        CBasicListCtrl* list = d->List();
        const int row = list->FindRow(CSearchDevicesDlg::CellMAC, QLatin1String(c.mac));
        ASSERT_GE(row, 0) << c.mac;
        const QRect cell = list->visualItemRect(list->topLevelItem(row));
        const QPoint at(list->header()->sectionViewportPosition(c.column) + 3, cell.center().y());
        bool shown = false;
        QTimer::singleShot(0, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu)
                return;
            shown = menu->objectName() == "390";
            if (QAction* open = menu->findChild<QAction*>(QStringLiteral("32787")))
                open->trigger();
            menu->close();
        });
        QContextMenuEvent click(QContextMenuEvent::Mouse, at, list->viewport()->mapToGlobal(at));
        QApplication::sendEvent(list->viewport(), &click);
        QApplication::processEvents();
        EXPECT_EQ(shown, c.menu) << c.mac << " column " << c.column;
        if (c.url.isEmpty())
            EXPECT_TRUE(catcher.opened.isEmpty()) << c.mac;
        else
            EXPECT_EQ(catcher.opened, QList<QUrl> { QUrl(c.url) }) << c.mac;
    }
}

TEST_F(SearchDevicesTest, ScreenshotsForReview)
{
    CSearchDevicesDlg* d = Search();
    Tick(d, "00:1B:FE:40:00:01", true);
    d->OnAdd(); // refused with the default credential: the status says so
    const QString dir = test::ShotsDir();
    EXPECT_TRUE(d->grab().save(dir + QStringLiteral("/search-devices.png")));
    CSearchLoginDlg login;
    login.SetKind(SEARCH_DEVICE_INFO::KindNVR2);
    login.show();
    EXPECT_TRUE(login.grab().save(dir + QStringLiteral("/search-login.png")));
    QString id;
    auto* nvr = static_cast<CNVSInfo*>(m_host.devices.CreateDevice(
        2, QStringLiteral("KestNVRLV"), QStringLiteral("S-NVR East"), id));
    for (const char* name : { "Gate", "Lobby", "Dock" }) {
        QString site;
        nvr->AddChannel(QString::fromLatin1(name), site);
    }
    m_host.devices.CreateDevice(1, QStringLiteral("Mollavex"), QStringLiteral("Front Door"), id);
    CManualConnectDlg page(&m_host.devices);
    page.resize(420, 300);
    page.show();
    EXPECT_TRUE(page.grab().save(dir + QStringLiteral("/manual-connection.png")));
}

TEST_F(SearchDevicesTest, ManualConnectionMarksFollowTheChannelModes)
{
    QString id;
    auto* nvr = static_cast<CNVSInfo*>(
        m_host.devices.CreateDevice(2, QStringLiteral("KestNVRLV"), QStringLiteral("Yard"), id));
    for (int i = 0; i < 2; ++i) {
        QString site;
        nvr->AddChannel(QStringLiteral("Yard %1").arg(i + 1), site);
    }
    m_host.devices.CreateDevice(1, QStringLiteral("Mollavex"), QStringLiteral("Door"), id);
    CManualConnectDlg page(&m_host.devices);
    CStateTreeCtrl* tree = page.Tree();
    QTreeWidgetItem* root = tree->topLevelItem(0);
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->childCount(), 2);
    EXPECT_EQ(root->text(0), "My Vyra");
    EXPECT_EQ(tree->GetItemStateIndex(root->child(0)), CManualConnectDlg::StateCleared);
    EXPECT_EQ(tree->GetItemStateIndex(root->child(0)->child(0)), CManualConnectDlg::StateCleared);
    EXPECT_EQ(tree->GetItemStateIndex(root->child(1)), CManualConnectDlg::StateTicked); // camera
    EXPECT_EQ(tree->GetItemStateIndex(root), CManualConnectDlg::StatePartly);
}

TEST_F(SearchDevicesTest, ManualConnectionOkSwitchesChannelsUnderAChildNvr)
{
    // An NVR whose channels hang below a child NVR, as a wall's recorder lists them.
    QString id;
    auto* nvr = static_cast<CNVSInfo*>(
        m_host.devices.CreateDevice(2, QStringLiteral("KestNVRLV"), QStringLiteral("Hall"), id));
    nvr->SetConnectionID(7);
    std::shared_ptr<CNVSInfo> child = CNVSInfo::CreateByPlugin(QStringLiteral("KestNVRLV"), nvr);
    ASSERT_TRUE(child);
    child->SetName(QStringLiteral("Hall B"));
    nvr->AddChild(child);
    QString gateId, dockId;
    CSiteInfo* gate = child->AddChannel(QStringLiteral("Gate"), gateId);
    CSiteInfo* dock = child->AddChannel(QStringLiteral("Dock"), dockId);

    auto channelItem = [](CStateTreeCtrl* tree, int index) {
        return tree->topLevelItem(0)->child(0)->child(0)->child(index);
    };
    {
        CManualConnectDlg page(&m_host.devices);
        CStateTreeCtrl* tree = page.Tree();
        ASSERT_EQ(tree->topLevelItem(0)->child(0)->child(0)->childCount(), 2);
        EXPECT_EQ(channelItem(tree, 0)->text(0), "Gate");
        tree->SetItemStateIndex(channelItem(tree, 0), CManualConnectDlg::StateTicked);
        page.apply();
    }
    EXPECT_TRUE(gate->IsDirectMode());
    EXPECT_EQ(dock->GetConnectionMode(), CSiteInfo::ModeNVR);
    EXPECT_EQ(dock->GetConnectionID(), 7);

    // The page opens with the new mode; clearing the mark brings the channel back onto the
    // NVR's connection.
    CManualConnectDlg page(&m_host.devices);
    CStateTreeCtrl* tree = page.Tree();
    EXPECT_EQ(tree->GetItemStateIndex(channelItem(tree, 0)), CManualConnectDlg::StateTicked);
    EXPECT_EQ(
        tree->GetItemStateIndex(tree->topLevelItem(0)->child(0)), CManualConnectDlg::StatePartly);
    tree->SetItemStateIndex(channelItem(tree, 0), CManualConnectDlg::StateCleared);
    page.apply();
    EXPECT_EQ(gate->GetConnectionMode(), CSiteInfo::ModeNVR);
    EXPECT_EQ(gate->GetConnectionID(), 7);
}

TEST_F(SearchDevicesTest, ManualConnectionOkSwitchesOnlyTheTickedNvrsChannel)
{
    // Second-family NVRs number their channels 1, 2, ... each: two NVRs share channel IDs.
    std::vector<std::pair<CSiteInfo*, CSiteInfo*>> channels;
    for (const char* name : { "North", "South" }) {
        QString id;
        auto* nvr = static_cast<CNVSInfo*>(m_host.devices.CreateDevice(
            2, QStringLiteral("KestNVRLV"), QString::fromLatin1(name), id));
        nvr->SetConnectionID(int(channels.size()) + 3);
        QString site;
        CSiteInfo* first = nvr->AddChannel(QStringLiteral("Gate"), site);
        CSiteInfo* second = nvr->AddChannel(QStringLiteral("Dock"), site);
        first->SetID(QStringLiteral("1"));
        second->SetID(QStringLiteral("2"));
        channels.emplace_back(first, second);
    }
    {
        CManualConnectDlg page(&m_host.devices);
        CStateTreeCtrl* tree = page.Tree();
        QTreeWidgetItem* south = tree->topLevelItem(0)->child(1);
        ASSERT_EQ(south->text(0), "South");
        tree->SetItemStateIndex(south->child(0), CManualConnectDlg::StateTicked);
        page.apply();
    }
    EXPECT_TRUE(channels[1].first->IsDirectMode());
    EXPECT_FALSE(channels[1].second->IsDirectMode());
    EXPECT_FALSE(channels[0].first->IsDirectMode());
    EXPECT_EQ(channels[0].first->GetConnectionID(), 3);

    // Clearing it brings it back onto its own NVR's connection, not the first NVR's.
    CManualConnectDlg page(&m_host.devices);
    CStateTreeCtrl* tree = page.Tree();
    QTreeWidgetItem* south = tree->topLevelItem(0)->child(1);
    EXPECT_EQ(tree->GetItemStateIndex(south->child(0)), CManualConnectDlg::StateTicked);
    tree->SetItemStateIndex(south->child(0), CManualConnectDlg::StateCleared);
    page.apply();
    EXPECT_EQ(channels[1].first->GetConnectionMode(), CSiteInfo::ModeNVR);
    EXPECT_EQ(channels[1].first->GetConnectionID(), 4);
}

} // namespace

#include "SearchDevicesTest.moc"

namespace {

enum class SearchUser { Allowed, WithoutSearch, LoggedOut };

// An operator of grade 1 with every flag (or every flag but "Search device"), or nobody.
void BecomeSearchUser(SearchUser who)
{
    g_bLoggedOut = 0;
    if (who == SearchUser::LoggedOut) {
        g_UACManager.Logout();
        return;
    }
    auto user = std::make_unique<CAccount>(QStringLiteral("op"), QStringLiteral("pw"), 1);
    for (int i = 0; i < kAuthorityCount; ++i)
        user->SetAuthorityByIndex(i, who == SearchUser::WithoutSearch && i == 4 ? 0 : 1);
    std::erase_if(g_AccountList, [](const auto& a) { return a->GetName() == "op"; });
    g_AccountList.push_back(std::move(user));
    ASSERT_TRUE(g_UACManager.SetCurrentUser(QStringLiteral("op")));
}

} // namespace

// The search dialog left open across a change of user goes when the new account may not
// search, and neither its "Add" nor a double click keeps a device for that account. A change
// made while the login prompt of a double click is open counts when the device would be kept.
TEST_F(SearchDevicesTest, FoundDevicesAreAddedOnlyForAUserWhoMaySearch)
{
    const QString east = QStringLiteral("00:1B:FE:40:00:01");
    const struct {
        const char* path;
        bool duringPrompt; // the user changes inside the login prompt, not before the gesture
        std::function<void(SearchDevicesTest&, CSearchDevicesDlg*, int row)> gesture;
    } paths[] = {
        { "Add", false,
            [](SearchDevicesTest&, CSearchDevicesDlg* d, int) {
                QTest::mouseClick(
                    d->findChild<QPushButton*>(QStringLiteral("1093")), Qt::LeftButton);
                QApplication::processEvents();
            } },
        { "double click", false,
            [](SearchDevicesTest&, CSearchDevicesDlg* d, int row) { d->ConnectOne(row); } },
        { "double click, the login prompt answered after the change", true,
            [](SearchDevicesTest&, CSearchDevicesDlg* d, int row) { d->ConnectOne(row); } },
    };
    for (const auto& path : paths) {
        for (SearchUser who :
            { SearchUser::Allowed, SearchUser::WithoutSearch, SearchUser::LoggedOut }) {
            SCOPED_TRACE(::testing::Message() << path.path << " / user " << int(who));
            g_bLoggedOut = 0;
            ASSERT_TRUE(g_UACManager.SetCurrentUser(QStringLiteral("admin")));
            m_host.devices.DisconnectAll();
            if (const auto list = m_host.devices.Devices())
                for (const auto& device : *list)
                    m_host.devices.RemoveDevice(device->GetID());
            CSearchDevicesDlg* d = Search();
            ASSERT_TRUE(d && d->isVisible());
            const int row = d->List()->FindRow(CSearchDevicesDlg::CellMAC, east);
            ASSERT_GE(row, 0);
            for (int r = 0; r < d->List()->RowCount(); ++r)
                d->List()->SetCellText(r, CSearchDevicesDlg::CellCheck, "0");
            Tick(d, "00:1B:FE:40:00:01", true);
            // A wrong login first, so that a double click asks for it.
            const QString login = path.duringPrompt ? QStringLiteral("wrong") : "admin";
            d->findChild<QLineEdit*>(QStringLiteral("1087"))->setText(QStringLiteral("admin"));
            d->findChild<QLineEdit*>(QStringLiteral("1088"))->setText(login);
            ASSERT_TRUE(m_control.UpdateFoundDevice(east, [&](SEARCH_DEVICE_INFO& found) {
                found.SetLoginUser(QStringLiteral("admin"));
                found.SetLoginPassword(login);
            }));
            bool asked = false;
            d->SetLoginPrompt([&](int, QString& user, QString& password) {
                asked = true;
                BecomeSearchUser(who);
                user = password = QStringLiteral("admin");
                return true;
            });
            bool visible = true;
            if (!path.duringPrompt) {
                BecomeSearchUser(who);
                m_page->RefreshForUser(); // what the frame runs after the change of user
                visible = d->isVisible();
                // The former user's typed login went with that user: the new one types it.
                SEARCH_DEVICE_INFO found;
                ASSERT_TRUE(m_control.CopyFoundDevice(east, found));
                QString keptUser, keptPassword;
                found.GetLogin(keptUser, keptPassword);
                EXPECT_TRUE(keptUser.isEmpty() && keptPassword.isEmpty());
                ASSERT_TRUE(m_control.UpdateFoundDevice(east, [&](SEARCH_DEVICE_INFO& f) {
                    f.SetLoginUser(QStringLiteral("admin"));
                    f.SetLoginPassword(login);
                }));
            }
            path.gesture(*this, d, row);
            const bool kept = m_host.devices.GetDeviceCount(false) > 0;
            EXPECT_EQ(kept, who == SearchUser::Allowed);
            if (!path.duringPrompt)
                EXPECT_EQ(visible, who == SearchUser::Allowed);
            else
                EXPECT_TRUE(asked);
            EXPECT_TRUE(m_host.uiEnabled);
            d->SetLoginPrompt({});
            d->hide();
        }
    }
    g_bLoggedOut = 0;
}

// A double click on a camera found by multicast asks it for its web ports first; a change to a
// user who may not search, made in that wait, leaves nothing made or connected.
TEST_F(SearchDevicesTest, ADoubleClickMakesNothingForAUserChangedDuringItsQuery)
{
    const QString nobody = QStringLiteral("00:1B:FE:40:00:03");
    CSearchDevicesDlg* d = Search();
    ASSERT_TRUE(d && d->isVisible());
    ASSERT_TRUE(m_control.UpdateFoundDevice(nobody, [](SEARCH_DEVICE_INFO& found) {
        found.kind = SEARCH_DEVICE_INFO::KindCamera;
        found.protocol = SEARCH_DEVICE_INFO::ProtocolMulticast;
        found.SetLoginUser(QStringLiteral("admin"));
        found.SetLoginPassword(QStringLiteral("admin"));
    }));
    const int row = d->List()->FindRow(CSearchDevicesDlg::CellMAC, nobody);
    ASSERT_GE(row, 0);
    bool changed = false;
    int listedInWaits = 0; // what a save made in a wait would store
    SetHostileWaits(true);
    const int hook = AddHostileWaitHook([&] {
        listedInWaits = std::max(listedInWaits, m_host.devices.GetDeviceCount(false));
        if (!changed) {
            changed = true;
            BecomeSearchUser(SearchUser::WithoutSearch);
        }
    });
    const auto restore = qScopeGuard([&] {
        RemoveHostileWaitHook(hook);
        SetHostileWaits(false);
        g_bLoggedOut = 0;
        g_UACManager.SetCurrentUser(QStringLiteral("admin"));
    });
    d->ConnectOne(row);
    EXPECT_TRUE(changed);
    EXPECT_EQ(listedInWaits, 0);
    EXPECT_EQ(m_host.devices.GetDeviceCount(false), 0);
    EXPECT_EQ(vyrasim::SimControl::ConnectionCount("127.0.0.1:18000"), 0);
    EXPECT_FALSE(d->isVisible());
    EXPECT_TRUE(m_host.uiEnabled);
}

// Deleting several devices frees the search row of an address only when no device left in the
// list still uses it, as deleting one does.
TEST_F(SearchDevicesTest, DeletingSeveralFreesARowOnlyWhenNoDeviceLeftUsesItsAddress)
{
    CSearchDevicesDlg* d = Search();
    d->findChild<QLineEdit*>(QStringLiteral("1087"))->setText(QStringLiteral("admin"));
    d->findChild<QLineEdit*>(QStringLiteral("1088"))->setText(QStringLiteral("admin"));
    Tick(d, "00:1B:FE:40:00:01", true);
    d->OnAdd();
    ASSERT_EQ(Status(d, "00:1B:FE:40:00:01"), "Already in Site List");
    QString nvrId;
    ASSERT_TRUE(m_host.devices.GetDeviceID(0, nvrId, false));
    // A camera at the same address, and one elsewhere.
    const auto camera = [this](const char* name, const char* ip) {
        QString id;
        CDevice* device = m_host.devices.CreateDevice(
            1, QStringLiteral("Mollavex"), QString::fromLatin1(name), id);
        device->SetIP(QString::fromLatin1(ip));
        return id;
    };
    const QString sameAddress = camera("Door", "127.0.0.1");
    const QString elsewhere = camera("Yard", "10.0.0.9");
    m_page->BuildDeviceTree();
    const auto deleteSeveral = [this](const QStringList& keys) {
        m_page->Tree()->clearSelection();
        for (const QString& key : keys)
            m_page->FindDeviceItem(key)->setSelected(true);
        MessageBox::SetAutoAnswer(IDOK);
        EXPECT_TRUE(m_page->DeleteSelectedDevices());
        MessageBox::SetAutoAnswer(0);
    };
    deleteSeveral({ nvrId, elsewhere });
    EXPECT_EQ(m_host.devices.GetDeviceCount(false), 1);
    EXPECT_EQ(Status(d, "00:1B:FE:40:00:01"), "Already in Site List")
        << "the camera at 127.0.0.1 is still listed";
    // The last one there goes with another: the row is free.
    const QString yard = camera("Yard", "10.0.0.9");
    m_page->BuildDeviceTree();
    deleteSeveral({ sameAddress, yard });
    EXPECT_EQ(m_host.devices.GetDeviceCount(false), 0);
    EXPECT_EQ(Status(d, "00:1B:FE:40:00:01"), "");
}
