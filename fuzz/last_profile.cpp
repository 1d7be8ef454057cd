// The live-view profile reader on arbitrary text: the last layout and the tiles it restores,
// then the writer on what was read (both of its forms). Seeds: tests/data/fuzz/last_profile,
// words: last_profile.dict.
#include "liveview/LastProfile.h"
#include "liveview/ViewerManager.h"
#include "xml/XmlDocument.h"

#include <QString>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    vyra::CXmlDocument doc;
    if (!doc.LoadXml(text))
        return 0;
    CViewerManager viewers;
    LastLayoutInfo layout;
    ParseLastProfile(doc.DocumentElement(), viewers, layout,
        [](const QString& key, int) { return !key.isEmpty() && key.size() % 2 == 0; });
    BuildLastProfileXml(layout.mode, layout.id, viewers, false);
    BuildLastProfileXml(layout.mode, layout.id, viewers, true);
    return 0;
}
