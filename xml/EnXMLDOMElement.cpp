/*
 * Reads and writes the attributes, text and child elements of one XML element through pugixml.
 * Each call wraps the stored node pointer in a temporary pugixml node, so an edit goes straight
 * into the document's tree. Results that are nodes pass through the element constructor, which
 * turns anything but an element into a null handle. The integer and double setters format their
 * number and then share SetAttribute.
 */
#include "xml/EnXMLDOMElement.h"

#include <pugixml.hpp>

#include <charconv>

namespace vyra {
namespace {

pugi::xml_node Node(pugi::xml_node_struct* n)
{
    return pugi::xml_node(n);
}

} // namespace

IEnXMLDOMElement::IEnXMLDOMElement(const IEnXMLDOMNode& node)
{
    if (node.IsElement())
        m_node = node.Handle();
}

IEnXMLDOMElement IEnXMLDOMElement::AppendChildElement(CXmlDocument&, const QString& tagName)
{
    pugi::xml_node n = Node(m_node);
    const QByteArray name = tagName.toUtf8();
    if (!n || name.isEmpty())
        return IEnXMLDOMElement();
    return IEnXMLDOMElement(n.append_child(name.constData()).internal_object());
}

IEnXMLDOMElement IEnXMLDOMElement::SelectSingleElement(const QString& xpath) const
{
    // Only the first match is tried: if it is a text node, the result is null even when an element
    // matches further on.
    return IEnXMLDOMElement(SelectSingleNode(xpath));
}

bool IEnXMLDOMElement::GetText(QString& text) const
{
    text.clear();
    const pugi::xml_node n = Node(m_node);
    if (!n)
        return false;
    // For content such as a, a child element, then c, the result is "c". CDATA sections have their
    // own node type and are passed over.
    for (pugi::xml_node child = n.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_pcdata)
            text = QString::fromUtf8(child.value());
    }
    return true;
}

bool IEnXMLDOMElement::GetAttribute(const QString& name, QString& value) const
{
    const pugi::xml_node n = Node(m_node);
    if (!n)
        return false;
    const QByteArray key = name.toUtf8();
    const pugi::xml_attribute a = n.attribute(key.constData());
    if (!a)
        return false;
    value = QString::fromUtf8(a.value());
    return true;
}

bool IEnXMLDOMElement::SetAttribute(CXmlDocument&, const QString& name, const QString& value)
{
    pugi::xml_node n = Node(m_node);
    const QByteArray key = name.toUtf8();
    if (!n || key.isEmpty())
        return false;
    // Looking the name up first keeps it unique, since append_attribute would add a second
    // attribute of the same name.
    pugi::xml_attribute a = n.attribute(key.constData());
    if (!a)
        a = n.append_attribute(key.constData());
    return a && a.set_value(value.toUtf8().constData());
}

bool IEnXMLDOMElement::SetAttributeInt(CXmlDocument& doc, const QString& name, int value)
{
    return SetAttribute(doc, name, QString::number(value));
}

bool IEnXMLDOMElement::SetAttributeDouble(CXmlDocument& doc, const QString& name, double value)
{
    // std::to_chars ignores the process locale: always a full stop.
    char buffer[400];
    // Two decimals, so 2.5 becomes "2.50". The largest double has 309 digits before the point,
    // which fits the buffer with sign and decimals.
    const auto result
        = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 2);
    if (result.ec != std::errc())
        return false;
    // to_chars writes no terminating zero, so the length has to be passed.
    return SetAttribute(doc, name, QString::fromLatin1(buffer, result.ptr - buffer));
}

// The list is a snapshot of handles: elements appended later are not in it. A null handle gives an
// empty list.
std::vector<IEnXMLDOMElement> IEnXMLDOMElement::ChildElements() const
{
    std::vector<IEnXMLDOMElement> children;
    for (pugi::xml_node child = Node(m_node).first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_element)
            children.emplace_back(child.internal_object());
    }
    return children;
}

} // namespace vyra
