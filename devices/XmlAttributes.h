#pragma once

#include <QString>

#include <pugixml.hpp>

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

} // namespace devices_xml
