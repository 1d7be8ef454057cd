/*
 * Shows one camera's stream and volume settings and carries the operator's changes back to the
 * device objects and the host. ShowCameraSettings fills the controls and remembers the camera's
 * full id rather than a pointer; the handlers use that key when a control is used. The box and
 * Apply All write to channels and then ask the host to save, while the slider only hands its value
 * to the host. Each host callback is optional and is tested before it is called.
 */
#include "cameractl/CamSettingDlg.h"

#include "devices/DeviceManager.h"
#include "devices/NVSInfo.h"
#include "devices/SiteInfo.h"
#include "platform/ui/StringTable.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>

using vyra::StringTable;

CCamSettingDlg::CCamSettingDlg(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("564"));
    auto* layout = new QVBoxLayout(this);
    m_optimize = new QCheckBox(this);
    m_optimize->setObjectName(QStringLiteral("1235"));
    m_volumeLabel = new QLabel(this);
    m_volumeLabel->setObjectName(QStringLiteral("1236"));
    m_volume = new QSlider(Qt::Horizontal, this);
    m_volume->setObjectName(QStringLiteral("1234"));
    m_volume->setRange(0, 100);
    m_percent = new QLabel(QStringLiteral("0%"), this);
    m_percent->setObjectName(QStringLiteral("1254"));
    m_applyAll = new QPushButton(this);
    m_applyAll->setObjectName(QStringLiteral("1237"));
    for (QWidget* w : std::initializer_list<QWidget*> {
             m_optimize, m_volumeLabel, m_volume, m_percent, m_applyAll })
        layout->addWidget(w);
    ReloadString();
    // Hidden one by one, since an explicitly hidden child stays hidden when its parent is shown.
    for (QWidget* w : std::initializer_list<QWidget*> {
             m_optimize, m_volumeLabel, m_volume, m_percent, m_applyAll })
        w->hide();
    // clicked and sliderReleased are not emitted by setChecked or setValue, so filling the page in
    // ShowCameraSettings does not write settings back.
    connect(m_optimize, &QCheckBox::clicked, this, &CCamSettingDlg::OnOptimizeClicked);
    connect(m_volume, &QSlider::sliderReleased, this, &CCamSettingDlg::OnVolumeReleased);
    connect(m_applyAll, &QPushButton::clicked, this, &CCamSettingDlg::OnApplyAll);
}

void CCamSettingDlg::ReloadString()
{
    m_optimize->setText(StringTable::Load(465));
    m_optimize->setToolTip(m_optimize->text());
    m_volumeLabel->setText(StringTable::Load(566));
    m_volumeLabel->setToolTip(m_volumeLabel->text());
    m_applyAll->setText(StringTable::Load(535));
    m_applyAll->setToolTip(StringTable::Load(567));
}

// A null camera leaves the page and its key as they were, so the handlers go on acting on the
// camera shown before.
void CCamSettingDlg::ShowCameraSettings(CSiteInfo* camera)
{
    if (!camera)
        return;
    ReloadString();
    if (camera->HasSecondStream()) {
        m_optimize->setChecked(camera->GetAutoSwitch());
        m_optimize->setEnabled(true);
    } else {
        // Only the box is cleared; the camera's own auto-switch setting is not touched.
        m_optimize->setChecked(false);
        m_optimize->setEnabled(false);
    }
    // Label and slider both use the clamped value: a stored 130 shows as 100%.
    const int volume = std::clamp(camera->GetVolume(), 0, 100);
    m_volume->setValue(volume);
    m_percent->setText(QStringLiteral("%1%").arg(volume));
    m_strKey = camera->GetFullID();
}

void CCamSettingDlg::OnOptimizeClicked()
{
    CDeviceManager* devices = m_host.devices ? m_host.devices() : nullptr;
    // The shared pointer keeps the channel alive until the handler ends. If the key no longer
    // finds a channel, nothing is changed or saved.
    const std::shared_ptr<CSiteInfo> camera
        = devices ? devices->FindChannelShared(m_strKey) : nullptr;
    if (!camera)
        return;
    camera->SetAutoSwitch(m_optimize->isChecked());
    // An NVR channel keeps it through a rebuild of its NVR's channels only in the NVR's store.
    if (CDevice* parent = camera->GetParent(); parent && parent->GetType() == CDevice::TypeNVR)
        static_cast<CNVSInfo*>(parent)->SetChannelSetting(
            *camera, m_optimize->isChecked() ? 1 : 0, 0);
    if (m_host.saveSettings)
        m_host.saveSettings();
}

// Runs on release, so the percentage stays at its old figure during a drag.
void CCamSettingDlg::OnVolumeReleased()
{
    const int v = m_volume->value();
    m_percent->setText(QStringLiteral("%1%").arg(v));
    if (m_host.setCameraVolume)
        m_host.setCameraVolume(v, m_strKey);
}

// Copies the box's state to the channels of the NVR that owns the shown camera; the slider is not
// read. A camera whose parent is not an NVR changes nothing.
void CCamSettingDlg::OnApplyAll()
{
    CDeviceManager* devices = m_host.devices ? m_host.devices() : nullptr;
    CDevice* device = nullptr;
    if (!devices || !devices->FindDevice(m_strKey, device) || !device)
        return;
    CDevice* parent = device->GetParent();
    if (!parent || parent->GetType() != CDevice::TypeNVR)
        return;
    auto* nvr = static_cast<CNVSInfo*>(parent);
    for (int i = 0; i < nvr->GetChannelCount(); ++i) {
        QString id;
        CSiteInfo* channel = nullptr;
        if (nvr->GetChannelID(i, id) && nvr->FindChannel(id, channel) && channel) {
            channel->SetAutoSwitch(m_optimize->isChecked());
            // Written to the NVR's store as well as the channel, for the same reason as in
            // OnOptimizeClicked.
            nvr->SetChannelSetting(*channel, m_optimize->isChecked() ? 1 : 0, 0);
        }
    }
    // One save after the loop covers all the channels.
    if (m_host.saveSettings)
        m_host.saveSettings();
}
