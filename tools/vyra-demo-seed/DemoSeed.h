#pragma once

// The first start's data: the simulator's demo world as the operator's device list
// ("setting.xml", "ConnectionInfo.xml") and a live view of four NVR channels in a 2 x 2 grid
// ("LastProfileInfo.xml"), written with the program's own writers into the data folder of the
// brand and product in force. Connects the demo NVRs once to learn their channels, and each
// demo camera once, as Add Camera does, to learn its streams.
//
// User-interface thread of a Q(Core)Application; the brand globals must be set.

#include <QString>
#include <QStringList>

#include <map>
#include <string>

namespace vyra {

struct DemoSeedResult {
    QString dataFolder;
    QStringList shownChannels; // device keys, cell order
};

// The channels of the first live view, by NVR and channel name.
struct DemoSeedCell {
    const char* nvr;
    const char* channel;
};
extern const DemoSeedCell kDemoSeedCells[4];

// ports: world key ("host:port") -> the port the device list names that device by instead, for
// tests that have the simulator answer it on a port of their own.
bool SeedDemoData(
    DemoSeedResult& result, QString* error, const std::map<std::string, int>& ports = {});

} // namespace vyra
