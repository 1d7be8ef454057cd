#pragma once

// Text helpers of the network support library: UTF-8/UTF-16 conversion, values picked out of
// key/value texts, and bit reading. All are pure functions of their arguments (thread-safe).

#include <QString>
#include <QStringList>

#include <cstdint>
#include <string>
#include <vector>

namespace CKTZ {

// An empty input leaves the output unchanged; otherwise the output is the whole converted text.
void WideToUtf8(const QString& text, std::string& out);
void Utf8ToWide(const std::string& text, QString& out);

// Finds key, then the first start character at or after the key, then the first end character
// after that; value is the text strictly between them. Returns the index of the value's last
// character, or -1 with an empty value when something is missing or the value would be empty.
int GetValueBetween(
    const std::string& text, const std::string& key, char start, char end, std::string& value);
int GetValueBetween(
    const QString& text, const QString& key, QChar start, QChar end, QString& value);

// The value as GetValueBetween, cut into the pieces that a separator ends (the text after the
// last separator is not a piece). Clears the list first; returns the number of pieces.
int SplitValueBetween(const std::string& text, const std::string& key, char start, char end,
    char separator, std::vector<std::string>& pieces);
int SplitValueBetween(const QString& text, const QString& key, QChar start, QChar end,
    QChar separator, QStringList& pieces);

// Removes everything from the last c to the end and returns its index; -1 (unchanged) when the
// text holds no c.
int CutAtLast(std::string& text, char c);
// Removes everything up to and including the last c and returns its index; -1 (unchanged)
// when the text holds no c.
int KeepAfterLast(std::string& text, char c);

// Decimal value of each dot-separated part ("192.168.1.10" → 192, 168, 1, 10) into
// numbers[0..count), each read like atoi (an empty part is 0); the text is consumed. False,
// with nothing stored and the text kept, when it has more parts than count.
bool ParseDottedNumbers(std::string& text, int* numbers, int count);

uint8_t ReverseBits8(uint8_t byte);

// Reads count (0..32) bits, most significant first, starting in *position with bitsLeft bits
// left in that byte (8 for a fresh byte); crosses into the following bytes as needed. When a
// byte is used up, position moves to the next one and bitsLeft becomes 8. The caller
// guarantees that the bytes exist. A count outside 0..32, or bitsLeft outside 1..8, reads
// nothing and returns 0.
uint32_t ReadBits(const uint8_t*& position, int& bitsLeft, int count);

} // namespace CKTZ
