#pragma once

#include <QString>

namespace pugi {
struct xml_node_struct;
}

namespace vyra {

// A handle to one node of a CXmlDocument (no ownership; valid while the document lives).
// Default-constructed handles are null; every operation on a null handle gives an empty result.
class IEnXMLDOMNode {
public:
    IEnXMLDOMNode() = default;
    explicit IEnXMLDOMNode(pugi::xml_node_struct* node)
        : m_node(node)
    {
    }

    bool IsNull() const { return m_node == nullptr; }
    explicit operator bool() const { return m_node != nullptr; }
    bool operator==(const IEnXMLDOMNode& other) const { return m_node == other.m_node; }

    // The DOM node name: the tag of an element, "#text" for text, "#cdata-section",
    // "#comment", "#document", or the target of a processing instruction ("xml" for the
    // declaration).
    QString NodeName() const;
    // The value of a text, CDATA, comment or processing-instruction node; empty for elements.
    QString NodeValue() const;
    bool IsElement() const;

    IEnXMLDOMNode FirstChild() const;
    IEnXMLDOMNode NextSibling() const;
    IEnXMLDOMNode ParentNode() const;

    // The first node that the XPath expression selects relative to this node; a null handle
    // when nothing matches or the expression is not valid.
    IEnXMLDOMNode SelectSingleNode(const QString& xpath) const;

    pugi::xml_node_struct* Handle() const { return m_node; }

protected:
    pugi::xml_node_struct* m_node = nullptr;
};

} // namespace vyra
