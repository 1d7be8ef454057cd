// The library's text helpers on arbitrary text: values lie inside the text, the dotted-number
// parser never writes past its array, and bit reads stay within the bytes they may read.
#include "netsupport/KTZText.h"

#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    const char start = char(data[0]);
    const char end = char(data[1]);
    const int bits = data[2] % 33;
    const std::string text(reinterpret_cast<const char*>(data + 3), size - 3);
    const std::string key = text.substr(0, text.size() % 5);

    std::string value;
    const int last = CKTZ::GetValueBetween(text, key, start, end, value);
    if (last >= int(text.size()) || (last < 0 && !value.empty()))
        std::abort();
    std::vector<std::string> pieces;
    const int n = CKTZ::SplitValueBetween(text, key, start, end, ';', pieces);
    if (n != int(pieces.size()))
        std::abort();

    int numbers[4] = {};
    std::string dotted = text;
    (void)CKTZ::ParseDottedNumbers(dotted, numbers, 4);

    std::string cut = text;
    (void)CKTZ::CutAtLast(cut, '/');
    cut = text;
    (void)CKTZ::KeepAfterLast(cut, '/');

    std::vector<uint8_t> bytes(text.begin(), text.end());
    bytes.resize(bytes.size() + 5, 0); // a read of 32 bits touches at most five bytes
    const uint8_t* p = bytes.data();
    int left = 8;
    while (p + 5 <= bytes.data() + bytes.size()) {
        const uint8_t* before = p;
        (void)CKTZ::ReadBits(p, left, bits ? bits : 1);
        if (left < 1 || left > 8 || p < before || p > before + 4)
            std::abort();
    }
    return 0;
}
