// The document's part of the advanced-event lists: their two sections of setting.xml, kept in
// the frame's client control.
#include "app/VyraClientDoc.h"

#include "devicemgmt/VyraClientControl.h"
#include "mainframe/MainFrame.h"
#include "platform/core/Text.h"
#include "settings/SettingsFiles.h"
#include "xml/XmlDocument.h"

namespace vyra {

namespace {

const QString kRowLimit = QStringLiteral("RowLimit");
const QString kSupportEventType = QStringLiteral("SupportEventType");

QString SectionName(bool history)
{
    return history ? QStringLiteral("AdvEvent_History") : QStringLiteral("AdvEvent_Current");
}

} // namespace

void CVyraClientDoc::RegisterAdvEventSections()
{
    for (bool history : { false, true }) {
        m_settingsFiles->SetSectionReader(
            SectionName(history), [this, history](CXmlDocument&, const IEnXMLDOMElement& section) {
                return ReadAdvEventSetting(section, history);
            });
        m_settingsFiles->SetSectionWriter(
            SectionName(history), [this, history](CXmlDocument& doc, IEnXMLDOMElement& section) {
                WriteAdvEventSettings(doc, section, history);
            });
    }
}

bool CVyraClientDoc::ReadAdvEventSetting(const IEnXMLDOMElement& section, bool history)
{
    CMainFrame* frame = GetMainFrame();
    if (!frame)
        return false; // nothing to keep the values in: the section is written back as read
    QString rowLimitText;
    QString typeText;
    section.GetAttribute(kRowLimit, rowLimitText);
    section.GetAttribute(kSupportEventType, typeText);
    const int rowLimit = AtoI(rowLimitText);
    const int eventTypes = AtoI(typeText);
    CVyraClientControl& control = frame->GetClientControl();
    control.SetRowLimit(rowLimit, history);
    control.SetSupportEventType(eventTypes, history);
    frame->ApplyAdvEventSetting(rowLimit, eventTypes, history);
    return true;
}

void CVyraClientDoc::WriteAdvEventSettings(
    CXmlDocument& doc, IEnXMLDOMElement& section, bool history)
{
    CMainFrame* frame = GetMainFrame();
    if (!frame)
        return;
    const CVyraClientControl& control = frame->GetClientControl();
    section.SetAttributeInt(doc, kRowLimit, control.GetRowLimit(history));
    section.SetAttributeInt(doc, kSupportEventType, control.GetSupportEventType(history));
}

} // namespace vyra
