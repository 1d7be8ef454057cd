#include "cameractl/JoystickControl.h"

#include "platform/core/Text.h"
#include "xml/EnXMLDOMElement.h"

namespace {

int IntAttr(const vyra::IEnXMLDOMElement& e, const char* name)
{
    QString v;
    e.GetAttribute(QString::fromLatin1(name), v);
    return vyra::AtoI(v);
}

} // namespace

void CJoystickControl::AddStoredButtonRow(int index, int action, int parameter)
{
    m_stored.push_back({ index, action, parameter });
}

void CJoystickControl::ApplyStoredButtonRows()
{
    for (size_t i = 0; i < m_stored.size() && i < m_live.size(); ++i) {
        m_live[i].Action = m_stored[i].Action;
        m_live[i].Parameter = m_stored[i].Parameter;
    }
}

void CJoystickControl::ReadXml(const vyra::IEnXMLDOMElement& section)
{
    for (const auto& e : section.ChildElements()) {
        if (e.TagName() == QLatin1String("CurrentSet")) {
            QString id;
            e.GetAttribute(QStringLiteral("ID"), id);
            m_deviceName = id;
        } else if (e.TagName() == QLatin1String("JoyBtnSet")) {
            AddStoredButtonRow(
                IntAttr(e, "JoyBtnIndex"), IntAttr(e, "JoyAction"), IntAttr(e, "JoyParameter"));
        }
    }
}

void CJoystickControl::WriteXml(vyra::CXmlDocument& doc, vyra::IEnXMLDOMElement& section) const
{
    vyra::IEnXMLDOMElement current = section.AppendChildElement(doc, QStringLiteral("CurrentSet"));
    current.SetAttribute(doc, QStringLiteral("ID"), m_deviceName);
    const bool open = !m_live.empty();
    const std::vector<CJoyButtonSet>& rows = open ? m_live : m_stored;
    for (size_t i = 0; i < rows.size(); ++i) {
        vyra::IEnXMLDOMElement e = section.AppendChildElement(doc, QStringLiteral("JoyBtnSet"));
        e.SetAttributeInt(doc, QStringLiteral("JoyBtnIndex"), open ? int(i) : rows[i].Index);
        e.SetAttributeInt(doc, QStringLiteral("JoyAction"), rows[i].Action);
        e.SetAttributeInt(doc, QStringLiteral("JoyParameter"), rows[i].Parameter);
    }
}
