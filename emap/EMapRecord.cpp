/*
 * Converts the map page's answer between texts and a fixed byte layout. Packing checks all text
 * lengths before it builds the record, and decoding reads all text slots into locals before it
 * touches the result, so a failed call leaves the caller's output unchanged. Both directions take
 * the slots from the same Field constants, so they cannot drift apart.
 */
#include "emap/EMapRecord.h"

#include "platform/core/Text.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace vyra {

namespace {

struct Field {
    size_t offset;
    size_t chars;
};

constexpr Field kLongitude { 4, 64 };
constexpr Field kLatitude { 132, 64 };
constexpr Field kKey { 260, 256 };
constexpr Field kZoom { 772, 8 };
// Slots follow each other without gaps at two bytes per character: 260 + 2 * 256 = 772, and 772 +
// 2 * 8 = 788.
static_assert(kZoom.offset + 2 * kZoom.chars == size_t(kEMapRecordSize));

bool FitsField(const QString& text, const Field& field)
{
    return size_t(text.size()) < field.chars;
}

void PutField(char* record, const Field& field, const QString& text)
{
    // Writes no terminator: the record was zero-filled beforehand, and FitsField made sure that at
    // least one character of the slot stays free.
    std::memcpy(record + field.offset, text.utf16(), size_t(text.size()) * sizeof(char16_t));
}

// The text up to its terminator; false when the slot holds none.
bool GetField(const char* record, const Field& field, QString& out)
{
    for (size_t i = 0; i < field.chars; ++i) {
        char16_t c;
        // Copied bytewise because the buffer need not be aligned for char16_t.
        std::memcpy(&c, record + field.offset + i * sizeof(char16_t), sizeof c);
        if (c == 0) {
            out.resize(qsizetype(i));
            std::memcpy(out.data(), record + field.offset, i * sizeof(char16_t));
            return true;
        }
    }
    return false;
}

double Number(const QString& text)
{
    const double value = AtoF(text);
    return std::isfinite(value) ? value : 0.0;
}

} // namespace

bool PackEMapRecord(const EMapRecordTexts& texts, QByteArray& out)
{
    if (!FitsField(texts.longitude, kLongitude) || !FitsField(texts.latitude, kLatitude)
        || !FitsField(texts.key, kKey) || !FitsField(texts.zoom, kZoom))
        return false;
    QByteArray record(kEMapRecordSize, '\0');
    const int32_t kind = texts.kind;
    std::memcpy(record.data(), &kind, sizeof kind);
    PutField(record.data(), kLongitude, texts.longitude);
    PutField(record.data(), kLatitude, texts.latitude);
    PutField(record.data(), kKey, texts.key);
    PutField(record.data(), kZoom, texts.zoom);
    out = record;
    return true;
}

bool DecodeEMapRecord(const char* data, size_t size, EMapRecordAnswer& out)
{
    if (!data || size != size_t(kEMapRecordSize))
        return false;
    QString lon, lat, key, zoom;
    if (!GetField(data, kLongitude, lon) || !GetField(data, kLatitude, lat)
        || !GetField(data, kKey, key) || !GetField(data, kZoom, zoom))
        return false;
    int32_t kind = 0;
    std::memcpy(&kind, data, sizeof kind);
    out.kind = kind;
    out.longitude = Number(lon);
    out.latitude = Number(lat);
    out.key = key;
    out.zoom = AtoI(zoom);
    return true;
}

bool DecodeEMapRecord(const QByteArray& record, EMapRecordAnswer& out)
{
    return DecodeEMapRecord(record.constData(), size_t(record.size()), out);
}

} // namespace vyra
