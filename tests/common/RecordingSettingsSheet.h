#pragma once
// The Settings sheet of the tests: records the pages it is given and the calls it gets, answers
// the exit question from its field, and keeps a basic-settings control of its own.

#include "mainframe/BasicSettingControl.h"
#include "mainframe/settingsheet/ISettingsSheet.h"
#include "tests/common/CallLog.h"

namespace vyra::test {

class RecordingSettingsSheet : public ISettingsSheet, public CallLog {
public:
    bool closeAnswer = true;

    void AddSettingsPage(
        int order, int titleId, int iconId, std::function<PropertyPage*()>) override
    {
        Record("AddSettingsPage", order, titleId, iconId);
    }
    void ShowAbout() override { Record("ShowAbout"); }
    CBasicSettingControl& BasicSettings() override { return m_basicSettings; }
    bool OnClose() override
    {
        Record("OnClose");
        return closeAnswer;
    }
    void RegisterSettingsSections(CSettingsFiles&) override { Record("RegisterSettingsSections"); }

private:
    CBasicSettingControl m_basicSettings;
};

} // namespace vyra::test
