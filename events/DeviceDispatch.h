#pragma once
// The dispatch of one map camera: it runs its profile for events of known devices, that is of
// channels of known NVRs (the NVR ID, "/" and the site ID) and of cameras known by ID; events
// of NVRs themselves are refused. The device test reads the published device list of the
// current device manager, so it is safe on the dispatch thread while the user-interface
// thread changes the list.

#include "events/Dispatch.h"

namespace vyra {

class CDeviceDispatch : public CDispatch {
public:
    CDeviceDispatch() = default;

    void OnProfileRemoved(const QString& guid) override;
    void OnAlarmRemoved(const QString& guid) override;
    void OnEventTypeRemoved(const QString& guid) override;
    void Dispatch(CEventObject* event) override;
    bool Accept(CEventObject* event) override;
    void RebindAlarm(const std::shared_ptr<CAlarm>& alarm) override;
    void RebindProfile(const std::shared_ptr<CProfile>& profile) override;
    // The GUID and the same profile.
    std::unique_ptr<CDispatch> Clone() const override;

    std::shared_ptr<CProfile> m_pProfile;
};

} // namespace vyra
