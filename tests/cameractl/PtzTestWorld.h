#pragma once
// Direct PTZ cameras on the simulator for the camera-control tests: one per capability set
// (pan/tilt 8, zoom 4, both 12), the last with a preset name of 600 bytes.

#include "devices/SiteInfo.h"
#include "sdk/vyrasite/SimControl.h"

#include <memory>
#include <string>
#include <vector>

namespace ptztest {

inline std::string World()
{
    std::string world = "<VyraSimWorld>";
    const int caps[] = { 8, 4, 12 };
    for (int i = 0; i < 3; ++i) {
        world += "<Camera host='127.0.0.1' port='" + std::to_string(18091 + i)
            + "' plugin='8' name='Dome" + std::to_string(i)
            + "' user='admin' password='admin' ptz='1' ptzCap='" + std::to_string(caps[i])
            + "'><Stream width='64' height='48' codec='JPEG'/>";
        if (i == 2)
            world += "<Preset name='Gate'/><Preset name='" + std::string(600, 'p') + "'/>";
        world += "</Camera>";
    }
    return world + "</VyraSimWorld>";
}

// A camera connected directly to the simulated dome of port 18091 + index.
inline std::shared_ptr<CSiteInfo> Dome(int index)
{
    auto camera = std::make_shared<CSiteInfo>(nullptr);
    camera->SetName(QStringLiteral("Dome%1").arg(index));
    camera->SetIP(QStringLiteral("127.0.0.1"));
    camera->SetPort(QString::number(18091 + index), 0);
    camera->SetUsername(QStringLiteral("admin"));
    camera->SetPassword(QStringLiteral("admin"));
    camera->SetPluginName(QStringLiteral("Mollavex"));
    camera->SetDirectMode();
    camera->ConnectDirect();
    return camera;
}

inline std::vector<std::string> Words()
{
    std::vector<std::string> words;
    for (const auto& c : vyrasim::SimControl::PtzLog())
        words.push_back(c.command);
    return words;
}

} // namespace ptztest
