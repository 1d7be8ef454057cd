#pragma once
// The start of the real main window and document for end-to-end tests: a private documents
// folder and user registry, the "Kestrava"/"KEST-Client" brand, docking layouts in the test's
// folder, no settle pause, no remote playback program, a fresh simulator and one administrator
// signed in. Header only: the tests that use it link the client (and the demo seeder when they
// start on the demo devices).
//
// With VYRA_HOSTILE_WAITS=1 in the environment (the "Hostile" test entries) every wait on the
// UI thread, once the frame has started, also makes the shown live grid anew (the old one
// deleted), steps a running tour, closes the wall pane and makes it anew (its tree rebuilt) and
// runs the deferred deletions: code that keeps a raw pointer across a wait meets a deleted
// object there. A wait inside a stop of every shown stream, or inside a close, also starts the
// device pane's Reconnect of a connected NVR and of a connected camera (their workers need the
// device lock): a lock held across the wait hangs there.

#include "accounts/UACManager.h"
#include "app/VyraClientApp.h"
#include "app/VyraClientDoc.h"
#include "cameractl/JoystickBackend.h"
#include "devicemgmt/DeviceDlg.h"
#include "devicemgmt/DevicePanel.h"
#include "devices/DeviceClock.h"
#include "devices/DeviceManager.h"
#include "devices/NVSInfo.h"
#include "devices/SiteInfo.h"
#include "liveview/LivePump.h"
#include "liveview/LiveviewView.h"
#include "liveview/SplitterView.h"
#include "liveview/ViewerInfo.h"
#include "liveview/ViewerManager.h"
#include "mainframe/CommandIds.h"
#include "mainframe/FrameControllers.h"
#include "mainframe/MainFrame.h"
#include "mainframe/PlaybackProgram.h"
#include "mainframe/devicemsg/IDeviceWorkers.h"
#include "mainframe/devicetab/IDeviceTab.h"
#include "mainframe/hotkeys/HotKeysController.h"
#include "mainframe/layouts/SequenceController.h"
#include "mainframe/live/LiveController.h"
#include "mainframe/wall/WallController.h"
#include "platform/core/Clock.h"
#include "platform/core/Trace.h"
#include "platform/core/Waits.h"
#include "platform/ui/DockingPaneManager.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/RibbonBar.h"
#include "playback/timesearch/TimeSearchDlg.h"
#include "runtime/Globals.h"
#include "settings/SettingsCipher.h"
#include "sdk/vyrasite/SimControl.h"
#include "settings/LoginDefaults.h"
#include "tests/common/SteppingClock.h"
#include "tests/common/TestEnv.h"
#include "tools/vyra-demo-seed/DemoSeed.h"
#include "videowall/MatrixDeviceDlg.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QColor>
#include <QStringList>
#include <QMenu>
#include <QSize>
#include <QToolButton>
#include <QTreeWidgetItem>

#include <pugixml.hpp>

#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace vyra::test {

class ClientFrameFixture : public ::testing::Test {
protected:
    // `name`: the stem of the test's temporary folder.
    explicit ClientFrameFixture(QString name)
        : m_name(std::move(name))
    {
    }

    void SetUp() override
    {
        m_root = MakeTempDir(m_name);
        qputenv("VYRA_DOCUMENTS_DIR", (m_root + QStringLiteral("/Documents")).toUtf8());
        qputenv("VYRA_REGISTRY_HKCU", (m_root + QStringLiteral("/user.ini")).toUtf8());
        g_szBrand = QStringLiteral("Kestrava");
        g_szProduct = QStringLiteral("KEST-Client");
        DockingPaneManager::SetLayoutFolder(m_root + QStringLiteral("/layouts"));
        CVyraClientDoc::SetStartupSettleMs(0);
        SetPlaybackProgramCheck([] { return false; });
        vyrasim::SimControl::Reset();
        g_AccountList.clear();
        g_AccountList.push_back(
            std::make_unique<CAccount>(QStringLiteral("admin"), QStringLiteral("pw"), 0));
        g_UACManager.SetCurrentUser(QStringLiteral("admin"));
        if (qgetenv("VYRA_HOSTILE_WAITS") == "1") {
            SetHostileWaits(true);
            m_hostileHook = AddHostileWaitHook([this] {
                HostileReconnect();
                HostileStep();
            });
        }
    }
    void TearDown() override
    {
        SetTraceSink({}); // a test's sink may hold what its body owned
        Stop();
        vyrasim::SimControl::StopCameraCgis();
        if (m_hostileHook) {
            RemoveHostileWaitHook(m_hostileHook);
            m_hostileHook = 0;
            SetHostileWaits(false);
        }
        CDeviceClock::Set(nullptr);
        g_AccountList.clear();
        g_strCurrentUserID.clear();
        g_bLoggedOut = 0;
        vyrasim::SimControl::Reset();
        MessageBox::SetAutoAnswer(0);
        SetPlaybackProgramCheck({});
        qunsetenv("VYRA_DOCUMENTS_DIR");
        qunsetenv("VYRA_REGISTRY_HKCU");
    }

    // The built-in administrator, with the grade's rights, instead of the plain one.
    static void SignInBuiltInAdministrator()
    {
        g_AccountList.clear();
        g_bLoggedOut = 0;
        auto admin = std::make_unique<CAccount>(DefaultAccountName(), QStringLiteral("root"), 0);
        admin->ApplyGradeDefaults(0);
        g_AccountList.push_back(std::move(admin));
        g_UACManager.SetCurrentUser(DefaultAccountName());
    }

    // Manual clocks, every message box answered OK and the built-in administrator signed in: how
    // the operator's end-to-end tests begin.
    void UseManualClocksAsAdministrator()
    {
        UseManualClocks();
        MessageBox::SetAutoAnswer(IDOK);
        SignInBuiltInAdministrator();
    }

    // The document's data folder and a file in it.
    QString DataFolder() const
    {
        return m_root + QStringLiteral("/Documents/Kestrava/KEST-Client");
    }
    QString DataPath(const QString& name) const { return DataFolder() + QLatin1Char('/') + name; }
    // The camera of its own (not an NVR channel) of that name, or null.
    CSiteInfo* Camera(const QString& name) const
    {
        for (const auto& d : *m_doc->GetDeviceManager().Devices())
            if (d->GetName() == name && d->GetType() == CDevice::TypeCamera)
                return static_cast<CSiteInfo*>(d.get());
        return nullptr;
    }
    // The device key of the camera or NVR channel of that name.
    QString KeyOf(const QString& name) const
    {
        for (const auto& d : *m_doc->GetDeviceManager().Devices()) {
            if (d->GetType() == CDevice::TypeCamera && d->GetName() == name)
                return d->GetID();
            if (d->GetType() == CDevice::TypeNVR)
                for (const auto& c : *static_cast<CNVSInfo*>(d.get())->Channels())
                    if (c->GetName() == name)
                        return c->GetFullID();
        }
        return QString();
    }
    // "cell:key" of every tile, sorted.
    std::string Keys() const
    {
        QStringList keys;
        CViewerManager& viewers = m_doc->GetViewerManager();
        for (int i = 0; i < viewers.GetCount(); ++i) {
            CViewerInfo* tile = nullptr;
            if (viewers.GetAt(i, &tile) && tile && !tile->GetDeviceID().isEmpty())
                keys << QStringLiteral("%1:%2").arg(tile->GetCellIndex()).arg(tile->GetDeviceID());
        }
        keys.sort();
        return keys.join(' ').toStdString();
    }
    // Copies tests/data/<fixture> into the data folder as `name`.
    void PlaceFixture(const QString& fixture, const QString& name)
    {
        QDir().mkpath(DataFolder());
        QFile::remove(DataPath(name));
        ASSERT_TRUE(QFile::copy(DataDir() + QLatin1Char('/') + fixture, DataPath(name)));
    }

    // The blank picture that PlaceAppWorld makes for stored picture maps.
    QString PlanPicture() const { return DataFolder() + QStringLiteral("/EMap/Plan.png"); }
    // A stored picture map "Plan" (plan-1, the active map) on PlanPicture() holding the sites of
    // `keys`, the first at (400, 300), the second at (900, 600).
    QString PlanWithSites(const QStringList& keys) const
    {
        static const char* const kAt[] = { "X=\"400\" Y=\"300\"", "X=\"900\" Y=\"600\"" };
        QString sites;
        for (qsizetype i = 0; i < keys.size() && i < 2; ++i)
            sites += QStringLiteral("<Site ID=\"%1\" %2 Rotate=\"0\" IPCamStyle=\"2\"/>")
                         .arg(keys[i], QLatin1String(kAt[i]));
        return QStringLiteral("<EMaps LastActiveMapID=\"plan-1\"><EMap ID=\"plan-1\" Name=\"Plan\" "
                              "Filename=\"%1\">%2</EMap></EMaps>")
            .arg(PlanPicture(), sites);
    }
    // The app world: the simulator's devices (app/devices_world.xml), their stored settings
    // (app/setting_devices.xml) with `tail` added at the end, the connection file of its
    // cameras when `connectionInfo`, and a blank PlanPicture() of `picture`'s size.
    void PlaceAppWorld(const QString& tail, QSize picture = QSize(1600, 1000),
        bool connectionInfo = true)
    {
        ASSERT_TRUE(vyrasim::SimControl::LoadWorldFile(
            (DataDir() + QStringLiteral("/app/devices_world.xml")).toStdString()));
        QDir().mkpath(DataFolder() + QStringLiteral("/EMap"));
        QImage plan(picture, QImage::Format_RGB32);
        plan.fill(QColor(230, 236, 240));
        ASSERT_TRUE(plan.save(PlanPicture()));
        QFile fixture(DataDir() + QStringLiteral("/app/setting_devices.xml"));
        ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
        QString xml = QString::fromUtf8(fixture.readAll());
        xml.replace(QStringLiteral("</Vyra_Client_Setting>"),
            tail + QStringLiteral("</Vyra_Client_Setting>"));
        QFile setting(DataPath(QStringLiteral("setting.xml")));
        ASSERT_TRUE(setting.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(setting.write(xml.toUtf8()), xml.toUtf8().size());
        setting.close();
        if (connectionInfo)
            PlaceFixture(QStringLiteral("app/ConnectionInfo_devices.xml"),
                QStringLiteral("ConnectionInfo.xml"));
    }

    // The frame and a document of the test's own, started as the program starts them.
    void StartFrameAndDocument()
    {
        m_frame = std::make_unique<CMainFrame>();
        ASSERT_TRUE(m_frame->Create());
        m_doc = std::make_unique<CVyraClientDoc>();
        ASSERT_TRUE(m_doc->OnNewDocument());
        m_hostileArmed = true;
    }
    // The frame with the document it makes itself (LoadFrame).
    void LoadFrame()
    {
        m_frame = std::make_unique<CMainFrame>();
        ASSERT_TRUE(m_frame->LoadFrame());
        ASSERT_NE(m_frame->Document(), nullptr);
        m_hostileArmed = true;
    }
    // Simulated pictures and device time follow clocks the test moves.
    void UseManualClocks()
    {
        vyrasim::SimControl::UseManualClock(1765700000000);
        CDeviceClock::Set(&m_clock);
    }
    // The demo devices as the demo seeder writes them (by the ports of m_demoPorts where it
    // names them), then the frame and a document of the test's own, shown at `size`. With
    // `ownPasses` the test runs the live pump's passes itself.
    void StartDemo(QSize size, bool ownPasses = true)
    {
        // The start asks the demo cameras for their streams over HTTP: they answer on ports of
        // the test's own, never on the demo world's.
        for (const auto& [key, port] : vyrasim::SimControl::ServeCameraCgisOnOwnPorts())
            m_demoPorts[key] = port; // a second start in one test serves them anew
        DemoSeedResult seeded;
        QString error;
        ASSERT_TRUE(SeedDemoData(seeded, &error, m_demoPorts)) << error.toStdString();
        m_shown = seeded.shownChannels;
        ShowNewFrame(size, ownPasses);
        if (!HasFatalFailure())
            m_hostileArmed = true;
    }
    // The frame and a document of the test's own, started on the data folder as it is and
    // shown at `size`. With `ownPasses` the test runs the live pump's passes itself.
    void ShowNewFrame(QSize size, bool ownPasses = true)
    {
        m_frame = std::make_unique<CMainFrame>();
        ASSERT_TRUE(m_frame->Create());
        m_frame->GetRibbonBar()->SetIdleUpdateInterval(0);
        if (ownPasses)
            m_frame->KillTimer(0);
        m_doc = std::make_unique<CVyraClientDoc>();
        ASSERT_TRUE(m_doc->OnNewDocument());
        if (ownPasses)
            m_frame->KillTimer(0);
        m_frame->resize(size);
        m_frame->show();
        QApplication::processEvents();
    }
    // The stored settings file, deciphered, edited as `edit` says and enciphered again.
    void EditStoredSettings(const std::function<void(pugi::xml_node root)>& edit)
    {
        QByteArray plain;
        ASSERT_TRUE(DecryptSettingsFileBytes(DataPath(QStringLiteral("setting.xml")), plain));
        pugi::xml_document stored;
        ASSERT_TRUE(stored.load_buffer(plain.constData(), size_t(plain.size())));
        edit(stored.document_element());
        std::ostringstream text;
        stored.save(text);
        ASSERT_TRUE(WriteEncipheredSettingsFile(
            DataPath(QStringLiteral("setting.xml")), QByteArray::fromStdString(text.str())));
    }
    // The stored settings with one picture map, `name` (its ID `id`, the active map), on a
    // blank picture of its own holding the sites of `keys`, from (firstX, 300) 400 pixels apart.
    void StorePictureMap(const char* id, const QString& name, const QStringList& keys, int firstX)
    {
        QDir().mkpath(DataFolder() + QStringLiteral("/EMap"));
        const QString picture = DataFolder() + QStringLiteral("/EMap/%1.png").arg(name);
        QImage plan(1600, 1000, QImage::Format_RGB32);
        plan.fill(QColor(230, 236, 240));
        ASSERT_TRUE(plan.save(picture));
        EditStoredSettings([&](pugi::xml_node root) {
            root.remove_child("EMaps");
            pugi::xml_node maps = root.append_child("EMaps");
            maps.append_attribute("LastActiveMapID") = id;
            pugi::xml_node map = maps.append_child("EMap");
            map.append_attribute("ID") = id;
            map.append_attribute("Name") = name.toUtf8().constData();
            map.append_attribute("Filename") = picture.toUtf8().constData();
            int x = firstX;
            for (const QString& key : keys) {
                pugi::xml_node site = map.append_child("Site");
                site.append_attribute("ID") = key.toUtf8().constData();
                site.append_attribute("X") = x;
                site.append_attribute("Y") = 300;
                site.append_attribute("Rotate") = 0;
                site.append_attribute("IPCamStyle") = 2;
                x += 400;
            }
        });
    }
    // Runs `act`, and `during` once inside the first wait on the UI thread that `act` leads
    // to while `when` holds (the waits made hostile meanwhile): whether `during` ran.
    static bool RunInsideAWait(const std::function<void()>& act,
        const std::function<void()>& during, const std::function<bool()>& when)
    {
        bool ran = false;
        const bool wasHostile = HostileWaits();
        SetHostileWaits(true);
        const int hook = AddHostileWaitHook([&] {
            if (!ran && when()) {
                ran = true;
                during();
            }
        });
        act();
        RemoveHostileWaitHook(hook);
        SetHostileWaits(wasHostile);
        return ran;
    }
    // Whether stops of shown streams run (a wait now is one of theirs).
    bool StopsRun() const
    {
        return m_frame && m_frame->Links().DeviceWorkers().StopsRunning() > 0;
    }
    // A favourite group of two one-camera layouts (`first`, then `second`), made in the device
    // pane; the device tree's first item is selected again afterwards.
    void MakeTwoCameraGroup(
        const QString& first = QStringLiteral("Front Door"),
        const QString& second = QStringLiteral("Server Room"))
    {
        CDeviceDlg* tab = m_frame->Links().DeviceTab().DeviceTab();
        ASSERT_TRUE(tab && tab->FindGroupRootItem());
        tab->Tree()->SelectItem(tab->FindGroupRootItem());
        ASSERT_TRUE(m_frame->OnCommand(cmd::kAddSequenceGroup, {}));
        QTreeWidgetItem* group = tab->FindGroupRootItem()->child(0);
        for (const QString& camera : { first, second }) {
            tab->Tree()->SelectItem(group);
            ASSERT_TRUE(m_frame->OnCommand(cmd::kAddSequenceLayout, {}));
            group = tab->FindGroupRootItem()->child(0);
            tab->Tree()->SelectItem(group->child(group->childCount() - 1));
            ASSERT_TRUE(m_frame->GetRibbonBar()->Execute(cmd::kLayout1x1));
            tab->Tree()->SelectItem(tab->FindDeviceItem(KeyOf(camera)));
            tab->OnTreeDoubleClick();
        }
        tab->Tree()->SelectItem(tab->Tree()->topLevelItem(0));
    }
    // A scripted game controller named `name` plugged in: the joystick opens it when that is the
    // name chosen in its settings. The test moves it through the returned backend.
    CScriptedJoystickBackend* PlugScriptedStick(const QString& name)
    {
        auto backend = std::make_unique<CScriptedJoystickBackend>();
        CScriptedJoystickBackend* stick = backend.get();
        stick->devices = { { name, QStringLiteral("/dev/null") } };
        m_frame->Controllers().hotKeys->SetJoystickBackend(std::move(backend));
        return stick;
    }
    // n passes of the live pump, 40 ms of simulated time apart.
    void Passes(int n)
    {
        for (int i = 0; i < n; ++i) {
            vyrasim::SimControl::AdvanceClock(40);
            m_frame->Links().LiveGrid().LivePump()->Pass();
        }
        QApplication::processEvents();
    }
    // The cells of the current view in reading order.
    std::vector<CLiveviewView*> Cells() const
    {
        std::vector<CLiveviewView*> out;
        QWidget* view = m_frame->CurrentView();
        if (auto* single = qobject_cast<CLiveviewView*>(view))
            out.push_back(single);
        else if (auto* grid = qobject_cast<CSplitterView*>(view))
            for (CCellPane* c : grid->CellsInReadingOrder())
                out.push_back(qobject_cast<CLiveviewView*>(c));
        return out;
    }
    // The grid's cell that shows the device named `name`.
    CLiveviewView* CellOf(const QString& name) const
    {
        auto* grid = qobject_cast<CSplitterView*>(m_frame->CurrentView());
        if (!grid)
            return nullptr;
        for (CCellPane* c : grid->CellsInReadingOrder()) {
            auto* cell = qobject_cast<CLiveviewView*>(c);
            CViewerInfo* tile = nullptr;
            CDevice* device = nullptr;
            if (cell && m_doc->GetViewerManager().FindByCellIndex(cell->GetCellIndex(), &tile)
                && m_doc->GetDeviceManager().FindDevice(tile->GetDeviceID(), device)
                && device->GetName() == name)
                return cell;
        }
        return nullptr;
    }

    // The Playback tab's "Time Search" entry of the NVR named `nvr`, chosen as the operator
    // chooses it: the dialog it opened, or nullptr when the button is off or has no such entry.
    CTimeSearchDlg* OpenTimeSearch(const QString& nvr)
    {
        RibbonBar* ribbon = m_frame->GetRibbonBar();
        if (!ribbon->SelectTab(kRibbonTabPlayback))
            return nullptr;
        auto* button = qobject_cast<QToolButton*>(ribbon->FindControl(cmd::kTimeSearch));
        if (!button || !button->menu() || !ribbon->State(cmd::kTimeSearch).enabled)
            return nullptr;
        for (QAction* a : button->menu()->actions()) {
            if (a->text() == nvr) {
                a->trigger();
                return m_frame->Links().PlaybackTab().TimeSearchDialog();
            }
        }
        return nullptr;
    }

    // Closing as the frame does: a document of the test's own saves, then everything goes.
    // A frame the test closed has saved already.
    void Stop()
    {
        m_hostileArmed = false;
        if (m_doc && m_frame && !m_frame->IsClosing())
            m_doc->OnCloseDocument();
        m_frame.reset();
        m_doc.reset();
    }

    // Once inside each stop of the shown streams, and inside a close: the device pane's
    // Reconnect of the first connected NVR and of the first connected direct camera, as the
    // operator's right-click would start it in that wait (once: the Reconnect's own messages
    // run waits of the stop again). A test whose checks a reconnect would upset (connects
    // counted, a tour or group layout that its tree reset leaves) turns it off
    // (m_hostileReconnect).
    void HostileReconnect()
    {
        CMainFrame* frame = m_frame.get();
        // The operator reaches Reconnect only while the interface is on (no device dialog open).
        if (!m_hostileArmed || !m_hostileReconnect || !frame || !frame->Document()
            || !frame->IsUserInterfaceOn())
            return;
        const IDeviceWorkers& workers = frame->Links().DeviceWorkers();
        if (frame->IsClosing()) {
            if (std::exchange(m_reconnectedInClose, true))
                return;
        } else {
            m_reconnectedInClose = false;
            const int stop = workers.StopsStarted();
            if (workers.StopsRunning() == 0 || std::exchange(m_reconnectedInStop, stop) == stop)
                return;
        }
        CDeviceDlg* tab = frame->Links().DeviceTab().DeviceTab();
        if (!tab)
            return;
        QString nvr, camera;
        for (const auto& d : *frame->Document()->GetDeviceManager().Devices()) {
            if (nvr.isEmpty() && d->GetType() == CDevice::TypeNVR
                && d->GetPluginName().endsWith(QLatin1String("LV"))
                && static_cast<CNVSInfo*>(d.get())->GetConnectionID() >= 0)
                nvr = d->GetID();
            if (camera.isEmpty() && d->GetType() == CDevice::TypeCamera && !d->GetParent()
                && static_cast<CSiteInfo*>(d.get())->GetConnectionID() >= 0)
                camera = d->GetID();
        }
        // Each looked up again: the first Reconnect's wait runs events.
        for (const QString& key : { nvr, camera })
            if (CDeviceDlg* again = frame->Links().DeviceTab().DeviceTab(); again && !key.isEmpty())
                again->ReconnectDevice(key);
    }

    // A hostile wait's deletions, as the frame's own events would make them.
    void HostileStep()
    {
        CMainFrame* frame = m_frame.get();
        if (!m_hostileArmed || !frame || frame->IsClosing() || !frame->Document())
            return;
        FrameControllers& c = frame->Controllers();
        const int tab = frame->CurrentTab();
        const int kind = tab == kRibbonTabLiveview ? 1
            : tab == kRibbonTabPlayback            ? 4
            : tab == kRibbonTabVideoWall           ? 5
                                                   : 0;
        QWidget* view = frame->CurrentView();
        if (c.live && kind
            && (qobject_cast<CSplitterView*>(view) || qobject_cast<CLiveviewView*>(view)))
            c.live->OnChooseView(kind);
        if (c.sequences && c.sequences->SequenceBusy())
            c.sequences->StepSequence();
        if (CMatrixDeviceDlg* wall = c.wall ? c.wall->WallPane() : nullptr) {
            // The wall pane closed and made anew, as a close of the frame would take it.
            delete wall;
            if ((wall = c.wall->ShowWallPane()) != nullptr)
                wall->RebuildTree();
        }
    }

    QString m_name;
    QString m_root;
    int m_hostileHook = 0;
    bool m_hostileArmed = false;
    bool m_hostileReconnect = true;
    int m_reconnectedInStop = 0; // the last stop the hostile Reconnect ran in
    bool m_reconnectedInClose = false;
    std::unique_ptr<CMainFrame> m_frame;
    std::unique_ptr<CVyraClientDoc> m_doc;
    // Device time moves with the sleeps of the device threads, a millisecond of real time each.
    vyra::test::SteppingClock m_clock;
    QStringList m_shown; // the channels the demo seeder put in the live view
    std::map<std::string, int> m_demoPorts; // world key -> the port the seeded list names
};

} // namespace vyra::test
