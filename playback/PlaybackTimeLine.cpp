#include "playback/PlaybackTimeLine.h"

#include "devices/DeviceManager.h"
#include "devices/NVSInfo.h"
#include "devices/PlaybackState.h"
#include "devices/SiteInfo.h"

#include <QStringList>

#include <algorithm>
#include <cstddef>
#include <iterator>

CPlaybackTimeLine::CPlaybackTimeLine(CDeviceManager* devices)
    : m_devices(devices)
{
}

void CPlaybackTimeLine::SetDevice(const QString& key, int64_t start, int64_t end)
{
    m_key = key;
    m_start = start;
    m_end = end;
    m_stopped = false;
    m_ready = false;
}

CNVSInfo* CPlaybackTimeLine::Device() const
{
    CDevice* device = nullptr;
    if (m_key.isEmpty() || !m_devices || !m_devices->FindDevice(m_key, device) || !device
        || device->GetType() != CDevice::TypeNVR)
        return nullptr;
    return static_cast<CNVSInfo*>(device);
}

bool CPlaybackTimeLine::Prepare()
{
    CNVSInfo* device = Device();
    m_adapter.SetNVR(device && device->GetNVRFamily() == 4 ? 1 : 0, device);
    m_ready = device != nullptr;
    return m_ready;
}

QString CPlaybackTimeLine::ChannelText() const
{
    QStringList list;
    if (CNVSInfo* device = Device()) {
        // The channels the opened playback added; the NVR's copied list is not played.
        const auto channelList = device->Channels(); // held: a republish may free it
        for (const auto& channel : *channelList)
            if (channel->GetNVRChannelNumber() == -1)
                list << QString::number(list.size());
    }
    return list.isEmpty() ? QStringLiteral("0") : list.join(QLatin1Char('&'));
}

void CPlaybackTimeLine::SetState(int state, int rate, int speed)
{
    g_nPlayState = state;
    g_nPlayRate = rate;
    g_nShownPlayState = state;
    g_nShownSpeed = speed;
}

int CPlaybackTimeLine::NextRate(int rate, int step)
{
    static constexpr int kLadder[] = { -6, -5, -4, -3, -2, -1, 1, 2, 3, 4, 5, 6 };
    const int* at = std::find(std::begin(kLadder), std::end(kLadder), rate);
    if (at == std::end(kLadder))
        at = std::find(std::begin(kLadder), std::end(kLadder), 1);
    const auto index
        = std::clamp<std::ptrdiff_t>((at - std::begin(kLadder)) + step, 0, std::size(kLadder) - 1);
    return kLadder[index];
}

bool CPlaybackTimeLine::Play()
{
    if (!Prepare())
        return false;
    if (m_stopped) {
        m_stopped = false;
        const bool played = SeekToStartAndPlay(m_key);
        // The second family's play leaves the record as it was.
        SetState(1, 1, 1);
        return played;
    }
    const QString channels = ChannelText();
    if (g_nPlayState == 2)
        m_adapter.Resume(channels);
    else if (g_nPlayState == 1)
        return true;
    return m_adapter.ChangePlayRate(channels, 1);
}

bool CPlaybackTimeLine::Pause()
{
    if (!Prepare() || m_stopped)
        return false;
    if (g_nPlayState == 2)
        return Play();
    const QString channels = ChannelText();
    // The second family pauses through the adapter only from plain play; from a fast play the
    // engine's pause switch is sent directly (Resume is that switch for both families).
    const bool paused = m_adapter.GetFamily() == 1 && g_nPlayState != 1 ? m_adapter.Resume(channels)
                                                                        : m_adapter.Pause(channels);
    SetState(2, g_nPlayRate, 0);
    return paused;
}

bool CPlaybackTimeLine::Stop()
{
    if (!Prepare())
        return false;
    const QString channels = ChannelText();
    const bool sought = m_adapter.Seek(channels, 0);
    // A seek plays on: one pause switch holds the picture at the start.
    m_adapter.Resume(channels);
    SetState(0, 0, 0);
    m_stopped = true;
    return sought;
}

bool CPlaybackTimeLine::StepRate(int step)
{
    if (!Prepare())
        return false;
    const int from = (g_nPlayState == 0 || g_nPlayState == 2 || m_stopped) ? 1 : g_nPlayRate.load();
    const int rate = NextRate(from, step);
    if (m_stopped) {
        m_stopped = false;
        SeekToStartAndPlay(m_key);
    } else if (g_nPlayState == 2) {
        m_adapter.Resume(ChannelText());
    }
    return m_adapter.ChangePlayRate(ChannelText(), rate);
}

bool CPlaybackTimeLine::SeekTo(int64_t time)
{
    if (!Prepare())
        return false;
    const int64_t offset = std::clamp<int64_t>(time - m_start, 0, SpanSeconds());
    const bool sought = m_adapter.Seek(ChannelText(), int(offset));
    // Playback goes on from the new place, as the second family's seek records it.
    if (m_stopped || g_nPlayState == 0 || g_nPlayState == 2)
        SetState(1, 1, 1);
    m_stopped = false;
    return sought;
}

int64_t CPlaybackTimeLine::CurrentTime()
{
    if (!m_ready && !Prepare())
        return 0;
    if (!Device()) {
        m_ready = false;
        return 0;
    }
    return m_adapter.GetCurrentTime(0);
}
