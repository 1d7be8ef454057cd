#include "cameractl/TasklPanelDlg.h"

#include "accounts/Account.h"
#include "accounts/UACManager.h"
#include "cameractl/CamInfoDlg.h"
#include "cameractl/CamSettingDlg.h"
#include "cameractl/PTZCtrlDlg.h"
#include "devices/NVSInfo.h"
#include "devices/SiteInfo.h"
#include "platform/ui/StringTable.h"
#include "platform/ui/TaskPanel.h"

#include <QLayout>
#include <QResizeEvent>

#include <algorithm>

using vyra::StringTable;
using vyra::TaskPanelGroup;

namespace {

constexpr int kGroupCaptions[3] = { 150, 464, 143 };

} // namespace

CTasklPanelDlg::CTasklPanelDlg(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("319"));
    setMinimumWidth(200);
    m_panel = new vyra::TaskPanel(this);
    m_panel->setGeometry(0, 0, 200, height());
    m_ptz = new CPTZCtrlDlg;
    m_settings = new CCamSettingDlg;
    m_info = new CCamInfoDlg;
    const Rights rights = CurrentRights();

    TaskPanelGroup* ptz
        = m_panel->AddGroup(kGroupCaptions[0], StringTable::Load(kGroupCaptions[0]));
    ptz->AddControl(m_ptz);
    ptz->SetExpanded(false);
    ptz->SetEnabled(rights.ptz);

    TaskPanelGroup* settings
        = m_panel->AddGroup(kGroupCaptions[1], StringTable::Load(kGroupCaptions[1]));
    settings->AddControl(m_settings);
    settings->SetExpanded(false);
    settings->SetEnabled(false);
    settings->SetVisible(false);

    TaskPanelGroup* info
        = m_panel->AddGroup(kGroupCaptions[2], StringTable::Load(kGroupCaptions[2]));
    info->AddControl(m_info);
    info->SetEnabled(rights.deviceInfo);
    info->SetExpanded(rights.deviceInfo);

    connect(m_panel, &vyra::TaskPanel::GroupExpandedChanged, this, [this](int id) {
        if (id == kGroupCaptions[GroupPTZ])
            FitOpenPtzGroup();
    });
    FitOpenPtzGroup();
}

CTasklPanelDlg::~CTasklPanelDlg() = default;

void CTasklPanelDlg::FitOpenPtzGroup()
{
    // The open "PTZ Control" group is shown whole: the pad is steered while held, and a half
    // shown pad (or a preset list scrolled away) cannot be. The pane is then at least as tall as
    // the group; the panes beside it give up the room.
    TaskPanelGroup* ptz = m_panel->GroupAt(GroupPTZ);
    int need = 0;
    if (ptz && ptz->IsVisible() && ptz->IsExpanded() && ptz->Widget()) {
        const QLayout* layout = m_panel->widget() ? m_panel->widget()->layout() : nullptr;
        const QMargins margins = layout ? layout->contentsMargins() : QMargins();
        need = margins.top() + ptz->Widget()->sizeHint().height() + margins.bottom()
            + 2 * m_panel->frameWidth();
    }
    setMinimumHeight(need);
    // Only the room the window has: a small window is never made taller than it is.
    QWidget* top = window();
    if (need > 0 && top != this) {
        const int excess = top->minimumSizeHint().height() - top->height();
        if (excess > 0)
            setMinimumHeight(std::max(0, need - excess));
    }
}

void CTasklPanelDlg::SetContext(Context context)
{
    m_context = std::move(context);
    m_info->SetDeviceManager(m_context.devices);
    m_settings->SetHost({ m_context.devices, m_context.saveSettings, m_context.setCameraVolume });
}

CTasklPanelDlg::Rights CTasklPanelDlg::CurrentRights()
{
    // Without a current user this stays a guest account without either right.
    CAccount account;
    g_UACManager.FindAccount(g_UACManager.GetCurrentUserName(), account);
    return { account.HasAuthority_TaskPanel_PTZ(), account.HasAuthority_TaskPanel_DeviceInfo() };
}

bool CTasklPanelDlg::MayShow(const QString& key)
{
    CAccount account;
    g_UACManager.FindAccount(g_UACManager.GetCurrentUserName(), account);
    return account.IsDeviceAllowed(key);
}

void CTasklPanelDlg::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_panel->setGeometry(0, 0, event->size().width(), event->size().height());
}

bool CTasklPanelDlg::ShowCameraInfo(CSiteInfo* camera)
{
    if (!camera)
        return false;
    if (!MayShow(camera->GetFullID())) {
        ClearInfo();
        return false;
    }
    m_shownKey = camera->GetFullID();
    m_info->ShowLoadRows(false);
    m_info->SetNvrKey(QString());
    m_info->KillTimer(0);

    // A camera without a second stream plays its first, whatever its stream index says: the
    // format shown is the one it reports for that stream.
    const int stream = camera->HasSecondStream() ? camera->GetStreamIndex() : 0;
    int width = 0, height = 0;
    camera->GetResolution(camera->GetEnableFromRecord() ? 0 : stream, width, height);
    const QString resolution
        = width && height ? QStringLiteral("%1x%2").arg(width).arg(height) : QStringLiteral("N/A");
    m_info->SetRow(0, 141, camera->GetName());
    m_info->SetRow(1, 198, camera->GetIP());
    m_info->SetRow(2, 220, camera->GetPort(0));
    // A camera answering in CRLF lines keeps the CR in its stored codec: not shown.
    m_info->SetRow(3, 706, camera->GetVideoCodec(stream).trimmed());
    m_info->SetRow(4, 243, resolution);
    m_info->SetRow(5, 244, QString::number(camera->GetChannelIndex() + 1));
    m_ptz->SetCamera(camera);
    return true;
}

bool CTasklPanelDlg::ShowNVRInfo(CNVSInfo* nvr)
{
    if (!nvr)
        return false;
    if (!MayShow(nvr->GetID())) {
        ClearInfo();
        return false;
    }
    m_shownKey = nvr->GetID();
    m_info->ShowLoadRows(true);
    // Copies: the engine's threads write these.
    const NVR_SYSTEM_INFO system = nvr->GetSystemInfo();
    const NVR_DISK_INFO disk = nvr->GetDiskInfo();
    m_info->SetLoadBars(disk.usedRatio, system.cpuLoading);
    m_info->SetNvrKey(nvr->GetID());
    m_info->SetTimer(0, CCamInfoDlg::kFirstRefreshMs);
    m_info->SetRow(0, 107, nvr->GetName());
    m_info->SetRow(1, 198, nvr->GetIP());
    m_info->SetRow(2, 220, nvr->GetPort(0));
    m_info->SetRow(3, 199, nvr->GetMAC());
    m_info->SetRow(4, 707, system.model);
    m_info->SetRow(5, 708, system.firmwareVersion);
    m_ptz->EnableControls(false);
    return true;
}

void CTasklPanelDlg::ShowCameraSettings(CSiteInfo* camera)
{
    m_settings->ShowCameraSettings(camera);
}

void CTasklPanelDlg::ClearInfo()
{
    m_shownKey.clear();
    for (int r = 0; r < 6; ++r)
        m_info->SetValue(r, QString());
    m_info->SetNvrKey(QString());
    m_info->KillTimer(0);
    m_info->ShowLoadRows(false);
    m_ptz->EnableControls(false);
}

void CTasklPanelDlg::ApplyUserRights()
{
    // The previous user's device stays only for an account that may use it.
    if (!m_shownKey.isEmpty() && !MayShow(m_shownKey)) {
        ClearInfo();
        EnableGroup(GroupSettings, false, true);
    }
    // The pad keeps the last camera's presets (also under an NVR shown since): not for an
    // account that may not use that camera.
    if (const QString padKey = m_ptz->DeviceKey(); !padKey.isEmpty() && !MayShow(padKey))
        m_ptz->ForgetPresets();
    const Rights rights = CurrentRights();
    TaskPanelGroup* ptz = m_panel->GroupAt(GroupPTZ);
    ptz->SetEnabled(rights.ptz);
    if (!rights.ptz && g_bLoggedOut)
        ptz->SetExpanded(false);
    m_panel->GroupAt(GroupSettings)->SetEnabled(false);
    TaskPanelGroup* info = m_panel->GroupAt(GroupInfo);
    info->SetEnabled(rights.deviceInfo);
    info->SetExpanded(rights.deviceInfo);
}

void CTasklPanelDlg::EnableGroup(int group, bool enable, bool collapseWhenDisabled)
{
    TaskPanelGroup* g = m_panel->GroupAt(group);
    if (!g)
        return;
    if (enable && (group == GroupPTZ || group == GroupInfo)) {
        const Rights rights = CurrentRights();
        enable = group == GroupPTZ ? rights.ptz : rights.deviceInfo;
    }
    g->SetEnabled(enable);
    if (!enable && collapseWhenDisabled)
        g->SetExpanded(false);
}

void CTasklPanelDlg::EnableAllGroups(bool enable)
{
    for (int i = 0; i < m_panel->GroupCount(); ++i)
        EnableGroup(i, enable, false);
}

void CTasklPanelDlg::ReloadString()
{
    for (int i = 0; i < m_panel->GroupCount(); ++i)
        m_panel->GroupAt(i)->SetCaption(StringTable::Load(kGroupCaptions[i]));
    m_ptz->ReloadString();
    m_info->ReloadString();
    m_settings->ReloadString();
    update();
}
