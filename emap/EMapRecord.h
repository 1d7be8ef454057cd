#pragma once

// The 788-byte record in which the map page answers: what the operator placed, moved or saved.
// Our page hands it over in-process; another local program may send the same record. One
// decoder serves both.
//
//   offset   0   int32      kind: 1 place a camera, 2 move a camera, 3 add a geographic map
//   offset   4   64 UTF-16  first number (longitude), zero-terminated
//   offset 132   64 UTF-16  second number (latitude), zero-terminated
//   offset 260  256 UTF-16  site ID (device key), zero-terminated
//   offset 772    8 UTF-16  zoom, zero-terminated
//
// Host byte order. Thread-safe (pure functions).

#include <QByteArray>
#include <QString>

namespace vyra {

inline constexpr int kEMapRecordSize = 788;

struct EMapRecordTexts {
    int kind = 0;
    QString longitude;
    QString latitude;
    QString key;
    QString zoom;
};

struct EMapRecordAnswer {
    int kind = 0;
    double longitude = 0;
    double latitude = 0;
    QString key;
    int zoom = 0;
};

// Packs the texts; false (out untouched) when a text does not fit its field with its
// terminator (63, 63, 255 and 7 characters at most).
bool PackEMapRecord(const EMapRecordTexts& texts, QByteArray& out);

// Decodes a record. False when it is not exactly 788 bytes or a field has no terminator inside
// its slot (a key cut at the slot's end could name another camera). Numbers are read in the C
// locale; a text that is no finite number gives 0.
bool DecodeEMapRecord(const QByteArray& record, EMapRecordAnswer& out);
bool DecodeEMapRecord(const char* data, size_t size, EMapRecordAnswer& out);

} // namespace vyra
