#include "playback/InstantPBThread.h"

#include "devices/NVRPlayback.h"
#include "devices/NVSInfo.h"
#include "devices/SiteInfo.h"
#include "platform/core/Trace.h"
#include "platform/ui/Command.h"
#include "playback/InstantPlaybackPopups.h"
#include "playback/timesearch/RecordStore.h"

namespace {

// The placeholder MAC the NVR accepts for a request by site ID.
constexpr char kPlaceholderMac[] = "00:FF:FF:FF:FF:01";

// The camera copy the request names: the device's first channel.
CSiteInfo* FirstChannel(CNVSInfo* device)
{
    const auto channels = device ? device->Channels() : nullptr;
    return channels && !channels->empty() ? (*channels)[0].get() : nullptr;
}

} // namespace

CInstantPBThread::CInstantPBThread()
    : CThread(nullptr, 0)
{
    m_bNotificationEnabled = true; // the runs are steered by commands
    m_bSynchronizationEnabled = true;
    m_strSynchronizationName = QStringLiteral("CInstantPBThread");
}

CInstantPBThread::~CInstantPBThread()
{
    Kill(0, true);
}

void CInstantPBThread::SetTargets(
    vyra::CommandTarget* frame, vyra::CommandTarget* popup, const QString& key)
{
    m_frame = frame;
    m_popup = popup;
    m_key = key;
}

void CInstantPBThread::StartOpen()
{
    m_mode.store(ModeOpen);
    Start();
}

void CInstantPBThread::RequestClose()
{
    if (m_closeRequested.exchange(true))
        return;
    m_mode.store(ModeClose);
    if (IsAlive()) {
        Run(); // behind the open run
        return;
    }
    // Never started (or its thread failed): a run of its own.
    try {
        Start();
    } catch (const vyra::CThreadException&) {
        Run();
    }
}

uint32_t CInstantPBThread::ThreadHandler()
{
    for (;;) {
        unsigned command = CMD_NONE;
        WaitForCommand(command, INFINITE);
        switch (command) {
        case CMD_START:
            PostCommandFirst(CMD_RUN);
            break;
        case CMD_RUN:
            if (GetActivityStatus() == STATUS_PAUSED)
                break;
            SetActivityStatus(STATUS_BUSY);
            if (m_mode.load() == ModeOpen) {
                RunOpen();
                SetActivityStatus(STATUS_IDLE);
                // A close asked for during the open run is queued already (RequestClose).
                break;
            }
            RunClose();
            SetActivityStatus(STATUS_IDLE);
            return 0;
        case CMD_PAUSE:
            if (GetActivityStatus() != STATUS_PAUSED)
                SetActivityStatus(STATUS_PAUSED);
            break;
        case CMD_CONTINUE:
            if (GetActivityStatus() == STATUS_PAUSED) {
                SetActivityStatus(STATUS_CONTINUING);
                PostCommandFirst(CMD_RUN);
            }
            break;
        case CMD_STOP:
            // Asked to end (the destructor): the device is still closed and the frame told.
            if (m_closeRequested.load() && !m_closeDone.load())
                RunClose();
            return 0;
        default:
            break;
        }
    }
}

void CInstantPBThread::RunOpen()
{
    CNVSInfo* device = m_device;
    if (!device)
        return;
    if (!device->Connect(-1)) {
        m_outcome.store(OutcomeConnectFailed);
        return;
    }
    // From here the pop-up's timer finds images through this id.
    const int id = device->GetConnectionID();
    if (const auto channels = device->Channels())
        for (const auto& c : *channels)
            c->SetConnectionID(id);
    if (m_closeRequested.load()) {
        m_outcome.store(OutcomeCancelled);
        return;
    }
    CSiteInfo* camera = FirstChannel(device);
    const auto stretch = InstantPlaybackStretchOf(m_request.time, m_request.seconds);
    if (!camera || !stretch) {
        vyra::Trace(QStringLiteral("InstantPB: request refused (%1)").arg(m_request.time));
        m_outcome.store(OutcomeBadRequest);
        return;
    }
    const bool second = device->GetNVRFamily() == 4;
    CNVRPlayback playback;
    playback.SetNVR(second ? 1 : 0, device);
    if (!playback.SetTimeStamp(QString::number(0), camera->GetName(),
            QString::fromLatin1(kPlaceholderMac), stretch->recordType, stretch->start, stretch->end,
            camera->GetID())) {
        m_outcome.store(OutcomeStampRefused);
        return;
    }
    if (second) {
        char* files = nullptr;
        int size = 0;
        if (!playback.GetRecordFile(&files, &size)) {
            m_outcome.store(OutcomeRecordFileFailed);
            return;
        }
    }
    playback.SetTimeZone(CRecordStore::Shared().NvrBias.load());
    if (m_closeRequested.load()) {
        m_outcome.store(OutcomeCancelled);
        return;
    }
    if (!playback.Open()) {
        m_outcome.store(OutcomeOpenRefused);
        // Shown by the pop-up on the user-interface thread; this run does not wait for it.
        if (m_popup)
            vyra::PostCommand(m_popup, kNotReadyCommand);
        return;
    }
    m_outcome.store(OutcomePlaying);
}

void CInstantPBThread::RunClose()
{
    if (CNVSInfo* device = m_device) {
        device->Stop();
        device->Disconnect(true);
    }
    m_closeDone.store(true);
    // Always: the frame frees the pop-up whatever the device answered.
    if (m_frame)
        vyra::PostCommand(m_frame, kForgetInstantPlaybackCommand, m_key);
}
