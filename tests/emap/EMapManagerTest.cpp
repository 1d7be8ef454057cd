/*
 * Checks the store that keeps a tree of picture maps beside a list of geographic maps: lookups,
 * removal by device, deletion reports and the choice of the active map. Each test starts from an
 * empty store wired to a recording fake, whose call list shows what a deletion reported and in
 * which order. Tests that need the tree call BuildTree first and then reach maps through a, b, c
 * and d, or through their IDs. A deletion ends the use of those pointers, so anything needed from
 * a doomed map is read beforehand.
 */
#include "emap/EMapManager.h"

#include "tests/common/TestEnv.h"
#include "tests/emap/FakeEMapReports.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <set>

using namespace vyra;

namespace {

// A folder of picture files a.png ... that the store may point at.
class EMapManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = test::MakeTempDir(QStringLiteral("emap-store"));
        m_store.SetReports(&m_reports);
    }
    // AddMap refuses a path with no file behind it, so the file has to exist before a map can be
    // made. Three bytes that form no real image are enough. f is closed by its destructor on
    // return.
    QString Picture(const QString& name)
    {
        const QString path = m_dir + QLatin1Char('/') + name + QStringLiteral(".png");
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write("png");
        return path;
    }
    // A(B(D), C) with two cameras on each map: <map>-cam1, <map>-cam2.
    void BuildTree()
    {
        QString id;
        a = m_store.AddMap(QStringLiteral("A"), Picture(QStringLiteral("A")), id);
        b = a->AddChildMap(QStringLiteral("B"), Picture(QStringLiteral("B")), id);
        c = a->AddChildMap(QStringLiteral("C"), Picture(QStringLiteral("C")), id);
        d = b->AddChildMap(QStringLiteral("D"), Picture(QStringLiteral("D")), id);
        for (CEMapInfo* m : { a, b, c, d }) {
            m->AddSite(m->GetName() + QStringLiteral("-cam1"), 1, 2, 0, 1);
            m->AddSite(m->GetName() + QStringLiteral("-cam2"), 3, 4, 0, 1);
        }
    }

    QString m_dir;
    // Declared before the store, so it is destroyed after it: the store keeps the address given in
    // SetUp.
    test::FakeEMapReports m_reports;
    CEMapManager m_store;
    CEMapInfo *a = nullptr, *b = nullptr, *c = nullptr, *d = nullptr;
};

TEST_F(EMapManagerTest, NewRecordsHaveTheirDefaultsAndDistinctIds)
{
    CGoogleMapInfo geo;
    EXPECT_EQ(geo.GetZoom(), 16);
    EXPECT_DOUBLE_EQ(geo.GetLongitude(), 121.00925);
    EXPECT_DOUBLE_EQ(geo.GetLatitude(), 24.87212);
    CEMapSiteInfo site;
    double x = -1, y = -1;
    int rotate = -1;
    site.GetPosition(x, y, rotate);
    EXPECT_EQ(site.GetIPCamStyle(), 1);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(rotate, 0);

    std::set<QString> ids;
    for (int i = 0; i < 4; ++i) {
        const QString id = i % 2 ? CEMapInfo().GetID() : CGoogleMapInfo().GetID();
        // 36 is 32 digits plus 4 dashes. A shorter ID must stop the test here, because id[23]
        // below would be out of range.
        ASSERT_EQ(id.size(), 36) << id.toStdString();
        for (int dash : { 8, 13, 18, 23 })
            EXPECT_EQ(id[dash], QLatin1Char('-'));
        EXPECT_EQ(id, id.toLower());
        EXPECT_FALSE(id.contains(QLatin1Char('{')));
        ids.insert(id);
    }
    EXPECT_EQ(ids.size(), 4u);

    EXPECT_EQ(m_store.GetActiveMapType(), 2);
    CEMapInfo* active = nullptr;
    EXPECT_FALSE(m_store.GetActiveMap(active));
    // Filled beforehand to show that a failed lookup empties both strings, whereas GetSiteID
    // further down leaves its argument alone on failure.
    QString name = QStringLiteral("x"), file = QStringLiteral("y");
    EXPECT_FALSE(m_store.GetActiveMapInfo(name, file));
    EXPECT_TRUE(name.isEmpty() && file.isEmpty());
}

TEST_F(EMapManagerTest, SitesOfOneMap)
{
    CEMapInfo map;
    map.AddSite(QStringLiteral("cam"), 1, 2, 3, 4);
    map.SetSiteCamera(QStringLiteral("cam"), QStringLiteral("10.0.0.1"), QStringLiteral("MAC"), 7);
    map.AddSite(QStringLiteral("cam"), 5, 6, 2, 3); // moves, identity stays
    ASSERT_EQ(map.GetSiteCount(), 1);
    double x, y;
    int rotate, style, index;
    QString ip, mac;
    ASSERT_TRUE(map.GetSitePosition(QStringLiteral("cam"), x, y, rotate, style));
    EXPECT_EQ(x, 5);
    EXPECT_EQ(y, 6);
    EXPECT_EQ(rotate, 2);
    EXPECT_EQ(style, 3);
    ASSERT_TRUE(map.GetSiteCamera(QStringLiteral("cam"), ip, mac, index));
    EXPECT_EQ(ip, QStringLiteral("10.0.0.1"));
    EXPECT_EQ(index, 7);

    // Case matters; index bounds.
    EXPECT_FALSE(map.HasSite(QStringLiteral("CAM")));
    QString id = QStringLiteral("untouched");
    EXPECT_FALSE(map.GetSiteID(-1, id));
    EXPECT_FALSE(map.GetSiteID(1, id));
    EXPECT_EQ(id, QStringLiteral("untouched"));

    // Two sites under one key after a re-key: a picture map removes one, a geographic map both.
    map.AddSite(QStringLiteral("other"), 0, 0, 0, 1);
    // A re-key doesn't merge with a site that already has the new key, unlike AddSite, which
    // updates it. The count therefore stays at 2 with both sites named cam.
    map.UpdateSiteIdentity(QStringLiteral("other"), QStringLiteral("cam"), QString(), QString(), 0);
    ASSERT_EQ(map.GetSiteCount(), 2);
    map.RemoveSite(QStringLiteral("cam"));
    EXPECT_EQ(map.GetSiteCount(), 1);

    CGoogleMapInfo geo;
    geo.AddSite(QStringLiteral("a"), 1, 1);
    geo.AddSite(QStringLiteral("b"), 1, 1);
    geo.SetSiteCamera(QStringLiteral("b"), QString(), QString(), 0);
    geo.RemoveSitesOfDevice(QStringLiteral("zz")); // nothing
    EXPECT_EQ(geo.GetSiteCount(), 2);
    // Geographic sites: re-adding moves and resets Rotate, style stays.
    geo.AddSite(QStringLiteral("a"), 9, 8);
    double lon, lat;
    // rotate still holds 2 from the picture map's lookup above, so the 0 checked below comes from
    // this call.
    ASSERT_TRUE(geo.GetSitePosition(QStringLiteral("a"), lon, lat, rotate));
    EXPECT_EQ(lon, 9);
    EXPECT_EQ(lat, 8);
    EXPECT_EQ(rotate, 0);
}

// A device's sites go, its channels' ("ID/site") included, at every depth; keys that only
// hold its ID (another camera's ID, another NVR's, a channel numbered like it) stay.
TEST_F(EMapManagerTest, RemovingADeviceTakesItsOwnAndItsChannelsSitesAtEveryDepth)
{
    BuildTree();
    const QString nvr = QStringLiteral("nvr1");
    // A is the top level and D the third, so the removal has to pass through B, which holds no
    // matching site, to reach D.
    for (CEMapInfo* m : { a, d }) {
        m->AddSite(nvr + QStringLiteral("/ch1"), 0, 0, 0, 1);
        m->AddSite(nvr + QStringLiteral("/ch2"), 0, 0, 0, 1);
    }
    d->AddSite(QStringLiteral("cam-nvr1-own"), 0, 0, 0, 1); // a camera whose own ID holds it
    // This key starts with nvr1 but has no slash right after it; the next one has nvr1 behind the
    // slash. A plain prefix test would take the first, a substring search both.
    d->AddSite(QStringLiteral("nvr12/ch1"), 0, 0, 0, 1);
    d->AddSite(QStringLiteral("nvr2/nvr1"), 0, 0, 0, 1);
    QString id;
    CGoogleMapInfo* geo = m_store.AddGoogleMap(QStringLiteral("G"), 10, 1, 2, id);
    geo->AddSite(nvr + QStringLiteral("/ch1"), 1, 1);
    geo->AddSite(nvr + QStringLiteral("/ch2"), 1, 1);
    geo->AddSite(QStringLiteral("kept"), 1, 1);

    EXPECT_TRUE(m_store.RemoveSitesOfDevice(nvr));
    // A had 2 + 2 sites and loses 2. D had 2 + 2 + 3 = 7 and loses 2, which leaves 5; the
    // geographic map goes from 3 to 1.
    EXPECT_EQ(a->GetSiteCount(), 2);
    EXPECT_EQ(d->GetSiteCount(), 5) << "its two cameras and the three keys that hold its ID";
    EXPECT_TRUE(d->HasSite(QStringLiteral("cam-nvr1-own")));
    EXPECT_FALSE(d->HasSite(nvr + QStringLiteral("/ch1")));
    EXPECT_EQ(geo->GetSiteCount(), 1);
    EXPECT_TRUE(m_reports.calls.isEmpty());

    // An empty device ID names no camera.
    EXPECT_TRUE(m_store.RemoveSitesOfDevice(QString()));
    EXPECT_EQ(a->GetSiteCount(), 2);
}

// Two maps can share an ID, so the search order decides which one answers: siblings at one level
// are compared first, then the search goes down into them in the order they were added.
TEST_F(EMapManagerTest, FindMapComparesEachLevelBeforeDescending)
{
    BuildTree();
    // D takes C's ID: the direct child C must win over B's child D.
    d->SetID(c->GetID());
    CEMapInfo* found = nullptr;
    ASSERT_TRUE(m_store.FindMap(c->GetID(), found));
    EXPECT_EQ(found, c);
    // Below A, B is searched before C.
    QString id;
    CEMapInfo* e = c->AddChildMap(QStringLiteral("E"), Picture(QStringLiteral("E")), id);
    e->SetID(QStringLiteral("twin"));
    d->SetID(QStringLiteral("twin"));
    ASSERT_TRUE(m_store.FindMap(QStringLiteral("twin"), found));
    EXPECT_EQ(found, d);
    found = nullptr;
    EXPECT_FALSE(m_store.FindMap(QStringLiteral("none"), found));
    EXPECT_EQ(found, nullptr);
    EXPECT_TRUE(m_store.RenameMap(QStringLiteral("twin"), QStringLiteral("Dee")));
    EXPECT_EQ(d->GetName(), QStringLiteral("Dee"));
    EXPECT_FALSE(m_store.RenameMap(QStringLiteral("none"), QStringLiteral("x")));
}

TEST_F(EMapManagerTest, DeletingReportsSubMapsBeforeTheirParent)
{
    BuildTree();
    const QString bPicture = b->GetFileName();
    const QString dPicture = d->GetFileName();
    ASSERT_TRUE(m_store.SetActiveMap(d->GetID()));
    const QString active = m_store.GetActiveMapID();

    ASSERT_TRUE(m_store.DeleteMap(b->GetID()));
    // Each deleted map gives five entries: camera and mark for each site in the order added, then
    // its picture. D's five come before B's because a map's children go first.
    EXPECT_EQ(m_reports.calls,
        QStringList({ QStringLiteral("camera D-cam1"), QStringLiteral("mark D-cam1 0"),
            QStringLiteral("camera D-cam2"), QStringLiteral("mark D-cam2 0"),
            QStringLiteral("picture ") + dPicture, QStringLiteral("camera B-cam1"),
            QStringLiteral("mark B-cam1 0"), QStringLiteral("camera B-cam2"),
            QStringLiteral("mark B-cam2 0"), QStringLiteral("picture ") + bPicture }));
    EXPECT_EQ(a->GetChildMapCount(), 1);
    EXPECT_EQ(a->GetSiteCount(), 2);
    EXPECT_EQ(c->GetSiteCount(), 2);
    // The active ID is left naming the deleted map.
    EXPECT_EQ(m_store.GetActiveMapID(), active);
    // Type 0 means the active ID matches no map, which differs from the 2 of a store where nothing
    // was chosen yet.
    EXPECT_EQ(m_store.GetActiveMapType(), 0);
    CEMapInfo* map = nullptr;
    EXPECT_FALSE(m_store.GetActiveMap(map));

    // Unknown IDs still succeed; without a main window nothing is deleted.
    EXPECT_TRUE(m_store.DeleteMap(QStringLiteral("none")));
    // The list is emptied along with the switch, so the empty check below proves that a refused
    // deletion reports nothing.
    m_reports.mainWindow = false;
    m_reports.calls.clear();
    EXPECT_FALSE(m_store.DeleteMap(c->GetID()));
    EXPECT_FALSE(a->DeleteChildMap(c->GetID(), &m_reports));
    EXPECT_FALSE(m_store.DeleteAllMaps());
    EXPECT_EQ(a->GetChildMapCount(), 1);
    EXPECT_TRUE(m_reports.calls.isEmpty());
    m_reports.mainWindow = true;
    EXPECT_TRUE(m_store.DeleteAllMaps());
    EXPECT_EQ(m_store.GetMapCount(), 0);
}

TEST_F(EMapManagerTest, DuplicateGeographicMapsAllGo)
{
    QString id1, id2;
    m_store.AddGoogleMap(QStringLiteral("one"), 3, 1, 2, id1);
    // Overwriting the second map's ID makes both answer to id1, so one DeleteGoogleMap call has to
    // remove two entries.
    m_store.AddGoogleMap(QStringLiteral("two"), 3, 1, 2, id2)->SetID(id1);
    EXPECT_TRUE(m_store.DeleteGoogleMap(id1));
    EXPECT_EQ(m_store.GetGoogleMapCount(), 0);
    EXPECT_TRUE(m_store.DeleteGoogleMap(QStringLiteral("none")));
}

TEST_F(EMapManagerTest, ActiveMapChoices)
{
    BuildTree();
    QString geoID;
    m_store.AddGoogleMap(QStringLiteral("G"), 10, 1, 2, geoID);
    struct Case {
        QString text;
        bool accepted;
        QString activeAfter;
        int type;
    };
    // An item text is a map ID, an @ and a site; the part before the @ picks the map, so this one
    // activates D.
    const QString dItem = d->GetID() + QStringLiteral("@nvr/1");
    // The rows run in order on one store: a refused text must leave the ID and type set by the
    // last accepted row. The root is taken as a whole text only, so EMAP_ROOT@x fails and the
    // geographic map stays active.
    const std::vector<Case> cases {
        { QStringLiteral("EMAP_ROOT"), true, QStringLiteral("EMAP_ROOT"), 2 },
        { dItem, true, d->GetID(), 2 },
        { QStringLiteral("unknown"), false, d->GetID(), 2 },
        { geoID, true, geoID, 1 },
        { QStringLiteral("EMAP_ROOT@x"), false, geoID, 1 },
        { QString(), false, geoID, 1 },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(m_store.SetActiveMap(c.text), c.accepted) << c.text.toStdString();
        EXPECT_EQ(m_store.GetActiveMapID(), c.activeAfter) << c.text.toStdString();
        EXPECT_EQ(m_store.GetActiveMapType(), c.type) << c.text.toStdString();
    }
    QString name;
    EXPECT_TRUE(m_store.GetActiveGoogleMapName(name));
    EXPECT_EQ(name, QStringLiteral("G"));
    // A geographic map active: removal takes the site from every geographic map.
    QString otherID;
    CGoogleMapInfo* other = m_store.AddGoogleMap(QStringLiteral("H"), 10, 1, 2, otherID);
    CGoogleMapInfo* g = nullptr;
    ASSERT_TRUE(m_store.GetActiveGoogleMap(g));
    g->AddSite(QStringLiteral("cam"), 1, 1);
    other->AddSite(QStringLiteral("cam"), 1, 1);
    EXPECT_TRUE(m_store.RemoveSiteFromActiveMap(QStringLiteral("cam")));
    EXPECT_EQ(g->GetSiteCount() + other->GetSiteCount(), 0);
    // The root active: nothing to remove from.
    m_store.SetActiveMap(QStringLiteral("EMAP_ROOT"));
    // A-cam1 does sit on A, but with the root active the call fails instead of searching the tree.
    EXPECT_FALSE(m_store.RemoveSiteFromActiveMap(QStringLiteral("A-cam1")));
    EXPECT_EQ(a->GetSiteCount(), 2);
}

TEST_F(EMapManagerTest, PlacementLookupsAcrossBothKinds)
{
    BuildTree();
    d->SetSiteCamera(QStringLiteral("D-cam1"), QStringLiteral("10.0.0.4"), QStringLiteral("M4"), 2);
    QString id;
    CGoogleMapInfo* geo = m_store.AddGoogleMap(QStringLiteral("G"), 10, 1, 2, id);
    geo->AddSite(QStringLiteral("D-cam1"), 121.5, 25.0);
    geo->SetSiteCamera(
        QStringLiteral("D-cam1"), QStringLiteral("10.0.0.99"), QStringLiteral("G9"), 5);
    geo->AddSite(QStringLiteral("geo-only"), 120.25, 23.5);

    // flags adds 1 for a geographic map and 2 for a picture map: D-cam1 is on both and gives 3. A
    // failed lookup writes 0 instead of leaving the old value.
    int flags = -1;
    EXPECT_TRUE(m_store.GetSitePlacement(QStringLiteral("D-cam1"), flags));
    EXPECT_EQ(flags, 3);
    EXPECT_TRUE(m_store.GetSitePlacement(QStringLiteral("geo-only"), flags));
    EXPECT_EQ(flags, 1);
    EXPECT_TRUE(m_store.GetSitePlacement(QStringLiteral("C-cam2"), flags));
    EXPECT_EQ(flags, 2);
    EXPECT_FALSE(m_store.GetSitePlacement(QStringLiteral("nowhere"), flags));
    EXPECT_EQ(flags, 0);
    EXPECT_TRUE(m_store.GetCameraPlacement(QStringLiteral("10.0.0.4"), 2, flags));
    EXPECT_EQ(flags, 2);
    EXPECT_FALSE(m_store.GetCameraPlacement(QStringLiteral("10.0.0.4"), 3, flags));

    // Both kinds: the position comes from the geographic map, the camera from the picture map.
    double x = 0, y = 0;
    int rotate = -1, style = 77;
    ASSERT_TRUE(m_store.GetSitePosition(QStringLiteral("D-cam1"), x, y, rotate, style));
    EXPECT_EQ(x, 121.5);
    EXPECT_EQ(y, 25.0);
    EXPECT_EQ(rotate, 0);
    EXPECT_EQ(style, 77); // not written for a geographic place
    QString ip, mac;
    int index = -1;
    ASSERT_TRUE(m_store.GetSiteCamera(QStringLiteral("D-cam1"), ip, mac, index));
    EXPECT_EQ(ip, QStringLiteral("10.0.0.4"));
    EXPECT_EQ(index, 2);
    // With no geographic place to prefer, the lookup falls back to the picture map and now writes
    // style too, replacing 77 with 1.
    ASSERT_TRUE(m_store.GetSitePosition(QStringLiteral("C-cam2"), x, y, rotate, style));
    EXPECT_EQ(x, 3);
    EXPECT_EQ(style, 1);

    EXPECT_TRUE(m_store.IsSiteOnEMap(QStringLiteral("D-cam1")));
    EXPECT_FALSE(m_store.IsSiteOnEMap(QStringLiteral("geo-only")));
    EXPECT_TRUE(m_store.IsSiteInTree(b, QStringLiteral("D-cam1")));
    EXPECT_FALSE(m_store.IsSiteInTree(c, QStringLiteral("D-cam1")));
    EXPECT_TRUE(m_store.IsSiteIPInTree(a, QStringLiteral("10.0.0.4")));
    EXPECT_FALSE(m_store.IsSiteIPInTree(c, QStringLiteral("10.0.0.4")));
}

TEST_F(EMapManagerTest, AMissingPictureMakesNoMap)
{
    QString id = QStringLiteral("untouched");
    EXPECT_EQ(
        m_store.AddMap(QStringLiteral("x"), m_dir + QStringLiteral("/none.png"), id), nullptr);
    EXPECT_EQ(m_store.AddMap(QStringLiteral("x"), QString(), id), nullptr);
    // A refused add doesn't write id, so a caller has to test the returned pointer to detect
    // failure.
    EXPECT_EQ(id, QStringLiteral("untouched"));
    EXPECT_EQ(m_store.GetMapCount(), 0);
    // The empty ID a failed add gives back is refused as the active map.
    EXPECT_FALSE(m_store.SetActiveMap(QString()));
}

} // namespace
