#include "sdk/vyrasite/OnvifEngine.h"

#include "sdk/vyrasite/NameCopy.h"
#include "sdk/vyrasite/OnvifClient.h"
#include "sdk/vyrasite/OnvifConnection.h"

#include "platform/core/Trace.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <string>
#include <vector>

// The engine's dome calls on an ONVIF camera: moves, stops, home and presets.

namespace vyraonvif {

namespace {

constexpr int kPresetWaitMs = 5000;

enum class Send { Nothing, Move, Stop };

// A new move of one group of axes (pan and tilt, or zoom), the other group's move kept: a
// joystick turns and zooms at once. Nothing is sent again for the move in force, and every
// speed at 0 is the stop, sent only when something of ours moves the camera.
Send Steer(OnvifConnection& c, bool panTilt, double pan, double tilt, double zoom, Move& next)
{
    std::lock_guard<std::mutex> lock(c.mutex);
    next = c.moving.value_or(Move {});
    if (panTilt) {
        next.pan = pan;
        next.tilt = tilt;
    } else {
        next.zoom = zoom;
    }
    if (next == Move {}) {
        if (!c.moving)
            return Send::Nothing;
        c.moving.reset();
        return Send::Stop;
    }
    if (c.moving == next)
        return Send::Nothing;
    c.moving = next;
    c.homing = false;
    return Send::Move;
}

// A stop goes to the camera unless it is on its way home with nothing moved since: a control
// pad follows every press with a stop, the home button's too, and the camera would end its
// home move there.
bool SetStopped(OnvifConnection& c)
{
    std::lock_guard<std::mutex> lock(c.mutex);
    c.moving.reset();
    return !c.homing;
}

void SetHoming(OnvifConnection& c)
{
    std::lock_guard<std::mutex> lock(c.mutex);
    c.moving.reset();
    c.homing = true;
}

} // namespace

int OnvifEngine::DomeControl(
    int id, unsigned channel, const std::string& command, unsigned speed, int x, int y, int z)
{
    std::shared_ptr<OnvifConnection> c = Find(id);
    if (!c || channel != 0 || !c->ptz)
        return 0;
    const std::string token = c->profile.token;
    const double v = std::clamp(double(speed) / 100.0, 0.1, 1.0);
    auto continuous = [](int speed) { return std::clamp(double(speed) / 100.0, -1.0, 1.0); };
    if (command == "STOP" || command == "ZOOM_STOP") {
        if (SetStopped(*c))
            c->PostHalt([token](OnvifClient& client) { return client.Stop(token); });
        return 1;
    }
    if (command == "HOME") {
        SetHoming(*c);
        c->PostHalt([token](OnvifClient& client) { return client.GotoHomePosition(token); });
        return 1;
    }
    double pan = 0, tilt = 0, zoom = 0;
    bool panTilt = true;
    if (command == "CON_PAN") {
        // The joystick's speeds, up positive; 0 and 0 when the stick is back in the centre.
        pan = continuous(x);
        tilt = continuous(y);
    } else if (command == "CON_ZOOMMOVE") {
        zoom = continuous(z);
        panTilt = false;
    } else if (command == "ZOOM_IN" || command == "ZOOM_OUT") {
        zoom = command == "ZOOM_IN" ? v : -v;
        panTilt = false;
    } else {
        // Directions, also combined ("LEFT_UP", "RIGHTDOWN").
        if (command.find("LEFT") != std::string::npos)
            pan = -v;
        if (command.find("RIGHT") != std::string::npos)
            pan = v;
        if (command.find("UP") != std::string::npos)
            tilt = v;
        if (command.find("DOWN") != std::string::npos)
            tilt = -v;
        if (pan == 0 && tilt == 0)
            return 0; // a word this camera has no move for
    }
    // The same move again while it runs is not sent: the camera keeps moving until a change
    // of direction or speed, or the stop.
    Move move;
    switch (Steer(*c, panTilt, pan, tilt, zoom, move)) {
    case Send::Move:
        c->PostMove([token, move](OnvifClient& client) {
            client.ContinuousMove(token, move.pan, move.tilt, move.zoom);
        });
        break;
    case Send::Stop:
        c->PostHalt([token](OnvifClient& client) { return client.Stop(token); });
        break;
    case Send::Nothing:
        break;
    }
    return 1;
}

int OnvifEngine::Dome(const char* name, int id, unsigned channel, const std::string& command,
    unsigned speed, unsigned index, char* buffer, int size)
{
    std::shared_ptr<OnvifConnection> c = Find(id);
    if (!c || channel != 0 || !c->ptz)
        return 0;
    const std::string n = name;
    const std::string token = c->profile.token;
    if (n == "DOME_CONTROL")
        return DomeControl(id, channel, command, speed, 0, 0, 0);
    std::unique_lock<std::mutex> lock(c->mutex);
    auto named = std::find_if(
        c->presets.begin(), c->presets.end(), [&](const Preset& p) { return p.name == command; });
    if (n == "DOME_CONTROL_REFRESH_PRESET") {
        const int generation = c->presetsGeneration;
        std::weak_ptr<OnvifConnection> weak = c;
        lock.unlock();
        c->Post([weak, token](OnvifClient& client) {
            std::vector<Preset> presets;
            const bool ok = client.GetPresets(token, presets) == Error::None;
            if (auto conn = weak.lock()) {
                {
                    std::lock_guard<std::mutex> guard(conn->mutex);
                    if (ok)
                        conn->presets = std::move(presets);
                    ++conn->presetsGeneration;
                }
                conn->presetsChanged.notify_all();
            }
        });
        lock.lock();
        c->presetsChanged.wait_for(lock, std::chrono::milliseconds(kPresetWaitMs),
            [&] { return c->presetsGeneration != generation || c->closing; });
        return c->presetsGeneration != generation ? 1 : 0;
    }
    if (n == "DOME_CONTROL_GET_PRESET_COUNT")
        return int(c->presets.size());
    if (n == "DOME_CONTROL_GET_PRESET_NAME") {
        if (index >= c->presets.size())
            return 0;
        return vyrasim::CopyNameOut(c->presets[index].name, buffer, size);
    }
    if (n == "DOME_CONTROL_GO_PRESET") {
        if (named == c->presets.end())
            return 0;
        const std::string preset = named->token;
        c->moving.reset();
        lock.unlock();
        c->PostHalt(
            [token, preset](OnvifClient& client) { return client.GotoPreset(token, preset); });
        return 1;
    }
    if (n == "DOME_CONTROL_SET_PRESET") {
        if (command.empty())
            return 0;
        const std::string preset = named == c->presets.end() ? std::string() : named->token;
        if (named == c->presets.end())
            c->presets.push_back(Preset { {}, command });
        std::weak_ptr<OnvifConnection> weak = c;
        lock.unlock();
        c->Post([weak, token, preset, command](OnvifClient& client) {
            std::string made;
            if (client.SetPreset(token, command, preset, made) != Error::None || made.empty())
                return;
            if (auto conn = weak.lock()) {
                std::lock_guard<std::mutex> guard(conn->mutex);
                for (Preset& p : conn->presets)
                    if (p.name == command && p.token.empty())
                        p.token = made;
            }
        });
        return 1;
    }
    if (n == "DOME_CONTROL_REMOVE_PRESET") {
        if (named == c->presets.end())
            return 0;
        const std::string preset = named->token;
        c->presets.erase(named);
        lock.unlock();
        if (!preset.empty())
            c->Post([token, preset](OnvifClient& client) { client.RemovePreset(token, preset); });
        return 1;
    }
    return 0;
}

void OnvifEngine::StopBeforeLeaving(OnvifConnection& c)
{
    {
        std::lock_guard<std::mutex> lock(c.jobsMutex);
        if (!c.stopOwed)
            return;
    }
    // The worker is gone and its request aborted: the client is ours, and a camera that does
    // not answer holds the disconnect (and the exit) only this long.
    c.client->Rearm();
    c.client->LimitTotal(kLeavingStopMs);
    const Error e = c.client->Stop(c.profile.token);
    vyra::Trace(QStringLiteral("vyrasite: ONVIF camera %1:%2 told to stop as it disconnects%3")
                    .arg(QString::fromStdString(c.host))
                    .arg(c.port)
                    .arg(e == Error::None ? QString() : QStringLiteral(" (no answer)")));
}

} // namespace vyraonvif
