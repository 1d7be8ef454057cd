#pragma once

// The main window's table of hot keys: one row per function (its string-table id), the keys the
// operator chose and the keys registered, and the "HotKeySettings" section of setting.xml.
// Modifier bits are the hot-key control's: 1 Shift, 2 Ctrl, 4 Alt. User-interface thread only.

#include <QString>

#include <vector>

namespace vyra {
class CXmlDocument;
class IEnXMLDOMElement;
} // namespace vyra

struct HOTKEY_SET {
    QString Name;
    int ID = 0; // the function, also the string-table id of its name
    int Modifies = 0;
    int VK = 0;
    int NewModifies = 0; // registered with the system
    int NewVK = 0;
    bool Enable = false;
    int Result = 0; // 0 registered, -1 failed
    bool operator==(const HOTKEY_SET&) const = default;
};

class CHotKeySettingControl {
public:
    static constexpr int kShift = 1;
    static constexpr int kCtrl = 2;
    static constexpr int kAlt = 4;

    // The four built-in rows: 229 Alt+S, 237 Alt+M, 230 Alt+A, 151 Ctrl+F5.
    void AddDefault();
    // Updates the row with the same name and ID, or appends one; an empty name becomes the
    // string-table text of the ID.
    void SetHotKey(QString name, int id, int modifies, int vk, int newModifies, int newVk,
        bool enable, int result);
    const std::vector<HOTKEY_SET>& Rows() const { return m_rows; }
    std::vector<HOTKEY_SET>& Rows() { return m_rows; }
    // Every row's name again from the string table (a language change).
    void ReloadNames();
    // The first row with that name takes the keys in force (hot-key control bits); false when
    // no row has the name.
    bool SetNewKeyByName(const QString& name, int newModifies, int newVk);
    void Clear() { m_rows.clear(); }

    void ReadXml(const vyra::IEnXMLDOMElement& section);
    void WriteXml(vyra::CXmlDocument& doc, vyra::IEnXMLDOMElement& section) const;

private:
    std::vector<HOTKEY_SET> m_rows;
};
