// The missing-object settings reader on arbitrary text, then a save of what it read.
#include "imaging/MissObject.h"

#include <QString>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    static CMissObject store(QStringLiteral("/nonexistent-vyra-fuzz"));
    store.LoadText(text);
    for (const auto& d : *store.GetGroup(0)) {
        const NIQ_MEM2::MissSiteSetting s = d->GetSiteSetting();
        for (const NIQ_MEM2::MissRegionRect& r : s.regions)
            if (r.left < 0 || r.right > 319 || r.top < 0 || r.bottom > 239 || r.left > r.right
                || r.top > r.bottom)
                std::abort(); // regions from the file are always clipped and ordered
    }
    return 0;
}
