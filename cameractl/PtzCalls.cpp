/*
 * Wraps the site client's dome and preset calls as plain functions, each binding a client object
 * of its own to the connection id, so no state is kept between calls. Names go out as UTF-8 and
 * come back as raw bytes, which PresetNameFromUtf8 turns into display text.
 */
#include "cameractl/PtzCalls.h"

#include "sdk/vyrasite/VyraSite_Client.h"

#include <cstring>
#include <vector>

namespace ptz {

namespace {

VyraSite_Client Bound(int connectionId)
{
    VyraSite_Client site;
    site.Object(connectionId);
    return site;
}

} // namespace

int DomeControl(int connectionId, const std::string& command, unsigned channel)
{
    return Bound(connectionId).DOME_CONTROL(command.c_str(), channel, kSpeed1, kSpeed2, 0, 0, 0);
}

int RefreshPresets(int connectionId, unsigned channel)
{
    return Bound(connectionId).DOME_CONTROL_REFRESH_PRESET(channel, 0);
}

int PresetCount(int connectionId, unsigned channel)
{
    return Bound(connectionId).DOME_CONTROL_GET_PRESET_COUNT(channel, 0);
}

std::string PresetName(int connectionId, unsigned channel, unsigned index)
{
    VyraSite_Client site = Bound(connectionId);
    // Asked twice: a null buffer yields the size, then a buffer of that size gets the name.
    const int size = site.DOME_CONTROL_GET_PRESET_NAME(channel, 0, index, nullptr, 0);
    // A size the engine cannot mean (none, or beyond any name) reads nothing.
    if (size <= 0 || size > (1 << 20))
        return {};
    // The extra zero byte ends the string even if all size bytes are filled.
    std::vector<char> buffer(size_t(size) + 1, 0);
    site.DOME_CONTROL_GET_PRESET_NAME(channel, 0, index, buffer.data(), size);
    return std::string(buffer.data());
}

std::string PresetNameFixed(int connectionId, unsigned channel, unsigned index)
{
    char buffer[kPresetNameBuffer + 1] = {};
    Bound(connectionId).DOME_CONTROL_GET_PRESET_NAME(channel, 0, index, buffer, kPresetNameBuffer);
    // Stops at the first zero or at the buffer's limit, so a name filling it entirely is still
    // read within bounds.
    return std::string(buffer, strnlen(buffer, kPresetNameBuffer));
}

int GoPreset(int connectionId, unsigned channel, const std::string& utf8Name)
{
    return Bound(connectionId).DOME_CONTROL_GO_PRESET(channel, 0, utf8Name.c_str());
}

int SetPreset(int connectionId, unsigned channel, const std::string& utf8Name)
{
    return Bound(connectionId).DOME_CONTROL_SET_PRESET(channel, 0, utf8Name.c_str());
}

int RemovePreset(int connectionId, unsigned channel, const std::string& utf8Name)
{
    return Bound(connectionId).DOME_CONTROL_REMOVE_PRESET(channel, 0, utf8Name.c_str());
}

} // namespace ptz

#include "platform/core/Text.h"

namespace ptz {

// Accepts a name cut in mid-character, as a fixed-size buffer can leave it, and limits its length.
QString PresetNameFromUtf8(const std::string& utf8)
{
    size_t end = utf8.size();
    // Walk back over continuation bytes to the lead byte of the last character; drop that
    // character when its sequence is shorter than the lead byte promises.
    size_t lead = end;
    while (lead > 0 && (static_cast<unsigned char>(utf8[lead - 1]) & 0xC0) == 0x80)
        --lead;
    if (lead > 0) {
        const auto b = static_cast<unsigned char>(utf8[lead - 1]);
        // A name ending in E2 82 has a lead byte promising 3 bytes but only 2 present, so both are
        // dropped.
        const size_t need = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
        if (end - (lead - 1) < need)
            end = lead - 1;
    }
    QString name = vyra::FromUtf8(std::string_view(utf8.data(), end));
    if (name.size() > kMaxPresetNameChars) {
        int cut = kMaxPresetNameChars;
        // Cutting after a high surrogate would leave half a character, so the cut moves one unit
        // back.
        if (name.at(cut - 1).isHighSurrogate())
            --cut;
        name.truncate(cut);
    }
    return name;
}

} // namespace ptz
