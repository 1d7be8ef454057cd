// A geographic map's site whose channel left its NVR while another camera took its address and
// index there: the site does not stand for that other camera (its MAC tells it apart), neither
// as a marker on the page nor in the live cell its Show in Live View fills.
#include "app/VyraClientDoc.h"
#include "devices/NVSInfo.h"
#include "devices/SiteInfo.h"
#include "emap/GoogleMapInfo.h"
#include "emap/GoogleMapViewFactory.h"
#include "emap/GoogleMapViewHost.h"
#include "liveview/LiveviewView.h"
#include "liveview/ViewerManager.h"
#include "mainframe/MainFrame.h"
#include "tests/common/ClientFrameFixture.h"
#include "tests/common/DocEMapHost.h"
#include "tests/emap/FakeMapPage.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTimer>

#include <algorithm>

using namespace vyra;

namespace {

class GeoMapReplacedCameraTest : public test::ClientFrameFixture {
protected:
    GeoMapReplacedCameraTest()
        : ClientFrameFixture(QStringLiteral("geo-replaced-camera"))
    {
    }
    void SetUp() override
    {
        ClientFrameFixture::SetUp();
        SetGoogleMapViewFactory([this](QWidget* parent, IGoogleMapViewHost* host) -> QWidget* {
            auto* view = new QLabel(parent);
            view->setObjectName(QString::fromLatin1(kGoogleMapViewName));
            QTimer::singleShot(0, view, [this, host] {
                host->OnGoogleMapPageLoaded(QStringLiteral("file:///getlatlng.html"), m_page);
            });
            return view;
        });
    }
    void TearDown() override
    {
        SetGoogleMapViewFactory({});
        ClientFrameFixture::TearDown();
    }

    std::shared_ptr<test::FakeMapPage> m_page = std::make_shared<test::FakeMapPage>();
};

TEST_F(GeoMapReplacedCameraTest, ASiteDoesNotStandForAnotherCameraAtItsChannelsPlace)
{
    LoadFrame();
    CVyraClientDoc* doc = m_frame->Document();
    ASSERT_NE(m_frame->ClientArea()->findChild<CLiveviewView*>(), nullptr);
    // Each NVR's channel 1 sits at 10.0.0.1 index 0 (MAC M1), channel 2 at 10.0.0.2 index 1.
    test::AddTwoChannelNvr(*doc, QStringLiteral("A"), QStringLiteral("nvrA"));
    const auto b = test::AddTwoChannelNvr(*doc, QStringLiteral("B"), QStringLiteral("nvrB"));
    b->GetChannelAt(1)->SetMAC(QString()); // not learnt yet
    CGoogleMapInfo* map = nullptr;
    QString mapID;
    doc->GetEMapManager().GetGoogleMapID(0, mapID);
    ASSERT_TRUE(doc->GetEMapManager().FindGoogleMap(mapID, map));

    // Sites under keys whose channels are gone from their NVR.
    const struct {
        const char* site;
        const char* ip;
        int index;
        const char* storedMac;
        QString shown; // the camera the site stands for; empty: none
        const char* name; // its marker's name
    } cases[] = {
        { "nvrA/gone1", "10.0.0.1", 0, "M7", {}, "" }, // another camera in its place
        { "nvrA/gone2", "10.0.0.2", 1, "M2", QStringLiteral("nvrA/ch2"), "Channel 2" },
        { "nvrB/gone1", "10.0.0.1", 0, "", QStringLiteral("nvrB/ch1"), "Channel 1" },
        { "nvrB/gone2", "10.0.0.2", 1, "M7", QStringLiteral("nvrB/ch2"), "Channel 2" },
    };
    double longitude = 121.0;
    for (const auto& c : cases) {
        const QString site = QString::fromLatin1(c.site);
        map->AddSite(site, longitude++, 24.5);
        map->SetSiteCamera(site, QString::fromLatin1(c.ip), QString::fromLatin1(c.storedMac), c.index);
    }

    // Show in Live View of each site fills the live cell with that camera, or with none.
    CViewerManager& viewers = doc->GetViewerManager();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.site);
        viewers.RemoveAll();
        EXPECT_EQ(doc->ShowSiteInLiveView(QString::fromLatin1(c.site)), !c.shown.isEmpty());
        for (const char* key : { "nvrA/ch1", "nvrA/ch2", "nvrB/ch1", "nvrB/ch2" })
            EXPECT_EQ(viewers.HasDevice(QString::fromLatin1(key)), c.shown == QLatin1String(key))
                << key;
    }

    // The operator opens the geographic map: the page gets the markers.
    ASSERT_TRUE(m_frame->OnCommand(121, {}));
    ASSERT_TRUE(WaitPumping(
        [this] { return !m_page->calls.filter(QStringLiteral("placeMarker1")).isEmpty(); }, 5000));
    const QStringList markers = m_page->calls.filter(QStringLiteral("placeMarker1"));
    longitude = 121.0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.site);
        const QString start = QStringLiteral("placeMarker1(%1|").arg(QString::fromLatin1(c.site));
        const QString marker = start
            + QStringLiteral("%1|%2|24.500000)")
                  .arg(QString::fromLatin1(c.name))
                  .arg(longitude++, 0, 'f', 6);
        const bool placed = std::any_of(markers.begin(), markers.end(),
            [&](const QString& m) { return m.startsWith(start); });
        EXPECT_EQ(placed, !c.shown.isEmpty()) << markers.join(QLatin1Char(' ')).toStdString();
        if (!c.shown.isEmpty())
            EXPECT_TRUE(markers.contains(marker)) << markers.join(QLatin1Char(' ')).toStdString();
    }
}

} // namespace
