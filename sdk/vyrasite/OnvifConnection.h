// One camera connection of the ONVIF engine: what the engine and its worker share.
#pragma once

#include "sdk/vyrasite/OnvifClient.h"
#include "sdk/vyrasite/RtspReader.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace vyraonvif {

struct Move {
    double pan = 0, tilt = 0, zoom = 0;
    bool operator==(const Move&) const = default;
};

struct OnvifConnection {
    int id = -1;
    std::string host;
    int port = 0;
    std::unique_ptr<OnvifClient> client; // used by the worker thread only after Connect
    std::vector<Profile> profiles;
    Profile profile; // the one streamed
    DeviceInfo info;
    bool ptz = false;

    std::mutex mutex; // everything below
    std::string url; // RTSP address with credentials: never traced
    bool session = false;
    std::unique_ptr<RtspReader> reader;
    std::shared_ptr<const Picture> snapshot; // from the snapshot address, until a picture arrives
    std::set<int> cookies;
    std::shared_ptr<const Picture> image; // the picture readers see
    int64_t handedSeq = -1;
    std::vector<Preset> presets;
    int presetsGeneration = 0;
    // The move last sent; a control pad repeats its word while held, the camera gets it once.
    std::optional<Move> moving;
    // The camera was sent home and nothing has moved it since.
    bool homing = false;

    std::condition_variable presetsChanged; // with mutex

    // Requests to the camera run on the worker, in order: PTZ and the snapshot. Posting never
    // waits for the connection's mutex, so it may be done while holding it.
    std::mutex jobsMutex;
    std::condition_variable jobsWake;
    std::deque<std::function<void(OnvifClient&)>> jobs;
    std::atomic<bool> closing { false };
    std::thread worker;
    // The camera may still be turning on a continuous move of ours: set when a move is posted,
    // cleared once the camera answers a stop (or a home or preset move) posted after it.
    // Closing drops queued jobs, so Disconnect sends the stop itself while this is set.
    bool stopOwed = false; // with jobsMutex
    uint64_t ptzPosted = 0; // with jobsMutex

    void Post(std::function<void(OnvifClient&)> job)
    {
        {
            std::lock_guard<std::mutex> lock(jobsMutex);
            jobs.push_back(std::move(job));
        }
        jobsWake.notify_all();
    }

    // A continuous move: the camera turns until told otherwise.
    void PostMove(std::function<void(OnvifClient&)> job)
    {
        {
            std::lock_guard<std::mutex> lock(jobsMutex);
            ++ptzPosted;
            stopOwed = true;
            jobs.push_back(std::move(job));
        }
        jobsWake.notify_all();
    }

    // A request that ends any continuous move once the camera has answered it.
    void PostHalt(std::function<Error(OnvifClient&)> job)
    {
        {
            std::lock_guard<std::mutex> lock(jobsMutex);
            const uint64_t posted = ++ptzPosted;
            jobs.push_back([this, posted, job = std::move(job)](OnvifClient& client) {
                if (job(client) != Error::None)
                    return;
                std::lock_guard<std::mutex> guard(jobsMutex);
                if (ptzPosted == posted)
                    stopOwed = false;
            });
        }
        jobsWake.notify_all();
    }

    void Work()
    {
        for (;;) {
            std::function<void(OnvifClient&)> job;
            {
                std::unique_lock<std::mutex> lock(jobsMutex);
                jobsWake.wait(lock, [this] { return closing.load() || !jobs.empty(); });
                if (closing)
                    return;
                job = std::move(jobs.front());
                jobs.pop_front();
            }
            job(*client);
        }
    }

    std::shared_ptr<const Picture> Newest()
    {
        std::shared_ptr<const Picture> p = reader ? reader->Latest() : nullptr;
        return p ? p : snapshot;
    }
};

} // namespace vyraonvif
