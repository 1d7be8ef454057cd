/*
 * Calls about maps and cameras go to a real document, so a test sees their effect in its data,
 * while requests meant for the frame leave a line of text in the inherited call log. SelectMap and
 * SelectSiteOnEMap do both. A test steers the host's answers through the public fields, which are
 * read at the time of a call and so may change between calls. RefreshMapPanes and UnmapEmapCamera
 * also reach the tree once one is set. AddTwoChannelNvr gives the document known cameras to work
 * with.
 */
#pragma once
// The map windows' host over a real document, with the frame's side recorded (one line per
// call) and the tree pane's forwarders wired to a tree under test.

#include "app/VyraClientDoc.h"
#include "devices/DeviceManager.h"
#include "devices/NVSInfo.h"
#include "devices/SiteInfo.h"
#include "emap/EMapPanel.h"
#include "emap/EMapUiHost.h"
#include "emap/EmapTreeDlg.h"
#include "tests/common/CallLog.h"

#include <QImage>
#include <QStringList>

#include <functional>
#include <memory>
#include <set>

namespace vyra::test {

// An NVR "nvr" (or `id`) named `name` with channels "ch1" and "ch2" ("Channel 1" 10.0.0.1 M1
// at index 0, "Channel 2" 10.0.0.2 M2 at index 1), added to the document's devices. Two of them
// share channel IDs, addresses and MACs, as two NVRs may.
inline std::shared_ptr<CNVSInfo> AddTwoChannelNvr(
    CVyraClientDoc& doc, const QString& name = {}, const QString& id = QStringLiteral("nvr"))
{
    auto nvr = CNVSInfo::CreateByPlugin(QStringLiteral("MollNVRLV"), nullptr);
    nvr->SetID(id);
    // An empty name keeps whatever name the NVR has from its creation.
    if (!name.isEmpty())
        nvr->SetName(name);
    CNVSInfo::ChannelList channels;
    for (int i = 0; i < 2; ++i) {
        // The channel is handed a plain pointer to its NVR, which shares no ownership; the shared
        // pointers run from the list to the channels.
        auto c = std::make_shared<CSiteInfo>(nvr.get());
        c->SetID(QStringLiteral("ch%1").arg(i + 1));
        c->SetName(QStringLiteral("Channel %1").arg(i + 1));
        c->SetIP(QStringLiteral("10.0.0.%1").arg(i + 1));
        c->SetMAC(QStringLiteral("M%1").arg(i + 1));
        c->SetChannelIndex(i);
        c->SetNVRMode();
        channels.push_back(c);
    }
    // The channels are in place before the document gets the NVR, so whatever looks at the device
    // on its arrival finds both.
    nvr->ReplaceChannels(channels);
    doc.GetDeviceManager().AddDevice(nvr);
    return nvr;
}

// The document and the tree are borrowed, so both must outlive the use of the host. With a null
// document HasDocument is false and MapStore and Devices return null; the calls that forward to
// the document need a real one.
class DocEMapHost : public IEMapUiHost, public CallLog {
public:
    explicit DocEMapHost(CVyraClientDoc* doc)
        : m_doc(doc)
    {
    }
    CVyraClientDoc* m_doc;
    // May stay null: RefreshMapPanes then just drops the maps, and UnmapEmapCamera just logs.
    CEmapTreeDlg* tree = nullptr;
    std::set<QString> refused; // keys the current user may not watch
    bool autoPopEvent = false, autoPopDI = false, autoPopNVRDI = false;
    bool bindRefused = false; // the frame binds no viewer (its exit is under way)
    bool emapTab = true;
    QString emapFolder; // empty: the document's "EMap" folder

    bool HasDocument() const override { return m_doc != nullptr; }
    CEMapManager* MapStore() override { return m_doc ? &m_doc->GetEMapManager() : nullptr; }
    CDeviceManager* Devices() override { return m_doc ? &m_doc->GetDeviceManager() : nullptr; }
    void AddEMapView(IEMapView* view) override { m_doc->AddEMapView(view); }
    void RemoveEMapView(IEMapView* view) override { m_doc->RemoveEMapView(view); }
    // This and the other plain forwarders below (adding, deleting, removing, rotating, restyling)
    // write no log line; a test checks the document for their result.
    bool AddCameraToEMap(const QString& key, int x, int y, int rotate, int style) override
    {
        return m_doc->AddCameraToEMap(key, x, y, rotate, style);
    }
    void SaveSettings() override { calls << QStringLiteral("save"); }
    bool SelectMap(const QString& mapID) override
    {
        // Logged before the document acts, so lines that the selection itself causes come after
        // this one.
        calls << QStringLiteral("select ") + mapID;
        return m_doc->SelectMap(mapID);
    }
    int GetCurrentMapKind() const override { return m_doc->GetCurrentMapKind(); }
    void ShowMapView() override { calls << QStringLiteral("mapview"); }
    bool SelectSiteOnEMap(const QString& mapID, const QString& siteID) override
    {
        // The line appears even when the document answers false, so it shows the request and not
        // its success.
        calls << QStringLiteral("mark %1 %2").arg(mapID, siteID);
        return m_doc->SelectSiteOnEMap(mapID, siteID);
    }
    void AddEMap(const QString& name, const QString& picture, const QString& parentID,
        QString& newID) override
    {
        m_doc->AddEMap(name, picture, parentID, newID);
    }
    void DeleteEMap(const QString& parentID, const QString& mapID) override
    {
        m_doc->DeleteEMap(parentID, mapID);
    }
    void RemoveSiteFromEMap(const QString& mapID, const QString& siteID) override
    {
        m_doc->RemoveSiteFromEMap(mapID, siteID);
    }
    void SetEMapSiteRotation(const QString& mapID, const QString& siteID, int rotate) override
    {
        m_doc->SetEMapSiteRotation(mapID, siteID, rotate);
    }
    void SetEMapSiteStyle(const QString& mapID, const QString& siteID, int style) override
    {
        m_doc->SetEMapSiteStyle(mapID, siteID, style);
    }
    void RefreshMapPanes() override
    {
        // The order matters: the maps are dropped first, so FillTree runs against an emptied store
        // instead of the old maps.
        m_doc->GetEMapManager().DeleteAllMaps();
        if (tree)
            tree->FillTree();
    }
    QString GetEMapFilePath(const QString& fileName) override
    {
        // The folder is given without a closing slash: "/tmp/maps" and "a.png" make
        // "/tmp/maps/a.png".
        return emapFolder.isEmpty() ? CVyraClientDoc::GetEMapFilePath(fileName)
                                    : emapFolder + QLatin1Char('/') + fileName;
    }
    bool EMapTabShown() const override { return emapTab; }
    void ShowDeviceInfo(const QString& key) override { calls << QStringLiteral("info ") + key; }
    void ShowNoDeviceInfo() override { calls << QStringLiteral("noinfo"); }
    void LocateEmapCamera(const QString& key, bool second) override
    {
        // Flags are logged as digits: key "k" with second set gives "locate k 1".
        calls << QStringLiteral("locate %1 %2").arg(key).arg(second ? 1 : 0);
    }
    void NotifyEmapCameraChange(
        const QString& change, const QString& mapID, const QString& key) override
    {
        // The change word itself opens the line, with no fixed prefix to search for.
        calls << QStringLiteral("%1 %2 %3").arg(change, mapID, key);
    }
    void SetDeviceOnMapState(const QString& key, bool placed) override
    {
        calls << QStringLiteral("onmap %1 %2").arg(key).arg(placed ? 1 : 0);
    }
    void MoveEmapTreeSelection(int how) override { calls << QStringLiteral("move %1").arg(how); }
    void ForgetEmapCameraItem(const QString& key) override
    {
        calls << QStringLiteral("forget ") + key;
    }
    void UnmapEmapCamera(const QString& key) override
    {
        // The log line comes with or without a tree; with one, the camera's item is unmapped there
        // too.
        calls << QStringLiteral("unmap ") + key;
        if (tree)
            tree->UnmapCameraItem(key);
    }
    // A key is allowed unless it stands in refused exactly as asked for, so an empty set allows
    // all.
    bool IsDeviceAllowed(const QString& key) const override { return !refused.count(key); }
    bool GetAutoPopEventWnd() const override { return autoPopEvent; }
    bool GetAutoPopDIWnd() const override { return autoPopDI; }
    bool GetAutoPopNVRDIWnd() const override { return autoPopNVRDI; }
    void ReloadEventDispatch() override { calls << QStringLiteral("reload"); }
    bool BindPopupViewer(
        const QString& key, QWidget*, int w, int h, const QString& osd, bool flag) override
    {
        // The request is logged even when bindRefused makes the answer false. The quotes keep an
        // empty OSD text visible: key "k" at 320 by 240 starts "bind k 320x240 ''".
        calls << QStringLiteral("bind %1 %2x%3 '%4' %5").arg(key).arg(w).arg(h).arg(osd).arg(flag);
        return !bindRefused;
    }
    void ResizePopupViewer(const QString& key, QWidget*, int w, int h) override
    {
        calls << QStringLiteral("resize %1 %2x%3").arg(key).arg(w).arg(h);
    }
    void UnbindPopupViewer(const QString& key, QWidget*) override
    {
        calls << QStringLiteral("unbind ") + key;
    }
    // No viewer stands behind the host, so a pop-up gets no picture even after BindPopupViewer
    // returned true.
    const QImage* PopupPicture(const QString&, QWidget*) override { return nullptr; }
};

} // namespace vyra::test
