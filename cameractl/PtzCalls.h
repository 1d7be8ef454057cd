#pragma once
// The engine's camera-control calls as the camera-control code makes them: every call binds a
// fresh engine handle to the connection id, makes one call and drops the handle, so nothing of
// the engine outlives a call. A direction or zoom word starts a movement that lasts until
// "STOP" (direction) or "ZOOM_STOP" (zoom); "HOME" moves to the home position. Results are
// nonzero for success. Any thread (the handles hold no state).

#include <string>

namespace ptz {

// The two fixed speed arguments every caller passes.
inline constexpr unsigned kSpeed1 = 100;
inline constexpr unsigned kSpeed2 = 50;
// The preset names' buffer of the control object, terminator included.
inline constexpr int kPresetNameBuffer = 512;

int DomeControl(int connectionId, const std::string& command, unsigned channel);
int RefreshPresets(int connectionId, unsigned channel);
int PresetCount(int connectionId, unsigned channel);
// The name at index through a buffer of exactly the size the engine asks for; empty when the
// engine has none. The text is UTF-8 as the engine gives it.
std::string PresetName(int connectionId, unsigned channel, unsigned index);
// The name read into a zeroed buffer of kPresetNameBuffer bytes (at most 511 bytes of text).
std::string PresetNameFixed(int connectionId, unsigned channel, unsigned index);
int GoPreset(int connectionId, unsigned channel, const std::string& utf8Name);
int SetPreset(int connectionId, unsigned channel, const std::string& utf8Name);
int RemovePreset(int connectionId, unsigned channel, const std::string& utf8Name);

} // namespace ptz

#include <QString>

namespace ptz {

// A preset name from the engine's UTF-8: an incomplete character at the end (the engine cut
// the text at its buffer) is dropped, and the name keeps at most 511 characters, never
// splitting a character.
QString PresetNameFromUtf8(const std::string& utf8);
inline constexpr int kMaxPresetNameChars = 511;

} // namespace ptz
