// CSiteInfo: a channel of the second NVR family, read from the NVR's "key=value" texts.
#include "devices/SiteInfo.h"

#include "platform/core/Text.h"

#include <set>

// --- Second-family NVR texts ----------------------------------------------------------------

namespace {

// Turns two of the NVR's texts into state of this camera: one parser fills a channel's names,
// address, codecs and sizes from pieces parted by "##", the other reads the stream status from
// lines. Both first build the exact keys of channel n, so n = 3 looks for "IPCamName_03", and then
// compare each piece with them; pieces of other channels match nothing and are passed over. The
// pieces go through a std::set, so they are visited in sorted order, not in the order of the text,
// and identical ones count once. Values that belong together are therefore collected in the loop
// and applied after it.
QString NumberedKey(const char* pattern, int n)
{
    // The pattern must hold exactly one int conversion. %02d is a minimum width: 7 becomes "07",
    // while 100 stays "100".
    return QString::asprintf(pattern, n);
}

} // namespace

bool CSiteInfo::LoadKestChannelInfo(const QString& text, int n)
{
    const QStringList parts = text.split(QStringLiteral("##"));
    // If a key comes twice with different values, the piece that sorts last wins: of
    // "Res_Width_01=1280" and "Res_Width_01=640" the second is applied last, as '6' sorts after
    // '1'.
    const std::set<QString> entries(parts.begin(), parts.end());
    bool result = true;
    int w1 = 0, h1 = 0, w2 = 0, h2 = 0;
    const QString kName = NumberedKey("IPCamName_%02d", n);
    const QString kModel = NumberedKey("IPCamModel_%02d", n);
    const QString kVendor = NumberedKey("IPCamVendor_%02d", n);
    const QString kUser = NumberedKey("Username_%02d", n);
    const QString kPassword = NumberedKey("Password_%02d", n);
    const QString kW1 = NumberedKey("Res_Width_%02d", n);
    const QString kH1 = NumberedKey("Res_Height_%02d", n);
    const QString kW2 = NumberedKey("Res_Width2_%02d", n);
    const QString kH2 = NumberedKey("Res_Height2_%02d", n);
    const QString kPTZ = NumberedKey("PTZEnable_%02d", n);
    const QString kURL = NumberedKey("URL_%02d", n);
    const QString kURL2 = NumberedKey("URL2_%02d", n);
    const QString kVideo = NumberedKey("VideoCodec_%02d", n);
    const QString kAudio = NumberedKey("AudioCodec_%02d", n);
    const QString kVideo2 = NumberedKey("VideoCodec2_%02d", n);
    const QString kHttp = NumberedKey("LighttpdPort_%02d", n);
    const QString kIO = NumberedKey("IOEnable_%02d", n);

    for (const QString& entry : entries) {
        // Only the first '=' parts key from value, so a value such as "a=b" stays whole. A piece
        // without '=' is all key, with an empty value.
        const int eq = entry.indexOf(QLatin1Char('='));
        const QString key = eq >= 0 ? entry.left(eq) : entry;
        const QString value = eq >= 0 ? entry.mid(eq + 1) : QString();
        if (key == kName) {
            // An empty name fails the result but keeps the former name, and the other entries are
            // still applied. A text with no name entry at all does not fail.
            if (value.isEmpty())
                result = false;
            else
                SetName(value);
        } else if (key == kModel) {
            SetModelName(value);
        } else if (key == kVendor) {
            SetProductName(value);
        } else if (key == kUser) {
            SetUsername(value);
        } else if (key == kPassword) {
            SetPassword(value);
        } else if (key == kW1) {
            w1 = vyra::AtoI(value);
        } else if (key == kH1) {
            h1 = vyra::AtoI(value);
        } else if (key == kW2) {
            w2 = vyra::AtoI(value);
        } else if (key == kH2) {
            h2 = vyra::AtoI(value);
        } else if (key == kPTZ) {
            // Any value but "0" turns PTZ on and adds the bits 4 and 8 to the capabilities, so 1
            // becomes 13. "0" clears the flag alone and leaves the bits.
            if (value == QLatin1String("0")) {
                m_bPTZ = false;
            } else {
                m_nPTZCap = m_nPTZCap.load() | 4 | 8;
                m_bPTZ = true;
            }
        } else if (key == kURL) {
            // The value has the form host@port/path. Without '@' it is all address, and port 0
            // keeps its former value.
            const int at = value.indexOf(QLatin1Char('@'));
            SetIP(at >= 0 ? value.left(at) : value);
            if (at >= 0) {
                const int slash = value.indexOf(QLatin1Char('/'), at + 1);
                // In "cam@554/live" the '@' is at 3 and the '/' at 7, so 7 - 3 - 1 = 3 characters
                // are taken: "554".
                SetPort(slash >= 0 ? value.mid(at + 1, slash - at - 1) : value.mid(at + 1), 0);
            }
        } else if (key == kURL2) {
            // The second URL begins with its port and has no address part: "555/low" gives "555"
            // for port 1.
            const int slash = value.indexOf(QLatin1Char('/'));
            SetPort(slash >= 0 ? value.left(slash) : value, 1);
        } else if (key == kVideo) {
            SetVideoCodec(0, value);
        } else if (key == kAudio) {
            SetAudioCodec(0, value);
        } else if (key == kVideo2) {
            SetVideoCodec(1, value);
        } else if (key == kHttp) {
            m_nHttpPort = vyra::AtoI(value);
        } else if (key == kIO) {
            m_nIOEnable = vyra::AtoI(value);
        }
    }

    // The keys and the ID count from 1, the index from 0: n = 1 gives index 0 and ID "1".
    m_nChannelIndex = n - 1;
    // The NVR addresses this channel by its number in engine calls; a channel without one
    // would address engine channel -1.
    m_nNVRChannelNumber = n - 1;
    SetID(QString::number(n));
    // The sizes must be stored before HasSecondStream is asked, because it looks at the second
    // stream's width and height. Sizes missing from the text are stored as 0.
    SetResolution(0, w1, h1);
    SetResolution(1, w2, h2);
    if (!HasSecondStream()) {
        m_bAutoSwitch = false;
        m_nStreamIndex = 0;
        m_nWallStreamIndex = 0;
    } else {
        // The smaller stream is shown.
        const int index = qint64(w1) * h1 < qint64(w2) * h2 ? 0 : 1;
        // With 1920x1080 and 640x360 the test 2073600 < 230400 fails, so the index is 1. Equal
        // areas also give 1, as does a second stream known only by its codec, whose area is 0.
        m_nStreamIndex = index;
        m_nWallStreamIndex = index;
    }
    return result;
}

bool CSiteInfo::ParseStreamStatus(const QString& text, int n)
{
    const QStringList parts = text.split(QLatin1Char('\n'));
    const std::set<QString> lines(parts.begin(), parts.end());
    const QString kConnected = NumberedKey("camera.camera%02d.streamstatus.connected", n);
    const QString kRecording = NumberedKey("camera.camera%02d.streamstatus.recording", n);
    bool result = true;
    for (const QString& line : lines) {
        const int eq = line.indexOf(QLatin1Char('='));
        const QString key = eq >= 0 ? line.left(eq) : line;
        const QString value = eq >= 0 ? line.mid(eq + 1) : QString();
        if (key == kConnected) {
            // Only a zero acts here. A nonzero value does not restore a connection that was marked
            // lost.
            if (vyra::AtoI(value) == 0) {
                m_nConnectionID = -1;
                SetConnectionLost(true);
            }
        } else if (key == kRecording) {
            // The value itself is not kept; an empty one fails the result, a missing line does
            // not.
            if (value.isEmpty())
                result = false;
        }
    }
    return result;
}
