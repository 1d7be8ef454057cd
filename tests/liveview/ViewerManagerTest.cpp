/*
 * Tests the list of live view tiles: how a device key splits into site and channel, which grid
 * cell is free next, how two tiles trade contents, and how the list comes through a named store, a
 * restore and XML. Tiles enter either through AddViewer, with a cell window and a size, or through
 * AddViewerFromProfile, with settings alone, and the cell search turns on that difference. Lookups
 * hand back a pointer to the manager's own entry, which the tests then read and change in place.
 * The test of the account's permissions also works on the global account list and current user id,
 * and clears both when it ends.
 */
#include "liveview/ViewerManager.h"

#include "accounts/Account.h"
#include "accounts/UACManager.h"

#include <gtest/gtest.h>

#include "xml/XmlDocument.h"

#include <QWidget>

#include <sstream>

namespace {

// White space at either end, such as a closing line break, is trimmed so that it plays no part in
// the comparisons with literal text.
std::string Xml(const vyra::CXmlDocument& doc)
{
    return doc.SaveToBytes().trimmed().toStdString();
}

} // namespace

TEST(ViewerInfo, SiteAndChannelIdTable)
{
    struct Case {
        const char* id;
        const char* site;
        const char* channel;
    };
    // The site is the text before the first slash and the channel the text after the last one, so
    // "a/b/c" gives "a" and "c" and the middle part is in neither. With nothing after the last
    // slash, the part before it serves as the channel: "a/b/" gives "b". A key without a slash is
    // both.
    const Case cases[] = {
        { "cam", "cam", "cam" },
        { "nvr/ch", "nvr", "ch" },
        { "a/b/c", "a", "c" },
        { "nvr/", "nvr", "nvr" },
        { "a/b/", "a", "b" },
    };
    for (const Case& c : cases) {
        CViewerInfo v;
        v.SetDeviceID(QString::fromLatin1(c.id));
        EXPECT_EQ(v.GetSiteID().toStdString(), c.site) << c.id;
        EXPECT_EQ(v.GetChannelID().toStdString(), c.channel) << c.id;
    }
}

TEST(ViewerManager, EmptyList)
{
    // An empty list refuses each lookup but still gives usable numbers: cell 0 is free and the
    // highest cell index is 0. A result of 0 from GetMaxCellIndex is therefore no proof that a
    // tile exists.
    CViewerManager m;
    CViewerInfo* v = nullptr;
    EXPECT_FALSE(m.GetAt(0, &v));
    EXPECT_FALSE(m.FindByCellIndex(0, &v));
    EXPECT_FALSE(m.FindByUUIDText(QString(), &v));
    EXPECT_EQ(m.GetFreeCellIndex(4), 0);
    EXPECT_EQ(m.GetMaxCellIndex(), 0);
    EXPECT_FALSE(m.RestoreLayout(QStringLiteral("Liveview")));
}

TEST(ViewerManager, FreeCellIndexSkipsShownCellsAndDropsStaleTiles)
{
    QWidget w;
    CViewerManager m;
    // Both tiles get a cell window and a size, so cells 0 and 1 count as shown and the search has
    // to pass over them.
    m.AddViewer(0, &w, QStringLiteral("cam0"), 32, 32, nullptr, true, 0, QString(), true);
    m.AddViewer(1, &w, QStringLiteral("cam1"), 32, 32, nullptr, true, 0, QString(), true);
    // Two adjacent stale tiles for cell 2 (a device but no surface) and a stale last one.
    m.AddViewerFromProfile(2, QStringLiteral("old1"), true, 0, true, true, true, QString(), true);
    // old2 follows old1 directly, so a removal that steps on after erasing an entry would miss it.
    // old3 comes after keep, so the sweep must also run on past a tile that stays.
    m.AddViewerFromProfile(2, QStringLiteral("old2"), true, 0, true, true, true, QString(), true);
    m.AddViewerFromProfile(5, QStringLiteral("keep"), true, 0, true, true, true, QString(), true);
    m.AddViewerFromProfile(2, QStringLiteral("old3"), true, 0, true, true, true, QString(), true);
    // A grid of two cells: cell 2 lies past it, its tiles wait for the grid to grow.
    EXPECT_EQ(m.GetFreeCellIndex(2), 2);
    // Six are the two shown tiles and the four stale ones: asking for a grid of two cells removed
    // nothing.
    EXPECT_EQ(m.GetCount(), 6);
    EXPECT_EQ(m.GetFreeCellIndex(4), 2);
    // With four cells, cell 2 lies inside the grid, so its three old tiles go and cam0, cam1 and
    // keep remain. The tile keep is in cell 5, outside cells 0 to 3, and is now the one that sets
    // the highest index.
    EXPECT_EQ(m.GetCount(), 3);
    EXPECT_FALSE(m.HasDevice(QStringLiteral("old1")));
    EXPECT_FALSE(m.HasDevice(QStringLiteral("old3")));
    EXPECT_TRUE(m.HasDevice(QStringLiteral("keep")));
    EXPECT_EQ(m.GetMaxCellIndex(), 5);
    // A later page (cells 4 to 7 shown): the page's first free cell; the tiles of the cells
    // before it have no window while their page is away and stay.
    m.AddViewerFromProfile(0, QStringLiteral("page0"), true, 0, true, true, true, QString(), true);
    m.AddViewerFromProfile(4, QStringLiteral("old4"), true, 0, true, true, true, QString(), true);
    m.AddViewer(4, &w, QStringLiteral("cam4"), 32, 32, nullptr, true, 0, QString(), true);
    // The second argument is the first cell of the page, so the search covers cells 4 to 7. Cell 4
    // is taken by cam4, and old4 beside it stays. Cell 5 holds only the stale keep, which is
    // dropped, and 5 is the answer.
    EXPECT_EQ(m.GetFreeCellIndex(4, 4), 5);
    EXPECT_TRUE(m.HasDevice(QStringLiteral("page0")));
    EXPECT_TRUE(m.HasDevice(QStringLiteral("old4")));
    EXPECT_FALSE(m.HasDevice(QStringLiteral("keep"))) << "stale inside the page shown";
}

// A cell too small to draw in (a tiny window in 8 x 8) has no surface but is a cell of the grid:
// its tile is the operator's and the next free cell is found after it.
TEST(ViewerManager, FreeCellIndexKeepsTheTileOfACellTooSmallToDraw)
{
    QWidget w;
    CViewerManager m;
    m.AddViewer(0, &w, QStringLiteral("tiny0"), 0, 0, nullptr, true, 0, QString(), true);
    // A width of 5 with a height of 0 is as empty as 0 x 0, so this tile has no surface either.
    // Both cells still count as taken because of their window, which makes 2 the next free one.
    m.AddViewer(1, &w, QStringLiteral("tiny1"), 5, 0, nullptr, true, 0, QString(), true);
    EXPECT_EQ(m.GetFreeCellIndex(64), 2);
    EXPECT_TRUE(m.HasDevice(QStringLiteral("tiny0")));
    EXPECT_TRUE(m.HasDevice(QStringLiteral("tiny1")));
    // Its grid gone (the drawing let go), the tile is left over and its cell is free again.
    m.ReleaseBoundDrawing();
    EXPECT_EQ(m.GetFreeCellIndex(64), 0);
    EXPECT_FALSE(m.HasDevice(QStringLiteral("tiny0")));
}

TEST(ViewerManager, AddViewerForBoundCellKeepsIdentityAndName)
{
    QWidget w;
    CViewerManager m;
    QString id1, id2;
    m.AddViewer(3, &w, QStringLiteral("cam"), 32, 32, &id1, true, 0, QStringLiteral("Door"), true);
    // The same cell, window and device again: the tile is updated, not added a second time. Size,
    // ratio, rotation and the connecting state take the new values, while the viewer id and the
    // name "Door" stay and "X" is ignored.
    m.AddViewer(3, &w, QStringLiteral("cam"), 64, 48, &id2, false, 90, QStringLiteral("X"), false);
    EXPECT_EQ(id1, id2);
    EXPECT_EQ(m.GetCount(), 1);
    CViewerInfo* v = nullptr;
    ASSERT_TRUE(m.FindByUUID(id1, &v));
    EXPECT_EQ(v->Display().Name, QStringLiteral("Door"));
    EXPECT_FALSE(v->Display().Ratio);
    EXPECT_EQ(v->Display().Rotation, 90);
    EXPECT_FALSE(v->IsConnecting());
    EXPECT_EQ(v->Surface().size(), QSize(64, 48));
}

TEST(ViewerManager, SwapMovesWhatIsShownAndKeepsCellsAndSurfaces)
{
    // Two windows with different sizes, so that it can be told which tile paints where after the
    // swap.
    QWidget wa, wb;
    CViewerManager m;
    QString a, b;
    m.AddViewer(0, &wa, QStringLiteral("camA"), 40, 30, &a, true, 0, QStringLiteral("A"), true);
    m.AddViewer(1, &wb, QStringLiteral("camB"), 80, 60, &b, false, 180, QStringLiteral("B"), false);
    CViewerInfo *va = nullptr, *vb = nullptr;
    m.FindByUUID(a, &va);
    m.FindByUUID(b, &vb);
    // Only camA's tile has its time display off, so the flag can be followed: after the swap it
    // must be found on vb.
    va->SetOSDTimeEnabled(false);
    // An unknown id and a swap of a tile with itself are both refused, and the device check after
    // them shows that a refusal leaves the tile as it was.
    EXPECT_FALSE(m.SwapViewers(a, QStringLiteral("gone")));
    EXPECT_FALSE(m.SwapViewers(a, a));
    EXPECT_EQ(va->GetDeviceID(), QStringLiteral("camA"));
    EXPECT_TRUE(m.SwapViewers(a, b));
    // Cell index and viewer id belong to the place, so va keeps cell 0 and id a. Device, name,
    // rotation and the time display travel, so va now reads camB, "B" and 180. Pointers fetched
    // before the swap still lead to the same places.
    EXPECT_EQ(va->GetCellIndex(), 0);
    EXPECT_EQ(va->GetViewerID(), a);
    EXPECT_EQ(va->GetDeviceID(), QStringLiteral("camB"));
    EXPECT_EQ(va->Display().Name, QStringLiteral("B"));
    EXPECT_EQ(va->Display().Rotation, 180);
    EXPECT_TRUE(va->IsOSDTimeEnabled());
    EXPECT_FALSE(vb->IsOSDTimeEnabled());
    // Each tile still paints into its own cell window.
    EXPECT_EQ(va->GetWindow(), &wa);
    EXPECT_EQ(va->Surface().size(), QSize(40, 30));
    EXPECT_EQ(vb->GetWindow(), &wb);
}

TEST(ViewerManager, StoreAndRestoreKeepCellDeviceAndTheTilesSettings)
{
    QWidget w;
    CViewerManager m;
    // This query replaces the account's answer and refuses one device only, so the restored list
    // has to show both answers.
    m.SetLiveAllowedQuery([](const QString& id) { return id != QStringLiteral("secret"); });
    QString id;
    m.AddViewer(
        4, &w, QStringLiteral("cam"), 32, 32, &id, false, 270, QStringLiteral("Gate"), true);
    m.AddViewer(5, &w, QStringLiteral("secret"), 32, 32, nullptr, true, 0, QString(), true);
    CViewerInfo* v = nullptr;
    m.FindByUUID(id, &v);
    // These values are changed after AddViewer, so the store must take the tile's present state
    // and not the arguments it was added with.
    v->SetOSDNameEnabled(false);
    v->SetSpeakerVolume(7);
    v->SetStreamFromRecord(true);
    v->Display().PanoEnabled = true;
    v->Display().PanoSdkType = 3;
    EXPECT_TRUE(m.StoreLayout(QStringLiteral("Liveview")));
    // Empties the live list but not the stored one. The pointer v is looked up again before its
    // next use, because its tile is no longer in the list.
    m.RemoveAll();
    EXPECT_FALSE(m.RestoreLayout(QStringLiteral("Other")));
    ASSERT_TRUE(m.RestoreLayout(QStringLiteral("Liveview")));
    ASSERT_EQ(m.GetCount(), 2);
    ASSERT_TRUE(m.FindByCellIndex(4, &v));
    // A restored tile gets a new viewer id, so an id remembered from before the restore does not
    // lead to it.
    EXPECT_NE(v->GetViewerID(), id);
    EXPECT_EQ(v->GetDeviceID(), QStringLiteral("cam"));
    EXPECT_EQ(v->Display().Rotation, 270);
    EXPECT_EQ(v->Display().PanoSdkType, 3);
    EXPECT_FALSE(v->IsOSDNameEnabled());
    EXPECT_EQ(v->GetSpeakerVolume(), 7);
    EXPECT_TRUE(v->IsStreamFromRecord());
    // The tile was added with its last argument true. The restore keeps that as WasConnected,
    // while the tile itself has no surface yet and is not connecting.
    EXPECT_FALSE(v->IsConnecting());
    EXPECT_TRUE(v->WasConnected());
    EXPECT_FALSE(v->HasSurface());
    ASSERT_TRUE(m.FindByCellIndex(5, &v));
    // A refused device is still restored in its cell; only its permission differs.
    EXPECT_FALSE(v->IsLiveAllowed());
    // A restore does not use up the stored list, so the same name can be restored again.
    EXPECT_TRUE(m.HasStoredLayout(QStringLiteral("Liveview")));
}

TEST(ViewerManager, RestoredTilesAskTheCurrentAccount)
{
    // Without a query of its own the manager asks the current user's account, once per
    // restore: each tile takes its own key's answer; nobody current refuses every tile.
    g_AccountList.clear();
    auto user = std::make_unique<CAccount>(QStringLiteral("u"), QStringLiteral("pw"), 1);
    // The device list acts as a list of refusals here: nvr/2 is in it and is the one tile that
    // comes back refused, while nvr/1 and nvr/3 are allowed.
    user->SetDeviceList({ QStringLiteral("nvr/2") });
    g_AccountList.push_back(std::move(user));
    CViewerManager m;
    for (int i = 0; i < 3; ++i)
        m.AddViewerFromProfile(
            i, QStringLiteral("nvr/%1").arg(i + 1), true, 0, true, true, true, QString(), true);
    m.StoreLayout(QStringLiteral("Liveview"));
    struct Case {
        bool current;
        bool allowed[3];
    } cases[] = { { true, { true, false, true } }, { false, { false, false, false } } };
    // Both rounds restore the same stored list into the same manager, so the second also shows
    // that the permission is asked anew and not kept from the first.
    for (const Case& c : cases) {
        // Must come before the choice of user, or the user of the first round would still be
        // current in the second.
        g_strCurrentUserID.clear();
        if (c.current)
            g_UACManager.SetCurrentUser(QStringLiteral("u"));
        ASSERT_TRUE(m.RestoreLayout(QStringLiteral("Liveview")));
        for (int i = 0; i < 3; ++i) {
            CViewerInfo* v = nullptr;
            ASSERT_TRUE(m.FindByCellIndex(i, &v));
            EXPECT_EQ(v->IsLiveAllowed(), c.allowed[i]) << c.current << " " << i;
        }
    }
    g_AccountList.clear();
    g_strCurrentUserID.clear();
}

TEST(ViewerManager, RemoveDeviceAlsoFromFirstStoredList)
{
    CViewerManager m;
    m.AddViewerFromProfile(0, QStringLiteral("nvr/1"), true, 0, true, true, true, QString(), true);
    m.AddViewerFromProfile(1, QStringLiteral("nvr/2"), true, 0, true, true, true, QString(), true);
    m.AddViewerFromProfile(2, QStringLiteral("cam"), true, 0, true, true, true, QString(), true);
    // Stored before anything is removed, so that each device is in the live list and in the stored
    // one and has to leave both.
    m.StoreLayout(QStringLiteral("Liveview"));
    // This call alone can take cam out of the stored list, since the later one covers only the
    // tiles of nvr. The second call returns false because no tile of cam is left.
    EXPECT_TRUE(m.RemoveDevice(QStringLiteral("cam"), true));
    EXPECT_FALSE(m.RemoveDevice(QStringLiteral("cam"), true));
    m.RemoveDeviceTilesOf(QStringLiteral("nvr"));
    EXPECT_EQ(m.GetCount(), 0);
    EXPECT_TRUE(m.StoredViewers(QStringLiteral("Liveview")).empty());
}

TEST(ViewerManager, WriteViewersBothForms)
{
    CViewerManager m;
    vyra::CXmlDocument doc;
    vyra::IEnXMLDOMElement parent = doc.AppendRootElement(QStringLiteral("LiveviewInfo"));
    // Nothing is live or stored yet. The last argument then decides the result, false for the
    // first call and true for the second, and neither adds an element, as the bare root shows.
    EXPECT_FALSE(m.WriteViewers(doc, parent, QStringLiteral("Liveview"), false));
    EXPECT_TRUE(m.WriteViewers(doc, parent, QStringLiteral("Liveview"), true));
    EXPECT_EQ(Xml(doc), "<LiveviewInfo/>");

    // A cell index of -1 is written as it stands. In the name the ampersand and the less-than sign
    // are escaped, but the greater-than sign is not.
    m.AddViewerFromProfile(-1, QStringLiteral("nvr/ch"), false, 90, true, false, true,
        QStringLiteral("Hall & <1>"), true);
    CViewerInfo* v = nullptr;
    m.GetAt(0, &v);
    v->Display().PanoEnabled = true;
    v->Display().PanoSdkType = 2;
    v->Display().PanoLensType = 1;
    // The position is given as pan, tilt and zoom but written as zoom, tilt and pan, each with two
    // decimals: 1.234 becomes 1.23 and 2.5 becomes 2.50.
    v->Display().DisplayTypes = { { QStringLiteral("Quad"), { { 1.234f, -5.0f, 2.5f } } } };

    // Nothing has been stored at this point, so what is written here comes from the live list.
    ASSERT_TRUE(m.WriteViewers(doc, parent, QString(), false));
    EXPECT_EQ(Xml(doc),
        "<LiveviewInfo><Viewer Index=\"-1\" DeviceID=\"nvr/ch\" ImageRadio=\"0\" "
        "ImageRotate=\"90\" "
        "EnableOSDName=\"1\" EnableOSDTime=\"0\" EnableRecordState=\"1\" SpeakerVolume=\"0\" "
        "Name=\"Hall &amp; &lt;1>\" EnableStreamFromRecord=\"0\" panoEnable=\"1\" "
        "panoSDKType=\"2\" panoLensType=\"1\" panoCamPos=\"0\" panoDisplayMode=\"0\">"
        "<panoDisplayType Type=\"Quad\"><Position Zoom=\"2.50\" Tilt=\"-5.00\" "
        "Pan=\"1.23\"/></panoDisplayType></Viewer></LiveviewInfo>");

    m.StoreLayout(QStringLiteral("Liveview"));
    // A second document, because the first already holds the Viewer element of the live form.
    vyra::CXmlDocument stored;
    vyra::IEnXMLDOMElement sp = stored.AppendRootElement(QStringLiteral("LiveviewInfo"));
    ASSERT_TRUE(m.WriteViewers(stored, sp, QStringLiteral("Liveview"), true));
    // The stored form has the same attributes and values, but the display flags and the volume
    // come before ImageRadio and ImageRotate. The comparison is one of text, so a change of order
    // fails the test.
    EXPECT_EQ(Xml(stored),
        "<LiveviewInfo><Viewer Index=\"-1\" DeviceID=\"nvr/ch\" EnableOSDName=\"1\" "
        "EnableOSDTime=\"0\" EnableRecordState=\"1\" SpeakerVolume=\"0\" ImageRadio=\"0\" "
        "ImageRotate=\"90\" Name=\"Hall &amp; &lt;1>\" EnableStreamFromRecord=\"0\" "
        "panoEnable=\"1\" panoSDKType=\"2\" panoLensType=\"1\" panoCamPos=\"0\" "
        "panoDisplayMode=\"0\"><panoDisplayType Type=\"Quad\"><Position Zoom=\"2.50\" "
        "Tilt=\"-5.00\" Pan=\"1.23\"/></panoDisplayType></Viewer></LiveviewInfo>");
}

TEST(ViewerManager, ReadViewersDefaultsAndPanoramaIntegers)
{
    vyra::CXmlDocument doc;
    // Both Viewer elements name cell 2 and both are kept, while the element Other is passed over.
    // The first leaves out the display, ratio and panorama attributes to show their defaults; the
    // second sets them.
    ASSERT_TRUE(doc.LoadXml(QStringLiteral(
        "<LiveviewInfo>"
        "<Viewer Index='2' DeviceID='cam' Name='N' SpeakerVolume=''/>"
        "<Viewer Index='2' DeviceID='gone' EnableOSDName='0' ImageRadio='0' ImageRotate='180' "
        "SpeakerVolume='5' panoEnable='1' panoSDKType='3' panoLensType='2'>"
        "<panoDisplayType Type='P'><Position Pan='1.5' Tilt='2' Zoom='3'/></panoDisplayType>"
        "</Viewer><Other/></LiveviewInfo>")));
    CViewerManager m;
    std::vector<std::pair<QString, int>> volumes;
    // The callback receives the device key and the volume of each tile, and its answer decides
    // whether the tile is kept.
    m.ReadViewers(doc.DocumentElement(), [&](const QString& id, int volume) {
        volumes.emplace_back(id, volume);
        return true;
    });
    ASSERT_EQ(m.GetCount(), 2);
    CViewerInfo* a = nullptr;
    CViewerInfo* b = nullptr;
    m.GetAt(0, &a);
    m.GetAt(1, &b);
    // Left-out attributes mean that the name is displayed, the ratio is kept, the tile is
    // connecting and the panorama is off.
    EXPECT_TRUE(a->IsOSDNameEnabled());
    EXPECT_TRUE(a->Display().Ratio);
    EXPECT_TRUE(a->IsConnecting());
    EXPECT_FALSE(b->IsOSDNameEnabled());
    EXPECT_FALSE(b->Display().Ratio);
    EXPECT_EQ(b->Display().Rotation, 180);
    EXPECT_EQ(b->Display().PanoSdkType, 3);
    EXPECT_EQ(b->Display().PanoLensType, 2);
    ASSERT_EQ(b->Display().DisplayTypes.size(), 1u);
    EXPECT_FLOAT_EQ(b->Display().DisplayTypes[0].Positions[0].Pan, 1.5f);
    EXPECT_FALSE(a->Display().PanoEnabled);
    // An empty SpeakerVolume is read as 0, and the callback is still called for that tile.
    EXPECT_EQ(volumes, (std::vector<std::pair<QString, int>> { { "cam", 0 }, { "gone", 5 } }));

    // A key no device has any more is not restored; the others are.
    CViewerManager known;
    known.ReadViewers(
        doc.DocumentElement(), [](const QString& id, int) { return id != QLatin1String("gone"); });
    ASSERT_EQ(known.GetCount(), 1);
    CViewerInfo* kept = nullptr;
    known.GetAt(0, &kept);
    EXPECT_EQ(kept->GetDeviceID(), QStringLiteral("cam"));
}
