/*
 * Gives DOM-style names, values and navigation over a bare pugixml node pointer. Every method
 * wraps the pointer for the length of the call, and pugixml answers calls on an empty node with
 * another empty node. Steps can therefore be chained past the end of the tree, and a sibling loop
 * ends on a null handle.
 */
#include "xml/EnXMLDOMNode.h"

#include <pugixml.hpp>

namespace vyra {
namespace {

pugi::xml_node Node(pugi::xml_node_struct* n)
{
    return pugi::xml_node(n);
}

} // namespace

QString IEnXMLDOMNode::NodeName() const
{
    const pugi::xml_node n = Node(m_node);
    switch (n.type()) {
    case pugi::node_element:
    case pugi::node_pi:
        return QString::fromUtf8(n.name());
    case pugi::node_declaration:
        return QStringLiteral("xml");
    case pugi::node_pcdata:
        return QStringLiteral("#text");
    case pugi::node_cdata:
        return QStringLiteral("#cdata-section");
    case pugi::node_comment:
        return QStringLiteral("#comment");
    case pugi::node_document:
        return QStringLiteral("#document");
    case pugi::node_doctype:
        return QStringLiteral("#doctype");
    case pugi::node_null:
        break;
    }
    return QString();
}

// Element and document nodes carry no value of their own; an element's text sits in its child
// nodes.
QString IEnXMLDOMNode::NodeValue() const
{
    const pugi::xml_node n = Node(m_node);
    if (!n || n.type() == pugi::node_element || n.type() == pugi::node_document)
        return QString();
    return QString::fromUtf8(n.value());
}

bool IEnXMLDOMNode::IsElement() const
{
    return Node(m_node).type() == pugi::node_element;
}

IEnXMLDOMNode IEnXMLDOMNode::FirstChild() const
{
    return IEnXMLDOMNode(Node(m_node).first_child().internal_object());
}

IEnXMLDOMNode IEnXMLDOMNode::NextSibling() const
{
    return IEnXMLDOMNode(Node(m_node).next_sibling().internal_object());
}

// The parent of the root element is the document node, not null; the document node's own parent is
// null.
IEnXMLDOMNode IEnXMLDOMNode::ParentNode() const
{
    return IEnXMLDOMNode(Node(m_node).parent().internal_object());
}

IEnXMLDOMNode IEnXMLDOMNode::SelectSingleNode(const QString& xpath) const
{
    const pugi::xml_node n = Node(m_node);
    if (!n)
        return IEnXMLDOMNode();
    const QByteArray query = xpath.toUtf8();
    try {
        const pugi::xpath_node found = n.select_node(query.constData());
        // An expression that selects an attribute, such as @id, gives a null handle, because
        // node() is empty for an attribute match.
        return IEnXMLDOMNode(found.node().internal_object());
    } catch (const pugi::xpath_exception&) {
        // An empty or malformed expression makes pugixml throw, and the caller sees the same null
        // handle as for no match.
        return IEnXMLDOMNode();
    } catch (const std::bad_alloc&) {
        return IEnXMLDOMNode();
    }
}

} // namespace vyra
