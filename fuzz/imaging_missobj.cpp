// The missing-object settings reader on arbitrary text, then a detector taking a background.
#include "imaging/MissObject.h"

#include <QString>

#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    static CMissObject store(QStringLiteral("/nonexistent-vyra-fuzz"));
    store.LoadText(text);
    // Regions reach the detector as stored; once it takes a background every region it keeps
    // lies inside its work image, the right way round. One detector (the first with regions)
    // per input keeps the run fast.
    static const std::vector<uint8_t> frame(8 * 6 * 3, 0);
    for (const auto& d : *store.GetGroup(0)) {
        if (d->GetSiteSetting().regions.empty())
            continue;
        d->SetBkImage(frame, 8, 6);
        const NIQ_MEM2::MissSiteSetting s = d->GetSiteSetting();
        for (const NIQ_MEM2::MissRegionRect& r : s.regions)
            if (r.left < 0 || r.right > 319 || r.top < 0 || r.bottom > 239 || r.left > r.right
                || r.top > r.bottom)
                std::abort();
        break;
    }
    return 0;
}
