// Cell texts of the report list on arbitrary input: the dotted-number comparison (antisymmetric,
// no overflow) and the hot-key cell text (what is read back is written back the same way).
#include "controls/BasicListRow.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const qsizetype split = text.indexOf(u'|');
    const QString a = split < 0 ? text : text.left(split);
    const QString b = split < 0 ? QString() : text.mid(split + 1);
    const int ab = CBasicListRow::CompareDotted(a, b);
    const int ba = CBasicListRow::CompareDotted(b, a);
    if (ab != -ba || ab < -1 || ab > 1 || CBasicListRow::CompareDotted(a, a) != 0)
        std::abort();

    int flags = -1, vk = -1;
    CBasicListRow::ParseHotKeyCellText(text, &flags, &vk);
    int flags2 = -1, vk2 = -1;
    CBasicListRow::ParseHotKeyCellText(CBasicListRow::HotKeyCellText(flags, vk), &flags2, &vk2);
    if (flags2 != flags || vk2 != vk)
        std::abort();

    CBasicListRow row, other;
    row.Append(kCellDotted, a);
    other.Append(kCellDotted, b);
    if (CBasicListRow::CompareRows(&row, &other, 0, true)
        != -CBasicListRow::CompareRows(&row, &other, 0, false))
        std::abort();
    return 0;
}
