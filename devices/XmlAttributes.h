#pragma once

#include "platform/core/Text.h"

#include <QString>

#include <pugixml.hpp>

#include <array>
#include <string_view>

class CDevice;

// Attribute helpers of the device XML readers and writers (UTF-8 in the document, UTF-16 in
// memory; numbers in the C locale, lenient like atoi). Names are case-sensitive.
namespace devices_xml {

inline bool Has(pugi::xml_node e, const char* name)
{
    return bool(e.attribute(name));
}

// The attribute's text; empty when absent.
QString Text(pugi::xml_node e, const char* name);
// Stores the attribute's text in out only when the attribute is present.
bool Read(pugi::xml_node e, const char* name, QString& out);
// The attribute's decimal value; 0 when absent or not a number.
int Int(pugi::xml_node e, const char* name);
// Appends (or replaces) the attribute.
void Set(pugi::xml_node e, const char* name, const QString& value);
void SetInt(pugi::xml_node e, const char* name, int value);

// Reads the attributes every stored device carries: "ID", "Name", "MAC", "IP", "Port",
// "Username", "Password", "ModelName", "PluginName" and "Type". An absent one keeps what the
// device holds.
void ReadDeviceIdentity(pugi::xml_node e, CDevice& device);

// A stored device type: the device's class has set its type already and lookups cast by it, so a
// stored type that names another kind is ignored (and traced).
void ReadStoredType(CDevice& device, int stored);

// Stores in values[k] the value of the attribute named names[k], null when there is none,
// found in one pass over the element's attributes instead of one search per name: a wall reply
// has hundreds of elements of some twenty attributes each. A repeated name counts with its first
// value, as attribute(name) finds it. The name after the last one found is tried first, as
// writers keep one order.
void GatherAttributes(
    pugi::xml_node e, const char* const* names, size_t count, const char** values);

// The values of a fixed list of attributes of one element (GatherAttributes); an absent one
// reads as empty text and 0, as Text and Int do.
template <size_t N> class AttributeSet {
public:
    AttributeSet(pugi::xml_node e, const std::array<const char*, N>& names)
    {
        GatherAttributes(e, names.data(), N, m_values.data());
    }

    bool Has(size_t k) const { return m_values[k] != nullptr; }
    // The value, null when the attribute is absent.
    const char* Raw(size_t k) const { return m_values[k]; }
    const char* Value(size_t k) const { return m_values[k] ? m_values[k] : ""; }
    QString Text(size_t k) const { return vyra::FromUtf8(Value(k)); }
    int Int(size_t k) const { return vyra::AtoI(std::string_view(Value(k))); }
    // Stores the text in out only when the attribute is present.
    bool Read(size_t k, QString& out) const
    {
        if (!m_values[k])
            return false;
        out = vyra::FromUtf8(m_values[k]);
        return true;
    }

private:
    std::array<const char*, N> m_values {};
};

} // namespace devices_xml
