#pragma once

// The Settings sheet, the about box, the basic settings and the exit question.

#include <functional>

namespace vyra {

class CBasicSettingControl;
class CSettingsFiles;
class PropertyPage;

class ISettingsSheet {
public:
    virtual ~ISettingsSheet() = default;
    virtual void AddSettingsPage(
        int order, int titleId, int iconId, std::function<PropertyPage*()> make)
        = 0;
    virtual void ShowAbout() = 0;
    virtual CBasicSettingControl& BasicSettings() = 0;
    virtual bool OnClose() = 0;
    virtual void RegisterSettingsSections(CSettingsFiles& files) = 0;
};

} // namespace vyra
