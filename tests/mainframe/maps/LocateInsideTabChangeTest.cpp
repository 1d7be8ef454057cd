// The E-map tab's "locate camera" (the device tree's double-click of a camera placed on the
// geographic map) shows the geographic page, which waits while the page loads. When the
// operator goes to Liveview in that wait, Liveview is what stays: its grid, with no map view and
// no camera of the map bound beside the operator's tiles.
#include "emap/EMapManager.h"
#include "emap/EMapRecord.h"
#include "emap/GoogleMapInfo.h"
#include "emap/GoogleMapViewFactory.h"
#include "emap/GoogleMapViewHost.h"
#include "liveview/LiveviewView.h"
#include "liveview/ViewerInfo.h"
#include "liveview/ViewerManager.h"
#include "mainframe/FrameControllers.h"
#include "mainframe/MainFrame.h"
#include "mainframe/maps/MapsController.h"
#include "tests/emap/FakeMapPage.h"
#include "tests/mainframe/devicemsg/MassStopFixture.h"

#include <gtest/gtest.h>

#include <QLabel>

using namespace vyra;

namespace {

class LocateInsideTabChange : public test::MassStopLockTest {
protected:
    void SetUp() override
    {
        MassStopLockTest::SetUp();
        m_hostileReconnect = false;
        // The view the engine would make; its making waits for the page, in which the operator
        // may click another tab.
        SetGoogleMapViewFactory([this](QWidget* parent, IGoogleMapViewHost* host) -> QWidget* {
            auto* view = new QLabel(parent);
            view->setObjectName(QString::fromLatin1(kGoogleMapViewName));
            host->OnGoogleMapPageLoaded(QStringLiteral("file:///getlatlng.html"), m_page);
            if (std::exchange(m_clickInside, false))
                Ribbon()->SelectTab(kRibbonTabLiveview);
            return view;
        });
    }
    void TearDown() override
    {
        SetGoogleMapViewFactory({});
        MassStopLockTest::TearDown();
    }
    void StartWithBay(QString& key);
    void LocateBay(const QString& key, const std::function<void()>& inside, bool whileLoading = false);
    void ExpectOnlyTheOperatorsTiles(const QString& key);
    std::shared_ptr<test::FakeMapPage> m_page = std::make_shared<test::FakeMapPage>();
    bool m_clickInside = false;
};

// The 8x8 Liveview of the demo, its stops quick; `key` is Loading Bay's, which no tile shows.
void LocateInsideTabChange::StartWithBay(QString& key)
{
    StartInEightByEight();
    if (HasFatalFailure())
        return;
    SlowStops(false);
    CSiteInfo* bay = Channel(QStringLiteral("Loading Bay"));
    ASSERT_TRUE(bay);
    key = bay->GetFullID();
    ASSERT_FALSE(m_doc->GetViewerManager().HasDevice(key));
}

// Places Loading Bay on the geographic map and double-clicks it in the device tree; `inside`
// runs when the page is first asked where the camera is; `whileLoading` clicks Liveview while
// the page loads.
void LocateInsideTabChange::LocateBay(
    const QString& key, const std::function<void()>& inside, bool whileLoading)
{
    CSiteInfo* bay = Channel(QStringLiteral("Loading Bay"));
    ASSERT_TRUE(bay);
    CEMapManager& maps = m_doc->GetEMapManager();
    QString mapID;
    CGoogleMapInfo* map = nullptr;
    ASSERT_TRUE(maps.GetGoogleMapID(0, mapID) && maps.FindGoogleMap(mapID, map));
    ASSERT_TRUE(Ribbon()->SelectTab(kRibbonTabEmap));
    Passes(3);
    // Placed on the geographic map, as the page's click does: the site and the tree's mark.
    map->AddSite(key, 121.0, 24.5);
    map->SetSiteCamera(key, bay->GetIP(), QString(), bay->GetChannelIndex());
    Tab()->SetCameraItemOnMap(key, true);
    int flags = 0;
    ASSERT_TRUE(m_doc->GetEMapManager().GetSitePlacement(key, flags) && (flags & 1));
    bool asked = false;
    m_page->during = [&](const QString& name) {
        if (name == QLatin1String("MoveTo") && !std::exchange(asked, true) && inside)
            inside();
    };
    m_clickInside = whileLoading;
    Tab()->Tree()->SelectItem(Tab()->FindDeviceItem(key));
    Tab()->OnTreeDoubleClick();
    Passes(3);
    m_page->during = {};
}

// The first tile of cell 0 and whether the map's camera is bound anywhere.
void LocateInsideTabChange::ExpectOnlyTheOperatorsTiles(const QString& key)
{
    EXPECT_EQ(m_frame->CurrentTab(), kRibbonTabLiveview);
    QWidget* page = m_frame->ClientArea()->findChild<QWidget*>(QString::fromLatin1(kGoogleMapViewName));
    EXPECT_TRUE(!page || !page->isVisible()) << "the geographic page shows on Liveview";
    EXPECT_EQ(Cells().size(), 64u);
    // The operator's tiles, one per cell; the map's camera is not bound beside them.
    EXPECT_FALSE(m_doc->GetViewerManager().HasDevice(key));
    int inFirstCell = 0;
    CViewerManager& viewers = m_doc->GetViewerManager();
    for (int i = 0; i < viewers.GetCount(); ++i) {
        CViewerInfo* tile = nullptr;
        if (viewers.GetAt(i, &tile) && tile && tile->GetCellIndex() == 0)
            ++inFirstCell;
    }
    EXPECT_EQ(inFirstCell, 1);
}

// The page, once shown, is asked where the camera is (a wait on its answer): Liveview clicked
// then stays Liveview, with no camera of the map bound into its first cell.
TEST_F(LocateInsideTabChange, LiveviewClickedWhileThePageMovesToTheCameraStaysLiveview)
{
    QString key;
    StartWithBay(key);
    if (HasFatalFailure())
        return;
    bool asked = false;
    LocateBay(key, [&] {
        asked = true;
        Ribbon()->SelectTab(kRibbonTabLiveview);
    });
    if (HasFatalFailure())
        return;
    EXPECT_TRUE(asked) << "the page was not asked where the camera is";
    ExpectOnlyTheOperatorsTiles(key);
}

TEST_F(LocateInsideTabChange, LiveviewClickedWhileTheMapPageLoadsStaysLiveview)
{
    QString key;
    StartWithBay(key);
    if (HasFatalFailure())
        return;
    LocateBay(key, {}, true);
    if (HasFatalFailure())
        return;
    EXPECT_FALSE(m_clickInside) << "the page was not asked for";
    ExpectOnlyTheOperatorsTiles(key);
}

} // namespace
