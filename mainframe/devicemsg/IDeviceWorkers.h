#pragma once

// The device connection workers: each call returns when its threads have ended.

#include <QString>

#include <functional>

namespace vyra {

class IDeviceWorkers {
public:
    virtual ~IDeviceWorkers() = default;
    virtual bool DisableAllLiveview(
        bool keep, const std::function<bool(const QString& key)>& keepShown)
        = 0;
    virtual bool StopHiddenLiveviews() = 0;
    virtual void PauseResumeDevices(const QString& key, bool pause) = 0;
    virtual int GetDeviceCount() const = 0;
    virtual bool ConnectAllDevices() = 0;
};

} // namespace vyra
