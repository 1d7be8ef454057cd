#pragma once

// The live pump's own state, shared by its sources (LivePump.cpp, LivePumpSteps.cpp): the
// channels it keeps between passes and the steps of one pass.

#include "liveview/DecodePool.h"
#include "liveview/LivePump.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

// What the pump keeps of one shown channel between passes: its picture work and the texts
// made for it.
struct CLivePump::Channel {
    CLiveChannel live;
    uint64_t seenInPass = 0;
    bool waitedFirst = false; // the pass waited once for the first picture
    // The time text is made again only when the frame's time changes.
    int64_t lastTime = -1;
    int lastState = -1;
    QString timeText;
    std::string engineChannel; // UTF-8, remade when the channel text changes
    QString engineChannelText;
    QString nvrName;
    QString cameraName;
    QString name; // the on-screen name of the two above
};

// One camera's work in a pass: collected on the walk; its tiles are drawn after the walk when
// a new picture of the channel is ready.
struct CLivePump::Step {
    CSiteInfo* camera = nullptr;
    Channel* channel = nullptr;
    QList<CViewerInfo*> tiles;
    bool direct = false;
    bool offered = false; // an image was handed to the decode workers in this pass
    CLiveChannel::Input input;
};

struct CLivePump::Private {
    std::map<QString, std::unique_ptr<Channel>> channels;
    // Channels no tile shows any more whose job had not ended yet.
    std::vector<std::unique_ptr<Channel>> retired;
    std::vector<Step> steps;
    int stepCount = 0;
    uint64_t pass = 0;
    bool joystickDriven = false; // the joystick hook had a camera in this pass
    int poolWorkers = -1;
    // Direct cameras whose record stream was asked for, or that played with it, since their flag
    // came on: asking connects such a camera again, so it is asked once, not on every pass that
    // finds it not playing.
    std::set<QString> recordAsked;
    std::unique_ptr<CDecodePool> pool; // last: its workers end before the channels go

    CDecodePool& Pool()
    {
        if (!pool)
            pool = std::make_unique<CDecodePool>(poolWorkers);
        return *pool;
    }
    Step& NewStep()
    {
        if (stepCount == int(steps.size()))
            steps.emplace_back();
        Step& s = steps[size_t(stepCount++)];
        s.camera = nullptr;
        s.channel = nullptr;
        s.tiles.clear();
        s.direct = false;
        s.offered = false;
        return s;
    }
};
