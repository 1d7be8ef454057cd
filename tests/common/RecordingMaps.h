/*
 * Works either alone or as a layer over a real IMaps. With a real object behind it, a test can
 * watch selected calls while the map code still does its work; without one, the calls to be passed
 * on do nothing and the getters answer null. The two pop-up options end here even when a real
 * object is present, whereas the icon update and the device messages are both logged and passed
 * on.
 */
#pragma once
// The maps concern of the tests: records the pop-up options it is told and what the device
// messages tell the maps, and passes every other call on to the maps it stands in front of
// (none: empty answers).

#include "mainframe/maps/IMaps.h"
#include "tests/common/CallLog.h"

namespace vyra::test {

class RecordingMaps : public IMaps, public CallLog {
public:
    // The real maps are borrowed, not owned, and must outlive the calls made through this object.
    explicit RecordingMaps(IMaps* real = nullptr)
        : m_real(real)
    {
    }

    // Not passed on, so the timers of the real maps are left as they were.
    void SetPopupTimers(bool on) override { Record("SetPopupTimers", on); }
    void SetAutoClearAlarm(bool on) override { Record("SetAutoClearAlarm", on); }

    void OnEmapTabChanged(bool entered) override
    {
        if (m_real)
            m_real->OnEmapTabChanged(entered);
    }
    void FillPopoutLimitCombo() override
    {
        if (m_real)
            m_real->FillPopoutLimitCombo();
    }
    void FillPopoutDurationCombo() override
    {
        if (m_real)
            m_real->FillPopoutDurationCombo();
    }
    CEMapView* EMapCanvas() const override { return m_real ? m_real->EMapCanvas() : nullptr; }
    CEmapTreeDlg* EmapTreeDlg() const override { return m_real ? m_real->EmapTreeDlg() : nullptr; }
    void LocateCameraOnMap(const QString& siteID) override
    {
        if (m_real)
            m_real->LocateCameraOnMap(siteID);
    }
    void OnDeviceTreeDrag(const QString& key) override
    {
        if (m_real)
            m_real->OnDeviceTreeDrag(key);
    }
    void RemoveEmapCamera(const QString& siteID) override
    {
        if (m_real)
            m_real->RemoveEmapCamera(siteID);
    }
    void SetDeviceOnMapState(const QString& siteKey, bool placed) override
    {
        if (m_real)
            m_real->SetDeviceOnMapState(siteKey, placed);
    }
    void DeleteEmapPicture(const QString& picturePath) override
    {
        if (m_real)
            m_real->DeleteEmapPicture(picturePath);
    }
    void RefreshEmapTree() override
    {
        if (m_real)
            m_real->RefreshEmapTree();
    }
    void SelectActiveMapAfterSwitch() override
    {
        if (m_real)
            m_real->SelectActiveMapAfterSwitch();
    }
    void UpdateMapCameraIcons(const QString& nvr) override
    {
        // Logged before it is passed on, so the entry is already there while the real maps do
        // their work, and it is made without them too.
        Record("UpdateMapCameraIcons", nvr);
        if (m_real)
            m_real->UpdateMapCameraIcons(nvr);
    }
    void OnMapDeviceMessage(int id, const QString& key) override
    {
        Record("OnMapDeviceMessage", id, key);
        if (m_real)
            m_real->OnMapDeviceMessage(id, key);
    }
    IEMapUiHost* EMapUiHost() override { return m_real ? m_real->EMapUiHost() : nullptr; }

private:
    IMaps* m_real;
};

} // namespace vyra::test
