// Bytes from a video-wall server, cut into reads at random points: the framing hands back the
// same payloads whatever the reads, each payload stood between a begin and an end marker of
// the input and holds neither marker, and the buffer never grows past its bound.
#include "videowall/WallFrames.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    // The first byte seeds the read sizes.
    unsigned seed = data[0];
    const QByteArray input(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));

    CWallFrames whole;
    QList<QByteArray> expected;
    const bool wholeOk = whole.Feed(input, expected);

    CWallFrames split;
    QList<QByteArray> payloads;
    bool ok = true;
    for (qsizetype at = 0; at < input.size() && ok;) {
        seed = seed * 1103515245u + 12345u;
        const qsizetype n = qMin<qsizetype>(1 + (seed >> 16) % 64, input.size() - at);
        ok = split.Feed(input.constData() + at, n, payloads);
        at += n;
        if (split.Buffered().size() > CWallFrames::kMaxBuffered
            || split.Buffered().contains(CWallFrames::kEndMarker))
            std::abort();
    }
    if (ok != wholeOk || payloads != expected || (ok && split.Buffered() != whole.Buffered()))
        std::abort();
    for (const QByteArray& p : payloads) {
        if (p.contains(CWallFrames::kBeginMarker) || p.contains(CWallFrames::kEndMarker)
            || p.size() > CWallFrames::kMaxMessage || !input.contains(CWallFrames::Frame(p)))
            std::abort();
    }
    return 0;
}
