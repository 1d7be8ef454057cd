/*
 * Keeps the hot-key rows in memory and moves them to and from XML. AddDefault and ReadXml both go
 * through SetHotKey, so a stored row replaces the default with the same name and ID in place, and
 * others are appended. Names are display text from the string table, and they also serve as the
 * key for SetNewKeyByName.
 */
#include "cameractl/HotKeySettingControl.h"

#include "platform/core/Text.h"
#include "platform/ui/StringTable.h"
#include "xml/EnXMLDOMElement.h"

namespace {

int IntAttr(const vyra::IEnXMLDOMElement& e, const char* name)
{
    QString v;
    e.GetAttribute(QString::fromLatin1(name), v);
    return vyra::AtoI(v);
}

} // namespace

void CHotKeySettingControl::AddDefault()
{
    const struct {
        int id;
        int modifiers;
        int vk;
    } defaults[] = {
        { 229, kAlt, 'S' }, { 237, kAlt, 'M' }, { 230, kAlt, 'A' }, { 151, kCtrl, 0x74 }, // F5
    };
    for (const auto& d : defaults)
        SetHotKey(QString(), d.id, d.modifiers, d.vk, d.modifiers, d.vk, true, 0);
}

void CHotKeySettingControl::SetHotKey(
    QString name, int id, int modifies, int vk, int newModifies, int newVk, bool enable, int result)
{
    // Must come before the search: a row stored with an empty name and ID 229 gets the text of 229
    // and so finds the existing row instead of adding a second one.
    if (name.isEmpty())
        name = vyra::StringTable::Load(id);
    const HOTKEY_SET row { name, id, modifies, vk, newModifies, newVk, enable, result };
    for (HOTKEY_SET& r : m_rows) {
        if (r.Name == name && r.ID == id) {
            r = row;
            return;
        }
    }
    m_rows.push_back(row);
}

void CHotKeySettingControl::ReloadNames()
{
    for (HOTKEY_SET& r : m_rows)
        r.Name = vyra::StringTable::Load(r.ID);
}

bool CHotKeySettingControl::SetNewKeyByName(const QString& name, int newModifies, int newVk)
{
    for (HOTKEY_SET& r : m_rows) {
        if (r.Name == name) {
            // Modifies and VK keep their values; only the New pair changes.
            r.NewModifies = newModifies;
            r.NewVK = newVk;
            return true;
        }
    }
    return false;
}

// Merges into the rows already there and does not clear them first.
void CHotKeySettingControl::ReadXml(const vyra::IEnXMLDOMElement& section)
{
    for (const auto& e : section.ChildElements()) {
        if (e.TagName() != QLatin1String("HotKeySet"))
            continue;
        QString name;
        e.GetAttribute(QStringLiteral("Name"), name);
        SetHotKey(name, IntAttr(e, "ID"), IntAttr(e, "Modifies"), IntAttr(e, "VK"),
            IntAttr(e, "NewModifies"), IntAttr(e, "NewVK"), IntAttr(e, "Enable") == 1,
            IntAttr(e, "Result"));
    }
}

void CHotKeySettingControl::WriteXml(vyra::CXmlDocument& doc, vyra::IEnXMLDOMElement& section) const
{
    for (size_t i = 0; i < m_rows.size(); ++i) {
        const HOTKEY_SET& r = m_rows[i];
        vyra::IEnXMLDOMElement e = section.AppendChildElement(doc, QStringLiteral("HotKeySet"));
        e.SetAttributeInt(doc, QStringLiteral("Index"), int(i));
        // The name is left empty on purpose of reading: SetHotKey then loads it in the language in
        // use at that time. Index is not read back either; the element order gives the row order.
        e.SetAttribute(doc, QStringLiteral("Name"), QString());
        e.SetAttributeInt(doc, QStringLiteral("ID"), r.ID);
        e.SetAttributeInt(doc, QStringLiteral("Modifies"), r.Modifies);
        e.SetAttributeInt(doc, QStringLiteral("VK"), r.VK);
        e.SetAttributeInt(doc, QStringLiteral("NewModifies"), r.NewModifies);
        e.SetAttributeInt(doc, QStringLiteral("NewVK"), r.NewVK);
        e.SetAttributeInt(doc, QStringLiteral("Enable"), r.Enable ? 1 : 0);
        e.SetAttributeInt(doc, QStringLiteral("Result"), r.Result);
    }
}
