#pragma once

// The Settings sheet (ribbon 129) with its page registry, the about box (ribbon 57664), the
// exit question of a close, the basic settings and their section of setting.xml.
//
// UI thread only.

#include "mainframe/settingsheet/ISettingsSheet.h"

#include <functional>
#include <memory>
#include <vector>

namespace vyra {

class ControllerLinks;
class IFrameServices;

class SettingsController final : public ISettingsSheet {
public:
    SettingsController(IFrameServices& frame, ControllerLinks& links);
    ~SettingsController() override;
    SettingsController(const SettingsController&) = delete;
    SettingsController& operator=(const SettingsController&) = delete;

    // Ribbon 129 and 57664, and the sheet's page 0 (the basic settings).
    void RegisterCommands();

    // A page of the Settings sheet: pages are shown by order; make builds a fresh page each
    // time the sheet opens (the sheet owns it). Title and icon are string and picture ids.
    void AddSettingsPage(
        int order, int titleId, int iconId, std::function<PropertyPage*()> make) override;
    // Ribbon 129: the modal Settings sheet; OK saves the settings files.
    void OnSettings();
    // Ribbon 57664: the modal about box.
    void ShowAbout() override;
    // The exit question and what a Yes keeps (live-view tiles, pane closes). False: No.
    bool OnClose() override;
    // The basic settings (snapshot formats and folder, saved login, language).
    CBasicSettingControl& BasicSettings() override { return *m_basicSettings; }
    // Registers the sections of setting.xml of the frame's concerns: "BasicSettings", the hot
    // keys' and the joystick's, and the frame's pane flags.
    void RegisterSettingsSections(CSettingsFiles& files) override;

private:
    IFrameServices& m_frame;
    ControllerLinks& m_links;
    std::unique_ptr<CBasicSettingControl> m_basicSettings;
    struct SettingsPageEntry {
        int order;
        int titleId;
        int iconId;
        std::function<PropertyPage*()> make;
    };
    std::vector<SettingsPageEntry> m_settingsPages;
};

} // namespace vyra
