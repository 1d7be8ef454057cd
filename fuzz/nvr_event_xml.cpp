// The NVR event parser on arbitrary text; its fields feed the event lists.
#include "devices/NVSInfo.h"

#include <QString>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static std::shared_ptr<CNVSInfo> nvr
        = CNVSInfo::CreateByPlugin(QStringLiteral("MollNVRLV"), nullptr);
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    NVR_EVENT_INFO event;
    nvr->ParseEventXml(text, &event);
    return 0;
}
