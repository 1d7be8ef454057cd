// The sound of the cells: the ribbon's speaker volume for the selected tile and the volume a
// camera's tiles and channel keep.
#include "mainframe/live/CellsController.h"

#include "devices/DeviceManager.h"
#include "devices/NVSInfo.h"
#include "devices/SiteInfo.h"
#include "liveview/CellRights.h"
#include "liveview/ViewerInfo.h"
#include "liveview/ViewerManager.h"
#include "mainframe/CommandIds.h"
#include "mainframe/ControllerLinks.h"
#include "mainframe/FrameServices.h"
#include "mainframe/placement/ISelection.h"
#include "platform/ui/RibbonBar.h"
#include "platform/ui/StringTable.h"

namespace vyra {

void CellsController::OnSpeakerVolume(int position)
{
    RibbonBar* ribbon = m_frame.Ribbon();
    CViewerManager* viewers = m_frame.Viewers();
    CDeviceManager* devices = m_frame.Devices();
    CViewerInfo* tile = nullptr;
    CDevice* device = nullptr;
    if (!viewers || !devices || !viewers->FindByUUID(m_links.Selection().SelectedViewerId(), &tile)
        || !tile || !devices->FindDevice(tile->GetDeviceID(), device) || !device
        || device->GetType() != CDevice::TypeCamera || !device->GetParent())
        return;
    // The selected tile may be one the previous user chose: its sound is the account's only
    // when the account may use its camera.
    if (!tile->IsLiveAllowed() || !CCellRights().MayUse(tile->GetDeviceID()))
        return;
    if (ribbon && ribbon->HasCommand(cmd::kSpeakerVolume))
        ribbon->SetCaption(cmd::kSpeakerVolume, SpeakerVolumeCaption(position));
    tile->SetSpeakerVolume(position);
    SetCameraAudio(static_cast<CSiteInfo*>(device), position);
    m_frame.SaveLastProfile(false);
}

QString CellsController::SpeakerVolumeCaption(int position)
{
    return StringTable::Load(531)
        .replace(QStringLiteral("%d"), QString::number(position))
        .replace(QStringLiteral("%%"), QStringLiteral("%"));
}

void CellsController::SetSpeakerVolumeSlider(int position)
{
    RibbonBar* ribbon = m_frame.Ribbon();
    if (!ribbon || !ribbon->HasCommand(cmd::kSpeakerVolume))
        return;
    ribbon->SetPosition(cmd::kSpeakerVolume, position);
    ribbon->SetCaption(cmd::kSpeakerVolume, SpeakerVolumeCaption(position));
}

void CellsController::SetCameraAudio(CSiteInfo* camera, int volume)
{
    // Kept by the NVR too: its channels made anew by a reconnect get it back.
    CNVSInfo::SetCameraVolume(*camera, volume);
    const bool family2 = camera->GetParent() && camera->GetParent()->GetNVRFamily() == 2;
    if (volume <= 3) {
        camera->SetAudioState(family2 ? 2 : 0);
        return;
    }
    camera->SetAudioVolume(volume);
    camera->SetAudioState(family2 ? 3 : 1);
}

void CellsController::SetCameraVolume(int volume, const QString& key)
{
    CViewerManager* viewers = m_frame.Viewers();
    CDeviceManager* devices = m_frame.Devices();
    QList<CViewerInfo*> tiles;
    CDevice* device = nullptr;
    if (!viewers || !devices || !viewers->GetViewersOfDevice(key, tiles) || tiles.isEmpty()
        || !devices->FindDevice(key, device) || !device || device->GetType() != CDevice::TypeCamera
        || !device->GetParent())
        return;
    auto* camera = static_cast<CSiteInfo*>(device);
    CNVSInfo::SetCameraVolume(*camera, volume);
    for (CViewerInfo* tile : tiles)
        tile->SetSpeakerVolume(volume);
    if (!camera->IsConnectionLost())
        SetCameraAudio(camera, volume);
}

} // namespace vyra
