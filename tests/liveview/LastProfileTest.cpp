/*
 * Saves live view tiles together with the last layout's mode and id, then checks what comes back
 * from reading. The tests fill a CViewerManager, write it to a file in a temporary directory and
 * read that file into an empty manager and a fresh LastLayoutInfo, so what is checked there can
 * only have come from disk. Others feed the reader hand-written text or inspect the built XML
 * directly. A save can take the tiles on screen or the stored copies, and the second source has
 * content only after StoreLayout has run.
 */
#include "liveview/LastProfile.h"
#include "liveview/ViewerManager.h"
#include "tests/common/TestEnv.h"

#include <gtest/gtest.h>

#include <QFile>

namespace {

// The file is flushed and closed when f goes out of scope, so the reader sees the full text. A
// failed ASSERT here leaves only this helper; the calling test runs on.
void WritePlain(const QString& path, const QByteArray& text)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

} // namespace

TEST(LastProfile, RoundTripThroughTheEncipheredFile)
{
    const QString path = vyra::test::MakeTempDir(QStringLiteral("profile"))
        + QStringLiteral("/LastProfileInfo.xml");
    CViewerManager out;
    // The two tiles carry opposite values for the three display flags, so a reader that mixes up
    // the time flag with the name or record flag fails the checks below.
    out.AddViewerFromProfile(
        0, QStringLiteral("nvr/ch1"), false, 90, true, false, true, QStringLiteral("Lobby"), true);
    out.AddViewerFromProfile(
        3, QStringLiteral("cam"), true, 0, false, true, false, QString(), true);
    ASSERT_TRUE(WriteLastProfileFile(path, 0, QStringLiteral("Mine_GUID"), out));

    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_FALSE(f.readAll().contains("Lobby")); // never plain on disk

    CViewerManager in;
    LastLayoutInfo layout;
    ASSERT_TRUE(ReadLastProfileFile(path, in, layout));
    EXPECT_TRUE(layout.present);
    EXPECT_EQ(layout.mode, 0);
    EXPECT_EQ(layout.id, QStringLiteral("Mine_GUID"));
    ASSERT_EQ(in.GetCount(), 2);
    // Each successful lookup points v at another tile, so the checks that follow belong to the
    // latest FindByCellIndex call.
    CViewerInfo* v = nullptr;
    ASSERT_TRUE(in.FindByCellIndex(0, &v));
    EXPECT_EQ(v->GetDeviceID(), QStringLiteral("nvr/ch1"));
    EXPECT_EQ(v->Display().Name, QStringLiteral("Lobby"));
    EXPECT_EQ(v->Display().Rotation, 90);
    EXPECT_FALSE(v->Display().Ratio);
    EXPECT_FALSE(v->IsOSDTimeEnabled());
    EXPECT_TRUE(v->IsConnecting());
    ASSERT_TRUE(in.FindByCellIndex(3, &v));
    EXPECT_FALSE(v->IsOSDNameEnabled());
    EXPECT_FALSE(v->IsRecordStateEnabled());
}

TEST(LastProfile, PlainFilesAndBadFiles)
{
    const QString dir = vyra::test::MakeTempDir(QStringLiteral("profile-plain"));
    struct Case {
        const char* name;
        QByteArray text;
        bool readable;
        int mode;
        const char* id;
        int viewers;
    };
    // An id counts only in mode 0: mode 4 with id "x" reads back as an empty id, while a missing
    // mode becomes 0 and keeps "k". The root element's name does not matter. Two viewers with the
    // same Index are both kept, giving a count of 2. Unreadable input leaves mode 0, an empty id
    // and no viewers.
    const Case cases[] = {
        { "grid ignores id",
            "<ClientLayoutMode><LastLayout mode=\"4\" id=\"x\"/><LiveviewInfo>"
            "<Viewer Index=\"1\" DeviceID=\"a\"/><Viewer Index=\"1\" DeviceID=\"b\"/>"
            "</LiveviewInfo></ClientLayoutMode>",
            true, 4, "", 2 },
        { "missing mode is 0", "<Any><LastLayout id=\"k\"/></Any>", true, 0, "k", 0 },
        { "not xml", "\x01\x02garbage", false, 0, "", 0 },
        { "empty", "", false, 0, "", 0 },
    };
    int n = 0;
    for (const Case& c : cases) {
        const QString path = dir + QStringLiteral("/p%1.xml").arg(n++);
        WritePlain(path, c.text);
        CViewerManager m;
        LastLayoutInfo layout;
        EXPECT_EQ(ReadLastProfileFile(path, m, layout), c.readable) << c.name;
        EXPECT_EQ(layout.mode, c.mode) << c.name;
        EXPECT_EQ(layout.id, QString::fromLatin1(c.id)) << c.name;
        EXPECT_EQ(m.GetCount(), c.viewers) << c.name;
    }
    CViewerManager m;
    LastLayoutInfo layout;
    EXPECT_FALSE(ReadLastProfileFile(dir + QStringLiteral("/none.xml"), m, layout));
}

TEST(LastProfile, StoredFormIsWrittenOnlyWhenTheLiveViewIsStored)
{
    CViewerManager m;
    m.AddViewerFromProfile(1, QStringLiteral("cam"), true, 0, true, true, true, QString(), true);
    // The last argument selects the stored copies. Nothing has been stored yet, so the whole
    // LiveviewInfo element is left out rather than filled from the tile on screen.
    EXPECT_FALSE(BuildLastProfileXml(2, QString(), m, true).contains("LiveviewInfo"));
    m.StoreLayout(QStringLiteral("Liveview"));
    // Mode 2 is not 0, so the id passed in is dropped and an empty attribute is written.
    const QByteArray stored = BuildLastProfileXml(2, QStringLiteral("ignored"), m, true);
    EXPECT_TRUE(stored.contains("panoEnable=\"0\""));
    EXPECT_TRUE(stored.contains("<LastLayout mode=\"2\" id=\"\""));
    // Storing copies the tiles without taking them away, so building from the screen still finds
    // the viewer.
    EXPECT_TRUE(BuildLastProfileXml(2, QString(), m, false).contains("panoEnable=\"0\""));
}

// A dewarped tile comes back dewarped after a restart, whether the profile was saved from the
// tiles on screen (Liveview in front) or from the stored copies (another tab in front).
TEST(LastProfile, DewarpingSurvivesTheRestartFromEitherList)
{
    const QString dir = vyra::test::MakeTempDir(QStringLiteral("profile-pano"));
    for (const bool fromStore : { false, true }) {
        SCOPED_TRACE(fromStore ? "stored copies" : "tiles on screen");
        CViewerManager out;
        out.AddViewerFromProfile(
            2, QStringLiteral("fisheye"), true, 0, true, true, true, QString(), true);
        CViewerInfo* v = nullptr;
        ASSERT_TRUE(out.FindByCellIndex(2, &v));
        // This is a reference into the viewer held by the manager, so the assignments below change
        // what is saved. The four numbers differ from each other to expose swapped attributes, and
        // the negative tilt checks that the sign survives.
        CViewerDisplaySettings& d = v->Display();
        d.PanoEnabled = true;
        d.PanoSdkType = 3;
        d.PanoLensType = 2;
        d.PanoCamPos = 1;
        d.PanoDisplayMode = 4;
        d.DisplayTypes = { { QStringLiteral("Quad"), { { 10.5f, -20.25f, 1.5f } } } };
        // The copies must be taken after the pano fields are set, or the stored list would hold
        // the tile without them.
        if (fromStore)
            out.StoreLayout(QStringLiteral("Liveview"));
        const QString path
            = dir + (fromStore ? QStringLiteral("/s.xml") : QStringLiteral("/c.xml"));
        ASSERT_TRUE(WriteLastProfileFile(path, 4, QString(), out, fromStore));

        CViewerManager in;
        LastLayoutInfo layout;
        ASSERT_TRUE(ReadLastProfileFile(path, in, layout));
        CViewerInfo* back = nullptr;
        ASSERT_TRUE(in.FindByCellIndex(2, &back));
        const CViewerDisplaySettings& r = back->Display();
        EXPECT_TRUE(r.PanoEnabled);
        EXPECT_EQ(r.PanoSdkType, 3);
        EXPECT_EQ(r.PanoLensType, 2);
        EXPECT_EQ(r.PanoCamPos, 1);
        EXPECT_EQ(r.PanoDisplayMode, 4);
        ASSERT_EQ(r.DisplayTypes.size(), 1u);
        EXPECT_EQ(r.DisplayTypes[0].Type, QStringLiteral("Quad"));
        ASSERT_EQ(r.DisplayTypes[0].Positions.size(), 1u);
        EXPECT_FLOAT_EQ(r.DisplayTypes[0].Positions[0].Pan, 10.5f);
        EXPECT_FLOAT_EQ(r.DisplayTypes[0].Positions[0].Tilt, -20.25f);
        EXPECT_FLOAT_EQ(r.DisplayTypes[0].Positions[0].Zoom, 1.5f);
    }
}
