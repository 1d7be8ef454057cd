/*
 * Builds the about box once, in the constructor, and refills its translatable texts on demand. The
 * constructor places the controls from dialog units, sets the product and version texts, then lets
 * ReloadString supply the texts that depend on language and brand, and only then registers the
 * box. A link's visible text is also its address: a click passes it to OpenLink, which checks it
 * and hands it to the desktop or to a replacement opener shared by the whole process.
 */
#include "mainframe/AboutDlg.h"

#include "mainframe/IIDialog.h"
#include "platform/core/Trace.h"
#include "platform/ui/StringTable.h"
#include "runtime/Globals.h"
#include "runtime/SystemHelpers.h"

#include <QApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>

namespace vyra {

namespace {

std::function<void(const QUrl&)> g_urlOpener;

// The box's layout in dialog units of its 8-point font (4 x 8 units per average character).
QRect Du(int x, int y, int w, int h)
{
    // Scales by num/den and rounds to the nearest pixel by adding half the divisor first. The
    // box's 299 x 190 units become (897 + 1) / 2 = 449 by (2470 + 4) / 8 = 309 pixels.
    auto px = [](int v, int num, int den) { return (v * num + den / 2) / den; };
    return QRect(px(x, 3, 2), px(y, 13, 8), px(w, 3, 2), px(h, 13, 8));
}

// A link: underlined plain text that opens itself when clicked.
class LinkLabel : public QLabel {
public:
    explicit LinkLabel(QWidget* parent)
        : QLabel(parent)
    {
        setTextFormat(Qt::PlainText);
        setCursor(Qt::PointingHandCursor);
        QFont f = font();
        f.setUnderline(true);
        setFont(f);
        QPalette p = palette();
        // The label draws its text with the WindowText role, so the palette's link colour is
        // copied into that role.
        p.setColor(QPalette::WindowText, p.color(QPalette::Link));
        setPalette(p);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // The release must still lie inside the label, so pressing on a link and dragging away
        // before letting go opens nothing.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            CAboutDlg::OpenLink(text());
        QLabel::mouseReleaseEvent(event);
    }
};

QLabel* Label(QWidget* parent, int id, const QRect& geometry, bool link = false)
{
    QLabel* label = link ? new LinkLabel(parent) : new QLabel(parent);
    label->setObjectName(QString::number(id));
    label->setTextFormat(Qt::PlainText);
    label->setGeometry(geometry);
    return label;
}

} // namespace

CAboutDlg::CAboutDlg(IIDialog* registry, QWidget* parent)
    : QDialog(parent)
    , m_registry(registry)
{
    setObjectName(QStringLiteral("100"));
    // Only a close button on the caption.
    setWindowFlags(
        Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(Du(0, 0, 299, 190).size());

    auto* icon = new QLabel(this);
    icon->setGeometry(Du(14, 14, 21, 20));
    icon->setPixmap(QApplication::windowIcon().isNull()
            ? style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(32, 32)
            : QApplication::windowIcon().pixmap(32, 32));
    m_product = Label(this, IDC_PRODUCT, Du(45, 20, 40, 8));
    m_version = Label(this, IDC_VERSION, Du(90, 20, 142, 8));
    m_productLabel = Label(this, IDC_PRODUCT_LABEL, Du(21, 68, 70, 11));
    m_productLink = Label(this, IDC_PRODUCT_LINK, Du(95, 68, 190, 11), true);
    m_supportLabel = Label(this, IDC_SUPPORT_LABEL, Du(21, 93, 70, 11));
    m_supportLink = Label(this, IDC_SUPPORT_LINK, Du(95, 93, 190, 11), true);
    m_rights = Label(this, IDC_RIGHTS, Du(21, 141, 249, 8));
    m_ok = new QPushButton(this);
    m_ok->setObjectName(QStringLiteral("1"));
    m_ok->setGeometry(Du(242, 169, 50, 14));
    m_ok->setDefault(true);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);

    QString productVersion;
    QString specialBuild;
    GetVersionStrings(productVersion, specialBuild);
    setWindowTitle(g_szProduct);
    m_product->setText(g_szProduct);
    // The product name keeps its start; a long one may run over into the free space before
    // the version.
    m_product->setMinimumWidth(m_product->sizeHint().width());
    m_product->adjustSize();
    m_version->setText(VersionText(productVersion, specialBuild));
    // A product label 100 pixels wide starts at 68 and ends at 167, past the version's usual start
    // at 135, so the version moves to 175.
    if (m_product->geometry().right() >= m_version->x())
        m_version->move(m_product->geometry().right() + 8, m_version->y());
    ReloadString();
    // Registration comes last, when each label that ReloadString touches exists and is filled.
    if (m_registry)
        m_registry->Register(this);
}

CAboutDlg::~CAboutDlg()
{
    // The registry must drop its entry before the box is gone, or a later language change would
    // reach a destroyed dialog.
    if (m_registry)
        m_registry->Unregister(this);
}

QString CAboutDlg::VersionText(const QString& productVersion, const QString& specialBuild)
{
    // Both texts go in through one arg call, so a percent sign followed by a digit in the version
    // is not taken for a placeholder. An empty special build leaves the blank at the end.
    return QStringLiteral("%1 %2").arg(
        AddTextIfMissing(productVersion, QStringLiteral("ver. C"), false), specialBuild);
}

bool CAboutDlg::IsKnownBrand(const QString& brand)
{
    // The maker's name may stand anywhere in the brand and in any case. An empty brand matches
    // none.
    for (const char* maker : { "Mollavex", "Kestrava", "DuzadezOdiruz" }) {
        if (brand.contains(QLatin1String(maker), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

void CAboutDlg::SetRow(QLabel* label, QLabel* link, int labelId, int linkId)
{
    // An empty caption in the string table switches the whole row off, link included.
    QString caption = StringTable::Load(labelId);
    if (caption.isEmpty()) {
        label->hide();
        link->hide();
        return;
    }
    if (!caption.endsWith(QLatin1Char(':')))
        caption += QLatin1Char(':');
    label->setText(caption);
    link->setText(StringTable::Load(linkId));
    link->setToolTip(link->text());
    // An earlier call may have hidden the row, so both labels are shown again explicitly.
    label->show();
    link->show();
}

void CAboutDlg::ReloadString()
{
    // The holder of the rights: the brand, or the supplier for the generic "NVR" brand.
    const QString holder = g_szBrand.compare(QLatin1String("NVR"), Qt::CaseInsensitive) == 0
        ? QStringLiteral("SUPPLIER")
        : g_szBrand;
    m_rights->setText(StringTable::Load(IDC_RIGHTS).arg(holder));
    m_ok->setText(StringTable::Load(204));
    if (IsKnownBrand(g_szBrand)) {
        SetRow(m_productLabel, m_productLink, 280, 282);
        SetRow(m_supportLabel, m_supportLink, 281, 283);
        return;
    }
    for (QLabel* l : { m_productLabel, m_productLink, m_supportLabel, m_supportLink })
        l->hide();
    // Without the link rows the notice moves up. These numbers are pixels, not dialog units: the
    // OK button ends at 440 by 300, inside the box of 449 by 309.
    m_rights->setGeometry(25, 100, 350, 20);
    m_ok->setGeometry(350, 270, 90, 30);
}

void CAboutDlg::SetUrlOpener(std::function<void(const QUrl&)> opener)
{
    g_urlOpener = std::move(opener);
}

bool CAboutDlg::OpenLink(const QString& text)
{
    // The address comes from a language pack: only web pages are opened, never a program,
    // a local file or a script.
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // The host test also refuses an address written without its scheme, because QUrl then reads
    // the whole text as a path.
    if (!url.isValid() || url.host().isEmpty()
        || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        Trace(QStringLiteral("About: link refused (not an http or https address)"));
        return false;
    }
    if (g_urlOpener)
        g_urlOpener(url);
    else
        QDesktopServices::openUrl(url);
    // True means the address was passed on, not that a page was shown.
    return true;
}

} // namespace vyra
