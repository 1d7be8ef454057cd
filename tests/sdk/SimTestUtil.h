#pragma once

// Helpers shared by the engine tests.

#include "sdk/vyrasite/SimControl.h"
#include "sdk/vyrasite/vyrasite.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <cstdint>
#include <string>
#include <vector>

namespace simtest {

inline const std::string kJpegCam = "127.0.0.1:18081"; // plugin 8, JPEG + H264, PTZ
inline const std::string kAxisCam = "127.0.0.1:18082"; // plugin 9, MPEG4, root/pass
inline const std::string kMollNvr = "127.0.0.1:1095";
inline const std::string kKestNvr = "127.0.0.1:18000";

// 2026-01-15 10:00:00 UTC.
inline constexpr int64_t kStartMs = 1768471200000LL;

// Every test starts from the demo world with a manual clock.
class SimTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        vyrasim::SimControl::Reset();
        std::string error;
        ASSERT_TRUE(
            vyrasim::SimControl::LoadWorldText(vyrasim::SimControl::DemoWorldText(), &error))
            << error;
        vyrasim::SimControl::UseManualClock(kStartMs);
    }
    void TearDown() override { vyrasim::SimControl::Reset(); }

    static int Connect(const std::string& host, int port, const char* user, const char* password,
        int siteType, int stream = 1, int* errorOut = nullptr)
    {
        VyraMonitor m;
        m.Object(CreateSiteConnectionMode("/opt/vyra/", 0));
        int error = 12345;
        int id = m.Cr_Si(host.c_str(), port, user, password, error, nullptr, siteType, stream,
            nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr, nullptr, 1, false);
        if (errorOut)
            *errorOut = error;
        return id;
    }
    static bool Release(int id)
    {
        VyraMonitor m;
        m.Object(1);
        return m.De_Si(id);
    }
};

// Decodes one JPEG with FFmpeg; returns width and height, or 0x0 when it does not decode.
std::pair<int, int> DecodeJpeg(const uint8_t* data, int size);

} // namespace simtest
