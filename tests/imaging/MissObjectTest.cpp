/*
 * Checks how the settings for missing-object detection are kept in memory, written to a text file
 * and read back. Detectors built from a setting are added to a store, Save writes them out, and a
 * Load turns the lines into detectors again whose settings are compared. Further tests feed
 * hand-written files to the reader, run a detector on a loaded setting, and try the attribute and
 * line parsing by itself. The tests that touch files work in temporary folders.
 */
#include "imaging/MissObject.h"

#include "platform/core/Trace.h"
#include "tests/common/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <gtest/gtest.h>

using namespace NIQ_MEM2;

namespace {

// Builds a detector ready for AddSite, which takes over its ownership.
std::unique_ptr<CMissingObject> Detector(int site, int cam, float sensitivity, bool enable,
    int timeInterval, std::vector<MissRegionRect> regions = {})
{
    auto d = std::make_unique<CMissingObject>();
    MissSiteSetting s;
    s.siteIndex = site;
    s.camera = cam;
    s.sensitivity = sensitivity;
    s.enable = enable;
    s.timeInterval = timeInterval;
    // The count has to be taken before the next line moves the regions away.
    s.regionCount = static_cast<int>(regions.size());
    s.regions = std::move(regions);
    d->SetSiteSetting(s);
    return d;
}

// A failed ASSERT leaves just this helper, not the calling test, and requires it to return void.
// The file is closed when f goes out of scope, so the bytes are on disk before a store reads them.
void WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

} // namespace

TEST(MissObjectTest, SavesAndLoadsTheExampleSite)
{
    const QString dir = vyra::test::MakeTempDir(QStringLiteral("missobj-roundtrip"));
    CMissObject store(dir);
    MissRegionRect r;
    r.left = 10;
    r.right = 50;
    r.top = 20;
    r.bottom = 60;
    r.areaNumber = 0;
    store.AddSite(Detector(2, 1, 0.2f, true, 3, { r }));
    store.AddSite(Detector(300, 0, 0.5f, true, 3)); // outside what the file holds
    // Camera 16 is left out of the file just like site 300, so the expected text below has a
    // single Site line.
    store.AddSite(Detector(4, 16, 0.5f, true, 3));
    ASSERT_TRUE(store.Save());

    EXPECT_EQ(store.FilePath(), QDir(dir).filePath(QStringLiteral("Player_missobjsetting.xml")));
    // The format is line based and not well-formed XML: Site and REGION are never closed.
    // Sensitivity is stored reversed as a percentage, (1 - 0.2) * 100 = 80. Every line but the
    // last ends in CR LF. The comparison is byte for byte, so even a changed tab or attribute
    // order fails.
    const QByteArray expected = "<VYRA_MISS_OBJ_SETTING>\r\n"
                                "<NODE dis=\"Groups\" startidx=\"0\" >\r\n"
                                "\t<GROUP idx=\"0\" >\r\n"
                                "\t\t<Site idx=\"2\" cam=\"1\" sen=\"80\" timeinterval=\"3\" "
                                "regioncnt=\"1\" enable=\"1\" >\r\n"
                                "\t\t\t<REGION idx=\"0\" left=\"10\" top=\"20\" right=\"50\" "
                                "bottom=\"60\" areano=\"0\" timecnt=\"0\" >\r\n"
                                "\t</GROUP>\r\n"
                                "</NODE>\r\n"
                                "</VYRA_MISS_OBJ_SETTING>";
    EXPECT_EQ(vyra::test::ReadFileBytes(store.FilePath()), expected);

    CMissObject loaded(dir);
    ASSERT_TRUE(loaded.Load());
    ASSERT_EQ(loaded.GetGroup(0)->size(), 1u);
    const MissSiteSetting s = loaded.GetSite(0)->GetSiteSetting();
    EXPECT_EQ(s.siteIndex, 2);
    EXPECT_EQ(s.camera, 1);
    EXPECT_FLOAT_EQ(s.sensitivity, 0.2f);
    EXPECT_EQ(s.timeInterval, 3);
    EXPECT_TRUE(s.enable);
    ASSERT_EQ(s.regions.size(), 1u);
    EXPECT_EQ(s.regionCount, 1);
    EXPECT_EQ(s.regions[0].left, 10);
    EXPECT_EQ(s.regions[0].right, 50);
    EXPECT_EQ(s.regions[0].top, 20);
    EXPECT_EQ(s.regions[0].bottom, 60);
    // An area number stored as 0 comes back as 1; the other tests show that numbers above 0 are
    // kept.
    EXPECT_EQ(s.regions[0].areaNumber, 1);
    // Areas are not in the file but worked out from the region: (50 - 10) * (60 - 20) = 1600.
    EXPECT_EQ(s.areas, (std::vector<int32_t> { 1600 }));
    EXPECT_EQ(loaded.Last(), loaded.GetSite(0));
    EXPECT_TRUE(loaded.IsSiteEnabled(2, 1));
    EXPECT_FALSE(loaded.IsSiteEnabled(2, 2));
}

TEST(MissObjectTest, ReaderQuirks)
{
    const QString dir = vyra::test::MakeTempDir(QStringLiteral("missobj-quirks"));
    CMissObject store(dir);
    // A Site without timeinterval takes the last one read (3 at the start); a Site without idx
    // is skipped; a region line is taken as it stands, even inverted and outside the work image;
    // the last line without a CR LF is never read.
    WriteAll(store.FilePath(),
        "<VYRA_MISS_OBJ_SETTING>\r\n"
        "<NODE dis=\"Groups\" startidx=\"0\" >\r\n"
        "\t<GROUP idx=\"0\" >\r\n"
        "\t\t<Site idx=\"1\" cam=\"0\" sen=\"50\" regioncnt=\"0\" enable=\"0\" >\r\n"
        "\t\t<Site idx=\"2\" cam=\"0\" sen=\"50\" timeinterval=\"5\" regioncnt=\"1\" enable=\"1\" "
        ">\r\n"
        "\t\t\t<REGION idx=\"0\" left=\"400\" top=\"-9\" right=\"20\" bottom=\"30\" areano=\"7\" "
        ">\r\n"
        "\t\t<Site cam=\"3\" >\r\n"
        "\t\t<Site idx=\"3\" cam=\"0\" >\r\n"
        "\t\t<Site idx=\"4\" cam=\"0\" >");
    ASSERT_TRUE(store.Load());
    // Sites 1, 2 and 3 remain. The line with just a camera has no idx, and site 4 stands on the
    // unterminated last line.
    ASSERT_EQ(store.GetGroup(0)->size(), 3u);
    EXPECT_EQ(store.GetSite(0)->GetSiteSetting().timeInterval, 3);
    EXPECT_FALSE(store.GetSite(0)->GetEnable());
    const MissSiteSetting s2 = store.GetSite(1)->GetSiteSetting();
    EXPECT_EQ(s2.timeInterval, 5);
    ASSERT_EQ(s2.regions.size(), 1u);
    EXPECT_EQ(s2.regions[0].left, 400);
    EXPECT_EQ(s2.regions[0].right, 20);
    EXPECT_EQ(s2.regions[0].top, -9);
    EXPECT_EQ(s2.regions[0].bottom, 30);
    EXPECT_EQ(s2.regions[0].areaNumber, 7);
    // Inverted edges still give a positive area, as the distances are taken without sign: 400 - 20
    // = 380 and 30 + 9 = 39.
    EXPECT_EQ(s2.areas, (std::vector<int32_t> { 380 * 39 }));
    EXPECT_FLOAT_EQ(s2.sensitivity, 0.5f);
    const MissSiteSetting s3 = store.GetSite(2)->GetSiteSetting();
    EXPECT_EQ(s3.siteIndex, 3);
    // Site 3 has no timeinterval and inherits the 5 of site 2, so the order of lines in the file
    // affects the result.
    EXPECT_EQ(s3.timeInterval, 5);
    // A missing enable attribute means enabled, whereas site 1 was switched off by an explicit 0.
    EXPECT_TRUE(s3.enable);
    EXPECT_EQ(store.FindSite(4, 0), -1);

    // A missing file leaves the store empty.
    CMissObject empty(dir + QStringLiteral("/nowhere"));
    // A site is added first to show that Load drops what the store held. It returns true although
    // there is no file, so the result does not tell whether settings were found.
    empty.AddSite(Detector(1, 1, 0.5f, true, 3));
    EXPECT_TRUE(empty.Load());
    EXPECT_EQ(empty.GetGroup(0)->size(), 0u);
}

TEST(MissObjectTest, StoredRegionsReachTheDetectorAndTheFileUnchanged)
{
    // One region outside the work image, one inside, one past the 32-bit range.
    const QString dir = vyra::test::MakeTempDir(QStringLiteral("missobj-asstored"));
    // The regions in order: one that reaches above and to the right of a 320 x 240 image, one
    // inside it, and one at the limits of 32 bits with a bottom beyond them.
    const QByteArray file = "<VYRA_MISS_OBJ_SETTING>\r\n"
                            "<NODE dis=\"Groups\" startidx=\"0\" >\r\n"
                            "\t<GROUP idx=\"0\" >\r\n"
                            "\t\t<Site idx=\"1\" cam=\"0\" sen=\"50\" timeinterval=\"3\" "
                            "regioncnt=\"3\" enable=\"1\" >\r\n"
                            "\t\t\t<REGION idx=\"0\" left=\"20\" top=\"-9\" right=\"400\" "
                            "bottom=\"30\" areano=\"1\" timecnt=\"0\" >\r\n"
                            "\t\t\t<REGION idx=\"1\" left=\"10\" top=\"20\" right=\"50\" "
                            "bottom=\"60\" areano=\"2\" timecnt=\"0\" >\r\n"
                            "\t\t\t<REGION idx=\"2\" left=\"-2147483648\" top=\"0\" "
                            "right=\"2147483647\" bottom=\"9999999999\" areano=\"3\" timecnt=\"0\" "
                            ">\r\n"
                            "\t</GROUP>\r\n"
                            "</NODE>\r\n"
                            "</VYRA_MISS_OBJ_SETTING>";
    CMissObject store(dir);
    WriteAll(store.FilePath(), file);
    ASSERT_TRUE(store.Load());
    ASSERT_EQ(store.GetGroup(0)->size(), 1u);
    const MissSiteSetting s = store.GetSite(0)->GetSiteSetting();
    ASSERT_EQ(s.regions.size(), 3u);
    EXPECT_EQ(s.regions[0].left, 20);
    EXPECT_EQ(s.regions[0].right, 400);
    EXPECT_EQ(s.regions[0].top, -9);
    EXPECT_EQ(s.regions[0].bottom, 30);
    EXPECT_EQ(s.regions[2].bottom, INT32_MAX);
    // The third region is 4294967295 wide, so its area does not fit 32 bits and is held at
    // INT32_MAX instead of wrapping.
    EXPECT_EQ(s.areas, (std::vector<int32_t> { 380 * 39, 1600, INT32_MAX }));

    // Saving writes back what was read (the last region saturated to 32 bits).
    ASSERT_TRUE(store.Save());
    // Apart from the saturated number the saved file must equal the one loaded, so regions that do
    // not fit are still written.
    QByteArray saved = file;
    saved.replace("9999999999", "2147483647");
    EXPECT_EQ(vyra::test::ReadFileBytes(store.FilePath()), saved);

    // The detector, on its first frame, keeps only the region inside its work image.
    QStringList trace;
    // The sink holds a reference to the local list, so it has to be removed again before the test
    // ends.
    vyra::SetTraceSink([&trace](const QString& l) { trace << l; });
    CMissingObject* d = store.GetSite(0);
    const std::vector<uint8_t> frame(320 * 240 * 3, 0);
    RegionList states;
    uint32_t now = 1;
    // The first frame yields no detection, but it makes the detector discard regions from its own
    // setting. That is why the saved file is compared before this call.
    EXPECT_FALSE(d->Detect(frame, 320, 240, 0.5f, states, now, 1));
    vyra::SetTraceSink({});
    const MissSiteSetting after = d->GetSiteSetting();
    ASSERT_EQ(after.regions.size(), 1u);
    EXPECT_EQ(after.regions[0].left, 10);
    EXPECT_EQ(after.regions[0].bottom, 60);
    // One message for each of the two discarded regions; the text is matched exactly, CR LF
    // included.
    EXPECT_EQ(
        trace.count(QStringLiteral("CMissingObject::SetBkImage() size too large, erase!!\r\n")), 2);
}

TEST(MissObjectTest, AddReplacesAndRemoveRenumbers)
{
    CMissObject store(vyra::test::MakeTempDir(QStringLiteral("missobj-store")));
    for (int site = 1; site <= 5; ++site)
        store.AddSite(Detector(site, 0, 0.5f, false, 3));
    // Site 3 with camera 0 is already there, so the new detector takes its place: the size stays 5
    // and the position stays 2, while the enable flag changes.
    store.AddSite(Detector(3, 0, 0.5f, true, 3));
    EXPECT_EQ(store.GetGroup(0)->size(), 5u);
    EXPECT_TRUE(store.IsSiteEnabled(3, 0));
    EXPECT_EQ(store.FindSite(3, 0), 2);

    EXPECT_TRUE(store.RemoveSite(0, 3));
    std::vector<int> sites;
    for (const auto& d : *store.GetGroup(0))
        sites.push_back(d->GetSiteIndex());
    // The remaining detectors are numbered 1 to 4 without a gap, so a site index remembered from
    // before a removal may now name another detector.
    EXPECT_EQ(sites, (std::vector<int> { 1, 2, 3, 4 }));
    EXPECT_EQ(store.FindSiteInGroup(7, 1, 0), -1);

    store.ClearAll();
    // Group 0 itself survives the clearing and can still be asked for its size.
    EXPECT_EQ(store.GetGroup(0)->size(), 0u);
}

TEST(MissObjectTest, AttributeValues)
{
    CFileManager fm;
    // Leading blanks are skipped and reading stops at the first character that is not part of the
    // number, so "  -7x" gives -7. Text without digits counts as found with value 0, and too large
    // a number is held at INT64_MAX. A missing key or closing quote is reported as not found.
    struct Case {
        const char* line;
        const char* key;
        bool found;
        int64_t value;
    } cases[] = {
        { "<Site idx=\"12\" >", "idx", true, 12 }, { "<Site idx=\"  -7x\" >", "idx", true, -7 },
        { "<Site idx=\"abc\" >", "idx", true, 0 },
        { "<Site idx=\"99999999999999999999\" >", "idx", true, INT64_MAX },
        { "<Site idx=\"12 >", "idx", false, 55 }, { "<Site cam=\"1\" >", "idx", false, 55 },
        { "<NODE startidx=\"4\" >", "idx", true, 4 }, // substring match, as the reader does
    };
    for (const Case& c : cases) {
        // The odd start value shows that a failed lookup leaves the caller's variable alone, which
        // is what lets a default stand.
        int64_t v = 55;
        EXPECT_EQ(
            fm.GetAttrValue(QString::fromLatin1(c.line), QString::fromLatin1(c.key), v), c.found)
            << c.line;
        EXPECT_EQ(v, c.value) << c.line;
    }
    QString line;
    const QString text = QStringLiteral("a\r\nb\r\nc");
    // The return value is the position after the CR LF and serves as the start of the next call:
    // 0, 3, 6. A rest without CR LF, such as the final c, gives -1 just as a negative start does,
    // so a loop ends there.
    EXPECT_EQ(fm.ReadLine(text, line, 0), 3);
    EXPECT_EQ(line, QStringLiteral("a"));
    EXPECT_EQ(fm.ReadLine(text, line, 3), 6);
    EXPECT_EQ(fm.ReadLine(text, line, 6), -1);
    EXPECT_EQ(fm.ReadLine(text, line, -1), -1);
}

TEST(MissObjectTest, FileLivesInTheDocumentsFolder)
{
    const QString docs = vyra::test::MakeTempDir(QStringLiteral("missobj-docs"));
    // The variable is set before the store is built without a folder, so that its path can follow
    // it.
    qputenv("VYRA_DOCUMENTS_DIR", docs.toUtf8());
    CMissObject store;
    EXPECT_EQ(store.FilePath(), QDir(docs).filePath(QStringLiteral("Player_missobjsetting.xml")));
    store.AddSite(Detector(1, 0, 0.5f, true, 3));
    EXPECT_TRUE(store.Save());
    EXPECT_TRUE(QFile::exists(store.FilePath()));
    // Removed again so that later tests in the same process do not see this folder. The checks
    // above are EXPECT, not ASSERT, so a failing one still lets the test get here.
    qunsetenv("VYRA_DOCUMENTS_DIR");
}
