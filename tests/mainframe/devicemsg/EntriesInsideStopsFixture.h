#pragma once

// Delete All (or another command that stops the shown streams) with one operator action run
// inside the wait of its stops, in the real main window, and the streams left without a tile.
#include "mainframe/FrameControllers.h"
#include "controls/AFCYearSelectWnd.h"
#include "mainframe/MainFrame.h"

#include "emap/EMapView.h"
#include "emap/EmapCamViewDlg.h"
#include "mainframe/maps/MapsController.h"
#include "settings/SettingsCipher.h"

#include "liveview/CellMenu.h"
#include "liveview/SeqGroupInfo.h"
#include "liveview/SeqLayoutInfo.h"
#include "liveview/SeqManager.h"
#include "liveview/SequenceTour.h"
#include "liveview/ViewerInfo.h"
#include "liveview/ViewerManager.h"
#include "mainframe/layouts/SequenceController.h"
#include "platform/core/Clock.h"
#include "mainframe/live/ILiveGrid.h"
#include "mainframe/playbacktab/IPlaybackTab.h"
#include "playback/timesearch/BarList.h"
#include "playback/timesearch/TimeSearchDlg.h"
#include "tests/common/UserSwitch.h"
#include "tests/mainframe/devicemsg/MassStopFixture.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QImage>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidgetItem>

#include <pugixml.hpp>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace vyra::test {

class EntriesInsideStops : public MassStopLockTest {
protected:
    void SetUp() override
    {
        MassStopLockTest::SetUp();
        // Whether a camera plays is read off the cameras: no hostile Reconnect makes them anew.
        m_hostileReconnect = false;
    }

    // Names of the cameras and NVR channels that stream while no tile shows them.
    std::vector<std::string> StreamsWithoutTile() const
    {
        std::vector<std::string> names;
        for (CSiteInfo* camera : StraysWithoutTile())
            names.push_back(camera->GetName().toStdString());
        return names;
    }
    std::vector<CSiteInfo*> StraysWithoutTile() const
    {
        std::vector<CSiteInfo*> found;
        CViewerManager& viewers = m_doc->GetViewerManager();
        const auto check = [&](CSiteInfo* camera) {
            if (camera && camera->IsPlaying() && !viewers.HasDevice(camera->GetFullID()))
                found.push_back(camera);
        };
        for (const auto& d : *m_doc->GetDeviceManager().Devices()) {
            if (d->GetType() == CDevice::TypeCamera)
                check(static_cast<CSiteInfo*>(d.get()));
            else if (d->GetType() == CDevice::TypeNVR)
                for (const auto& c : *static_cast<CNVSInfo*>(d.get())->Channels())
                    check(c.get());
        }
        return found;
    }

    // A favourite group of two one-camera layouts ("Front Door", then "Server Room"), made in
    // the device pane; the device tree's first item is selected again afterwards.
    void MakeTwoCameraGroup()
    {
        CDeviceDlg* tab = Tab();
        ASSERT_TRUE(tab && tab->FindGroupRootItem());
        tab->Tree()->SelectItem(tab->FindGroupRootItem());
        ASSERT_TRUE(m_frame->OnCommand(cmd::kAddSequenceGroup, {}));
        QTreeWidgetItem* group = tab->FindGroupRootItem()->child(0);
        for (const char* camera : { "Front Door", "Server Room" }) {
            tab->Tree()->SelectItem(group);
            ASSERT_TRUE(m_frame->OnCommand(cmd::kAddSequenceLayout, {}));
            group = tab->FindGroupRootItem()->child(0);
            tab->Tree()->SelectItem(group->child(group->childCount() - 1));
            ASSERT_TRUE(Ribbon()->Execute(cmd::kLayout1x1));
            tab->Tree()->SelectItem(tab->FindDeviceItem(KeyOf(QString::fromLatin1(camera))));
            tab->OnTreeDoubleClick();
        }
        tab->Tree()->SelectItem(tab->Tree()->topLevelItem(0));
    }

    // Delete All, with `entry` run once inside the wait of its stops; then what was held comes.
    void DeleteAllWith(const std::function<void()>& entry)
    {
        CommandWith([this] { m_frame->OnCommand(cmd::kDeleteAllLiveviews, {}); }, entry);
    }
    // `command`, with `entry` run once inside the wait of the stops it runs.
    void CommandWith(const std::function<void()>& command, const std::function<void()>& entry)
    {
        bool ran = false;
        const bool wasHostile = HostileWaits();
        SetHostileWaits(true);
        const int hook = AddHostileWaitHook([&] {
            if (!ran && m_frame && m_frame->Links().DeviceWorkers().StopsRunning() > 0) {
                ran = true;
                entry();
            }
        });
        command();
        RemoveHostileWaitHook(hook);
        SetHostileWaits(wasHostile);
        ASSERT_TRUE(ran) << "no wait inside the stops";
        Passes(3);
    }

    SequenceController& Sequences() const { return *m_frame->Controllers().sequences; }
    // The tour's next step, as timer 0's pass takes it.
    void TourTick()
    {
        m_tourClock.Advance(60000);
        Sequences().CheckSequenceTour();
    }

    // The program closed and started again with `name` placed on a stored picture map.
    void RestartWithMapOf(const QString& name)
    {
        const QString key = KeyOf(name);
        Stop();
        QDir().mkpath(DataFolder() + QStringLiteral("/EMap"));
        const QString picture = DataFolder() + QStringLiteral("/EMap/Plan.png");
        QImage plan(1600, 1000, QImage::Format_RGB32);
        plan.fill(QColor(230, 236, 240));
        ASSERT_TRUE(plan.save(picture));
        QByteArray plain;
        ASSERT_TRUE(DecryptSettingsFileBytes(DataPath(QStringLiteral("setting.xml")), plain));
        pugi::xml_document stored;
        ASSERT_TRUE(stored.load_buffer(plain.constData(), size_t(plain.size())));
        pugi::xml_node root = stored.document_element();
        root.remove_child("EMaps");
        pugi::xml_node maps = root.append_child("EMaps");
        maps.append_attribute("LastActiveMapID") = "plan-1";
        pugi::xml_node map = maps.append_child("EMap");
        map.append_attribute("ID") = "plan-1";
        map.append_attribute("Name") = "Plan";
        map.append_attribute("Filename") = picture.toUtf8().constData();
        pugi::xml_node site = map.append_child("Site");
        site.append_attribute("ID") = key.toUtf8().constData();
        site.append_attribute("X") = 400;
        site.append_attribute("Y") = 300;
        site.append_attribute("Rotate") = 0;
        site.append_attribute("IPCamStyle") = 2;
        std::ostringstream text;
        stored.save(text);
        ASSERT_TRUE(WriteEncipheredSettingsFile(
            DataPath(QStringLiteral("setting.xml")), QByteArray::fromStdString(text.str())));
        m_frame = std::make_unique<CMainFrame>();
        ASSERT_TRUE(m_frame->Create());
        m_frame->GetRibbonBar()->SetIdleUpdateInterval(0);
        m_frame->KillTimer(0);
        m_doc = std::make_unique<CVyraClientDoc>();
        ASSERT_TRUE(m_doc->OnNewDocument());
        m_frame->KillTimer(0);
        m_frame->resize(1400, 900);
        m_frame->show();
        QApplication::processEvents();
        m_hostileArmed = true;
    }

    ManualClock m_tourClock { 1000000 };
};

} // namespace vyra::test
