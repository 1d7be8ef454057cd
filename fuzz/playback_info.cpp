// The NVR list file as QXM-Playback reads it: any text gives a map whose entries are keyed by
// their own names and whose enabled entries carry a port in 1..65535.
#include "remoteplayback/PlaybackNvrList.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PlaybackNvrMap map;
    vyra::playback::ParsePlaybackNvrList(
        QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)), map);
    for (const auto& [name, info] : map) {
        if (name != info.name || (info.enabled && (info.port < 1 || info.port > 65535)))
            std::abort();
    }
    return 0;
}
