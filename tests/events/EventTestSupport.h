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

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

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

// What an NVR's reconnect does on its own thread, over and over while it lives: the same
// channels as new objects (each made ready by `prepare`), published in one step, the list
// before going with its last snapshot.
class ChannelRebuilder {
public:
    ChannelRebuilder(std::shared_ptr<CNVSInfo> nvr, std::function<void(CSiteInfo&)> prepare = {})
        : m_nvr(std::move(nvr))
        , m_listed(m_nvr->Channels())
        , m_prepare(std::move(prepare))
    {
        m_thread = std::thread([this] {
            while (!m_done.load()) {
                CNVSInfo::ChannelList fresh;
                for (const auto& c : *m_listed) {
                    auto copy = std::make_shared<CSiteInfo>(m_nvr.get());
                    copy->CopyFrom(m_nvr->GetConnectionID(), c.get());
                    if (m_prepare)
                        m_prepare(*copy);
                    fresh.push_back(std::move(copy));
                }
                m_nvr->ReplaceRebuiltChannels(std::move(fresh));
                ++m_rounds;
            }
        });
    }
    ~ChannelRebuilder()
    {
        m_done = true;
        m_thread.join();
    }
    int Rounds() const { return m_rounds.load(); }
    // Until the first rebuilt list is out: a loaded machine may start the thread late.
    void WaitForFirstRound() const
    {
        while (m_rounds.load() == 0)
            std::this_thread::yield();
    }

private:
    std::shared_ptr<CNVSInfo> m_nvr;
    CNVSInfo::ChannelSnapshot m_listed;
    std::function<void(CSiteInfo&)> m_prepare;
    std::atomic<bool> m_done { false };
    std::atomic<int> m_rounds { 0 };
    std::thread m_thread;
};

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
