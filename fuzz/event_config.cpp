// The event configuration reader on arbitrary text: whatever it stores must be written back
// as text the reader takes again.
#include "events/EventConfig.h"
#include "events/EventConfigXml.h"

#include <QString>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static vyra::CEventConfig store;
    vyra::g_eventConfig = &store;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    vyra::LoadEventConfigXml(text);
    const QString written = vyra::EventConfigToXml();
    vyra::CEventConfig::ClearEventConfig();
    if (!vyra::LoadEventConfigXml(written))
        std::abort();
    vyra::CEventConfig::ClearEventConfig();
    return 0;
}
