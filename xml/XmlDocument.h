#pragma once

#include "xml/EnXMLDOMElement.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace vyra {

// One XML DOM document (over pugixml, kept out of this header). White space text is kept when
// parsing, attribute order is kept, and no DTD or entity beyond the five predefined ones and
// character references is ever expanded.
//
// Used on one thread at a time; the element handles it gives out die with it.
class CXmlDocument {
public:
    CXmlDocument();
    ~CXmlDocument();
    CXmlDocument(const CXmlDocument&) = delete;
    CXmlDocument& operator=(const CXmlDocument&) = delete;

    // Replaces the content by the parsed text (the text's own encoding declaration is ignored,
    // as it is already decoded). False when the text is not well-formed; the document is then
    // empty.
    bool LoadXml(const QString& text);
    // Parses bytes, detecting the encoding from a byte-order mark or the declaration.
    bool LoadXmlBytes(const QByteArray& bytes);
    // Loads the file at `path` as LoadXmlBytes does. False when it cannot be read or parsed.
    bool Load(const QString& path);

    // The root element; a null handle when there is none.
    IEnXMLDOMElement DocumentElement() const;

    // Appends the declaration <?xml version="1.0"?> (no encoding) to the document.
    bool AppendDeclaration();
    // Creates an element and appends it to the document itself (the root element).
    IEnXMLDOMElement AppendRootElement(const QString& tagName);

    // The document as UTF-8 text. `indent` puts each element on its own line (tabs); callers
    // whose elements hold text mixed with child elements keep the default.
    QByteArray SaveToBytes(bool indent = false) const;

    // The underlying pugi::xml_document, for code that keeps pugixml to its .cpp.
    void* NativeHandle() const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace vyra
