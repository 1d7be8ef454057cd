// The frame's sections of setting.xml beside the basic settings: the hot keys
// ("HotKeySettings"), the joystick ("JoystickSettings"), which docking panes show
// ("DockPanelSetting") and the row limit and event types of the two advanced event lists
// ("AdvEvent_Current", "AdvEvent_History").
#include "mainframe/MainFrame.h"

#include "cameractl/HotKeySettingControl.h"
#include "cameractl/JoystickControl.h"
#include "platform/core/Text.h"
#include "settings/SettingsFiles.h"
#include "xml/EnXMLDOMElement.h"

namespace vyra {

namespace {

// Attribute and index into the pane flags (1 device, 2 tool, 3 event, 4 time line, 5 event
// tools, 6 alarm management, 7 map; the time line is not stored).
const std::pair<const char*, int> kPaneAttributes[] = {
    { "DevicePanel", 0 },
    { "ToolPanel", 1 },
    { "EventPanel", 2 },
    { "AdvEventPanel", 4 },
    { "AlarmManagementPanel", 5 },
    { "MapPanel", 6 },
};

const char* const kAdvEventSections[] = { "AdvEvent_Current", "AdvEvent_History" };

} // namespace

CHotKeySettingControl& CMainFrame::HotKeys()
{
    if (!m_hotKeys) {
        m_hotKeys = std::make_unique<CHotKeySettingControl>();
        m_hotKeys->AddDefault();
    }
    return *m_hotKeys;
}

CJoystickControl& CMainFrame::Joystick()
{
    if (!m_joystick)
        m_joystick = std::make_unique<CJoystickControl>();
    return *m_joystick;
}

int CMainFrame::AdvEventRowLimit(bool history) const
{
    return m_advEventLists[history ? 1 : 0].rowLimit;
}

int CMainFrame::AdvEventTypes(bool history) const
{
    return m_advEventLists[history ? 1 : 0].eventTypes;
}

void CMainFrame::ReadAdvEventSetting(const IEnXMLDOMElement& element, bool history)
{
    QString rowLimit, types;
    element.GetAttribute(QStringLiteral("RowLimit"), rowLimit);
    element.GetAttribute(QStringLiteral("SupportEventType"), types);
    const int read = AtoI(types);
    AdvEventList& list = m_advEventLists[history ? 1 : 0];
    list.rowLimit = AtoI(rowLimit);
    // 1 means every type; anything else keeps only the bits of the three types.
    list.eventTypes = read == 1 ? 1 : (read & 14);
    ApplyAdvEventSetting(list.rowLimit, read, history);
}

void CMainFrame::RegisterPaneAndEventSections(CSettingsFiles& files)
{
    files.SetSectionReader(QStringLiteral("HotKeySettings"),
        [this](CXmlDocument&, const IEnXMLDOMElement& e) { HotKeys().ReadXml(e); });
    files.SetSectionWriter(QStringLiteral("HotKeySettings"),
        [this](CXmlDocument& doc, IEnXMLDOMElement& e) { HotKeys().WriteXml(doc, e); });
    files.SetSectionReader(QStringLiteral("JoystickSettings"),
        [this](CXmlDocument&, const IEnXMLDOMElement& e) { Joystick().ReadXml(e); });
    files.SetSectionWriter(QStringLiteral("JoystickSettings"),
        [this](CXmlDocument& doc, IEnXMLDOMElement& e) { Joystick().WriteXml(doc, e); });
    files.SetSectionReader(
        QStringLiteral("DockPanelSetting"), [this](CXmlDocument&, const IEnXMLDOMElement& e) {
            for (const auto& [name, index] : kPaneAttributes) {
                QString value;
                e.GetAttribute(QString::fromLatin1(name), value);
                m_paneVisible[size_t(index)] = value.isEmpty() || AtoI(value) == 1;
            }
        });
    files.SetSectionWriter(
        QStringLiteral("DockPanelSetting"), [this](CXmlDocument& doc, IEnXMLDOMElement& e) {
            for (const auto& [name, index] : kPaneAttributes)
                e.SetAttributeInt(
                    doc, QString::fromLatin1(name), m_paneVisible[size_t(index)] ? 1 : 0);
        });
    for (int history = 0; history < 2; ++history) {
        const QString section = QString::fromLatin1(kAdvEventSections[history]);
        files.SetSectionReader(section, [this, history](CXmlDocument&, const IEnXMLDOMElement& e) {
            ReadAdvEventSetting(e, history == 1);
        });
        files.SetSectionWriter(section, [this, history](CXmlDocument& doc, IEnXMLDOMElement& e) {
            e.SetAttributeInt(doc, QStringLiteral("RowLimit"), AdvEventRowLimit(history == 1));
            e.SetAttributeInt(doc, QStringLiteral("SupportEventType"), AdvEventTypes(history == 1));
        });
    }
}

} // namespace vyra
