/*
 * Feeds byte reads to CWallFrames and checks which payloads come out and which bytes stay
 * buffered. The first test runs a table of read sequences, each through a new object, and compares
 * the result after the last read. The second probes the size limit at its exact edge, where Feed
 * changes from true to false. Payloads pile up in the caller's list over successive Feed calls, so
 * one list gathers the results of a whole sequence.
 */
#include "videowall/WallFrames.h"

#include <gtest/gtest.h>

#include <QString>

namespace {

QByteArray FramesFrame(const QByteArray& payload)
{
    return CWallFrames::Frame(payload);
}

} // namespace

TEST(CWallFrames, ReadsOfEveryShape)
{
    const QByteArray utf8 = QStringLiteral("牆").toUtf8(); // three bytes
    struct Case {
        const char* name;
        QList<QByteArray> reads;
        QList<QByteArray> payloads;
        QByteArray kept; // what waits for the next read
    };
    // Bytes outside a frame are dropped unless they could start a begin marker: in the third read
    // of "end with no begin", the end marker completes "x", "tail" goes and "<Beg" stays. Once a
    // begin marker is complete, it and all after it are kept, as in "text after a frame".
    const Case cases[] = {
        { "one message over three reads", { "<Begin Se", "nd data>abc<End", " Send data>" },
            { "abc" }, "" },
        { "two in one read", { FramesFrame("A") + FramesFrame("B") }, { "A", "B" }, "" },
        { "end of A and begin of B in one read",
            { "<Begin Send data>A<End Send data><Begin Send data>B", "<End Send data>" },
            { "A", "B" }, "" },
        { "the last begin before the end counts",
            { "<Begin Send data>A<Begin Send data>B<End Send data>" }, { "B" }, "" },
        { "a begin split from its end by reads keeps the last begin",
            { "<Begin Send data>A<Begin Send", " data>B", "<End Send data>" }, { "B" }, "" },
        { "empty payload", { FramesFrame("") }, { "" }, "" },
        { "garbage first", { "xyz" + FramesFrame("ok") }, { "ok" }, "" },
        { "end before begin, then a good frame", { "junk<End Send data>" + FramesFrame("good") },
            { "good" }, "" },
        { "end with no begin in its own read, then a frame",
            { "<End Send data>", "<Begin Send data>x", "<End Send data>tail<Beg" }, { "x" },
            "<Beg" },
        { "a split character",
            { "<Begin Send data>" + utf8.left(1), utf8.mid(1) + "<End Send data>" }, { utf8 }, "" },
        { "an end marker split over reads", { "<Begin Send data>p<End S", "end data>" }, { "p" },
            "" },
        { "text after a frame stays for the next", { FramesFrame("a") + "<Begin Send data>b" }, { "a" },
            "<Begin Send data>b" },
        { "garbage without markers keeps only a possible marker start",
            { QByteArray(100, 'z') + "<Begin Send" }, {}, "<Begin Send" },
        { "a marker inside a payload is no marker", { FramesFrame("<Begin Send dat") },
            { "<Begin Send dat" }, "" },
    };
    for (const Case& c : cases) {
        // A new object for each case, so bytes kept from one cannot complete a frame in the next.
        CWallFrames frames;
        QList<QByteArray> payloads;
        for (const QByteArray& read : c.reads)
            EXPECT_TRUE(frames.Feed(read, payloads)) << c.name;
        EXPECT_EQ(payloads, c.payloads) << c.name;
        EXPECT_EQ(frames.Buffered(), c.kept) << c.name;
    }
}

TEST(CWallFrames, MessageCap)
{
    // The limit counts the payload alone: this many bytes still pass with both markers around
    // them.
    const QByteArray full(CWallFrames::kMaxMessage, 'a');
    {
        // The largest message passes, also when it comes in 5000-byte reads.
        CWallFrames frames;
        QList<QByteArray> payloads;
        const QByteArray wire = FramesFrame(full) + FramesFrame("next");
        // mid() stops at the end of the data, so the last read may be shorter than 5000 bytes.
        for (qsizetype at = 0; at < wire.size(); at += 5000)
            ASSERT_TRUE(frames.Feed(wire.mid(at, 5000), payloads));
        ASSERT_EQ(payloads.size(), 2);
        EXPECT_EQ(payloads[0], full);
        EXPECT_EQ(payloads[1], "next");
    }
    {
        // One byte more fails, whether the end marker came or not; the buffer is emptied and
        // the frames before the long one were delivered.
        CWallFrames frames;
        QList<QByteArray> payloads;
        EXPECT_FALSE(frames.Feed(FramesFrame("before") + FramesFrame(full + "b"), payloads));
        EXPECT_EQ(payloads, QList<QByteArray> { "before" });
        EXPECT_TRUE(frames.Buffered().isEmpty());
    }
    {
        CWallFrames frames;
        QList<QByteArray> payloads;
        // Up to a partial end marker after the payload the message could still be whole.
        EXPECT_TRUE(frames.Feed(QByteArray(CWallFrames::kBeginMarker) + full, payloads));
        EXPECT_TRUE(frames.Feed("<End Send dat", payloads));
        // The 13 bytes before could still grow into the 15-byte end marker. "xx" rules that out,
        // so they count as payload and exceed the limit.
        EXPECT_FALSE(frames.Feed("xx", payloads));
        EXPECT_TRUE(payloads.isEmpty());
        EXPECT_TRUE(frames.Buffered().isEmpty());
    }
}
