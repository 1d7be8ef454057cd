/*
 * Checks the DOM-style wrappers on small documents: what a read returns, the exact bytes a save
 * produces and what the parser accepts. The reading tests parse a literal through Doc and query
 * its root; the writing tests start from AppendRootElement and pass the owning document into each
 * call that adds an attribute or a child. Expected strings are compared whole, so a change in
 * attribute order, escaping or number format fails here. A wrapper with no node behind it is a
 * normal result and tests as false.
 */
#include "xml/EnXMLDOMElement.h"
#include "xml/XmlDocument.h"

#include <gtest/gtest.h>

#include <clocale>

using namespace vyra;

namespace {

// Holds the document next to its root element, so the tree lives as long as the queries made
// through root. A failed parse is a non-fatal failure, because ASSERT cannot be used in a
// constructor.
struct Doc {
    CXmlDocument doc;
    IEnXMLDOMElement root;
    explicit Doc(const char* xml)
    {
        EXPECT_TRUE(doc.LoadXml(QString::fromUtf8(xml)));
        root = doc.DocumentElement();
    }
};

} // namespace

TEST(EnXMLDOMElementTest, GetAttribute)
{
    Doc d(R"(<r a="1" empty="" text="&lt;&amp;&quot;&#x6f22;"/>)");
    QString value = QStringLiteral("5");
    // A missing attribute gives false and leaves the out value alone, so the preset 5 survives and
    // a caller can preset a default. A present but empty one gives true and overwrites it.
    EXPECT_FALSE(d.root.GetAttribute(QStringLiteral("missing"), value));
    EXPECT_EQ(value, QStringLiteral("5"));
    EXPECT_TRUE(d.root.GetAttribute(QStringLiteral("empty"), value));
    // QString treats null and empty as equal, so this holds for either.
    EXPECT_EQ(value, QString());
    EXPECT_TRUE(d.root.GetAttribute(QStringLiteral("text"), value));
    EXPECT_EQ(value, QStringLiteral("<&\"\u6f22"));
    EXPECT_FALSE(IEnXMLDOMElement().GetAttribute(QStringLiteral("a"), value));
}

TEST(EnXMLDOMElementTest, GetTextLastTextChildWins)
{
    // Only direct text children count: a<c/>b has a and b, and b wins, while the text inside c is
    // passed over and a stays.
    const struct {
        const char* xml;
        const char* text;
    } cases[] = {
        { "<r/>", "" }, { "<r>plain</r>", "plain" }, { "<r>a<c/>b</r>", "b" },
        { "<r>a<c>inner</c></r>", "a" }, { "<r>  </r>", "  " }, // white space text is kept
        { "<r><![CDATA[x]]></r>", "" }, // CDATA is not a "#text" node
    };
    for (const auto& c : cases) {
        Doc d(c.xml);
        // The preset proves that GetText overwrites even without any text: <r/> gives true and an
        // empty string, unlike GetAttribute on a missing name.
        QString text = QStringLiteral("preset");
        EXPECT_TRUE(d.root.GetText(text));
        EXPECT_EQ(text, QString::fromUtf8(c.text)) << c.xml;
    }
}

// Numbers are written in the C locale even when the process runs under a comma locale.
TEST(EnXMLDOMElementTest, SetAttributeFormats)
{
    const char* old = std::setlocale(LC_ALL, nullptr);
    // Copied at once, because a later setlocale call may overwrite the storage the returned
    // pointer refers to.
    const std::string saved = old ? old : "C";
    std::setlocale(LC_ALL, "de_DE.UTF-8");

    CXmlDocument doc;
    IEnXMLDOMElement root = doc.AppendRootElement(QStringLiteral("r"));
    // Two decimals with a point, never a comma: 121.00925 rounds to 121.01, and -0.004 rounds to
    // zero but keeps its sign.
    const struct {
        double value;
        const char* text;
    } doubles[] = { { 1.5, "1.50" }, { -0.004, "-0.00" }, { 0, "0.00" }, { 121.00925, "121.01" },
        { -24.875, "-24.88" } };
    for (const auto& c : doubles) {
        ASSERT_TRUE(root.SetAttributeDouble(doc, QStringLiteral("d"), c.value));
        QString v;
        root.GetAttribute(QStringLiteral("d"), v);
        EXPECT_EQ(v, QString::fromLatin1(c.text)) << c.value;
    }
    // The lowest int is spelled as a subtraction because 2147483648 does not fit an int before the
    // minus is applied.
    const struct {
        int value;
        const char* text;
    } ints[] = { { -3, "-3" }, { 0, "0" }, { 2147483647, "2147483647" },
        { -2147483647 - 1, "-2147483648" } };
    for (const auto& c : ints) {
        ASSERT_TRUE(root.SetAttributeInt(doc, QStringLiteral("i"), c.value));
        QString v;
        root.GetAttribute(QStringLiteral("i"), v);
        EXPECT_EQ(v, QString::fromLatin1(c.text));
    }
    // The locale belongs to the whole process, so later tests would inherit the comma.
    std::setlocale(LC_ALL, saved.c_str());
}

TEST(EnXMLDOMElementTest, SetAttributeReplacesInPlaceAndKeepsOrder)
{
    CXmlDocument doc;
    IEnXMLDOMElement root = doc.AppendRootElement(QStringLiteral("r"));
    root.SetAttribute(doc, QStringLiteral("b"), QStringLiteral("1"));
    root.SetAttribute(doc, QStringLiteral("a"), QStringLiteral("2"));
    // The second write to b keeps its place before a. The line feed must be saved as a character
    // reference, since a parser turns a literal one in an attribute into a space and the read back
    // below would differ.
    root.SetAttribute(doc, QStringLiteral("b"), QStringLiteral("3 <&\"\n"));
    EXPECT_EQ(
        doc.SaveToBytes().toStdString(), std::string("<r b=\"3 &lt;&amp;&quot;&#10;\" a=\"2\"/>"));

    // What is written reads back exactly.
    CXmlDocument again;
    ASSERT_TRUE(again.LoadXmlBytes(doc.SaveToBytes()));
    QString v;
    again.DocumentElement().GetAttribute(QStringLiteral("b"), v);
    EXPECT_EQ(v, QStringLiteral("3 <&\"\n"));
}

TEST(EnXMLDOMElementTest, AppendChildElementAndSelect)
{
    CXmlDocument doc;
    ASSERT_TRUE(doc.AppendDeclaration());
    IEnXMLDOMElement root = doc.AppendRootElement(QStringLiteral("Root"));
    IEnXMLDOMElement first = root.AppendChildElement(doc, QStringLiteral("Item"));
    IEnXMLDOMElement second = root.AppendChildElement(doc, QStringLiteral("Item"));
    first.SetAttributeInt(doc, QStringLiteral("n"), 1);
    second.SetAttributeInt(doc, QStringLiteral("n"), 2);
    // An empty name yields no element and adds nothing: the count below is still two.
    EXPECT_FALSE(root.AppendChildElement(doc, QString()));

    const std::vector<IEnXMLDOMElement> items = root.ChildElements();
    ASSERT_EQ(items.size(), 2u);
    // Handles obtained separately for the same node compare equal.
    EXPECT_TRUE(items[0] == first);
    EXPECT_TRUE(items[1] == second);
    EXPECT_EQ(doc.SaveToBytes().toStdString(),
        std::string("<?xml version=\"1.0\"?><Root><Item n=\"1\"/><Item n=\"2\"/></Root>"));

    EXPECT_TRUE(root.SelectSingleElement(QStringLiteral("Item")) == first);
    EXPECT_FALSE(root.SelectSingleElement(QStringLiteral("Missing")));
    EXPECT_FALSE(root.SelectSingleNode(QStringLiteral("[[[not xpath")));
    // The path does match, as the second Item has n="2", yet the result is null.
    EXPECT_EQ(root.SelectSingleNode(QStringLiteral("Item[2]/@n")).IsNull(), true)
        << "attribute nodes are not element or text nodes";
}

// The parser keeps white space text, expands no DTD entity and refuses malformed text.
TEST(EnXMLDOMElementTest, ParsingRules)
{
    CXmlDocument doc;
    EXPECT_FALSE(doc.LoadXml(QStringLiteral("<a><b></a>")));
    // A refused load leaves no root element to read from.
    EXPECT_FALSE(doc.DocumentElement());
    EXPECT_FALSE(doc.LoadXml(QStringLiteral("not xml at all")));

    ASSERT_TRUE(doc.LoadXml(
        QStringLiteral("<!DOCTYPE r [<!ENTITY big \"EXPANDED\">]><r>&big;<c/>\n  </r>")));
    QString text;
    IEnXMLDOMElement r = doc.DocumentElement();
    ASSERT_TRUE(r);
    r.GetText(text);
    // The last text child is the white space after c, so this says nothing about the entity; the
    // first child is checked for that next.
    EXPECT_EQ(text, QStringLiteral("\n  "));
    EXPECT_FALSE(r.FirstChild().NodeValue().contains(QStringLiteral("EXPANDED")));

    // Nodes walk: text, element, text.
    IEnXMLDOMNode n = r.FirstChild();
    EXPECT_EQ(n.NodeName(), QStringLiteral("#text"));
    n = n.NextSibling();
    EXPECT_EQ(n.NodeName(), QStringLiteral("c"));
    EXPECT_TRUE(n.IsElement());
    // Conversion depends on the node's kind: c becomes an element, the text after it an empty
    // handle.
    EXPECT_TRUE(IEnXMLDOMElement(n));
    EXPECT_FALSE(IEnXMLDOMElement(n.NextSibling()));
}
