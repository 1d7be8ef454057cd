/*
 * Turns requests of the device code into streaming engine calls. A typical function builds a local
 * engine handle, binds it to the given id with Object and makes one call, so no handle state is
 * carried from one call to the next. CreateSite returns a connection id, which calls such as
 * PlayDirect take until DeleteSite releases it. Record answers pass through CopyAnswer and
 * pictures through RowImage; both check what the engine gave and copy it out of the engine's
 * buffer.
 */
#include "devices/EngineCalls.h"

#include "devices/FrameState.h"

#include "platform/core/Text.h"
#include "platform/core/Waits.h"

#include "sdk/vyrasite/vyrasite.h"

#include <thread>
#include <vector>

namespace engine {

int CreateSite(const ConnectArgs& args, int& error)
{
    // The engine takes these texts in fixed 32-byte fields.
    char host[32] = {};
    char user[32] = {};
    char password[32] = {};
    vyra::CopyToField(host, sizeof host, args.host);
    vyra::CopyToField(user, sizeof user, args.user);
    vyra::CopyToField(password, sizeof password, args.password);
    VyraMonitor monitor;
    // The monitor id is -1 until the main window has set it, so connecting relies on SetMonitorID
    // having run first.
    monitor.Object(CFrameState::MonitorID());
    const int id = monitor.Cr_Si(host, args.port, user, password, error, nullptr, args.siteType,
        args.stream, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr, nullptr, 1, false);
    // Scrub the copy of the password on the stack.
    volatile char* p = password;
    // Writing through a volatile pointer keeps the compiler from dropping these stores to an array
    // that is about to go out of scope. The caller's args.password is not touched.
    for (size_t i = 0; i < sizeof password; ++i)
        p[i] = 0;
    return id;
}

void AbortConnectsOn(std::thread::id thread)
{
    // A connect in progress is named by its thread because its id is known only once Cr_Si
    // returns.
    VyraMonitor_AbortConnectsOn(thread);
}

bool DeleteSite(int id)
{
    VyraMonitor monitor;
    monitor.Object(CFrameState::MonitorID());
    if (!vyra::IsUiThread())
        return monitor.De_Si(id);
    // De_Si waits for the connection's running callbacks, which may be waiting to send a
    // command to this thread: release on a helper thread while this one keeps running them.
    bool result = false;
    // The lambda writes result and uses monitor by reference, so the helper must have finished
    // before this function reads result or returns.
    std::thread helper([&] { result = monitor.De_Si(id); });
    vyra::WaitForThread(helper);
    return result;
}

bool PlayDirect(int id)
{
    VyraSite site;
    site.Object(id);
    site.S_ON_DDCH_ONE(0, 1);
    return site.Play("", nullptr, nullptr);
}

void StopDirect(int id)
{
    VyraSite site;
    site.Object(id);
    // Mirrors PlayDirect: the same channel 0 is given 0 instead of 1, ahead of the Stop.
    site.S_ON_DDCH_ONE(0, 0);
    site.Stop("");
}

bool PlayChannels(int id, const std::string& channels)
{
    VyraSite_Client client;
    client.Object(id);
    return client.Play(channels.c_str(), nullptr, nullptr);
}

bool StopChannels(int id, const std::string& channels)
{
    VyraSite_Client client;
    client.Object(id);
    return client.Stop(channels.c_str());
}

unsigned PTZBits(int id)
{
    VyraSite site;
    site.Object(id);
    return site.GetPTZBitSet();
}

bool IsPTZDome(int id)
{
    VyraSite site;
    site.Object(id);
    return site.IsPTZ_Dome(0);
}

bool SetStreamChange(int id, const std::string& channel, int stream)
{
    VyraSite_Client client;
    client.Object(id);
    return client.SetStreamChg(channel.c_str(), stream);
}

bool EnableStreamFromRecord(int id, const std::string& channel)
{
    VyraSite_Client client;
    client.Object(id);
    return client.EnableStreamFromRecord(channel.c_str());
}

bool SetChannelAudioState(int id, const std::string& channel, int state)
{
    VyraSite_Client client;
    client.Object(id);
    return client.SetChAudioState(channel.c_str(), state);
}

bool SetChannelAudioVolume(int id, const std::string& channel, int volume)
{
    VyraSite_Client client;
    client.Object(id);
    return client.SetChAudioVolume(channel.c_str(), volume);
}

bool GetPanoramaInfo(int id, int channel, PanoramaInfo& out)
{
    VyraSite_Client client;
    client.Object(id);
    // The engine writes straight into the caller's struct, which is not reset here, so the fields
    // mean something only when this returns true.
    return client.GetPanoramaInfo(
        channel, &out.present, &out.sdkType, &out.cameraPosition, &out.displayType, &out.lensType);
}

bool SetEnableDiagnose(int id, bool enable, unsigned long value)
{
    VyraSite_Client client;
    client.Object(id);
    return client.SetEnableDiagnose(enable, value);
}

bool SendAliveMessage(int id)
{
    // Each call has its own buffer, so keep-alives on several threads never share one. The
    // answer's bytes are discarded; only success is reported.
    std::vector<char> buffer(VYRA_ALIVE_BUFFER_SIZE);
    VyraSite_Client client;
    client.Object(id);
    return client.SendAliveMessage(buffer.data());
}

bool PlaybackKeepAlive(int id)
{
    VyraSite_RMS rms;
    rms.Object(id);
    rms.S_ON_DDCH_ONE(0, 1);
    return rms.KeepAlive();
}

} // namespace engine

namespace engine {

namespace {

bool CopyAnswer(bool ok, const char* text, int length, QByteArray& out)
{
    // Cleared first, so a failed question never leaves an earlier answer in out.
    out.clear();
    if (!ok || !text || length <= 0)
        return false;
    // The explicit length means the text needs no terminating zero and may contain zero bytes.
    out = QByteArray(text, length);
    return true;
}

} // namespace

bool GetMonthRecordInfo(int id, int year, int month, QByteArray& out)
{
    VyraSite_RMS rms;
    rms.Object(id);
    char* text = nullptr;
    int length = 0;
    const bool ok = rms.GetMonthRecordInfo(year, month, &text, &length);
    return CopyAnswer(ok, text, length, out);
}

bool GetRecordInfo(int id, int year, int month, int day, QByteArray& out)
{
    VyraSite_RMS rms;
    rms.Object(id);
    char* text = nullptr;
    int length = 0;
    // Month and day are not padded: 2024, 3, 5 gives "2024/3/5".
    const std::string dayText
        = std::to_string(year) + '/' + std::to_string(month) + '/' + std::to_string(day);
    const bool ok = rms.GetRecordInfo(dayText.c_str(), &text, &length);
    return CopyAnswer(ok, text, length, out);
}

bool GetRecordFile(int id, QByteArray& out)
{
    VyraSite_RMS rms;
    rms.Object(id);
    char* text = nullptr;
    int length = 0;
    const bool ok = rms.GetRecordFile(&text, &length);
    return CopyAnswer(ok, text, length, out);
}

bool GetExportRecordFile(int id, QByteArray& out)
{
    VyraSite_RMS rms;
    rms.Object(id);
    char* text = nullptr;
    int length = 0;
    const bool ok = rms.GetExportRecordFile(&text, &length, 0);
    return CopyAnswer(ok, text, length, out);
}

QImage RowImage(
    const unsigned char* pixels, int width, int height, int bitCount, uint32_t sizeImage)
{
    constexpr int kMaxSide = 5000;
    // The size must match tightly packed rows exactly. A 5 x 2 picture needs 5 * 2 * 3 = 30 bytes;
    // with rows padded to 16 bytes it would report 32 and be refused. Negative heights are refused
    // too.
    if (!pixels || bitCount != 24 || width < 1 || width > kMaxSide || height < 1
        || height > kMaxSide || uint64_t(sizeImage) != uint64_t(width) * uint64_t(height) * 3)
        return {};
    const size_t stride = size_t(width) * 3;
    QImage image(width, height, QImage::Format_RGB888);
    for (int y = 0; y < height; ++y) {
        // Source rows run bottom-up: with height 2, y = 0 reads source row 1. Going through
        // scanLine for each row allows for QImage's own row padding.
        const unsigned char* src = pixels + size_t(height - 1 - y) * stride;
        unsigned char* dst = image.scanLine(y);
        for (int x = 0; x < width; ++x) {
            // Swaps the first and third bytes, blue-green-red to red-green-blue: 10, 20, 30
            // becomes 30, 20, 10.
            dst[3 * x] = src[3 * x + 2];
            dst[3 * x + 1] = src[3 * x + 1];
            dst[3 * x + 2] = src[3 * x];
        }
    }
    return image;
}

QImage GetPreRowImage(int id, const QString& siteName, const QString& mac, const char* typeText,
    int64_t time, const QString& siteText)
{
    VyraSite_RMS rms;
    rms.Object(id);
    unsigned char* pixels = nullptr;
    BITMAPINFO bmi {};
    bmi.bmiHeader.biBitCount = 0; // only what the engine writes counts
    // These strings are named so that their c_str pointers stay valid throughout the engine call.
    const std::string name = vyra::ToUtf8(siteName);
    const std::string macText = vyra::ToUtf8(mac);
    const std::string site = vyra::ToUtf8(siteText);
    if (!rms.GetPreRowImage(
            1, name.c_str(), macText.c_str(), typeText, time, &pixels, &bmi, site.c_str()))
        return {};
    // A null pixels or an unfilled header is caught by RowImage even when the engine reported
    // success.
    return RowImage(pixels, bmi.bmiHeader.biWidth, bmi.bmiHeader.biHeight, bmi.bmiHeader.biBitCount,
        bmi.bmiHeader.biSizeImage);
}

} // namespace engine
