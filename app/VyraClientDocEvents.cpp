// The document's part of the advanced-event lists: their two sections of setting.xml, kept in
// the frame's client control.
#include "app/VyraClientDoc.h"

#include "devicemgmt/VyraClientControl.h"
#include "events/EventPanelRules.h"
#include "mainframe/MainFrame.h"
#include "mainframe/eventpanes/IEvents.h"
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
    // An attribute that is not there keeps the list's default (1000 rows, every event type):
    // a limit of 0 and an empty mask would show the operator no event at all. A limit is held
    // to the range the filter page allows.
    CVyraClientControl& control = frame->ClientControl();
    if (!rowLimitText.trimmed().isEmpty())
        control.SetRowLimit(ClampRowLimitText(rowLimitText), history);
    if (!typeText.trimmed().isEmpty())
        control.SetSupportEventType(AtoI(typeText), history);
    frame->Links().Events().ApplyAdvEventSetting(
        control.GetRowLimit(history), control.GetSupportEventType(history), history);
    return true;
}

void CVyraClientDoc::WriteAdvEventSettings(
    CXmlDocument& doc, IEnXMLDOMElement& section, bool history)
{
    // Without the frame (the demo seeder) the lists hold their defaults.
    static const EVENT_LIST_SETTING kDefaults;
    CMainFrame* frame = GetMainFrame();
    const CVyraClientControl* control = frame ? &frame->ClientControl() : nullptr;
    section.SetAttributeInt(
        doc, kRowLimit, control ? control->GetRowLimit(history) : kDefaults.rowLimit);
    section.SetAttributeInt(doc, kSupportEventType,
        control ? control->GetSupportEventType(history) : kDefaults.eventTypeMask);
}

} // namespace vyra
