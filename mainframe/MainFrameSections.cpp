// The frame's section of setting.xml beside the basic settings: which docking panes show
// ("DockPanelSetting"). The hot keys' and joystick's sections belong to their controller, the
// advanced event lists' sections to the document.
#include "mainframe/MainFrame.h"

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

} // namespace

void CMainFrame::RegisterPaneAndEventSections(CSettingsFiles& files)
{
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
            NoteEventPaneFlags();
            for (const auto& [name, index] : kPaneAttributes)
                e.SetAttributeInt(
                    doc, QString::fromLatin1(name), m_paneVisible[size_t(index)] ? 1 : 0);
        });
}

} // namespace vyra
