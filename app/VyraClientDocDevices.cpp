// The device section of setting.xml and the connection map ConnectionInfo.xml. The attributes
// of one NVR or camera are the device classes' own; this file writes the elements around them
// and keeps the order of work.
#include "app/VyraClientDoc.h"

#include "devices/Device.h"
#include "devices/DeviceManager.h"
#include "devices/NVSInfo.h"
#include "devices/SiteInfo.h"
#include "emap/EMapSections.h"
#include "platform/core/Waits.h"
#include "xml/XmlDocument.h"

#include <QSet>

#include <memory>
#include <thread>
#include <vector>

namespace vyra {

namespace {

bool IsLiveviewNvrPlugin(const QString& plugin)
{
    return plugin == QLatin1String("MollNVRLV") || plugin == QLatin1String("KestNVRLV");
}

} // namespace

void CVyraClientDoc::WriteDevicesSection(CXmlDocument& doc, IEnXMLDOMElement& devices)
{
    // Only the main list is stored: the video-wall tab's extra devices are rebuilt from the
    // layouts each time. Each entry is written from itself, not looked up by its ID: devices
    // read with the same ID are each kept with their own settings.
    const CDeviceManager::DeviceSnapshot list = m_deviceManager.Devices();
    for (const CDeviceManager::DevicePtr& entry : *list) {
        CDevice* device = entry.get();
        if (!device)
            continue;
        if (device->GetType() == CDevice::TypeNVR) {
            // Playback NVRs are made on demand and never stored.
            if (!IsLiveviewNvrPlugin(device->GetPluginName()))
                continue;
            auto* nvr = dynamic_cast<CNVSInfo*>(device);
            IEnXMLDOMElement element = devices.AppendChildElement(doc, QStringLiteral("NVR"));
            if (nvr && !element.IsNull())
                nvr->SaveSettingXml(doc, element);
        } else if (device->GetType() == CDevice::TypeCamera) {
            auto* camera = dynamic_cast<CSiteInfo*>(device);
            IEnXMLDOMElement element = devices.AppendChildElement(doc, QStringLiteral("Camera"));
            if (camera && !element.IsNull())
                camera->SaveSettingXml(doc, element);
        }
    }
    // Entries no driver could take are written back as they were read.
    for (const QString& kept : m_keptDeviceElements)
        AppendElementXml(devices, kept);
}

void CVyraClientDoc::ReadDevicesSection(const IEnXMLDOMElement& devices)
{
    m_keptDeviceElements.clear();
    m_keptDeviceIds.clear();
    for (const IEnXMLDOMElement& child : devices.ChildElements()) {
        const QString name = child.TagName();
        const bool isNvr = name == QLatin1String("NVR");
        if (!isNvr && name != QLatin1String("Camera"))
            continue;
        QString plugin;
        child.GetAttribute(QStringLiteral("PluginName"), plugin);
        QString id;
        CDevice* device = m_deviceManager.CreateDeviceForLoad(
            isNvr ? CDevice::TypeNVR : CDevice::TypeCamera, plugin, id);
        if (!device) {
            // A plugin name that selects no driver: not shown, and kept for the next save.
            m_keptDeviceElements << ElementXmlText(child);
            QString keptId;
            if (child.GetAttribute(QStringLiteral("ID"), keptId) && !keptId.isEmpty())
                m_keptDeviceIds.insert(keptId);
            continue;
        }
        if (isNvr) {
            if (auto* nvr = dynamic_cast<CNVSInfo*>(device))
                nvr->LoadSettingXml(child);
        } else if (auto* camera = dynamic_cast<CSiteInfo*>(device)) {
            camera->SetDirectMode();
            camera->LoadSettingXml(child);
        }
        // Devices are found, deleted and mapped by ID: one stored with an ID already held, or
        // none, keeps the fresh ID it was made with; the first holder keeps its own.
        CDevice* holder = nullptr;
        if (device->GetID().isEmpty()
            || (m_deviceManager.FindDevice(device->GetID(), holder) && holder != device))
            device->SetID(id);
    }
}

void CVyraClientDoc::WriteConnectionMap(CXmlDocument& doc, IEnXMLDOMElement& root)
{
    const int count = m_deviceManager.GetDeviceCount(true);
    for (int i = 0; i < count; ++i) {
        QString id;
        CDevice* device = nullptr;
        if (!m_deviceManager.GetDeviceID(i, id, true) || !m_deviceManager.FindDevice(id, device)
            || !device || device->GetType() != CDevice::TypeNVR)
            continue;
        auto* nvr = dynamic_cast<CNVSInfo*>(device);
        if (!nvr)
            continue;
        IEnXMLDOMElement element = root.AppendChildElement(doc, QStringLiteral("NVS"));
        if (element.IsNull())
            continue;
        element.SetAttribute(doc, QStringLiteral("id"), nvr->GetID());
        WriteNvrConnectionMap(doc, element, nvr);
    }
    // The entries of devices no driver takes, as they were read.
    for (const QString& kept : m_keptConnectionElements)
        AppendElementXml(root, kept);
}

void CVyraClientDoc::WriteNvrConnectionMap(CXmlDocument& doc, IEnXMLDOMElement& nvs, CNVSInfo* nvr)
{
    if (!nvr)
        return;
    for (int j = 0; j < nvr->GetChildCount(); ++j) {
        QString id;
        CNVSInfo* child = nullptr;
        if (!nvr->GetChildID(j, id) || !nvr->FindChild(id, child) || !child)
            continue;
        IEnXMLDOMElement element = nvs.AppendChildElement(doc, QStringLiteral("NVS"));
        if (element.IsNull())
            continue;
        element.SetAttribute(doc, QStringLiteral("id"), child->GetID());
        WriteNvrConnectionMap(doc, element, child);
    }
    for (const QString& kept : nvr->GetKeptNestedEntries())
        AppendElementXml(nvs, kept);
    const auto appendSite = [&](const QString& id, bool own) {
        IEnXMLDOMElement element = nvs.AppendChildElement(doc, QStringLiteral("Site"));
        if (element.IsNull())
            return;
        element.SetAttribute(doc, QStringLiteral("id"), id);
        element.SetAttribute(
            doc, QStringLiteral("DFlag"), own ? QStringLiteral("1") : QStringLiteral("0"));
    };
    // The channels listed now, as they run; then those the NVR does not list now (unreachable,
    // or between a disconnect and its rebuild) with what was chosen for them.
    QSet<QString> listed;
    const CNVSInfo::ChannelSnapshot channels = nvr->Channels();
    for (const auto& channel : *channels) {
        if (!channel)
            continue;
        listed.insert(channel->GetID());
        appendSite(channel->GetID(), channel->IsDirectMode());
    }
    for (const auto& [id, own] : nvr->GetStoredOwnConnections())
        if (!listed.contains(id))
            appendSite(id, own);
}

void CVyraClientDoc::ConnectDirectChannels()
{
    // The channels in direct mode without a connection, of child NVRs too; each is held
    // across the wait below.
    std::vector<std::shared_ptr<CSiteInfo>> channels;
    std::vector<CNVSInfo::ChildSnapshot> held; // keeps each child list while it is walked
    std::vector<const CNVSInfo*> nvrs; // child NVRs are added as they are met
    const CDeviceManager::DeviceSnapshot devices = m_deviceManager.Devices();
    for (const CDeviceManager::DevicePtr& d : *devices)
        if (d && d->GetType() == CDevice::TypeNVR)
            nvrs.push_back(static_cast<const CNVSInfo*>(d.get()));
    for (size_t i = 0; i < nvrs.size(); ++i) {
        held.push_back(nvrs[i]->Children());
        for (const auto& child : *held.back())
            nvrs.push_back(child.get());
        const CNVSInfo::ChannelSnapshot list = nvrs[i]->Channels();
        for (const auto& c : *list)
            if (c && c->IsDirectMode() && !c->IsConnected() && !c->IsReconnecting())
                channels.push_back(c);
    }
    if (channels.empty())
        return;
    // In parallel, so that cameras that do not answer hold the start for one connect's time,
    // not one per channel.
    std::vector<CONNECT_THREAD_PARAM> params(channels.size());
    std::vector<std::thread> threads;
    threads.reserve(params.size());
    for (size_t i = 0; i < params.size(); ++i) {
        params[i].pDevice = channels[i].get();
        threads.emplace_back([p = &params[i]] { ConnectDeviceThreadProc(p); });
    }
    WaitForThreads(threads);
}

void CVyraClientDoc::ReadConnectionMap(const IEnXMLDOMElement& root)
{
    m_keptConnectionElements.clear();
    for (const IEnXMLDOMElement& child : root.ChildElements()) {
        if (child.TagName() != QLatin1String("NVS"))
            continue;
        QString id;
        child.GetAttribute(QStringLiteral("id"), id);
        CDevice* device = nullptr;
        if (!m_deviceManager.FindNVR(id, device) || !device) {
            if (m_keptDeviceIds.contains(id))
                m_keptConnectionElements << ElementXmlText(child);
            continue;
        }
        if (auto* nvr = dynamic_cast<CNVSInfo*>(device))
            nvr->LoadConnectionXml(child);
    }
}

} // namespace vyra
