#pragma once
// A canonical text of an XML element for comparing what a file held with what was written back:
// element names, attributes in their order with their values, text and CDATA content, in
// document order. White space between child elements is layout and left out; the text of an
// element without child elements is kept exactly.

#include <QByteArray>
#include <QString>

#include <pugixml.hpp>

namespace vyra::test {

inline void CanonicalXmlOf(const pugi::xml_node& node, QString& out)
{
    if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata) {
        out += QStringLiteral("T[") + QString::fromUtf8(node.value()) + QLatin1Char(']');
        return;
    }
    if (node.type() != pugi::node_element)
        return;
    out += QLatin1Char('<') + QString::fromUtf8(node.name());
    for (const pugi::xml_attribute& a : node.attributes())
        out += QStringLiteral(" %1=[%2]")
                   .arg(QString::fromUtf8(a.name()), QString::fromUtf8(a.value()));
    out += QLatin1Char('>');
    bool hasElement = false;
    for (const pugi::xml_node& child : node.children())
        hasElement = hasElement || child.type() == pugi::node_element;
    for (const pugi::xml_node& child : node.children()) {
        if (hasElement && child.type() == pugi::node_pcdata
            && QByteArray(child.value()).trimmed().isEmpty())
            continue;
        CanonicalXmlOf(child, out);
    }
    out += QStringLiteral("</") + QString::fromUtf8(node.name()) + QLatin1Char('>');
}

// The canonical text of the root's first child named `section` (the root itself when empty);
// "<none>" when there is no such element, "<not XML>" when the text does not parse.
inline QString CanonicalSection(const QByteArray& xml, const QString& section)
{
    pugi::xml_document doc;
    if (!doc.load_buffer(
            xml.constData(), size_t(xml.size()), pugi::parse_default | pugi::parse_ws_pcdata))
        return QStringLiteral("<not XML>");
    pugi::xml_node element = doc.document_element();
    if (!section.isEmpty())
        element = element.child(section.toUtf8().constData());
    if (!element)
        return QStringLiteral("<none>");
    QString out;
    CanonicalXmlOf(element, out);
    return out;
}

} // namespace vyra::test
