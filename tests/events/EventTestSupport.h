#pragma once

#include "events/AlarmEventList.h"
#include "events/DIEventType.h"
#include "events/EventConfig.h"
#include "events/EventQueue.h"
#include "events/MotionEventType.h"

#include "devices/DeviceManager.h"
#include "devices/NVSInfo.h"
#include "devices/SiteInfo.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <memory>

namespace eventtest {

// An NVR record (not connected) with channels "<id>c0", "<id>c1", ... at indexes 0, 1, ...
inline std::shared_ptr<CNVSInfo> MakeNVR(const QString& id, int channels)
{
    auto nvr = CNVSInfo::CreateByPlugin(QStringLiteral("MollNVRLV"), nullptr);
    nvr->SetID(id);
    nvr->SetPluginName(QStringLiteral("MollNVRLV"));
    CNVSInfo::ChannelList list;
    for (int i = 0; i < channels; ++i) {
        auto c = std::make_shared<CSiteInfo>(nvr.get());
        c->SetID(id + QStringLiteral("c%1").arg(i));
        c->SetChannelIndex(i);
        c->SetNVRMode();
        list.push_back(c);
    }
    nvr->ReplaceChannels(list);
    return nvr;
}

inline std::shared_ptr<CSiteInfo> MakeCamera(const QString& id)
{
    auto camera = std::make_shared<CSiteInfo>(nullptr);
    camera->SetID(id);
    camera->SetType(CDevice::TypeCamera);
    return camera;
}

// A device manager (the current one), a store (g_eventConfig) and empty queue and lists.
class EngineFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        store = std::make_unique<vyra::CEventConfig>();
        vyra::g_eventConfig = store.get();
        manager.UpdateDeviceCopy(QString(), nullptr, 3);
        vyra::ClearEventQueue();
        vyra::TakeAlarmedSitesForPanel();
        vyra::ClearAlarmedSitesForTrees();
    }
    void TearDown() override
    {
        vyra::g_eventConfig = nullptr;
        store.reset();
        manager.UpdateDeviceCopy(QString(), nullptr, 3);
        vyra::ClearEventQueue();
        vyra::TakeAlarmedSitesForPanel();
        vyra::ClearAlarmedSitesForTrees();
    }
    // Adds the device to the list and stores its copy.
    void AddDevice(const std::shared_ptr<CDevice>& device)
    {
        manager.AddDevice(device);
        manager.UpdateDeviceCopy(device->GetID(), device.get(), 1);
    }
    static QStringList Sources()
    {
        QStringList out;
        vyra::CsLock lock(vyra::g_eventQueueLock);
        for (const auto& e : vyra::g_eventQueue)
            out << QStringLiteral("%1:%2").arg(e->GetSource()).arg(e->GetKind());
        return out;
    }

    CDeviceManager manager;
    std::unique_ptr<vyra::CEventConfig> store;
};

} // namespace eventtest
