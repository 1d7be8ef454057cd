#pragma once

// The camera information probe: asks one of the maker's cameras for its MAC address, product
// name and the codecs and resolutions of its two streams through the system and channel CGIs.
// The add dialog runs it for a camera it has just added and copies what was read into the
// camera (CDevice::SetMAC, CSiteInfo::SetProductName, SetCameraName with the device's name,
// SetStreamName, SetVideoCodec, SetResolution, SetAudioCodec); what was not read stays as it was.

#include <QString>

#include <cstdint>
#include <functional>

class CSiteInfo;

namespace vyra {

struct CameraProbeInfo {
    // Filled when the system-information request succeeded.
    bool hasSystemInfo = false;
    QString mac; // "macAddress="
    QString productName; // "productName="

    // Filled when the channel-settings request succeeded; index 0 is stream "Stream1".
    bool hasChannels = false;
    QString streamName[2];
    QString videoCodec[2]; // "CH%d.video.format.codecType="
    int width[2] = { 0, 0 }; // "CH%d.video.format.resolutionWidth=", leading decimal number
    int height[2] = { 0, 0 }; // "CH%d.video.format.resolutionHeight="
    QString audioCodec[2]; // "CH%d.audio.format.codecType="

    bool usedHttps = false; // the channel settings were asked over https
};

// The request function: HttpGet or a stand-in for tests.
using CameraGetFunction = std::function<int(const QString& user, const QString& password,
    const QString& url, uint32_t timeoutMs, QString& response)>;

// Runs the probe: system information over http, again over https when that failed, then the
// channel settings over the scheme that the system information ended on. Every request waits
// up to timeoutMs. A failed step only leaves its part of info unset. Returns the result code of
// the channel-settings request (see HttpGet). Blocks the calling thread for every request.
int ProbeCameraInfo(const QString& address, int port, const QString& user, const QString& password,
    CameraProbeInfo* info, uint32_t timeoutMs = 2000, const CameraGetFunction& get = {});

// Copies what the probe read into the camera, as an added camera gets it: MAC, product name and
// the camera name (the device's name) when the system information was read; the two streams'
// names, codecs, sizes and audio codecs when the channel settings were. What was not read stays.
void ApplyCameraProbeInfo(CSiteInfo& camera, const CameraProbeInfo& info);

// The first two media profiles of a connected ONVIF camera (its connection id), as the probe's
// stream part: names, codecs and sizes; hasChannels when one was read. Never waits.
void ReadOnvifStreamProfiles(int connectionId, CameraProbeInfo& info);

// A connected camera of the device list read from the settings, which keep the details of the
// stream in use only: the stream whose codec and size are unknown is asked of the camera again,
// as Add Camera asks them (the profiles of an ONVIF camera, the channel CGI of another), so that
// a camera with two streams keeps offering both. A stream already known keeps what was read,
// and nothing else of the camera changes. Blocks the calling thread for the camera's answers.
void CompleteStoredCameraStreams(
    CSiteInfo& camera, uint32_t timeoutMs = 2000, const CameraGetFunction& get = {});

} // namespace vyra
