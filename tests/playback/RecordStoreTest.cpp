/*
 * Feeds small hand-written XML answers to the record parser and to the shared record store that is
 * filled from it. The RecordXml tests call the free parser, which fills a RecordAnswer of the
 * caller's, and check its number reading, site lists, nesting limit and sorting of paths. The
 * StoreTest tests go through the store, where an accepted answer replaces the spans but adds to
 * the paths and site texts, and a refused one changes nothing. The store is one object for the
 * whole process, so the fixture resets it before and after each test.
 */
#include "playback/timesearch/RecordStore.h"

#include <gtest/gtest.h>

namespace {

// The empty REC child is there because a root REC without one is refused as no answer; with it,
// inner can hold anything, even elements placed right under the root.
QByteArray Answer(const QByteArray& inner, const QByteArray& root = "ANSWER")
{
    return "<" + root + "><REC/>" + inner + "</" + root + ">";
}

// inner nested in levels REC elements.
QByteArray InRecs(int levels, const QByteArray& inner)
{
    return QByteArray("<REC>").repeated(levels) + inner + QByteArray("</REC>").repeated(levels);
}

// The member is a reference to the shared store, not a copy, so whatever a test writes would reach
// the next test without the two resets.
struct StoreTest : ::testing::Test {
    void SetUp() override { store.Reset(); }
    void TearDown() override { store.Reset(); }
    CRecordStore& store = CRecordStore::Shared();
};

} // namespace

// Reading skips leading blanks, takes an optional sign and stops at the first character that is
// not a digit. Text without digits gives 0, and a number too large for the type is held at its
// limit instead of wrapping round.
TEST(RecordXml, LenientNumbers)
{
    const std::pair<const char*, int64_t> cases[]
        = { { "12abc", 12 }, { "  -7", -7 }, { "+5", 5 }, { "abc", 0 }, { "", 0 },
              { "9223372036854775808", INT64_MAX }, { "-99999999999999999999", INT64_MIN },
              { "123456789012345678x", 123456789012345678 }, { "9223372036854775807", INT64_MAX },
              { "-9223372036854775808", INT64_MIN }, { "-9223372036854775807", -INT64_MAX } };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(recordxml::LenientInt64(text), value) << text;
    // This value fits in 64 bits but not in 32. Simply cutting it to 32 bits would give
    // 1215752191, so the limit shows that the narrowing is checked too.
    EXPECT_EQ(recordxml::LenientInt("99999999999"), INT32_MAX);
}

// One answer holds nested elements, a lower-case tag, a number with trailing letters and a path
// element right under the root, to show how each is read.
TEST(RecordXml, ElementsAndTheirEdges)
{
    RecordAnswer a;
    ASSERT_TRUE(
        ParseRecordXml(Answer("<TIMEZONE Bias='-480' TZID='2' StandardBias='0' "
                              "DaylightBias='-60'/>"
                              "<rec><PBTIMEINFO StartTime='100' EndTime='12abc' type='1' "
                              "site='300' SiteName='Gate' MAC='m1'>"
                              "<pbtimeinfo StartTime='5' EndTime='6' site='7' "
                              "SiteName='Gate' MAC='m1'/></PBTIMEINFO>"
                              "<SITE sitenumber='2' SiteName='Dock' MAC='m2'>"
                              "<INF S='1' E='2' T='0'><INF S='3' E='4' T='16'/></INF></SITE>"
                              "<DaysOfMonth NormalCounts='3' EventCounts='x'/></rec>"
                              "<RECINFO RecPath='/export/abcdefgh.avi' site='1'/>"),
            &a));
    EXPECT_TRUE(a.hasTimeZone);
    EXPECT_EQ(a.timeZone.bias, -480);
    EXPECT_EQ(a.timeZone.mode, 2);
    EXPECT_EQ(a.timeZone.daylightBias, -60);
    // Nested elements count as spans of their own: two from PBTIMEINFO and two from INF, in
    // document order. The INF spans take their number and name from the SITE around them.
    ASSERT_EQ(a.spans.size(), 4u);
    EXPECT_EQ(a.spans[0].end, 12);
    EXPECT_EQ(a.spans[0].SiteNumber(), 44); // 300 keeps its low 8 bits
    EXPECT_EQ(a.spans[3].type, 16);
    EXPECT_EQ(a.spans[3].siteName, QStringLiteral("Dock"));
    // Each number is listed once, in the order first seen, so the two INF spans of site 2 add a
    // single entry.
    EXPECT_EQ(a.siteNumbers, (std::vector<int> { 44, 7, 2 }));
    // The first site text of a name wins; INF spans add none.
    ASSERT_EQ(a.siteIds.size(), 1u);
    // The text is kept as written, 300, while the number list above holds the reduced value 44.
    EXPECT_EQ(a.siteIds[0].second, QStringLiteral("300"));
    // The event count x has no digits and is read as 0; the entry is still kept.
    EXPECT_EQ(a.monthList, (std::vector<std::pair<int, int>> { { 3, 0 } }));
    // A RECINFO right under the root is read as a record list, not as an entry.
    EXPECT_TRUE(a.paths.empty());

    // The root named REC without a REC child is no answer; neither is broken XML.
    EXPECT_FALSE(ParseRecordXml("<REC><PBTIMEINFO StartTime='1'/></REC>", &a));
    EXPECT_FALSE(ParseRecordXml("<A><REC></A>", &a));
}

// Spans repeat a few site names thousands of times; the lists made from them must not depend
// on which span named a site first, however names and numbers alternate.
TEST(RecordXml, RepeatedSitesAndAttributes)
{
    RecordAnswer a;
    ASSERT_TRUE(ParseRecordXml(Answer("<REC>"
                                      "<PBTIMEINFO site='1' SiteName='A' MAC='m'/>"
                                      "<PBTIMEINFO site='2' SiteName='B' MAC='m'/>"
                                      "<PBTIMEINFO site='1' SiteName='A' MAC='n'/>"
                                      "<PBTIMEINFO site='3' SiteName='A' MAC='n'/>"
                                      "<PBTIMEINFO site='2' SiteName='C' site='9' type='4' "
                                      "type='5'/>"
                                      "<PBTIMEINFO site='1' SiteName='A' MAC='"
                                   + QByteArray(1025, 'x')
                                   + "'/>"
                                     "<PBTIMEINFO site='4' SiteName=''/></REC>"),
        &a));
    ASSERT_EQ(a.spans.size(), 6u); // the span with an over-long MAC is dropped
    // Site 1 occurs in several spans and site 2 in two, yet each is listed once.
    EXPECT_EQ(a.siteNumbers, (std::vector<int> { 1, 2, 3, 4 }));
    // The names run parallel to the numbers, each from the first span with that number. C is
    // missing because site 2 was already named B, and A appears twice because sites 1 and 3 both
    // carry it.
    EXPECT_EQ(a.siteNames,
        (std::vector<QString> {
            QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("A"), QString() }));
    // This list goes by name instead: A keeps text 1 although site 3 is also called A, and C gets
    // its own entry with text 2. An empty name counts as a name too.
    const std::vector<std::pair<QString, QString>> ids {
        { QStringLiteral("A"), QStringLiteral("1") }, { QStringLiteral("B"), QStringLiteral("2") },
        { QStringLiteral("C"), QStringLiteral("2") }, { QString(), QStringLiteral("4") }
    };
    EXPECT_EQ(a.siteIds, ids);
    EXPECT_EQ(a.spans[2].mac, QStringLiteral("n"));
    EXPECT_EQ(a.spans[3].siteName, QStringLiteral("A"));
    EXPECT_EQ(a.spans[4].SiteNumber(), 2); // the first of a repeated attribute counts
    EXPECT_EQ(a.spans[4].type, 4);
    EXPECT_TRUE(a.spans[4].mac.isEmpty());

    // Text inside the deepest element does not count as nesting.
    const QByteArray deep = InRecs(14, "<PBTIMEINFO>text</PBTIMEINFO>");
    // The root, 14 REC elements and the PBTIMEINFO make 16 levels, which is accepted; one more REC
    // makes 17 and is refused.
    EXPECT_TRUE(ParseRecordXml(Answer(deep), &a));
    EXPECT_FALSE(ParseRecordXml(Answer("<REC>" + deep + "</REC>"), &a));
}

TEST(RecordXml, RecordPathsAndFiles)
{
    // A row marked folder must land in paths and not in files; the other kept rows land in files.
    // Sites 1 and 64 are accepted, while 0 and 65 just outside are not.
    const struct {
        const char* path;
        int site;
        bool folder;
        bool kept;
    } cases[] = {
        { "/export/a.avi1", 1, true, true }, // 14 characters
        { "/mnt/disk1/rec/very/long/name.vrf", 3, false, true },
        { "/x/a.av", 64, false, true }, // 7 characters
        { "/x/a.av", 0, false, false }, // no list for site 0 or 65
        { "/x/a.av", 65, false, false },
    };
    for (const auto& c : cases) {
        RecordAnswer a;
        const QByteArray e = QByteArray("<RECINFO RecPath='") + c.path + "' site='"
            + QByteArray::number(c.site) + "' StartTime='10' EndTime='20'/>";
        // The extra REC is needed because a RECINFO right under the root is not taken as an entry.
        // An entry with a site out of range is left out, but the answer as a whole still parses.
        ASSERT_TRUE(ParseRecordXml(Answer("<REC>" + e + "</REC>"), &a)) << c.path;
        EXPECT_EQ(a.paths.size(), c.folder ? 1u : 0u) << c.path;
        EXPECT_EQ(a.files.size(), !c.folder && c.kept ? 1u : 0u) << c.path << c.site;
    }
}

TEST_F(StoreTest, RefusedAnswersLeaveTheStoreAsItWas)
{
    // Fills the store with one span, one path and a bias of 60, the state that every refused
    // answer below must leave untouched.
    ASSERT_TRUE(store.ParseRecordXml(Answer("<REC><TIMEZONE/><PBTIMEINFO StartTime='1' "
                                            "EndTime='2' site='1' SiteName='A'/>"
                                            "<RECINFO RecPath='/export/folder/x.avi'/></REC>"
                                            "<TIMEZONE Bias='60'/>"),
        nullptr));
    ASSERT_EQ(store.TimeRecords.size(), 1u);
    const auto check = [this](const QByteArray& answer, const char* what) {
        // The caller's list starts with one entry, so both clearing it and adding to it would
        // change its size.
        std::vector<std::pair<int, int>> month { { 9, 9 } };
        QString error;
        EXPECT_FALSE(store.ParseRecordXml(answer, &month, &error)) << what;
        EXPECT_FALSE(error.isEmpty()) << what;
        EXPECT_EQ(store.TimeRecords.size(), 1u) << what;
        EXPECT_EQ(store.RecordPaths.size(), 1u) << what;
        // Each refused answer carries a bias of 1, so an answer applied only in part would show
        // here as 1 instead of 60.
        EXPECT_EQ(store.NvrBias.load(), 60) << what;
        EXPECT_EQ(month.size(), 1u) << what;
    };
    QByteArray big = Answer("<REC><PBTIMEINFO StartTime='1' EndTime='3' site='1'/></REC>"
                            "<TIMEZONE Bias='1'/>");
    // Blanks after the root are valid XML, so only the total size can be the reason for the
    // refusal.
    big.append(QByteArray(33 * 1024 * 1024, ' '));
    check(big, "33 MB");
    // The root, 15 REC elements and the PBTIMEINFO make 17 levels. The last check reuses this text
    // without its outermost REC, cutting 5 characters in front and 6 behind, which leaves 16.
    const QByteArray deep = InRecs(15, "<PBTIMEINFO/>");
    check(Answer(deep + "<TIMEZONE Bias='1'/>"), "depth 17");
    QByteArray many = "<REC>";
    // The paths are numbered so that they all differ, and the count does not depend on how
    // repeated paths are treated.
    for (int i = 0; i < 10001; ++i)
        many += "<RECINFO RecPath='/export/a/" + QByteArray::number(i) + ".avi'/>";
    check(Answer(many + "</REC><TIMEZONE Bias='1'/>"), "10,001 paths");
    // Depth 16 is still read.
    ASSERT_TRUE(store.ParseRecordXml(Answer(deep.mid(5, deep.size() - 11)), nullptr));
}

TEST_F(StoreTest, AnswersReplaceSpansAndAddFilesAndSiteTexts)
{
    ASSERT_TRUE(store.ParseRecordXml(Answer("<REC><PBTIMEINFO SiteName='Gate' site='3'/>"
                                            "<RECINFO RecPath='/export/day/a.avi'/></REC>"),
        nullptr));
    std::vector<std::pair<int, int>> month;
    ASSERT_TRUE(store.ParseRecordXml(
        Answer("<REC><PBTIMEINFO SiteName='Gate' site='9'/><PBTIMEINFO SiteName='Dock' site='4'/>"
               "<RECINFO RecPath='/export/day/b.avi'/><DaysOfMonth NormalCounts='2'/></REC>"),
        &month));
    // Two spans and not three: the span of the first answer is gone.
    EXPECT_EQ(store.TimeRecords.size(), 2u);
    // The second answer gives Gate the text 9, but the first text known for a name stays, across
    // answers as well as within one.
    EXPECT_EQ(store.SiteTextOf(QStringLiteral("Gate")), QStringLiteral("3"));
    EXPECT_EQ(store.SiteTextOf(QStringLiteral("Dock")), QStringLiteral("4"));
    // Paths are added up over both answers, until ClearDeviceLists empties them together with the
    // site texts.
    EXPECT_EQ(store.RecordPaths.size(), 2u);
    EXPECT_EQ(month.size(), 1u);
    store.ClearDeviceLists();
    EXPECT_TRUE(store.RecordPaths.empty());
    EXPECT_TRUE(store.SiteTextOf(QStringLiteral("Gate")).isEmpty());
}

// The bias is in minutes and the offsets are in seconds: -480 * 60 = -28800. Mode 2 adds the
// daylight bias, (-480 - 60) * 60 = -32400. Mode 5 gives a request offset of 0 while the bar still
// uses the plain bias, so the two offsets cannot stand in for each other.
TEST_F(StoreTest, OffsetsByMode)
{
    const struct {
        int mode, bias, standard, daylight;
        int64_t request, bar;
    } cases[] = {
        { 0, -480, 0, -60, -28800, -28800 },
        { 1, -480, 0, -60, -28800, -28800 },
        { 2, -480, 0, -60, -32400, -32400 },
        { 5, -480, 0, -60, 0, -28800 },
    };
    for (const auto& c : cases) {
        // All four fields are set in every row, so no value from the row before takes part in the
        // result.
        store.NvrTimeZoneMode = c.mode;
        store.NvrBias = c.bias;
        store.NvrStandardBias = c.standard;
        store.NvrDaylightBias = c.daylight;
        EXPECT_EQ(store.RequestOffset(), c.request) << c.mode;
        EXPECT_EQ(store.BarOffset(), c.bar) << c.mode;
    }
}
