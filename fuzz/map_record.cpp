// The local endpoint's record stream on arbitrary bytes: lengths, cut records, records of other
// sizes, a length out of range. Fed whole and in pieces (the first byte sets the piece size),
// the framer hands on the same records, each of the map record's size, and each decodes safely.
#include "emap/EMapRecord.h"
#include "mainframe/maps/MapRecordEndpoint.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const size_t piece = size_t(data[0] % 32) + 1;
    const char* bytes = reinterpret_cast<const char*>(data + 1);
    const size_t n = size - 1;

    std::vector<QByteArray> whole, pieces;
    vyra::CRecordFramer a(vyra::kEMapRecordSize);
    const bool okWhole = a.Feed(bytes, n, [&](const QByteArray& r) { whole.push_back(r); });
    vyra::CRecordFramer b(vyra::kEMapRecordSize);
    bool okPieces = true;
    for (size_t at = 0; at < n && okPieces; at += piece)
        okPieces = b.Feed(
            bytes + at, std::min(piece, n - at), [&](const QByteArray& r) { pieces.push_back(r); });
    if (okWhole != okPieces || whole != pieces)
        std::abort();
    for (const QByteArray& r : whole) {
        if (r.size() != vyra::kEMapRecordSize)
            std::abort();
        vyra::EMapRecordAnswer answer;
        vyra::DecodeEMapRecord(r, answer);
    }
    return 0;
}
