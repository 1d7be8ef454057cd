#pragma once

// The joystick's stored settings: the selected device's name and the button rows (action and
// parameter per button), and the "JoystickSettings" section of setting.xml. Rows read from the
// file wait as stored rows until a joystick is open; then they fill its live rows by position.
// User-interface thread only.

#include <QString>

#include <vector>

namespace vyra {
class CXmlDocument;
class IEnXMLDOMElement;
} // namespace vyra

struct CJoyButtonSet {
    int Index = 0; // kept with the row, not used to match
    int Action = 0;
    int Parameter = 0;
    bool operator==(const CJoyButtonSet&) const = default;
};

class CJoystickControl {
public:
    QString GetDeviceName() const { return m_deviceName; }
    void SetDeviceName(const QString& name) { m_deviceName = name; }

    // The rows of the open joystick (empty while none is open).
    std::vector<CJoyButtonSet>& LiveRows() { return m_live; }
    const std::vector<CJoyButtonSet>& StoredRows() const { return m_stored; }
    void AddStoredButtonRow(int index, int action, int parameter);
    // Stored row i gives live row i its action and parameter.
    void ApplyStoredButtonRows();

    void ReadXml(const vyra::IEnXMLDOMElement& section);
    // The live rows; with no joystick open the stored rows go back as read.
    void WriteXml(vyra::CXmlDocument& doc, vyra::IEnXMLDOMElement& section) const;

private:
    QString m_deviceName;
    std::vector<CJoyButtonSet> m_live;
    std::vector<CJoyButtonSet> m_stored;
};
