/*
 * Reads what a camera offers in its two streams into a CameraProbeInfo and carries that into the
 * camera object. The facts come from two CGI requests or, for a connected ONVIF camera, from its
 * media profiles. The flags hasSystemInfo and hasChannels tell which half was filled, and the
 * copying steps go by them rather than by a result code. ApplyCameraProbeInfo overwrites both
 * streams, while CompleteStoredCameraStreams fills only a stream about which nothing is known.
 */
#include "devicemgmt/CameraInfoProbe.h"

#include "devicemgmt/HttpGet.h"
#include "devices/SiteInfo.h"
#include "platform/core/Text.h"
#include "sdk/vyrasite/VyraOnvif.h"

#include <string>

namespace vyra {

int ProbeCameraInfo(const QString& address, int port, const QString& user, const QString& password,
    CameraProbeInfo* info, uint32_t timeoutMs, const CameraGetFunction& get)
{
    const CameraGetFunction request = get ? get : CameraGetFunction(HttpGet);
    QString reply;
    int result = request(
        user, password, CameraCgiUrl(false, address, port, CameraCgi::System), timeoutMs, reply);
    bool https = false;
    // Any failure leads here, a refused login as well as a timeout, and the same port is used
    // again. A camera that does not answer can thus cost three waits: about 6 seconds with the
    // default of 2000 ms.
    if (result != HTTP_RESULT_OK) {
        // From here on the camera is spoken to over https, whatever this answer.
        https = true;
        result = request(
            user, password, CameraCgiUrl(true, address, port, CameraCgi::System), timeoutMs, reply);
    }
    if (result == HTTP_RESULT_OK) {
        info->hasSystemInfo = true;
        info->mac = CameraReplyValue(reply, QStringLiteral("macAddress="));
        info->productName = CameraReplyValue(reply, QStringLiteral("productName="));
    }

    QString channels;
    result = request(user, password, CameraCgiUrl(https, address, port, CameraCgi::Channels),
        timeoutMs, channels);
    // Set before the result is looked at, so the scheme is known even when this request failed.
    info->usedHttps = https;
    // The system information may have been read although an error is returned here, so a caller
    // has to look at the flags too.
    if (result != HTTP_RESULT_OK)
        return result;
    info->hasChannels = true;
    for (int i = 0; i < 2; ++i) {
        // The camera counts from 1 and the arrays from 0: i = 1 reads keys such as
        // "CH2.video.enabled=" into index 1.
        const QString ch = QStringLiteral("CH%1.").arg(i + 1);
        auto value
            = [&](const char* key) { return CameraReplyValue(channels, ch + QLatin1String(key)); };
        // The name is set before the test below, so a switched-off second stream ends with the
        // name "Stream2", no codec and the size 0 x 0. A reply that lacks the enabled key does not
        // count as switched off.
        info->streamName[i] = i == 0 ? QStringLiteral("Stream1") : QStringLiteral("Stream2");
        // A second stream the camera has switched off is not offered: nothing would play it.
        if (i == 1 && value("video.enabled=").trimmed() == QLatin1String("0"))
            continue;
        info->videoCodec[i] = value("video.format.codecType=");
        info->width[i] = AtoI(value("video.format.resolutionWidth="));
        info->height[i] = AtoI(value("video.format.resolutionHeight="));
        info->audioCodec[i] = value("audio.format.codecType=");
    }
    return result;
}

void ApplyCameraProbeInfo(CSiteInfo& camera, const CameraProbeInfo& info)
{
    if (info.hasSystemInfo) {
        camera.SetMAC(info.mac);
        camera.SetProductName(info.productName);
        camera.SetCameraName(camera.GetName());
    }
    if (info.hasChannels) {
        // Both indexes are written, so a stream that gave no details replaces the camera's earlier
        // codec and size with empty text and 0.
        for (int s = 0; s < 2; ++s) {
            camera.SetStreamName(s, info.streamName[s]);
            camera.SetVideoCodec(s, info.videoCodec[s]);
            camera.SetResolution(s, info.width[s], info.height[s]);
            camera.SetAudioCodec(s, info.audioCodec[s]);
        }
    }
}

void ReadOnvifStreamProfiles(int connectionId, CameraProbeInfo& info)
{
    for (int s = 0; s < 2; ++s) {
        std::string codec;
        int width = 0, height = 0;
        // A profile that can't be read leaves its index untouched, and the other one is still
        // tried.
        if (!VyraOnvif_GetStreamProfile(connectionId, s, codec, width, height))
            continue;
        info.hasChannels = true;
        info.streamName[s] = QStringLiteral("Stream%1").arg(s + 1);
        info.videoCodec[s] = QString::fromStdString(codec);
        info.width[s] = width;
        info.height[s] = height;
    }
}

namespace {

bool StreamKnown(const CSiteInfo& camera, int stream)
{
    // One known detail is enough: a stream with just an audio codec or just a width counts as
    // known.
    int width = 0, height = 0;
    camera.GetResolution(stream, width, height);
    return !camera.GetVideoCodec(stream).isEmpty() || !camera.GetAudioCodec(stream).isEmpty()
        || width != 0 || height != 0;
}

} // namespace

void CompleteStoredCameraStreams(
    CSiteInfo& camera, uint32_t timeoutMs, const CameraGetFunction& get)
{
    // A channel of an NVR has a parent and is left out, as is a camera that is not connected.
    if (camera.GetType() != CDevice::TypeCamera || camera.GetParent() || !camera.IsConnected())
        return;
    // When both streams are known the camera is not asked, which spares the caller the wait.
    const bool known[2] = { StreamKnown(camera, 0), StreamKnown(camera, 1) };
    if (known[0] && known[1])
        return;
    CameraProbeInfo info;
    if (camera.GetPluginName() == QLatin1String("ONVIF"))
        ReadOnvifStreamProfiles(camera.GetConnectionID(), info);
    else
        ProbeCameraInfo(camera.GetIP(), camera.GetPort(0).toInt(), camera.GetUsername(),
            camera.GetPassword(), &info, timeoutMs, get);
    if (!info.hasChannels)
        return;
    for (int s = 0; s < 2; ++s) {
        // An answer with neither a codec nor a width is no gain and is not copied. With stream 1
        // known and stream 2 switched off in the camera, nothing is written.
        if (known[s] || (info.videoCodec[s].isEmpty() && info.width[s] == 0))
            continue;
        camera.SetStreamName(s, info.streamName[s]);
        camera.SetVideoCodec(s, info.videoCodec[s]);
        camera.SetResolution(s, info.width[s], info.height[s]);
        camera.SetAudioCodec(s, info.audioCodec[s]);
    }
}

} // namespace vyra
