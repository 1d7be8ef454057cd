#pragma once

#include "devices/DeviceClock.h"
#include "devices/FrameState.h"

#include "platform/core/Clock.h"
#include "platform/core/Waits.h"
#include "platform/ui/Command.h"
#include "platform/ui/MainWindow.h"

#include "sdk/vyrasite/SimControl.h"
#include "sdk/vyrasite/vyrasite.h"
#include "tests/common/SteppingClock.h"

#include <gtest/gtest.h>

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace devtest {

// A main window that records the commands it receives (id, device key).
class RecordingFrame : public QWidget, public vyra::CommandTarget {
public:
    bool OnCommand(int id, const QVariant& arg) override
    {
        {
            std::lock_guard lock(m_lock);
            m_commands.emplace_back(id, arg.toString());
        }
        if (onCommand)
            onCommand(id, arg.toString());
        return true;
    }
    // Optional handler run after recording (on the user-interface thread).
    std::function<void(int, const QString&)> onCommand;
    std::vector<std::pair<int, QString>> Commands() const
    {
        std::lock_guard lock(m_lock);
        return m_commands;
    }
    std::vector<int> Ids() const
    {
        std::vector<int> ids;
        for (const auto& c : Commands())
            ids.push_back(c.first);
        return ids;
    }
    void Clear()
    {
        std::lock_guard lock(m_lock);
        m_commands.clear();
    }

private:
    mutable std::mutex m_lock;
    std::vector<std::pair<int, QString>> m_commands;
};

using SteppingClock = vyra::test::SteppingClock;

// A manual clock that moves only when the test advances it; a sleep yields a millisecond of
// real time. Device threads waiting on it (keep-alive and reconnect periods) stay where they
// are until the test moves time or stops them, so what they do between is known.
class HeldClock : public vyra::ManualClock {
public:
    void SleepMs(uint64_t) override { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }
};

// Every device test starts from the simulator's demo world (or a world of its own), with the
// engine's monitor id published and a held device clock (no real waits; periods never end by
// themselves).
class SimFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        vyrasim::SimControl::Reset();
        CFrameState::SetMonitorID(CreateSiteConnectionMode("/tmp/", 0));
        CFrameState::SetCurrentTab(CFrameState::TabNone);
        CDeviceClock::Set(&m_clock);
        vyrasim::SimControl::ResetLockStats();
    }
    void TearDown() override
    {
        // Holds on devices posted to this thread by their threads are let go while this
        // fixture's clock still lives: a device that ends there joins its threads, which read it.
        vyra::PumpMessages(0);
        vyra::SetMainWindow(nullptr, nullptr);
        m_frame.reset();
        CDeviceClock::Set(nullptr);
        CFrameState::SetCurrentTab(CFrameState::TabNone);
    }
    // Creates the main window (on this, the user-interface thread) with the given tab in front.
    RecordingFrame& MakeFrame(int tab = CFrameState::TabLiveView)
    {
        m_frame = std::make_unique<RecordingFrame>();
        vyra::SetMainWindow(m_frame.get(), m_frame.get());
        CFrameState::SetCurrentTab(tab);
        return *m_frame;
    }
    static bool LoadWorld(const std::string& xml)
    {
        std::string error;
        const bool ok = vyrasim::SimControl::LoadWorldText(xml, &error);
        EXPECT_TRUE(ok) << error;
        return ok;
    }
    // Waits until the NVR at key ("host:port") has made n keep-alive exchanges in all: its
    // keep-alive thread then waits on the held clock and calls nothing more.
    static bool WaitForKeepAlives(const std::string& key, int n = 1)
    {
        return vyra::WaitPumping(
            [&] { return vyrasim::SimControl::KeepAliveCount(key) >= n; }, 20000);
    }
    static std::vector<std::string> CallNames()
    {
        std::vector<std::string> names;
        for (const auto& c : vyrasim::SimControl::CallLog())
            names.push_back(c.name);
        return names;
    }

    HeldClock m_clock;
    std::unique_ptr<RecordingFrame> m_frame;
};

} // namespace devtest
