/*
 * Turns the simulator's world into a client document, connects its devices to learn channels and
 * streams, then saves the settings and a live view profile. The order carries the work: a device
 * gets its address and login before it is connected, the NVRs are connected before their channels
 * are looked up by name, and both saves run before the viewers and devices are let go. Camera
 * probes are answered in-process through SimulatorCgi.
 */
#include "tools/vyra-demo-seed/DemoSeed.h"

#include "app/VyraClientDoc.h"
#include "devicemgmt/CameraInfoProbe.h"
#include "devicemgmt/HttpGet.h"
#include "devices/NVSInfo.h"
#include "devices/SiteInfo.h"
#include "liveview/LastProfile.h"
#include "sdk/vyrasite/SimControl.h"
#include "sdk/vyrasite/SimWorld.h"

#include <QUrl>

namespace vyra {

// The row index is the grid cell, so the first row fills cell 0. Both names must equal those the
// NVRs report, or SeedDemoData returns false.
const DemoSeedCell kDemoSeedCells[4] = {
    { "VU-RAD Main", "Lobby PTZ" },
    { "VU-RAD Main", "Corridor" },
    { "S-NVR East", "Gate" },
    { "S-NVR East", "Dock" },
};

namespace {

QString Q(const std::string& s)
{
    return QString::fromStdString(s);
}

// Gives the plug-in name that CreateDevice is called with; a code without a case of its own, such
// as 11, gets the default name.
const char* CameraPlugin(int code)
{
    switch (code) {
    case 9:
        return "Axis";
    case 10:
        return "ACTi";
    case 12:
        return "VIVOTEK";
    case 13:
        return "ONVIF";
    case 14:
        return "Scallop";
    case 15:
        return "Fine";
    case 16:
        return "TOPICA";
    case 19:
        return "HIKVISION";
    default:
        return "Mollavex";
    }
}

// The demo cameras' CGIs as the simulator answers them, asked in-process: their own ports may
// be taken while the seed runs (a program of the demo world open on the same machine).
int SimulatorCgi(
    const QString& user, const QString& password, const QString& url, uint32_t, QString& response)
{
    const QUrl address(url);
    // QUrl::port() is -1 when the URL names no port. Such a URL is refused rather than given a
    // default, because the port is part of the simulator's key.
    if (!address.isValid() || address.port() < 1)
        return HTTP_RESULT_FAILED;
    // For host cam, port 8080, path /x and query y=1, the key is cam:8080 and the target /x?y=1,
    // still percent-encoded as in a request line.
    const std::string key = address.host().toStdString() + ':' + std::to_string(address.port());
    QString target = address.path(QUrl::FullyEncoded);
    if (address.hasQuery())
        target += QLatin1Char('?') + address.query(QUrl::FullyEncoded);
    const vyrasim::CgiReply reply = vyrasim::SimControl::Cgi(
        key, target.toStdString(), user.toStdString(), password.toStdString());
    // Tested before the status, so a silent camera counts as a timeout whatever status the reply
    // holds.
    if (reply.silent)
        return HTTP_RESULT_TIMEOUT;
    switch (reply.status) {
    case 200:
        // The caller's response is written only here; on the other results it keeps what it had.
        response = QString::fromStdString(reply.body);
        return HTTP_RESULT_OK;
    case 401:
        return HTTP_RESULT_UNAUTHORIZED;
    case 404:
        return HTTP_RESULT_NOT_FOUND;
    default:
        return HTTP_RESULT_FAILED;
    }
}

// A demo camera as Add Camera leaves a camera it added: connected, then asked for its MAC,
// product name and the codec, size and name of each stream. The settings file describes the
// stream in use: a camera with one stream uses that one, so that its entry is stored with it
// (the live view would take it at the first picture anyway).
void ProbeCamera(CSiteInfo& camera)
{
    // A camera that does not connect stays in the device list with the name, address and login
    // already set, but without probed data.
    if (!camera.Connect(-1))
        return;
    CameraProbeInfo info;
    ProbeCameraInfo(camera.GetIP(), camera.GetPort(0).toInt(), camera.GetUsername(),
        camera.GetPassword(), &info, 2000, SimulatorCgi);
    // Applied first, so that the second-stream test below sees the probed camera.
    ApplyCameraProbeInfo(camera, info);
    if (info.hasChannels && !camera.HasSecondStream()) {
        camera.SetStreamIndex(0, false);
        camera.SetWallStreamIndex(0);
    }
}

} // namespace

// On false, *error holds the reason if error is not null. A device that CreateDevice does not make
// is skipped and is no failure by itself.
bool SeedDemoData(DemoSeedResult& result, QString* error, const std::map<std::string, int>& ports)
{
    vyrasim::World world;
    std::string parseError;
    if (!vyrasim::ParseWorld(vyrasim::DemoWorldXml(), world, parseError)) {
        if (error)
            *error = Q(parseError);
        return false;
    }
    CVyraClientDoc::CreateDataFolders();
    CVyraClientDoc doc;
    CDeviceManager& devices = doc.GetDeviceManager();
    std::vector<CNVSInfo*> nvrs;
    for (const vyrasim::WorldDevice& d : world.devices) {
        QString id;
        CDevice* device = nullptr;
        if (d.kind == vyrasim::DeviceKind::Camera) {
            device = devices.CreateDevice(
                1, QString::fromLatin1(CameraPlugin(d.plugin)), Q(d.name), id);
        } else {
            const bool moll = d.kind == vyrasim::DeviceKind::MollNvr;
            device = devices.CreateDevice(
                2, moll ? QStringLiteral("MollNVRLV") : QStringLiteral("KestNVRLV"), Q(d.name), id);
            if (device)
                nvrs.push_back(static_cast<CNVSInfo*>(device));
        }
        if (!device)
            continue;
        device->SetName(Q(d.name));
        device->SetIP(Q(d.host));
        const auto port = ports.find(d.Key());
        device->SetPort(QString::number(port != ports.end() ? port->second : d.port), 0);
        device->SetUsername(Q(d.user));
        device->SetPassword(Q(d.password));
        device->SetMAC(Q(d.mac));
        device->SetModelName(Q(d.model));
        // Last in the loop body, because the probe uses the address, port and login set just
        // above.
        if (d.kind == vyrasim::DeviceKind::Camera)
            ProbeCamera(*static_cast<CSiteInfo*>(device));
    }

    // The channels' keys come from the NVRs themselves.
    for (CNVSInfo* nvr : nvrs)
        nvr->Connect(-1);
    CViewerManager& viewers = doc.GetViewerManager();
    viewers.SetLiveAllowedQuery([](const QString&) { return true; });
    // Cells form the outer loop, so shownChannels comes out in cell order however the NVRs are
    // ordered.
    for (int cell = 0; cell < 4; ++cell) {
        const DemoSeedCell& want = kDemoSeedCells[cell];
        for (CNVSInfo* nvr : nvrs) {
            if (nvr->GetName() != QLatin1String(want.nvr))
                continue;
            const auto channels = nvr->Channels();
            for (const auto& c : *channels)
                if (c->GetName() == QLatin1String(want.channel)) {
                    const QString key = c->GetFullID();
                    viewers.AddViewerFromProfile(cell, key, true, 0, true, true, true,
                        QStringLiteral("%1/%2").arg(nvr->GetName(), c->GetName()), true);
                    result.shownChannels << key;
                }
        }
    }
    // Counts matches: one channel missing gives 3, a name matched twice gives 5, and both end here
    // before either save is called.
    if (result.shownChannels.size() != 4) {
        if (error)
            *error = QStringLiteral("the demo NVRs did not offer the four channels");
        devices.DisconnectAll();
        return false;
    }

    // Set before the writes, because the failure message names the folder.
    result.dataFolder = CVyraClientDoc::GetDataFilePath(QString());
    // Both saves are tried even if the first fails, and the results are kept so that the cleanup
    // below runs either way.
    const bool settings = doc.SaveSettings();
    const bool profile = WriteLastProfileFile(
        CVyraClientDoc::GetDataFilePath(QStringLiteral("LastProfileInfo.xml")), 2, QString(),
        viewers);
    // The profile is written from the viewers, so they may be emptied only now.
    viewers.RemoveAll();
    devices.DisconnectAll();
    if (!settings || !profile) {
        if (error)
            *error
                = QStringLiteral("the settings files could not be written in ") + result.dataFolder;
        return false;
    }
    return true;
}

} // namespace vyra
