/*
 * Drives one playback connection to an NVR of the second family. Connect opens the engine site,
 * gives it a fresh GUID and starts the keep-alive; SetTimeStamp then passes recordings to the
 * engine and collects their slots, and Play or Open turns that list into channels through
 * CMollNVRPB::OpenPlayList. The play list and the GUID are guarded by m_playListLock. The play
 * state record decides what Pause does, and Seek sets it back to normal play. Disconnect,
 * DisconnectFor and the destructor all close the connection through Release.
 */
#include "devices/KestNVRPB.h"

#include "devices/EngineCalls.h"
#include "devices/MollNVRPB.h"
#include "devices/PlaybackState.h"
#include "devices/SiteInfo.h"

#include "platform/core/Text.h"
#include "platform/core/Trace.h"
#include "platform/core/Uuid.h"

#include "sdk/vyrasite/vyrasite.h"

CKestNVRPB::CKestNVRPB(CDevice* parent)
    : CNVSInfo(parent)
{
    SetPluginName(QStringLiteral("KestNVRPB"));
}

CKestNVRPB::~CKestNVRPB()
{
    StopThreads();
    // The engine would otherwise go on calling this deleted callback object.
    if (IsConnected())
        Release();
    DeleteAllChannels();
}

bool CKestNVRPB::Connect(int)
{
    const int id = OpenSite(
        VYRA_SITE_KEST_PLAYBACK, vyra::AtoI(GetPort(0)), static_cast<CSNVRCallback*>(this));
    if (id < 0)
        return false;
    VyraSite_Client client;
    client.Object(id);
    // Each connect makes a new GUID. The local copy lets the lock cover only the assignment to the
    // member, not the trace and engine calls that follow.
    const QString guid = vyra::NewGuid32();
    {
        std::lock_guard lock(m_playListLock);
        m_guid = guid;
    }
    vyra::Trace(QStringLiteral("====KestNVRPB Connect GUID : %1====\r\n").arg(guid));
    client.SetGUID(vyra::ToUtf8(guid).c_str());
    StartKeepAlive();
    return true;
}

// Disconnect reports go off before the site is deleted, so a deliberate close is not reported as a
// loss. The id becomes -1 only after DeleteSite has used it. Callers check IsConnected first,
// because nothing in here does.
void CKestNVRPB::Release()
{
    SetReportDisconnect(false);
    // The keep-alive thread must not outlive the connection (nor the object).
    JoinKeepAlive();
    engine::DeleteSite(GetConnectionID());
    SetConnectionID(-1);
}

// The wait flag has no effect, since Release joins the keep-alive thread in either case. A
// repeated call finds no connection and returns false.
bool CKestNVRPB::Disconnect(bool)
{
    if (!IsConnected())
        return false;
    Release();
    return true;
}

bool CKestNVRPB::DisconnectFor(CDevice* task)
{
    if (!IsConnected())
        return false;
    // A named local, so whatever it holds stays held until Release has finished.
    const HeldDevices keep = WaitReconnectIdle(task);
    Release();
    return true;
}

bool CKestNVRPB::KeepAlive(const QString&)
{
    if (!IsConnected())
        return false;
    return engine::PlaybackKeepAlive(GetConnectionID());
}

namespace {

void TraceOpenFailure(int fail)
{
    // Indexed by the fail code of OpenPlayList, with entry 0 only filling the place of success.
    // Code 2, for example, traces the refused Play; a code outside 1 to 3 traces nothing.
    static const char* const texts[] = { "", "====m_ConnectID < 0 !!====\r\n",
        "====Site.Play(Channels) : false!!====\r\n", "====MaxCh : 0====\r\n" };
    if (fail >= 1 && fail <= 3)
        vyra::Trace(QString::fromLatin1(texts[fail]));
}

} // namespace

bool CKestNVRPB::Play()
{
    // OpenPlayList writes the code only on failure, so it has to start at 0 for a success to trace
    // nothing.
    int fail = 0;
    const bool ok = CMollNVRPB::OpenPlayList(this, GetPlayList(), true, &fail);
    TraceOpenFailure(fail);
    return ok;
}

bool CKestNVRPB::Open()
{
    // Like the maker's family: one channel per played slot (index j, channel number -1), so
    // every requested camera reaches a cell, not only the first.
    int fail = 0;
    if (!CMollNVRPB::OpenPlayList(this, GetPlayList(), true, &fail)) {
        TraceOpenFailure(fail);
        return false;
    }
    return true;
}

bool CKestNVRPB::Stop()
{
    if (!IsConnected())
        return false;
    VyraSite_RMS rms;
    rms.Object(GetConnectionID());
    rms.S_ON_DDCH_ONE(0, 0);
    rms.Stop(vyra::ToUtf8(GetPlayList().join(QLatin1Char('&'))).c_str());
    return true;
}

bool CKestNVRPB::SetTimeStamp(const QString& slot, const QString& name, const QString& mac,
    const QString& recordType, int64_t start, int64_t end, const QString& siteId)
{
    if (!IsConnected())
        return false;
    VyraSite_RMS rms;
    rms.Object(GetConnectionID());
    // The UTF-8 temporaries live until the end of this statement, so the pointers are good for the
    // call only.
    rms.SetTimeStamp(vyra::ToUtf8(slot).c_str(), vyra::ToUtf8(name).c_str(),
        vyra::ToUtf8(mac).c_str(), vyra::ToUtf8(recordType).c_str(), start, end,
        vyra::ToUtf8(siteId), 0);
    std::lock_guard lock(m_playListLock);
    // A slot may get several recordings: the engine is told of each, but the list names the slot
    // once.
    if (!m_playList.contains(slot))
        m_playList << slot;
    return true;
}

// The recorded play state picks the action: 2 reopens the list, 1 asks the engine to pause, and
// any other value, such as 0 or 3, returns false without an engine call.
bool CKestNVRPB::Pause(const QString& channel)
{
    if (!IsConnected())
        return false;
    if (m_playState.PlayState().load() == 2)
        return Play(); // resumes by reopening the play list
    if (m_playState.PlayState().load() == 1) {
        VyraSite_RMS rms;
        rms.Object(GetConnectionID());
        return rms.Pause(vyra::ToUtf8(channel).c_str());
    }
    return false;
}

bool CKestNVRPB::Resume(const QString& channel)
{
    if (!IsConnected())
        return false;
    VyraSite_RMS rms;
    rms.Object(GetConnectionID());
    return rms.Pause(vyra::ToUtf8(channel).c_str());
}

bool CKestNVRPB::PlayChannel(const QString& channel)
{
    if (!IsConnected())
        return false;
    VyraSite_RMS rms;
    rms.Object(GetConnectionID());
    return rms.Play(vyra::ToUtf8(channel).c_str(), nullptr, nullptr);
}

bool CKestNVRPB::Seek(const QString&, int time)
{
    if (!IsConnected())
        return false;
    VyraSite_RMS rms;
    rms.Object(GetConnectionID());
    // The channel argument is ignored and the whole list is moved: slots "a" and "b" go out as
    // "a&b". The cast through uint32_t keeps a negative int from being sign-extended to 64 bits.
    const bool answer = rms.Seek(
        vyra::ToUtf8(GetPlayList().join(QLatin1Char('&'))).c_str(), uint64_t(uint32_t(time)));
    // The record goes to state 1 at speed 1 whatever the engine answered; only the return value
    // tells of a refusal.
    m_playState.PlayState() = 1;
    m_playState.PlayRate() = 1;
    m_playState.ShownPlayState() = 1;
    m_playState.ShownSpeed() = 1;
    return answer;
}

bool CKestNVRPB::StepFrame(const QString& channel)
{
    if (!IsConnected())
        return false;
    VyraSite_RMS rms;
    rms.Object(GetConnectionID());
    return rms.GetImageStep(vyra::ToUtf8(channel).c_str());
}

bool CKestNVRPB::GetExportRecordFile(char** out, int* size, int kind)
{
    VyraSite_RMS rms;
    rms.Object(GetConnectionID());
    return rms.GetExportRecordFile(out, size, kind);
}

void CKestNVRPB::SetTimeZone(int bias)
{
    vyra::Trace(QStringLiteral("====KestNVRPB : SetTimeZone !!====\r\n"));
    VyraSite_RMS rms;
    rms.Object(GetConnectionID());
    rms.SetSNVRTimeZome(bias);
}

QStringList CKestNVRPB::GetPlayList() const
{
    // Returns a copy, so callers can join the list and call the engine without holding the lock.
    std::lock_guard lock(m_playListLock);
    return m_playList;
}

QString CKestNVRPB::GetGUID() const
{
    std::lock_guard lock(m_playListLock);
    return m_guid;
}
