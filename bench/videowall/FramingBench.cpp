// The receive side of a video-wall link: a 1 MiB message in 5000-byte reads and 100 small
// messages in one read, through the framing the link uses, beside one memmem pass over the
// same bytes (the floor) and the naive way of decoding and searching the whole accumulated
// buffer again after every read. The 1 MiB message is measured on a link that has received
// before and as a link's first message.
#include "videowall/WallFrames.h"

#include <QString>

#include <benchmark/benchmark.h>

#include <cstring>

namespace {

constexpr qsizetype kRead = 5000;

const QByteArray& LargeWire()
{
    static const QByteArray wire = CWallFrames::Frame(QByteArray(CWallFrames::kMaxMessage, 'a'));
    return wire;
}

const QByteArray& ManyWire()
{
    static const QByteArray wire = [] {
        QByteArray bytes;
        for (int i = 0; i < 100; ++i)
            bytes += CWallFrames::Frame(
                QByteArray("QUERY_SERVER_STATE=READY ") + QByteArray::number(i));
        return bytes;
    }();
    return wire;
}

// A link keeps its framing (and the buffer's memory) for as long as it is connected: one
// object receives message after message. With fresh, every message is a link's first one, whose
// buffer grows from nothing in new memory.
void Frames(benchmark::State& state, const QByteArray& wire, qsizetype read, bool fresh = false)
{
    CWallFrames link;
    const qsizetype messages = wire.count(CWallFrames::kEndMarker);
    for (auto _ : state) {
        CWallFrames first;
        CWallFrames& frames = fresh ? first : link;
        QList<QByteArray> payloads;
        for (qsizetype at = 0; at < wire.size(); at += read)
            frames.Feed(wire.constData() + at, qMin(read, wire.size() - at), payloads);
        if (payloads.size() != messages) {
            state.SkipWithError("messages were lost");
            break;
        }
        benchmark::DoNotOptimize(payloads);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * wire.size());
}

void Memmem(benchmark::State& state, const QByteArray& wire)
{
    for (auto _ : state) {
        const void* hit = ::memmem(wire.constData(), size_t(wire.size()), CWallFrames::kEndMarker,
            std::strlen(CWallFrames::kEndMarker));
        benchmark::DoNotOptimize(hit);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * wire.size());
}

// The payload between the last begin marker before the first end marker and that end marker,
// searched in decoded text: how a link would frame if it decoded before it searched.
bool ExtractFromText(const QString& text, QString& payload, QString& rest)
{
    const QString begin = QString::fromLatin1(CWallFrames::kBeginMarker);
    const QString end = QString::fromLatin1(CWallFrames::kEndMarker);
    rest = text;
    const qsizetype firstBegin = text.indexOf(begin);
    const qsizetype firstEnd = text.indexOf(end);
    if (firstBegin < 0 || firstEnd < 0)
        return false;
    if (firstEnd < firstBegin) {
        rest = text.mid(firstBegin);
        return false;
    }
    qsizetype current = firstBegin;
    for (qsizetype next = text.indexOf(begin, current + begin.size());
         next >= 0 && next <= firstEnd; next = text.indexOf(begin, next + begin.size()))
        current = next;
    payload = text.mid(current + begin.size(), firstEnd - current - begin.size());
    rest = text.mid(firstEnd + end.size());
    return true;
}

// Decode everything accumulated after each read and look for one message in the text.
void WholeBufferDecode(benchmark::State& state, const QByteArray& wire, qsizetype read)
{
    for (auto _ : state) {
        QByteArray accumulated;
        int found = 0;
        for (qsizetype at = 0; at < wire.size(); at += read) {
            accumulated.append(wire.constData() + at, qMin(read, wire.size() - at));
            QString payload, rest;
            if (ExtractFromText(QString::fromUtf8(accumulated), payload, rest)) {
                ++found;
                accumulated.clear();
            }
        }
        benchmark::DoNotOptimize(found);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * wire.size());
}

void BM_Frames_1MiB_In5000ByteReads(benchmark::State& s)
{
    Frames(s, LargeWire(), kRead);
}
void BM_Frames_1MiB_In5000ByteReads_FirstOfALink(benchmark::State& s)
{
    Frames(s, LargeWire(), kRead, true);
}
void BM_Frames_100Messages_OneRead(benchmark::State& s)
{
    Frames(s, ManyWire(), ManyWire().size());
}
void BM_Memmem_1MiB(benchmark::State& s)
{
    Memmem(s, LargeWire());
}
void BM_Memmem_100Messages(benchmark::State& s)
{
    Memmem(s, ManyWire());
}
void BM_WholeBufferDecode_1MiB_In5000ByteReads(benchmark::State& s)
{
    WholeBufferDecode(s, LargeWire(), kRead);
}

} // namespace

BENCHMARK(BM_Frames_1MiB_In5000ByteReads)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Frames_1MiB_In5000ByteReads_FirstOfALink)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Frames_100Messages_OneRead)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Memmem_1MiB)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Memmem_100Messages)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WholeBufferDecode_1MiB_In5000ByteReads)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
