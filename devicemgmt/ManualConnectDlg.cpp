#include "devicemgmt/ManualConnectDlg.h"

#include "controls/ProgressBarDlg.h"
#include "controls/StateTreeCtrl.h"
#include "devicemgmt/DeviceDlg.h"
#include "devices/DeviceManager.h"
#include "devices/NVSInfo.h"
#include "devices/SiteInfo.h"

#include <QVBoxLayout>

#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr int kKeyRole = Qt::UserRole + 1;

// The current account may use the device (its key path: NVR, child NVR, channel).
bool MayUse(const CDevice& device)
{
    QString key;
    device.AppendKeyPath(key);
    return CDeviceDlg::MayUseDevice(key);
}

std::shared_ptr<CNVSInfo> ChildShared(const CNVSInfo& nvr, const QString& id)
{
    const CNVSInfo::ChildSnapshot children = nvr.Children();
    for (const auto& child : *children)
        if (child && child->GetID() == id)
            return child;
    return nullptr;
}

// Puts the channel of that ID onto its own connection or back onto the NVR's (`nvr`, the
// top-level one, whose connection its child NVRs share). The channel is looked up just before
// the switch and again after it: a reconnect of the NVR may make its channels anew meanwhile,
// and a switch of a channel no longer listed would go with it, the new one left in the mode the
// old one had. One not listed at all (the NVR unreachable) keeps the choice for its next list.
// Blocks (a camera's connect): worker thread.
void SwitchChannel(CNVSInfo& owner, const CNVSInfo& nvr, const QString& id, bool direct)
{
    for (;;) {
        const CNVSInfo::ChannelPtr channel = owner.FindChannelShared(id);
        if (!channel) {
            owner.StoreOwnConnection(id, direct);
            if (!owner.FindChannelShared(id))
                return;
            continue; // listed meanwhile: it may have been built before the choice was kept
        }
        if (direct)
            channel->SwitchToDirectMode();
        else
            channel->SwitchToNVRMode(nvr.GetConnectionID());
        if (owner.FindChannelShared(id) == channel)
            return;
    }
}

} // namespace

CManualConnectDlg::CManualConnectDlg(CDeviceManager* devices, QWidget* parent)
    : vyra::PropertyPage(parent)
    , m_devices(devices)
{
    setObjectName(QString::number(kTemplateId));
    setWindowTitle(QStringLiteral("Manual Connection"));
    m_tree = new CStateTreeCtrl(this);
    m_tree->setObjectName(QStringLiteral("1040"));
    m_tree->setHeaderHidden(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tree);
    FillTree();
}

int CManualConnectDlg::StateOfBits(int bits)
{
    switch (bits & 3) {
    case 3:
        return StatePartly;
    case 1:
        return StateTicked;
    case 2:
        return StateCleared;
    default:
        return StateNeutral;
    }
}

void CManualConnectDlg::FillTree()
{
    m_tree->DeleteAllItemsWithData();
    QTreeWidgetItem* root
        = m_tree->InsertStateItem(QStringLiteral("My Vyra"), 2, 2, StateNeutral, nullptr);
    QFont bold = root->font(0);
    bold.setBold(true);
    root->setFont(0, bold);
    int bits = 0;
    for (int i = 0; m_devices && i < m_devices->GetDeviceCount(false); ++i) {
        QString id;
        CDevice* device = nullptr;
        if (m_devices->GetDeviceID(i, id, false) && m_devices->FindDevice(id, device) && device)
            bits |= AddDeviceItems(device, root);
    }
    root->setExpanded(true);
    if (bits & 3)
        m_tree->SetItemStateIndex(root, StateOfBits(bits));
}

int CManualConnectDlg::AddDeviceItems(CDevice* device, QTreeWidgetItem* parent)
{
    int bits = 0;
    if (device->GetType() == CDevice::TypeNVR) {
        auto* nvr = static_cast<CNVSInfo*>(device);
        QTreeWidgetItem* item
            = m_tree->InsertStateItem(device->GetName(), 0, 0, StateNeutral, parent);
        item->setData(0, kKeyRole, device->GetID());
        if (nvr->GetChannelCount() > 0) {
            for (int c = 0; c < nvr->GetChannelCount(); ++c) {
                QString channelId;
                CSiteInfo* channel = nullptr;
                // A channel the account may not use is not listed, and so keeps its mode.
                if (!nvr->GetChannelID(c, channelId) || !nvr->FindChannel(channelId, channel)
                    || !channel || !MayUse(*channel))
                    continue;
                const bool direct = channel->IsDirectMode();
                bits |= direct ? 1 : 2;
                QTreeWidgetItem* child = m_tree->InsertStateItem(
                    channel->GetName(), 1, 1, direct ? StateTicked : StateCleared, item);
                child->setData(0, kKeyRole, channelId);
            }
        } else {
            for (int c = 0; c < nvr->GetChildCount(); ++c) {
                QString childId;
                CNVSInfo* child = nullptr;
                if (nvr->GetChildID(c, childId) && nvr->FindChild(childId, child) && child)
                    bits |= AddDeviceItems(child, item);
            }
        }
        // An NVR the account may not use shows only for the channels below it that it may.
        if (item->childCount() == 0 && !MayUse(*device)) {
            delete item;
            return 0;
        }
        if (bits & 3)
            m_tree->SetItemStateIndex(item, StateOfBits(bits));
        item->setExpanded(true);
        return bits;
    }
    if (!MayUse(*device))
        return 0;
    QTreeWidgetItem* item = m_tree->InsertStateItem(device->GetName(), 0, 0, StateNeutral, parent);
    item->setData(0, kKeyRole, device->GetID());
    item->setExpanded(true);
    m_tree->SetItemStateIndex(item, StateTicked);
    return 1;
}

void CManualConnectDlg::apply()
{
    ApplyModes();
}

void CManualConnectDlg::ApplyModes()
{
    QTreeWidgetItem* root = m_tree->topLevelItem(0);
    if (!root || !m_devices)
        return;
    // What each NVR's channels are to become, gathered here; the switches block, so they run
    // on a worker while the busy box turns. The NVRs are held, so a delete cannot free them;
    // the channels are named by ID, as a reconnect may replace them before their turn.
    struct Switch {
        std::shared_ptr<CNVSInfo> owner; // the NVR (or child NVR) that lists the channel
        QString channelId;
        bool direct = false;
    };
    struct NvrWork {
        std::shared_ptr<CDevice> nvr;
        std::vector<Switch> switches;
    };
    std::vector<NvrWork> work;
    // Each leaf is looked up in the NVR its parent item stands for: channel IDs are only unique
    // within one NVR (a second-family NVR numbers its channels 1, 2, ...), so a look-up in the
    // whole device list would find another NVR's channel of the same ID.
    std::function<void(QTreeWidgetItem*, const std::shared_ptr<CNVSInfo>&, NvrWork&)> collect
        = [&](QTreeWidgetItem* item, const std::shared_ptr<CNVSInfo>& owner, NvrWork& into) {
              for (int i = 0; i < item->childCount(); ++i) {
                  QTreeWidgetItem* child = item->child(i);
                  const QString key = child->data(0, kKeyRole).toString();
                  if (child->childCount() > 0) {
                      if (const std::shared_ptr<CNVSInfo> sub = ChildShared(*owner, key))
                          collect(child, sub, into);
                      continue;
                  }
                  const CNVSInfo::ChannelPtr channel = owner->FindChannelShared(key);
                  // Asked again at OK: the user may have changed since the page was filled.
                  if (!channel || channel->GetType() != CDevice::TypeCamera || !MayUse(*channel))
                      continue;
                  into.switches.push_back(
                      { owner, key, m_tree->GetItemStateIndex(child) == StateTicked });
              }
          };
    for (int i = 0; i < root->childCount(); ++i) {
        QTreeWidgetItem* item = root->child(i);
        std::shared_ptr<CDevice> device
            = m_devices->FindDeviceShared(item->data(0, kKeyRole).toString());
        if (!device || device->GetType() != CDevice::TypeNVR)
            continue; // a camera of its own is left alone
        NvrWork entry { device, {} };
        collect(item, std::static_pointer_cast<CNVSInfo>(device), entry);
        work.push_back(std::move(entry));
    }
    if (work.empty())
        return;
    CProgressBarDlg::RunWithBusyBox(this, [&work] {
        // A stop of the shown streams running now (a smaller grid, another tab, a tour step,
        // Delete All) holds the device lock: the switches begin once it has ended and see what
        // it stopped. The lock is not kept across a switch's connect, which may take seconds
        // (the stops and the NVRs' reconnects would wait for it); the channels the NVR plays
        // again are played under it. A stop that begins while a switch waits for its camera
        // (Delete All, a tour step) reaches the channel unconnected: the switch then leaves
        // it unplayed, as its tile has gone.
        { vyra::CsLock stopsEnded(g_csDevices); }
        for (NvrWork& entry : work) {
            auto* nvr = static_cast<CNVSInfo*>(entry.nvr.get());
            for (const Switch& s : entry.switches)
                SwitchChannel(*s.owner, *nvr, s.channelId, s.direct);
            vyra::CsLock lock(g_csDevices);
            nvr->PlayChannels();
        }
    });
}
