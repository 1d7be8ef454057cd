#pragma once

// The device messages and the connection workers: what the devices and the device tab's
// workers report to the frame (connection changes, reconnects, changed devices, stream
// changes, diagnoses, keep-alive failures; timer 8 watches the network), and the worker
// threads that connect, stop, pause and resume the devices.
//
// UI thread only; each worker call returns when its threads have ended.

#include "mainframe/devicemsg/IDeviceWorkers.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

class CDevice;

namespace vyra {

class ControllerLinks;
class IFrameServices;

class DeviceWorkersController final : public IDeviceWorkers {
public:
    DeviceWorkersController(IFrameServices& frame, ControllerLinks& links);
    DeviceWorkersController(const DeviceWorkersController&) = delete;
    DeviceWorkersController& operator=(const DeviceWorkersController&) = delete;

    // The device messages, 62520, the keep-alive failure, 32868, 32894 and timer 8's work.
    void RegisterCommands();

    // ---- device connection workers (DeviceWorkers.cpp); false without a document
    // Stops the stream of every device a tile shows; with keep, the devices for which
    // keepShown answers true go on.
    bool DisableAllLiveview(
        bool keep, const std::function<bool(const QString& key)>& keepShown) override;
    // Stops the streams of the tiles the next view will not show (the single cell and the
    // layout's cell count decide).
    bool StopHiddenLiveviews() override;
    int StopsRunning() const override { return m_stopsRunning; }
    int StopsStarted() const override { return m_stopsStarted; }
    void AfterStops(std::function<void()> work) override;
    // Pauses or resumes the streams of every device (empty key), or applies the receive list of
    // the NVR of a channel key.
    void PauseResumeDevices(const QString& key, bool pause) override;
    int GetDeviceCount() const override;
    // Connects every device of the document's device manager, one worker thread per device,
    // and returns when all have ended (the UI keeps running sends from the workers meanwhile).
    bool ConnectAllDevices() override;

    // ---- device messages (DeviceWorkersController.cpp); arguments are device keys
    void OnDeviceMessage(int id, const QVariant& arg);
    // 32814: a direct camera whose stream changed connects again.
    void ApplyCameraStreamChange(const QString& key);
    // 32814 for one of the maker's cameras: its new stream's codecs and size, asked of it.
    void RefreshStreamInfo(const QString& key);
    // 62520: the NVR of the key finished its diagnosis; its results go to the trace.
    void OnNvrDiagnosisDone(const QString& key);

private:
    // A mass stop has ended (none runs any more): the stream changes it held back follow.
    void OnStopsEnded();
    CDevice* DeviceOfMessage(const QVariant& arg);
    // After a reconnect of the NVR of the key: its copy and the event set-up are made anew.
    void FollowRebuiltChannels(const QString& key);
    // The device of the key, kept alive across a wait that may remove it from the list.
    std::shared_ptr<CDevice> KeepDevice(const QString& key);
    // After a wait: whether the key still names that very device.
    bool StillListed(const QString& key, const CDevice* device);

    IFrameServices& m_frame;
    ControllerLinks& m_links;
    int m_stopsRunning = 0; // nested when a stop's wait runs another
    int m_stopsStarted = 0;
    // Cameras whose stream changed while a mass stop ran: they connect again once it has ended.
    QStringList m_streamChangesAfterStops;
    // Work held until the stops have ended (AfterStops), in the order it came.
    std::vector<std::function<void()>> m_afterStops;
};

} // namespace vyra
