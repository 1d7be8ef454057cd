// The live-view tour and the sequence layouts in the real main window on the simulator: a tour
// parked while another tab is in front (the map stays, nothing starts) and resumed when
// Liveview comes back, the layouts' NVR copies following a lost NVR, and the cells of an NVR
// released.
#include "tests/common/ClientFrameFixture.h"

#include "devices/NVSInfo.h"
#include "devices/SiteInfo.h"
#include "emap/EMapView.h"
#include "liveview/CellGrid.h"
#include "liveview/LayoutCells.h"
#include "liveview/LayoutContent.h"
#include "liveview/SeqGroupInfo.h"
#include "liveview/SeqLayoutInfo.h"
#include "liveview/SeqManager.h"
#include "liveview/SequenceTour.h"
#include "platform/core/Waits.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace vyra;

namespace {

const QString kMoll = QStringLiteral("0d6b1c8e-5a43-4f0e-9d3a-2c1b00000001");
const QString kMollLobby = QStringLiteral("4f0c6a52-1d2e-4b7a-9c11-0a0000000001");
const QString kMollStairs = QStringLiteral("4f0c6a52-1d2e-4b7a-9c11-0a0000000002");
const QString kKest = QStringLiteral("0d6b1c8e-5a43-4f0e-9d3a-2c1b00000002");
const QString kKestGate = QStringLiteral("7b9d2e10-33aa-4c2b-8d22-0b0000000001");
const QString kEntrance = QStringLiteral("0d6b1c8e-5a43-4f0e-9d3a-2c1b00000003");

class MainFrameTourParkingTest : public test::ClientFrameFixture {
protected:
    MainFrameTourParkingTest()
        : ClientFrameFixture(QStringLiteral("tour-parking"))
    {
    }

    void Start()
    {
        ASSERT_TRUE(vyrasim::SimControl::LoadWorldFile(
            (test::DataDir() + QStringLiteral("/app/devices_world.xml")).toStdString()));
        PlaceFixture(QStringLiteral("app/setting_devices.xml"), QStringLiteral("setting.xml"));
        PlaceFixture(
            QStringLiteral("app/ConnectionInfo_devices.xml"), QStringLiteral("ConnectionInfo.xml"));
        StartFrameAndDocument();
        m_frame->resize(1280, 800);
        m_frame->show();
        QApplication::processEvents();
    }

    CSiteInfo* Channel(const QString& nvr, const QString& site) const
    {
        CSiteInfo* channel = nullptr;
        m_doc->GetDeviceManager().FindChannel(nvr + QLatin1Char('/') + site, channel);
        return channel;
    }

    // A group of two 2 x 2 layouts: A shows the maker's NVR's lobby, B the second NVR's gate.
    CSeqGroupInfo* AddGroup()
    {
        QString guid;
        CSeqGroupInfo* group = m_doc->GetSeqManager().AddGroup(guid);
        CLayoutCells cells;
        cells.MakeGrid(2);
        for (CSiteInfo* camera : { Channel(kMoll, kMollLobby), Channel(kKest, kKestGate) }) {
            CSeqLayoutInfo* layout = group->AddLayout(guid);
            layout->SetTime(5);
            layout->GetContent()->Grid.SetCells(CCellGrid::FromLayoutCells(cells));
            if (camera)
                layout->GetContent()->AddCellDevice(guid, camera->GetFullID(), camera, 0);
        }
        m_frame->FillSequenceCombos();
        return group;
    }

    // Waits until timer 0 has run n more passes (each ends with the tour's check).
    void WaitTimerPasses(int n)
    {
        CLivePump* pump = m_frame->LivePump();
        ASSERT_TRUE(pump);
        const auto count = [pump] { return pump->Stats().passes + pump->Stats().skippedPasses; };
        const long long until = count() + n;
        ASSERT_TRUE(WaitPumping([&] { return count() >= until; }, 10000));
    }

    static bool CallLogHas(const char* prefix)
    {
        const auto calls = vyrasim::SimControl::CallLogText();
        return std::any_of(calls.begin(), calls.end(),
            [prefix](const std::string& c) { return c.rfind(prefix, 0) == 0; });
    }
};

// The NVR copy of the sequence layout's first device record of that NVR.
CNVSInfo* NvrCopy(const CSeqLayoutInfo& layout, const QString& nvrId)
{
    for (const auto& record : layout.GetContent()->Devices)
        if (record && record->GetType() == CDevice::TypeNVR && record->GetID() == nvrId)
            return static_cast<CNVSInfo*>(record.get());
    return nullptr;
}

} // namespace

TEST_F(MainFrameTourParkingTest, TourParksOnTheMapTabAndGoesOnWhenLiveviewComesBack)
{
    Start();
    const CSeqGroupInfo& group = *AddGroup();
    const QString a = group.Layouts()[0]->GetGUID();
    const QString b = group.Layouts()[1]->GetGUID();
    RibbonBar* ribbon = m_frame->GetRibbonBar();
    ManualClock clock(1000000);
    m_frame->Tour().SetClock(clock);
    ASSERT_TRUE(ribbon->Execute(cmd::kEnableSequence));
    ASSERT_TRUE(m_frame->m_bSequenceRunning);
    EXPECT_EQ(m_frame->Tour().ShownLayoutGUID(), a);

    // The E-map tab: the tour is parked, the canvas shows.
    ASSERT_TRUE(ribbon->SelectTab(kRibbonTabEmap));
    EXPECT_FALSE(m_frame->m_bSequenceRunning);
    EXPECT_TRUE(m_frame->IsSequenceParked());
    ASSERT_TRUE(m_frame->EMapCanvas());
    QWidget* map = m_frame->CurrentView();
    vyrasim::SimControl::ClearCallLog();
    // Two dwells pass and timer 0 checks the tour on each of its passes.
    clock.Advance(6000);
    WaitTimerPasses(3);
    clock.Advance(6000);
    WaitTimerPasses(3);
    EXPECT_EQ(m_frame->CurrentView(), map) << "the map stays";
    EXPECT_EQ(m_frame->Tour().ShownLayoutGUID(), a);
    EXPECT_EQ(m_doc->GetViewerManager().GetCount(), 0);
    EXPECT_FALSE(CallLogHas("Play(")) << "no stream starts";

    // Back on Liveview the tour goes on from the group's first layout, then steps to B.
    ASSERT_TRUE(ribbon->SelectTab(kRibbonTabLiveview));
    EXPECT_TRUE(m_frame->m_bSequenceRunning);
    EXPECT_FALSE(m_frame->IsSequenceParked());
    EXPECT_TRUE(m_frame->IsSequenceChecked());
    EXPECT_EQ(m_frame->Tour().ShownLayoutGUID(), a);
    EXPECT_EQ(m_frame->CurrentCellCount(), 4);
    EXPECT_FALSE(ribbon->State(cmd::kLayout2x2).enabled) << "the tour keeps the grids locked";
    clock.Advance(6000);
    ASSERT_TRUE(WaitPumping([&] { return m_frame->Tour().ShownLayoutGUID() == b; }, 5000));

    // Stopped on Liveview, it does not come back after another visit to the map.
    ASSERT_TRUE(ribbon->Execute(cmd::kEnableSequence));
    ASSERT_TRUE(ribbon->SelectTab(kRibbonTabEmap));
    EXPECT_FALSE(m_frame->IsSequenceParked());
    ASSERT_TRUE(ribbon->SelectTab(kRibbonTabLiveview));
    EXPECT_FALSE(m_frame->m_bSequenceRunning);
    EXPECT_TRUE(ribbon->State(cmd::kLayout2x2).enabled);
}

TEST_F(MainFrameTourParkingTest, LayoutCopiesOfAnNvrFollowItsConnection)
{
    Start();
    CSeqGroupInfo* group = AddGroup();
    CSeqLayoutInfo& layoutA = *group->Layouts()[0];
    // A third record names an NVR that is no longer in the device list.
    auto gone = CLayoutContent::CreateDeviceCopy(
        2, QStringLiteral("MollNVRLV"), QStringLiteral("gone-nvr"));
    ASSERT_TRUE(gone);
    layoutA.GetContent()->Devices.push_back(gone);

    m_doc->RefreshSequenceDeviceStates();
    CNVSInfo* moll = NvrCopy(layoutA, kMoll);
    CNVSInfo* kest = NvrCopy(*group->Layouts()[1], kKest);
    ASSERT_TRUE(moll && kest);
    ASSERT_FALSE(moll->Channels()->empty());
    EXPECT_FALSE(moll->IsConnectionLost());
    EXPECT_GE(moll->GetConnectionID(), 0);
    EXPECT_FALSE(moll->Channels()->front()->IsConnectionLost());
    EXPECT_TRUE(gone->IsConnectionLost());

    // The maker's NVR loses its link: its copies and their channels show lost, the other
    // NVR's copy does not.
    vyrasim::SimControl::DropLink("127.0.0.1:1095");
    ASSERT_TRUE(WaitPumping([&] { return moll->IsConnectionLost(); }, 10000));
    EXPECT_TRUE(moll->Channels()->front()->IsConnectionLost());
    EXPECT_FALSE(kest->IsConnectionLost());
    EXPECT_FALSE(kest->Channels()->front()->IsConnectionLost());
}

TEST_F(MainFrameTourParkingTest, CellsOfAnNvrAreReleasedAndOthersKeepTheirTiles)
{
    Start();
    ASSERT_TRUE(m_frame->GetRibbonBar()->Execute(cmd::kLayout3x3));
    m_frame->ShowDeviceInLiveview(nullptr, false);
    CViewerManager& viewers = m_doc->GetViewerManager();
    auto shown = [&](const QString& key) {
        QList<CViewerInfo*> tiles;
        return viewers.GetViewersOfDevice(key, tiles) && !tiles.isEmpty();
    };
    const QString lobby = kMoll + QLatin1Char('/') + kMollLobby;
    const QString stairs = kMoll + QLatin1Char('/') + kMollStairs;
    const QString gate = kKest + QLatin1Char('/') + kKestGate;
    ASSERT_TRUE(shown(lobby) && shown(stairs) && shown(gate) && shown(kEntrance));
    const int count = viewers.GetCount();

    // Nothing for an ID that names no NVR, for a camera's ID, or when not asked for present.
    m_doc->RefreshLiveViewsOfNvr(QStringLiteral("no-such-nvr"), true);
    m_doc->RefreshLiveViewsOfNvr(kEntrance, true);
    m_doc->RefreshLiveViewsOfNvr(kMoll, false);
    EXPECT_EQ(viewers.GetCount(), count);

    m_doc->RefreshLiveViewsOfNvr(kMoll, true);
    EXPECT_FALSE(shown(lobby));
    EXPECT_FALSE(shown(stairs));
    EXPECT_TRUE(shown(gate)) << "the other NVR keeps its cells";
    EXPECT_TRUE(shown(kEntrance));
    EXPECT_EQ(viewers.GetCount(), count - 2);
}
