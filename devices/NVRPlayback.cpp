/*
 * Routes each playback call to one of two driver objects, chosen by the family number stored in
 * SetNVR, and turns a missing driver into false or 0. SetNVR has to run first, because both
 * pointers are null until then. Some calls are served for one family only and do nothing or answer
 * false for the other. The free functions turn state and speed codes into panel texts, play a
 * recording from its start by device key, and find the key with which a deny-list check must ask
 * about a channel of a playback device.
 */
#include "devices/NVRPlayback.h"

#include "accounts/Account.h"
#include "accounts/UACManager.h"
#include "devices/DeviceManager.h"
#include "devices/KestNVRPB.h"
#include "devices/MollNVRPB.h"
#include "devices/NVSInfo.h"
#include "devices/SiteInfo.h"

#include "platform/ui/StringTable.h"

namespace {
enum { IDS_PLAY = 299, IDS_PAUSE = 300, IDS_FASTWARD = 301, IDS_REWIND = 302 };
}

void CNVRPlayback::SetNVR(int family, CDevice* nvr)
{
    // Both pointers are cleared before the cast, so a rebind leaves at most one of them set and no
    // later call can reach the NVR bound before.
    m_nFamily = family;
    m_pMoll = nullptr;
    m_pKest = nullptr;
    if (family != 0)
        m_pKest = dynamic_cast<CKestNVRPB*>(nvr);
    else
        m_pMoll = dynamic_cast<CMollNVRPB*>(nvr);
}

bool CNVRPlayback::SetTimeStamp(const QString& slot, const QString& name, const QString& mac,
    const QString& recordType, int64_t start, int64_t end, const QString& siteId)
{
    if (m_nFamily == 0)
        return m_pMoll && m_pMoll->SetTimeStamp(slot, name, mac, recordType, start, end);
    // Only the second family's driver takes the site ID; for family 0 it is dropped.
    return m_pKest && m_pKest->SetTimeStamp(slot, name, mac, recordType, start, end, siteId);
}

bool CNVRPlayback::Open()
{
    if (m_nFamily == 0)
        return m_pMoll && m_pMoll->Play();
    return m_pKest && m_pKest->Open();
}

void CNVRPlayback::ClearPlayList()
{
    if (m_nFamily == 0 && m_pMoll)
        m_pMoll->ClearPlayList();
}

bool CNVRPlayback::Play(const QString& channel)
{
    if (m_nFamily == 0)
        return m_pMoll && m_pMoll->PlayChannel(channel);
    return m_pKest && m_pKest->PlayChannel(channel);
}

bool CNVRPlayback::Pause(const QString& channel)
{
    if (m_nFamily == 0)
        return m_pMoll && m_pMoll->Pause(channel);
    return m_pKest && m_pKest->Pause(channel);
}

bool CNVRPlayback::Resume(const QString& channel)
{
    if (m_nFamily == 0)
        return m_pMoll && m_pMoll->Pause(channel);
    return m_pKest && m_pKest->Resume(channel);
}

bool CNVRPlayback::Seek(const QString& channel, int time)
{
    if (m_nFamily == 0)
        return m_pMoll && m_pMoll->Seek(channel, time);
    return m_pKest && m_pKest->Seek(channel, time);
}

bool CNVRPlayback::ChangePlayRate(const QString& channel, int rate)
{
    if (m_nFamily == 0)
        return m_pMoll && m_pMoll->ChangePlayRate(channel, rate);
    // The second family uses a static helper of CMollNVRPB here, which needs only a connection ID,
    // and hands it the play-state record of its own driver.
    return m_pKest
        && CMollNVRPB::ChangePlayRateOn(
            m_pKest->GetConnectionID(), channel, rate, m_pKest->PlayStateRecord());
}

bool CNVRPlayback::StepFrame(const QString& channel)
{
    // Family 0 answers false without asking its driver.
    return m_nFamily != 0 && m_pKest && m_pKest->StepFrame(channel);
}

int64_t CNVRPlayback::GetCurrentTime(unsigned channel)
{
    if (m_nFamily == 0)
        return m_pMoll ? m_pMoll->GetCurrentTime(channel) : 0;
    return m_pKest ? CMollNVRPB::GetCurrentTimeOn(m_pKest->GetConnectionID(), channel) : 0;
}

bool CNVRPlayback::GetPlayPeriod(const char* channel, int* out)
{
    if (m_nFamily == 0)
        return m_pMoll && m_pMoll->GetPlayPeriod(channel, out);
    return m_pKest && CMollNVRPB::GetPlayPeriodOn(m_pKest->GetConnectionID(), channel, out);
}

int CNVRPlayback::GetChannelCount() const
{
    // The cast to the common base gives both branches one type. A null driver stays null through
    // it, so an unbound object reports 0 channels.
    const CNVSInfo* nvr = m_nFamily == 0 ? static_cast<const CNVSInfo*>(m_pMoll) : m_pKest;
    return nvr ? nvr->GetChannelCount() : 0;
}

bool CNVRPlayback::GetChannelID(int index, QString& out) const
{
    const CNVSInfo* nvr = m_nFamily == 0 ? static_cast<const CNVSInfo*>(m_pMoll) : m_pKest;
    return nvr && nvr->GetChannelID(index, out);
}

bool CNVRPlayback::FindChannel(const QString& siteId, CSiteInfo*& out) const
{
    const CNVSInfo* nvr = m_nFamily == 0 ? static_cast<const CNVSInfo*>(m_pMoll) : m_pKest;
    return nvr && nvr->FindChannel(siteId, out);
}

void CNVRPlayback::SelectAudioChannel(int a, const QString& b, int c)
{
    if (m_nFamily == 0 && m_pMoll)
        m_pMoll->SelectAudioChannel(a, b, c);
}

bool CNVRPlayback::GetRecordFile(char** out, int* size)
{
    return m_nFamily == 1 && m_pKest
        && CMollNVRPB::GetRecordFileOn(m_pKest->GetConnectionID(), out, size);
}

bool CNVRPlayback::GetExportRecordFile(char** out, int* size, int kind)
{
    return m_nFamily == 1 && m_pKest && m_pKest->GetExportRecordFile(out, size, kind);
}

void CNVRPlayback::SetTimeZone(int bias)
{
    if (m_nFamily == 1 && m_pKest)
        m_pKest->SetTimeZone(bias);
}

void GetPlayStateText(int state, int speed, QString& stateText, QString& speedText)
{
    switch (state) {
    case 1:
        stateText = vyra::StringTable::Load(IDS_PLAY);
        break;
    case 2:
        stateText = vyra::StringTable::Load(IDS_PAUSE);
        break;
    case 3:
        stateText = vyra::StringTable::Load(IDS_FASTWARD);
        break;
    case 4:
        stateText = vyra::StringTable::Load(IDS_REWIND);
        break;
    default:
        stateText = QStringLiteral(" ");
        break;
    }
    // From 2 upwards a positive code n shows the speed 2 to the power n-1, so 5 gives x16. The
    // sign changes the text only for 2, where -2 means half speed.
    switch (speed) {
    case 1:
    case -1:
        speedText = QStringLiteral("x1");
        break;
    case 2:
        speedText = QStringLiteral("x2");
        break;
    case -2:
        speedText = QStringLiteral("x1/2");
        break;
    case 3:
    case -3:
        speedText = QStringLiteral("x4");
        break;
    case 4:
    case -4:
        speedText = QStringLiteral("x8");
        break;
    case 5:
    case -5:
        speedText = QStringLiteral("x16");
        break;
    case 6:
    case -6:
        speedText = QStringLiteral("x32");
        break;
    default:
        speedText = QStringLiteral(" ");
        break;
    }
}

int SpeedCodeToIndex(int rateCode)
{
    if (rateCode == 0)
        return 0;
    const int magnitude = rateCode < 0 ? -rateCode : rateCode;
    // The sign is already gone, so -4 and 4 both give 4, while magnitudes outside 2 to 6, such as
    // 1 or 7, fall back to 1.
    return magnitude >= 2 && magnitude <= 6 ? magnitude : 1;
}

bool SeekToStartAndPlay(const QString& nvrKey)
{
    if (nvrKey.size() <= 3)
        return false;
    CDeviceManager* manager = CDeviceManager::Current();
    CDevice* device = nullptr;
    if (!manager || !manager->FindDevice(nvrKey, device))
        return false;
    CNVRPlayback playback;
    // CNVSInfo::CreateByPlugin gives the second family the number 4 and the first family 2; SetNVR
    // wants these as 1 and 0.
    playback.SetNVR(device->GetNVRFamily() == 4 ? 1 : 0, device);
    playback.Seek(QStringLiteral("0"), 0);
    // The answer is that of Play alone; a failed Seek does not stop the playback from being
    // started.
    return playback.Play(QStringLiteral("0"));
}

namespace {

// A user name without an account counts as not allowed, so RightsKeyOf then answers with the
// recorded site's own key instead of the key found by name.
bool CurrentUserMayUse(const QString& key)
{
    CAccount account;
    return g_UACManager.FindAccount(g_UACManager.GetCurrentUserName(), account)
        && account.IsDeviceAllowed(key);
}

} // namespace

QString RightsKeyOf(const CDeviceManager& devices, const QString& key)
{
    CSiteInfo* channel = nullptr;
    if (key.isEmpty() || !devices.FindChannel(key, channel) || !channel)
        return key;
    // The shared pointer keeps the parent alive for as long as the raw pointer cast from it is
    // used.
    const std::shared_ptr<CDevice> parent = channel->LockParent();
    const auto* copy = dynamic_cast<const CNVSInfo*>(parent.get());
    const QString sourceKey = copy ? copy->GetPlaybackSourceKey() : QString();
    // A channel whose parent is gone, is no NVR or has no playback source answers with the key it
    // was asked for.
    if (sourceKey.isEmpty())
        return key;
    const QString site = channel->GetSourceSiteID();
    // The key the NVR's channel of that site has (or the NVR's own, without a site).
    const QString ownKey = site.isEmpty() ? sourceKey : sourceKey + QLatin1Char('/') + site;
    CDevice* device = nullptr;
    // When the source NVR is not found or is of another class, both searches are skipped and
    // ownKey is the answer. With source key N and site 5 that is N/5.
    const auto* source
        = devices.FindDevice(sourceKey, device) ? dynamic_cast<const CNVSInfo*>(device) : nullptr;
    if (source) {
        // By the recorded site's ID; where the NVR lists its channels by other IDs (site
        // numbers), by the name the recording carries.
        const CNVSInfo::ChannelSnapshot channels = source->Channels();
        // The whole list is searched by ID before any name is compared, so a channel of the same
        // name listed earlier cannot win over the one with the matching ID.
        for (const auto& c : *channels)
            if (c && !site.isEmpty() && c->GetID() == site)
                return c->GetFullID();
        for (const auto& c : *channels) {
            if (!c || c->GetName() != channel->GetName())
                continue;
            // A name is no proof: the recording may be of a channel the NVR no longer lists
            // (denied) while an allowed one carries the same name. It answers as the channel
            // of that name unless its own site's key is denied to the signed-in user (every
            // caller asks that user's deny-list).
            const QString named = c->GetFullID();
            // The account is looked up only when the two keys differ. Without a site, ownKey is
            // the NVR's own key, so the test is then whether the NVR itself is denied.
            if (named != ownKey && !CurrentUserMayUse(ownKey))
                return ownKey;
            return named;
        }
    }
    // Not listed (now) by the NVR: the key its channel of that site has, or the NVR's own.
    return ownKey;
}
