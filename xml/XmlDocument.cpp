/*
 * Owns a pugixml document and covers its whole life: parsing from text, bytes or a file, building
 * from nothing, and writing back to UTF-8. Load feeds LoadXmlBytes, and each failed load leaves an
 * empty document. To build one, append the declaration first and then the root, since both go to
 * the end of the document.
 */
#include "xml/XmlDocument.h"

#include <QFile>

#include <pugixml.hpp>

namespace vyra {
namespace {

// White space text is kept; DOCTYPE is skipped, never interpreted; comments and
// processing instructions other than the declaration are dropped (no reader uses them).
constexpr unsigned kParseOptions
    = pugi::parse_default | pugi::parse_declaration | pugi::parse_ws_pcdata;

class ByteWriter : public pugi::xml_writer {
public:
    // pugixml may deliver the output in several chunks, so each one is appended.
    void write(const void* data, size_t size) override
    {
        out.append(static_cast<const char*>(data), qsizetype(size));
    }
    QByteArray out;
};

} // namespace

struct CXmlDocument::Private {
    pugi::xml_document doc;
};

CXmlDocument::CXmlDocument()
    : d(std::make_unique<Private>())
{
}

// Defined here because unique_ptr needs the complete Private type to delete it.
CXmlDocument::~CXmlDocument() = default;

bool CXmlDocument::LoadXml(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    const pugi::xml_parse_result result = d->doc.load_buffer(
        utf8.constData(), size_t(utf8.size()), kParseOptions, pugi::encoding_utf8);
    if (!result) {
        // A failed parse can leave the nodes read up to the error, so they are cleared. The same
        // holds in LoadXmlBytes.
        d->doc.reset();
        return false;
    }
    return true;
}

bool CXmlDocument::LoadXmlBytes(const QByteArray& bytes)
{
    const pugi::xml_parse_result result
        = d->doc.load_buffer(bytes.constData(), size_t(bytes.size()), kParseOptions);
    if (!result) {
        d->doc.reset();
        return false;
    }
    return true;
}

bool CXmlDocument::Load(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        d->doc.reset();
        return false;
    }
    // A read that yields no bytes fails in the parser, which requires a root element.
    return LoadXmlBytes(file.readAll());
}

IEnXMLDOMElement CXmlDocument::DocumentElement() const
{
    return IEnXMLDOMElement(d->doc.document_element().internal_object());
}

bool CXmlDocument::AppendDeclaration()
{
    pugi::xml_node decl = d->doc.append_child(pugi::node_declaration);
    return decl && decl.append_attribute("version").set_value("1.0");
}

IEnXMLDOMElement CXmlDocument::AppendRootElement(const QString& tagName)
{
    const QByteArray name = tagName.toUtf8();
    if (name.isEmpty())
        return IEnXMLDOMElement();
    return IEnXMLDOMElement(d->doc.append_child(name.constData()).internal_object());
}

QByteArray CXmlDocument::SaveToBytes(bool indent) const
{
    ByteWriter writer;
    // format_no_declaration only stops pugixml from adding a declaration by itself; one that was
    // parsed or appended is still written.
    d->doc.save(writer, "\t",
        (indent ? pugi::format_indent : pugi::format_raw) | pugi::format_no_declaration,
        pugi::encoding_utf8);
    return writer.out;
}

// The pointer stays the same across loads, as they refill the same object, but it ends with this
// document.
void* CXmlDocument::NativeHandle() const
{
    return &d->doc;
}

} // namespace vyra
