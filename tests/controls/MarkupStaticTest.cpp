/*
 * Checks how a label turns its markup into rich text: known elements become tags or styles, an
 * unknown one drops out but keeps its text, and input that does not parse is shown as plain text.
 */
#include "controls/MarkupStatic.h"

#include <gtest/gtest.h>

namespace {

TEST(MarkupStaticTest, MarkupBecomesRichTextAndItsTextsStayText)
{
    struct Case {
        const char* markup;
        const char* rich; // null: no markup, shown as it is
    };
    // Entities are decoded on reading and escaped again on output, so the angle brackets in a text
    // and the quotes in Foreground come out escaped, not as markup.
    const Case cases[] = {
        { "<TextBlock>Hello <Bold>world</Bold></TextBlock>", "Hello <b>world</b>" },
        { "<TextBlock><Italic>a</Italic><LineBreak/><Underline>b</Underline></TextBlock>",
            "<i>a</i><br/><u>b</u>" },
        { "<TextBlock><Run Foreground='Red' FontSize='14'>r</Run></TextBlock>",
            "<span style=\"color:Red;font-size:14px;\">r</span>" },
        { "<TextBlock><Hyperlink NavigateUri='help'>Help</Hyperlink></TextBlock>",
            "<a href=\"help\">Help</a>" },
        { "<TextBlock>&lt;img src=x onerror=alert(1)&gt;</TextBlock>",
            "&lt;img src=x onerror=alert(1)&gt;" },
        { "<TextBlock><Run Foreground='red&quot; onclick=&quot;x'>t</Run></TextBlock>",
            "<span style=\"color:red&quot; onclick=&quot;x;\">t</span>" },
        { "<Border><Unknown>kept</Unknown></Border>", "kept" },
        { "a < b and <b>not markup", nullptr },
        { "plain", nullptr },
    };
    for (const Case& c : cases) {
        QString rich;
        const bool parsed = CMarkupStatic::ToRichText(QString::fromUtf8(c.markup), rich);
        EXPECT_EQ(parsed, c.rich != nullptr) << c.markup;
        if (c.rich) {
            EXPECT_EQ(rich, QString::fromUtf8(c.rich)) << c.markup;
        }
    }

    CMarkupStatic label;
    label.SetMarkupText(QStringLiteral("<TextBlock><Bold>On</Bold></TextBlock>"));
    EXPECT_TRUE(label.HasElement());
    EXPECT_EQ(label.textFormat(), Qt::RichText);
    // The same label is used again, so this also checks that it goes back from rich to plain text
    // and shows the input as given.
    label.SetMarkupText(QStringLiteral("<b>half"));
    EXPECT_FALSE(label.HasElement());
    EXPECT_EQ(label.textFormat(), Qt::PlainText) << "a broken markup is never rich text";
    EXPECT_EQ(label.text(), QStringLiteral("<b>half"));
    // Nesting deeper than any real markup is cut, not recursed without end.
    QString deep;
    // The tags are balanced, so the conversion has to return true even at 5000 levels; the output
    // itself is not compared.
    for (int i = 0; i < 5000; ++i)
        deep += QStringLiteral("<Bold>");
    deep += QStringLiteral("x");
    for (int i = 0; i < 5000; ++i)
        deep += QStringLiteral("</Bold>");
    QString rich;
    EXPECT_TRUE(CMarkupStatic::ToRichText(deep, rich));
}

} // namespace
