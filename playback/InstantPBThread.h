#pragma once

// The worker of an instant-playback pop-up. Its open run connects the pop-up's own playback
// NVR, asks it for the stretch of the camera's recording around the event time and opens the
// playback; the pop-up's timer then reads the images. Its close run, queued behind the open run
// on the same worker, stops and disconnects the device and always posts the frame's 32895 with
// the pop-up's key, so a pop-up that never connected is freed as well. The thread ends after
// the close run.
//
// Start, RequestClose and the getters: the user-interface thread (they never block). The runs:
// the worker thread, which blocks on the engine; it reaches the user-interface thread only by
// posting commands.

#include "playback/InstantPlaybackRequest.h"
#include "runtime/Thread.h"

#include <QString>

#include <atomic>

class CNVSInfo;
namespace vyra {
class CommandTarget;
}

class CInstantPBThread : public vyra::CThread {
public:
    enum Mode { ModeOpen = 0, ModeClose = 1 };
    enum Outcome {
        OutcomeNone = 0,
        OutcomeConnectFailed,
        OutcomeBadRequest,
        OutcomeStampRefused,
        OutcomeRecordFileFailed,
        OutcomeOpenRefused,
        OutcomePlaying,
        OutcomeCancelled, // a close came while the open run still worked
    };
    // Posted to the pop-up when the NVR has no playable recording for the stretch.
    static constexpr int kNotReadyCommand = 196;

    CInstantPBThread();
    ~CInstantPBThread() override;

    // Before Start. device: the pop-up's playback NVR (not owned; it outlives the thread);
    // frame: receives 32895 with key; popup: receives kNotReadyCommand.
    void SetDevice(CNVSInfo* device) { m_device = device; }
    void SetMode(int mode) { m_mode.store(mode); }
    void SetRequest(const InstantPlaybackRequest& request) { m_request = request; }
    void SetTargets(vyra::CommandTarget* frame, vyra::CommandTarget* popup, const QString& key);

    // Starts the worker with the open run (mode 0).
    void StartOpen();
    // Queues the close run behind whatever runs; returns at once. Repeats are ignored.
    void RequestClose();
    bool CloseRequested() const { return m_closeRequested.load(); }
    // The close run has posted its 32895 and the thread is ending.
    bool CloseDone() const { return m_closeDone.load(); }
    int LastOutcome() const { return m_outcome.load(); }

protected:
    uint32_t ThreadHandler() override;

private:
    void RunOpen();
    void RunClose();

    CNVSInfo* m_device = nullptr;
    std::atomic<int> m_mode { ModeOpen };
    InstantPlaybackRequest m_request;
    vyra::CommandTarget* m_frame = nullptr;
    vyra::CommandTarget* m_popup = nullptr;
    QString m_key;
    std::atomic<bool> m_closeRequested { false };
    std::atomic<bool> m_closeDone { false };
    std::atomic<int> m_outcome { OutcomeNone };
};
