#pragma once

// The device connection workers: each call returns when its threads have ended.

#include <QString>

#include <functional>

namespace vyra {

class IDeviceWorkers {
public:
    virtual ~IDeviceWorkers() = default;
    // Stops the stream of every device a tile shows; with keep, the devices for which
    // keepShown answers true go on.
    virtual bool DisableAllLiveview(
        bool keep = false, const std::function<bool(const QString& key)>& keepShown = {})
        = 0;
    virtual bool StopHiddenLiveviews() = 0;
    // How many of the two stops above run now (a stop's wait runs events, another stop too),
    // and how many have started so far.
    virtual int StopsRunning() const = 0;
    virtual int StopsStarted() const = 0;
    // Runs `work` on the UI thread once no stop above runs, after the command that ran the last
    // one has finished (queued); with none running, queued at once. Dropped once the exit is
    // under way. What places, plays or switches cameras meanwhile is held with it.
    virtual void AfterStops(std::function<void()> work) = 0;
    virtual void PauseResumeDevices(const QString& key, bool pause) = 0;
    virtual int GetDeviceCount() const = 0;
    virtual bool ConnectAllDevices() = 0;
};

} // namespace vyra
