#include "controls/MarkupStatic.h"

#include <pugixml.hpp>

namespace {

QString Text(const char* utf8)
{
    return QString::fromUtf8(utf8).toHtmlEscaped();
}

QString Attribute(pugi::xml_node node, const char* name)
{
    return Text(node.attribute(name).value());
}

void Render(pugi::xml_node node, QString& out, int depth)
{
    if (depth > 64)
        return; // deeper than any real markup
    for (pugi::xml_node child : node.children()) {
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
            out += Text(child.value());
            continue;
        }
        if (child.type() != pugi::node_element)
            continue;
        const QString name = QString::fromUtf8(child.name());
        QString open, close;
        if (name == QLatin1String("Bold")) {
            open = QStringLiteral("<b>");
            close = QStringLiteral("</b>");
        } else if (name == QLatin1String("Italic")) {
            open = QStringLiteral("<i>");
            close = QStringLiteral("</i>");
        } else if (name == QLatin1String("Underline")) {
            open = QStringLiteral("<u>");
            close = QStringLiteral("</u>");
        } else if (name == QLatin1String("LineBreak")) {
            out += QStringLiteral("<br/>");
            continue;
        } else if (name == QLatin1String("Hyperlink")) {
            QString target = Attribute(child, "NavigateUri");
            if (target.isEmpty())
                target = Text(child.child_value());
            open = QStringLiteral("<a href=\"%1\">").arg(target.replace('"', "&quot;"));
            close = QStringLiteral("</a>");
        } else if (name == QLatin1String("Run") || name == QLatin1String("Span")) {
            QString style;
            if (const QString colour = Attribute(child, "Foreground"); !colour.isEmpty())
                style += QStringLiteral("color:%1;").arg(colour);
            if (const int size = child.attribute("FontSize").as_int(); size > 0 && size < 200)
                style += QStringLiteral("font-size:%1px;").arg(size);
            style.remove('"');
            open = style.isEmpty() ? QString() : QStringLiteral("<span style=\"%1\">").arg(style);
            close = style.isEmpty() ? QString() : QStringLiteral("</span>");
        }
        out += open;
        Render(child, out, depth + 1);
        out += close;
    }
}

} // namespace

CMarkupStatic::CMarkupStatic(QWidget* parent)
    : QLabel(parent)
{
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    setOpenExternalLinks(false);
}

bool CMarkupStatic::ToRichText(const QString& markup, QString& richText)
{
    const QByteArray utf8 = markup.trimmed().toUtf8();
    if (!utf8.startsWith('<'))
        return false;
    pugi::xml_document doc;
    if (!doc.load_buffer(utf8.constData(), size_t(utf8.size()), pugi::parse_default))
        return false;
    richText.clear();
    Render(doc, richText, 0);
    return true;
}

void CMarkupStatic::SetMarkupText(const QString& markup)
{
    QString rich;
    m_hasElement = ToRichText(markup, rich);
    if (m_hasElement) {
        setTextFormat(Qt::RichText);
        setText(rich);
    } else {
        setTextFormat(Qt::PlainText);
        setText(markup);
    }
    update();
}
