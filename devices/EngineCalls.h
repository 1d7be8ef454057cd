#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <cstdint>

#include <string>
#include <thread>

class CBaseCallback;

// The device classes' calls of the streaming engine, each through a local handle bound to the
// given id (the engine keeps no handle objects). Any thread; all but CreateSite return promptly.
namespace engine {

struct ConnectArgs {
    QString host;
    int port = 0;
    QString user;
    QString password;
    int siteType = 0; // plugin code of a camera, site type of an NVR
    int stream = 1;
};

// Cr_Si on the process's monitor id. Host, user name and password go into 32-byte fields (cut
// at a character boundary, never overflowing). Returns the connection id or a negative error,
// which is also stored in error. Blocks for as long as connecting takes.
int CreateSite(const ConnectArgs& args, int& error);
bool DeleteSite(int id);
// Ends the CreateSite calls in progress on that thread at once (they fail): a real camera's
// exchange, the look for a device that is not there, a slow device's connect. Any thread; never
// waits.
void AbortConnectsOn(std::thread::id thread);

// A direct camera: S_ON_DDCH_ONE (0, 1) and Play of the empty channel text.
bool PlayDirect(int id);
void StopDirect(int id);
// Play / Stop of a channel list on an NVR connection (VyraSite_Client handle).
bool PlayChannels(int id, const std::string& channels);
bool StopChannels(int id, const std::string& channels);
unsigned PTZBits(int id);
bool IsPTZDome(int id);
bool SetStreamChange(int id, const std::string& channel, int stream);
bool EnableStreamFromRecord(int id, const std::string& channel);
bool SetChannelAudioState(int id, const std::string& channel, int state);
bool SetChannelAudioVolume(int id, const std::string& channel, int volume);

struct PanoramaInfo {
    bool present = false;
    int sdkType = 0;
    int cameraPosition = 0;
    int displayType = 0;
    int lensType = 0;
};
bool GetPanoramaInfo(int id, int channel, PanoramaInfo& out);
bool SetEnableDiagnose(int id, bool enable, unsigned long value);
// One keep-alive exchange of a live or maker's NVR (a fresh 102400-byte answer buffer).
bool SendAliveMessage(int id);
// S_ON_DDCH_ONE (0, 1) and KeepAlive of a second-family playback connection.
bool PlaybackKeepAlive(int id);

// Record questions of a playback connection (VyraSite_RMS). The engine's answer is copied at
// once, exactly the length it gives, so nothing keeps its buffer; false (out empty) when it
// says no or hands back no text.
bool GetMonthRecordInfo(int id, int year, int month, QByteArray& out);
bool GetRecordInfo(int id, int year, int month, int day, QByteArray& out); // day "%d/%d/%d"
bool GetRecordFile(int id, QByteArray& out);
bool GetExportRecordFile(int id, QByteArray& out);
// One recorded picture as a checked copy: 24-bit bottom-up rows of w x 3 bytes, 1..5000 a
// side; a null image for any other answer.
QImage GetPreRowImage(int id, const QString& siteName, const QString& mac, const char* typeText,
    int64_t time, const QString& siteText);
// The picture of an engine's bitmap information and rows, checked as above (null otherwise).
QImage RowImage(
    const unsigned char* pixels, int width, int height, int bitCount, uint32_t sizeImage);

} // namespace engine
