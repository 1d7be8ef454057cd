// The document's upkeep of what the sequence layouts and the live-view cells hold of NVRs.
#include "app/VyraClientDoc.h"

#include "devices/NVSInfo.h"
#include "devices/SiteInfo.h"
#include "liveview/LayoutContent.h"
#include "liveview/LiveviewView.h"
#include "liveview/SeqGroupInfo.h"
#include "liveview/SeqLayoutInfo.h"
#include "mainframe/MainFrame.h"

#include <QSet>

namespace vyra {

namespace {

// The keys of every channel of the NVR and of its child NVRs.
void CollectChannelKeys(const CNVSInfo& nvr, QSet<QString>& keys)
{
    // Held while walked: a connect or reconnect thread may publish a rebuilt list meanwhile.
    const CNVSInfo::ChannelSnapshot channels = nvr.Channels();
    for (const auto& channel : *channels)
        keys.insert(channel->GetFullID());
    for (int i = 0; i < nvr.GetChildCount(); ++i) {
        QString id;
        CNVSInfo* child = nullptr;
        if (nvr.GetChildID(i, id) && nvr.FindChild(id, child) && child)
            CollectChannelKeys(*child, keys);
    }
}

} // namespace

void CVyraClientDoc::RefreshSequenceDeviceStates()
{
    for (const auto& group : m_seqManager.Groups()) {
        for (const auto& layout : group->Layouts()) {
            for (const auto& record : layout->GetContent()->Devices) {
                if (!record || record->GetType() != CDevice::TypeNVR)
                    continue;
                auto* copy = static_cast<CNVSInfo*>(record.get());
                CDevice* found = nullptr;
                if (!m_deviceManager.FindNVR(copy->GetID(), found) || !found
                    || found->GetType() != CDevice::TypeNVR) {
                    copy->SetConnectionLost(true);
                    continue;
                }
                // A link lost at run time keeps its connection id until the reconnect: the
                // lost mark counts as well.
                const int id = static_cast<CNVSInfo*>(found)->GetConnectionID();
                copy->SetConnectionLost(id < 0 || found->IsConnectionLost());
                copy->SetConnectionID(id);
                const auto channelList = copy->Channels(); // held: a republish may free it
                for (const auto& channel : *channelList) {
                    CSiteInfo* live = nullptr;
                    const bool up = m_deviceManager.FindChannel(channel->GetFullID(), live) && live
                        && live->GetConnectionID() >= 0 && !live->IsConnectionLost();
                    channel->SetConnectionLost(!up);
                }
            }
        }
    }
}

void CVyraClientDoc::RefreshLiveViewsOfNvr(const QString& nvrID, bool present)
{
    CDevice* found = nullptr;
    if (!present || !m_deviceManager.FindNVR(nvrID, found) || !found
        || found->GetType() != CDevice::TypeNVR)
        return;
    // Whole keys are compared: channels of other NVRs often share a channel number.
    QSet<QString> keys;
    CollectChannelKeys(*static_cast<CNVSInfo*>(found), keys);
    CMainFrame* frame = GetMainFrame();
    if (keys.isEmpty() || !frame || !frame->ClientArea())
        return;
    for (CLiveviewView* cell : frame->ClientArea()->findChildren<CLiveviewView*>()) {
        CViewerInfo* tile = nullptr;
        if (m_viewerManager.FindByUUID(cell->GetViewerID(), &tile) && tile
            && keys.contains(tile->GetDeviceID()))
            cell->ReleaseViewer();
    }
}

} // namespace vyra
