/*
 * Converts the grid cells and device entries of CLayoutContent to child elements of a layout
 * element and back. Loading appends to Grid.Cells and Devices without clearing them first, so what
 * they already hold stays. For each device the site readers run first, then the stored stream is
 * put back, then the cell bindings are cleaned, and only then does the entry join Devices. Writing
 * goes through the same SitesOf list, so both directions see an entry's cameras in the same order.
 */
#include "liveview/LayoutContent.h"

#include "devices/NVSInfo.h"
#include "devices/SiteInfo.h"
#include "platform/core/Text.h"
#include "xml/EnXMLDOMElement.h"
#include "xml/XmlDocument.h"

#include <vector>

// The XML form of a layout: its cells and the copies of the devices shown in them.

namespace {

// A null entry counts as not being an NVR. The static_cast to CNVSInfo in SitesOf relies on this
// type check.
bool IsNvrEntry(const CDevice* entry)
{
    return entry && entry->GetType() == CDevice::TypeNVR;
}

// The sites an entry writes: an NVR entry's channel copies, or the camera entry itself.
std::vector<CSiteInfo*> SitesOf(CDevice* entry)
{
    if (!IsNvrEntry(entry))
        return { CLayoutContent::BindingHolder(entry) };
    // The pointers are borrowed from the entry's channels, so the list must not outlive the entry
    // or a change to its channels.
    std::vector<CSiteInfo*> out;
    for (const auto& c : *static_cast<const CNVSInfo*>(entry)->Channels())
        out.push_back(c.get());
    return out;
}

QString LayoutAttr(const vyra::IEnXMLDOMElement& e, const char* name)
{
    QString v;
    e.GetAttribute(QString::fromLatin1(name), v);
    return v;
}

// A copy never plays, so the device readers leave its stream alone; the stream the camera showed
// when the layout was stored, and that stream's codecs, are kept for the next save. A camera
// entry reads every "SITE" onto its one camera, the last one staying.
void KeepStoredStream(const vyra::IEnXMLDOMElement& nvs, const std::vector<CSiteInfo*>& sites)
{
    // SITE elements are matched to sites by position, and other tags do not advance the count.
    // With three channels, the third SITE goes to sites[2] and a fourth finds none and is skipped.
    // A list of exactly one site takes every SITE, which also holds for an NVR with a single
    // channel.
    size_t i = 0;
    for (const auto& e : nvs.ChildElements()) {
        if (e.TagName() != QLatin1String("SITE"))
            continue;
        CSiteInfo* s = sites.size() == 1 ? sites[0] : i < sites.size() ? sites[i] : nullptr;
        ++i;
        if (!s)
            continue;
        // The codecs are stored under this stream index because WriteSite asks for them by the
        // live stream index; the three values must stay together.
        const int stream = vyra::AtoI(LayoutAttr(e, "streammode"));
        s->SetLiveStreamIndex(stream);
        s->SetVideoCodec(stream, LayoutAttr(e, "VideoCodec"));
        s->SetAudioCodec(stream, LayoutAttr(e, "AudioCodec"));
    }
}

void WriteSite(vyra::CXmlDocument& doc, vyra::IEnXMLDOMElement& site, const CSiteInfo& s)
{
    // A copy never plays: the stream it holds is the one its device showed when the copy was
    // made (or the one stored for it), whichever tab is in front now.
    const int stream = s.GetLiveStreamIndex();
    // The exact stream number travels in "streammode", the one KeepStoredStream reads back.
    // "streamtype" is coarser: index 1 gives Stream2, while 0, 2 or any other index gives Stream1.
    const std::pair<const char*, QString> attrs[] = {
        { "dis", s.GetName() },
        { "mac", s.GetMAC() },
        { "id", s.GetID() },
        { "domainname", s.GetDomainName() },
        { "ip", s.GetIP() },
        { "port", s.GetPort(0) },
        { "ch", QString::number(s.GetChannelIndex()) },
        { "model", s.GetModelName() },
        { "streammode", QString::number(stream) },
        { "streamtype", stream == 1 ? QStringLiteral("Stream2") : QStringLiteral("Stream1") },
        { "CameraName", s.GetCameraName() },
        { "VideoCodec", s.GetVideoCodec(stream) },
        { "AudioCodec", s.GetAudioCodec(stream) },
        { "ProductName", s.GetProductName() },
        { "Account", s.GetUsername() },
        { "Password", s.GetPassword() },
        { "PluginName", s.GetPluginName() },
        { "directly_connect", s.IsDirectMode() ? QStringLiteral("1") : QStringLiteral("0") },
    };
    for (const auto& [name, value] : attrs)
        site.SetAttribute(doc, QString::fromLatin1(name), value);
    // One Position per cell that shows this camera. Marked and SeqGUID are not written, so a saved
    // binding keeps only its monitor, cell and IsSeq flag.
    for (const CMonitorCellInfo& b : s.GetCellBindings()) {
        vyra::IEnXMLDOMElement p = site.AppendChildElement(doc, QStringLiteral("Position"));
        p.SetAttribute(doc, QStringLiteral("MonitorGUID"), b.MonitorGUID);
        p.SetAttributeInt(doc, QStringLiteral("CellID"), b.CellID);
        p.SetAttributeInt(doc, QStringLiteral("IsSeq"), b.IsSeq ? 1 : 0);
    }
}

} // namespace

bool CLayoutContent::LoadXml(const vyra::IEnXMLDOMElement& layout)
{
    // The cells go first, and a failure there leaves Devices untouched.
    if (!LoadCellsXml(layout))
        return false;
    return LoadDevicesXml(layout);
}

bool CLayoutContent::LoadCellsXml(const vyra::IEnXMLDOMElement& layout)
{
    // A null element is the only failure. A layout element without "Cells" loads successfully and
    // adds nothing.
    if (!layout.Handle())
        return false;
    for (const auto& cells : layout.ChildElements()) {
        if (cells.TagName() != QLatin1String("Cells"))
            continue;
        for (const auto& c : cells.ChildElements()) {
            if (c.TagName() != QLatin1String("Cell"))
                continue;
            // The limit counts cells already in the grid as well as those read here. Reaching it
            // ends the reading as a success, and the remaining cells are dropped.
            if (Grid.Cells.size() >= size_t(kMaxCells))
                return true;
            CELL_INFO cell;
            cell.Square = vyra::AtoI(LayoutAttr(c, "Square"));
            cell.LocationX = vyra::AtoI(LayoutAttr(c, "LocationX"));
            cell.LocationY = vyra::AtoI(LayoutAttr(c, "LocationY"));
            cell.WidthUnit = vyra::AtoI(LayoutAttr(c, "WidthUnit"));
            cell.LengthUnit = vyra::AtoI(LayoutAttr(c, "LengthUnit"));
            // Only the number 1 selects a cell; 2 or -1 reads as not selected.
            cell.Select = vyra::AtoI(LayoutAttr(c, "Select")) == 1;
            Grid.Cells.push_back(cell);
        }
    }
    return true;
}

bool CLayoutContent::LoadDevicesXml(const vyra::IEnXMLDOMElement& layout)
{
    if (!layout.Handle())
        return false;
    for (const auto& devices : layout.ChildElements()) {
        if (devices.TagName() != QLatin1String("Devices"))
            continue;
        for (const auto& nvs : devices.ChildElements()) {
            if (nvs.TagName() != QLatin1String("NVS"))
                continue;
            const QString id = LayoutAttr(nvs, "id");
            const QString ip = LayoutAttr(nvs, "ip");
            std::shared_ptr<CDevice> entry;
            // The kind of entry is told by these two attributes, not by "type": WriteDevicesXml
            // leaves both empty for a camera entry. Having just one of them also leads to the
            // camera branch.
            if (!id.isEmpty() && !ip.isEmpty()) {
                entry = CreateDeviceCopy(2, QStringLiteral("KestNVRLV"), id);
                auto* nvr = static_cast<CNVSInfo*>(entry.get());
                nvr->LoadSiteXml(nvs);
                nvr->LoadSitesXml(nvs, true);
            } else {
                entry = CreateDeviceCopy(1, QStringLiteral("Mollavex"), id);
                static_cast<CSiteInfo*>(entry.get())->LoadSitesXml(nvs);
            }
            // Taken after the readers above have run, so the list reflects the channels as loaded.
            const std::vector<CSiteInfo*> sites = SitesOf(entry.get());
            KeepStoredStream(nvs, sites);
            // Bindings read from the file belong to no sequence.
            for (CSiteInfo* site : sites) {
                // This must be a copy, since the site's own list is cleared before the edited
                // bindings are appended again.
                auto bindings = site->GetCellBindings();
                for (CMonitorCellInfo& b : bindings) {
                    b.Marked = false;
                    b.SeqGUID.clear();
                }
                site->ClearCellBindings();
                site->AppendCellBindings(bindings);
            }
            // Moving the shared pointer hands over ownership without moving the device; entry is
            // empty afterwards.
            Devices.push_back(std::move(entry));
        }
    }
    return true;
}

void CLayoutContent::WriteCellsXml(vyra::CXmlDocument& doc, vyra::IEnXMLDOMElement& layout) const
{
    // Written even when the grid is empty, so the layout element always gets a "Cells" child.
    vyra::IEnXMLDOMElement cells = layout.AppendChildElement(doc, QStringLiteral("Cells"));
    for (const CELL_INFO& c : Grid.Cells) {
        vyra::IEnXMLDOMElement e = cells.AppendChildElement(doc, QStringLiteral("Cell"));
        e.SetAttributeInt(doc, QStringLiteral("Square"), c.Square);
        e.SetAttributeInt(doc, QStringLiteral("LocationX"), c.LocationX);
        e.SetAttributeInt(doc, QStringLiteral("LocationY"), c.LocationY);
        e.SetAttributeInt(doc, QStringLiteral("WidthUnit"), c.WidthUnit);
        e.SetAttributeInt(doc, QStringLiteral("LengthUnit"), c.LengthUnit);
        e.SetAttributeInt(doc, QStringLiteral("Select"), c.Select ? 1 : 0);
    }
}

void CLayoutContent::WriteDevicesXml(vyra::CXmlDocument& doc, vyra::IEnXMLDOMElement& layout) const
{
    vyra::IEnXMLDOMElement devices = layout.AppendChildElement(doc, QStringLiteral("Devices"));
    for (const auto& entry : Devices) {
        vyra::IEnXMLDOMElement nvs = devices.AppendChildElement(doc, QStringLiteral("NVS"));
        const bool isNvr = IsNvrEntry(entry.get());
        // For a camera entry every attribute is present but empty, and its details go into the
        // SITE below. The empty "id" and "ip" make LoadDevicesXml read it back as a camera.
        const std::pair<const char*, QString> attrs[] = {
            { "type", isNvr ? QString::number(entry->GetType()) : QString() },
            { "dis", isNvr ? entry->GetName() : QString() },
            { "ip", isNvr ? entry->GetIP() : QString() },
            { "port", isNvr ? entry->GetPort(0) : QString() },
            { "Account", isNvr ? entry->GetUsername() : QString() },
            { "Password", isNvr ? entry->GetPassword() : QString() },
            { "mac", isNvr ? entry->GetMAC() : QString() },
            { "id", isNvr ? entry->GetID() : QString() },
        };
        for (const auto& [name, value] : attrs)
            nvs.SetAttribute(doc, QString::fromLatin1(name), value);
        // An element a channel: an entry made here holds one, one read from another writer's
        // file may hold several, and each keeps its own cells.
        bool written = false;
        for (const CSiteInfo* s : SitesOf(entry.get())) {
            if (!s)
                continue;
            vyra::IEnXMLDOMElement site = nvs.AppendChildElement(doc, QStringLiteral("SITE"));
            WriteSite(doc, site, *s);
            written = true;
        }
        // An NVR without channels, or an entry whose sites are all null, still gets one bare SITE,
        // so each NVS has at least one.
        if (!written)
            nvs.AppendChildElement(doc, QStringLiteral("SITE"));
    }
}
