/*
 * Plays recordings from one of the maker's NVRs and holds playback code that other drivers can
 * call with their own connection. After Connect, SetTimeStamp passes recordings to the engine and
 * collects their slots under m_playListLock; Play then hands the joined list to OpenPlayList,
 * which starts the engine and adds a channel for each slot it describes. Speed changes, pausing
 * and playing a channel write the play state record as well as calling the engine. Each engine
 * call goes through a short-lived wrapper object that is first given the connection id.
 */
#include "devices/MollNVRPB.h"

#include "devices/DeviceManager.h"
#include "devices/EngineCalls.h"
#include "devices/FrameState.h"
#include "devices/PlaybackState.h"
#include "devices/SiteInfo.h"

#include "platform/core/Text.h"

#include "sdk/vyrasite/vyrasite.h"

// Process-wide play state, atomic so that threads can read and write it without a lock. The code
// here writes states 0 for rate 0, 1 for normal play, 2 for pause, 3 for faster rates and 4 for
// negative rates.
std::atomic<int> g_nPlayState { 0 };
std::atomic<int> g_nPlayRate { 0 };
std::atomic<int> g_nShownPlayState { 0 };
std::atomic<int> g_nShownSpeed { 0 };

CMollNVRPB::CMollNVRPB(CDevice* parent)
    : CNVSInfo(parent)
{
    SetPluginName(QStringLiteral("MollNVRPB"));
}

CMollNVRPB::~CMollNVRPB()
{
    // Threads stop first, then the connection closes, and the channels go last.
    StopThreads();
    // The engine would otherwise go on calling this deleted callback object.
    if (IsConnected())
        Disconnect(false);
    DeleteAllChannels();
}

bool CMollNVRPB::Connect(int)
{
    const int id = OpenSite(VYRA_SITE_MOLL_PLAYBACK, 1095, static_cast<CPNVRCallback*>(this));
    if (id < 0)
        return false;
    StartKeepAlive();
    return true;
}

// The wait flag is ignored and the thread is joined in either case, so DisconnectFor and the
// destructor get the same full release. Returns false when there was nothing to close.
bool CMollNVRPB::Disconnect(bool)
{
    if (!IsConnected())
        return false;
    SetReportDisconnect(false);
    // The keep-alive thread must not outlive the connection (nor the object).
    JoinKeepAlive();
    engine::DeleteSite(GetConnectionID());
    SetConnectionID(-1);
    return true;
}

// Static and handed the NVR, so a driver that does not derive from this class can use it too. It
// writes fail only on failure, so the caller must preset the code. A failure after Play was
// accepted leaves the connection open.
bool CMollNVRPB::OpenPlayList(
    CNVSInfo* nvr, const QStringList& playList, bool addChannels, int* fail)
{
    const int id = nvr->GetConnectionID();
    if (id < 0) {
        if (fail)
            *fail = 1;
        return false;
    }
    VyraSite_RMS rms;
    rms.Object(id);
    rms.S_ON_DDCH_ONE(0, 1);
    if (!rms.Play(vyra::ToUtf8(playList.join(QLatin1Char('&'))).c_str(), nullptr, nullptr)) {
        if (fail)
            *fail = 2;
        return false;
    }
    // The engine's count is capped at kMaxChannels, and the check below catches zero as well as
    // negative answers. The count is known only once Play has succeeded.
    const int n = std::min(rms.MaxChannels(), kMaxChannels);
    if (n <= 0) {
        if (fail)
            *fail = 3;
        return false;
    }
    // Even without adding channels the caller learns whether there is something to play, because
    // this comes after the count check.
    if (!addChannels)
        return true;
    for (int j = 0; j < n; ++j) {
        // Cleared for every slot, so no text from the slot before can show through. They must stay
        // arrays, since sizeof below gives FromField their full length.
        char name[512] = {};
        char second[64] = {};
        int value = 0;
        // A slot without information is skipped but keeps its number: if slot 1 of 3 fails, the
        // channels get indexes 0 and 2. The index therefore matches the engine's slot, not the
        // position in the channel list.
        if (!rms.GetPlayChInfo(QByteArray::number(j).constData(), name, second, &value))
            continue;
        QString channelId;
        CSiteInfo* channel = nvr->AddChannel(vyra::FromField(name, sizeof name), channelId);
        channel->SwitchToNVRMode(id);
        channel->SetChannelIndex(j);
        // The recorded site: the deny-list answers for the channel by that site's key.
        channel->SetSourceSiteID(vyra::FromField(second, sizeof second));
        channel->SetPlaying(true);
    }
    return true;
}

bool CMollNVRPB::Play()
{
    return OpenPlayList(this, GetPlayList(), true);
}

bool CMollNVRPB::Stop()
{
    if (!IsConnected())
        return false;
    VyraSite_RMS rms;
    rms.Object(GetConnectionID());
    rms.S_ON_DDCH_ONE(0, 0);
    rms.Stop("");
    return true;
}

bool CMollNVRPB::KeepAlive(const QString&)
{
    if (!IsConnected())
        return false;
    return engine::SendAliveMessage(GetConnectionID());
}

bool CMollNVRPB::SetTimeStamp(const QString& slot, const QString& name, const QString& mac,
    const QString& recordType, int64_t start, int64_t end)
{
    if (!IsConnected())
        return false;
    VyraSite_RMS rms;
    rms.Object(GetConnectionID());
    // The UTF-8 temporaries last until the end of this statement, so their pointers serve this
    // call only.
    rms.SetTimeStamp(vyra::ToUtf8(slot).c_str(), vyra::ToUtf8(name).c_str(),
        vyra::ToUtf8(mac).c_str(), vyra::ToUtf8(recordType).c_str(), start, end, std::string(), 0);
    // Taken after the engine call, so the lock covers just the list. Slots keep the order of the
    // calls, which is also the order in which Play joins them.
    std::lock_guard lock(m_playListLock);
    m_playList << slot;
    return true;
}

bool CMollNVRPB::ChangePlayRateOn(
    int connectionId, const QString& channel, int rate, CPlayStateRecord& record)
{
    if (connectionId < 0)
        return false;
    // The rate is recorded as given, even when it is outside the range handled below.
    record.PlayRate() = rate;
    // Translates the rate into a state and a speed without sign: 4 gives state 3 at speed 4, and
    // -3 gives state 4 at speed 3. A rate such as 8 matches no branch, so both stay -1 and the
    // recorded state and speed are left alone, though the engine still gets the rate.
    int speed = -1, state = -1;
    if (rate == 0) {
        speed = 0;
        state = 0;
    } else if (rate == 1) {
        speed = 1;
        state = 1;
    } else if (rate >= 2 && rate <= 6) {
        speed = rate;
        state = 3;
    } else if (rate <= -1 && rate >= -6) {
        speed = -rate;
        state = 4;
    }
    if (state >= 0) {
        record.PlayState() = state;
        record.ShownPlayState() = state;
        record.ShownSpeed() = speed;
    }
    VyraSite_RMS rms;
    rms.Object(connectionId);
    return rms.ChangePlayRate(vyra::ToUtf8(channel).c_str(), rate);
}

bool CMollNVRPB::ChangePlayRate(const QString& channel, int rate)
{
    return ChangePlayRateOn(GetConnectionID(), channel, rate, m_playState);
}

bool CMollNVRPB::Pause(const QString& channel)
{
    if (!IsConnected())
        return false;
    VyraSite_RMS rms;
    rms.Object(GetConnectionID());
    const bool answer = rms.Pause(vyra::ToUtf8(channel).c_str());
    // Recorded whatever the engine answered; the answer reaches the caller only as the return
    // value. PlayRate keeps its value, so the rate from before the pause can still be read.
    m_playState.PlayState() = 2;
    m_playState.ShownPlayState() = 2;
    m_playState.ShownSpeed() = 0;
    return answer;
}

bool CMollNVRPB::PlayChannel(const QString& channel)
{
    if (!IsConnected())
        return false;
    VyraSite_RMS rms;
    rms.Object(GetConnectionID());
    const bool answer = rms.Play(vyra::ToUtf8(channel).c_str(), nullptr, nullptr);
    // Playing a channel always records normal speed, so an earlier fast or reverse rate does not
    // linger in the record.
    m_playState.PlayState() = 1;
    m_playState.PlayRate() = 1;
    m_playState.ShownPlayState() = 1;
    m_playState.ShownSpeed() = 1;
    return answer;
}

bool CMollNVRPB::Seek(const QString& channel, int time)
{
    if (!IsConnected())
        return false;
    VyraSite_RMS rms;
    rms.Object(GetConnectionID());
    // The step through uint32_t stops sign extension: a time of -1 is sent as 4294967295, not as
    // the largest 64-bit number.
    return rms.Seek(vyra::ToUtf8(channel).c_str(), uint64_t(uint32_t(time)));
}

// Ignores its arguments and goes by the selected device. c leaves -1 only if that device is found,
// is a camera and the playback view is showing.
void CMollNVRPB::SelectAudioChannel(int, const QString&, int)
{
    int c = -1;
    CDeviceManager* manager = CDeviceManager::Current();
    const QString key = CFrameState::SelectedDeviceKey();
    CDevice* device = nullptr;
    // The order counts: FindDevice fills device before its type is read, and the type is checked
    // before the static_cast, which checks nothing itself.
    if (manager && !key.isEmpty() && manager->FindDevice(key, device)
        && device->GetType() == CDevice::TypeCamera
        && CFrameState::CurrentView() == CFrameState::ViewPlayback)
        c = static_cast<CSiteInfo*>(device)->GetChannelIndex();
    VyraSite_RMS rms;
    rms.Object(GetConnectionID());
    const int n = std::min(rms.MaxChannels(), kMaxChannels);
    // Every channel is set to 2 first, so a channel chosen earlier does not keep state 3 next to
    // the new one.
    for (int i = 0; i < n; ++i)
        rms.SetChAudioState(i, 2);
    rms.SetChAudioState(c, 3);
}

bool CMollNVRPB::GetRecordFileOn(int connectionId, char** out, int* size)
{
    VyraSite_RMS rms;
    rms.Object(connectionId);
    return rms.GetRecordFile(out, size);
}

int64_t CMollNVRPB::GetCurrentTimeOn(int connectionId, unsigned channel)
{
    VyraSite_RMS rms;
    rms.Object(connectionId);
    return rms.GetCurrentTime(channel);
}

bool CMollNVRPB::GetPlayPeriodOn(int connectionId, const char* channel, int* out)
{
    VyraSite_RMS rms;
    rms.Object(connectionId);
    return rms.GetPlayPeriod(channel, out);
}

bool CMollNVRPB::GetRecordFile(char** out, int* size)
{
    return GetRecordFileOn(GetConnectionID(), out, size);
}

int64_t CMollNVRPB::GetCurrentTime(unsigned channel)
{
    return GetCurrentTimeOn(GetConnectionID(), channel);
}

bool CMollNVRPB::GetPlayPeriod(const char* channel, int* out)
{
    return GetPlayPeriodOn(GetConnectionID(), channel, out);
}

void CMollNVRPB::ClearPlayList()
{
    std::lock_guard lock(m_playListLock);
    m_playList.clear();
}

QStringList CMollNVRPB::GetPlayList() const
{
    std::lock_guard lock(m_playListLock);
    return m_playList;
}
