/*
 * Converts between XML attributes and the values devices hold, and fills a device's identity from
 * its element. Single lookups search the element by name on each call, while GatherAttributes
 * collects raw value pointers in one pass for AttributeSet. ReadDeviceIdentity calls a setter only
 * for an attribute that is present, so a partial element leaves the rest of the device as it was.
 */
#include "devices/XmlAttributes.h"

#include "devices/Device.h"

#include "platform/core/Text.h"
#include "platform/core/Trace.h"

#include <algorithm>

namespace devices_xml {

QString Text(pugi::xml_node e, const char* name)
{
    return vyra::FromUtf8(e.attribute(name).value());
}

bool Read(pugi::xml_node e, const char* name, QString& out)
{
    pugi::xml_attribute a = e.attribute(name);
    if (!a)
        return false;
    // An attribute that is present but empty empties out and still returns true.
    out = vyra::FromUtf8(a.value());
    return true;
}

int Int(pugi::xml_node e, const char* name)
{
    return vyra::AtoI(std::string_view(e.attribute(name).value()));
}

void Set(pugi::xml_node e, const char* name, const QString& value)
{
    pugi::xml_attribute a = e.attribute(name);
    if (!a)
        a = e.append_attribute(name);
    a.set_value(vyra::ToUtf8(value).c_str());
}

void SetInt(pugi::xml_node e, const char* name, int value)
{
    Set(e, name, QString::number(value));
}

namespace {

// strcmp's equality, inline: names are short and most differ in their first byte.
bool SameName(const char* a, const char* b)
{
    while (*a && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

} // namespace

void GatherAttributes(pugi::xml_node e, const char* const* names, size_t count, const char** values)
{
    std::fill(values, values + count, nullptr);
    size_t expected = 0;
    for (pugi::xml_attribute a = e.first_attribute(); a; a = a.next_attribute()) {
        const char* name = a.name();
        // A filled slot counts as unmatched, so a repeated name cannot replace the first value.
        // With names ID, X, Y and attributes ID, Y, X: ID fills slot 0, Y misses slot 1 and the
        // scan finds slot 2, then X starts past the end and the scan finds slot 1.
        auto unmatched = [&](size_t k) { return values[k] || !SameName(name, names[k]); };
        size_t k = expected;
        if (k >= count || unmatched(k)) {
            for (k = 0; k < count && unmatched(k); ++k) { }
        }
        if (k < count) {
            // The pointer refers to text owned by the document, so it is usable only while the
            // attribute stays there unchanged.
            values[k] = a.value();
            expected = k + 1;
        }
    }
}

void ReadDeviceIdentity(pugi::xml_node e, CDevice& device)
{
    QString text;
    if (Read(e, "ID", text))
        device.SetID(text);
    if (Read(e, "Name", text))
        device.SetName(text);
    if (Read(e, "MAC", text))
        device.SetMAC(text);
    if (Read(e, "IP", text))
        device.SetIP(text);
    if (Read(e, "Port", text))
        device.SetPort(text, 0);
    if (Read(e, "Username", text))
        device.SetUsername(text);
    if (Read(e, "Password", text))
        device.SetPassword(text);
    if (Read(e, "ModelName", text))
        device.SetModelName(text);
    if (Read(e, "PluginName", text))
        device.SetPluginName(text);
    // Int gives 0 for an absent attribute, which would then be compared as a stored type.
    if (Has(e, "Type"))
        ReadStoredType(device, Int(e, "Type"));
}

void ReadStoredType(CDevice& device, int stored)
{
    if (stored == device.GetType())
        return;
    vyra::Trace(QStringLiteral("Device %1: stored type %2 ignored, it is of type %3\r\n")
                    .arg(device.GetID())
                    .arg(stored)
                    .arg(device.GetType()));
}

} // namespace devices_xml
