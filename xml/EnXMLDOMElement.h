#pragma once

#include "xml/EnXMLDOMNode.h"

#include <QString>

#include <vector>

namespace vyra {

class CXmlDocument;

// The helpers every XML reader and writer uses on an element. A handle like IEnXMLDOMNode;
// null when made from a node that is not an element.
//
// Numbers are written in the C locale ("%d", "%.2f" with a full stop) whatever the process
// locale is.
class IEnXMLDOMElement : public IEnXMLDOMNode {
public:
    IEnXMLDOMElement() = default;
    explicit IEnXMLDOMElement(const IEnXMLDOMNode& node);
    explicit IEnXMLDOMElement(pugi::xml_node_struct* node)
        : IEnXMLDOMElement(IEnXMLDOMNode(node))
    {
    }

    QString TagName() const { return NodeName(); }

    // Creates an element named `tagName` and appends it as the last child of this element.
    // The new child is returned; a null handle when it could not be made (nothing appended).
    IEnXMLDOMElement AppendChildElement(CXmlDocument& doc, const QString& tagName);

    // The first child element named `tagName` (the name used as the XPath expression, as the
    // settings readers select sections); null when none.
    IEnXMLDOMElement SelectSingleElement(const QString& xpath) const;

    // Empties `text`, then walks the child nodes in order; every "#text" child replaces
    // `text`, so the last one wins. No text child: empty text. Always true on a valid element.
    bool GetText(QString& text) const;

    // When the attribute exists, `value` receives its text and the result is true. When it does
    // not (or this handle is null), false and `value` keeps what it held: preset the default.
    bool GetAttribute(const QString& name, QString& value) const;

    // Sets the attribute, replacing the value of one of the same name in its place; new
    // attributes go after the existing ones. False on a null handle.
    bool SetAttribute(CXmlDocument& doc, const QString& name, const QString& value);
    bool SetAttributeInt(CXmlDocument& doc, const QString& name, int value); // "%d"
    bool SetAttributeDouble(CXmlDocument& doc, const QString& name, double value); // "%.2f"

    // The child elements in document order (text, comments and the like skipped).
    std::vector<IEnXMLDOMElement> ChildElements() const;
};

} // namespace vyra
