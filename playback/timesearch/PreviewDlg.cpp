/*
 * Draws one picture with two right-aligned text lines below it in a frameless tool window.
 * ShowFrame stores the texts and the picture and asks for a repaint, but leaves showing the window
 * to the caller. A timer set in the constructor, not on showing, checks the cursor and hides the
 * window once it is inside.
 */
#include "playback/timesearch/PreviewDlg.h"

#include <QCursor>
#include <QDateTime>
#include <QLabel>
#include <QPainter>

namespace {

// Keeps the label's size and puts its right edge at x, its top at y.
void PlaceRightAligned(QLabel* label, int right, int top)
{
    label->move(right - label->width(), top);
}

} // namespace

CPreviewDlg::CPreviewDlg(int width, int height, QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::FramelessWindowHint)
{
    setObjectName(QString::number(kTemplateId));
    setFixedSize(width, height);
    m_time = new QLabel(QStringLiteral("Time"), this);
    m_time->setObjectName(QStringLiteral("1266"));
    m_site = new QLabel(QStringLiteral("SiteName"), this);
    m_site->setObjectName(QStringLiteral("1267"));
    for (QLabel* l : { m_time, m_site }) {
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        l->resize(300, 13);
    }
    SetTimer(kHideTimer, 300);
}

void CPreviewDlg::ShowFrame(const QString& siteName, int64_t time, const QImage& picture)
{
    m_time->setText(QDateTime::fromSecsSinceEpoch(time, Qt::UTC)
                        .toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")));
    // The left edge is 320 - 300 = 20; the site line starts at 250 + 13 = 263, directly below this
    // one.
    PlaceRightAligned(m_time, 320, 250);
    // A long name is cut by the label; both lines stay right-aligned.
    m_site->setText(m_site->fontMetrics().elidedText(siteName, Qt::ElideRight, m_site->width()));
    PlaceRightAligned(m_site, 320, 263);
    // A deep copy, so the caller's pixel buffer may go before the next paint.
    m_picture = picture.copy();
    update();
}

QString CPreviewDlg::TimeText() const
{
    return m_time->text();
}

QString CPreviewDlg::SiteText() const
{
    return m_site->text();
}

void CPreviewDlg::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    // Without a picture only the background shows; otherwise it is stretched to 330x230 whatever
    // its shape.
    if (!m_picture.isNull())
        p.drawImage(QRect(15, 15, 330, 230), m_picture);
}

void CPreviewDlg::HideIfCursorInside(const QPoint& clientPos)
{
    if (isVisible() && rect().contains(clientPos))
        hide();
}

void CPreviewDlg::OnTimer(int id)
{
    if (id == kHideTimer)
        HideIfCursorInside(mapFromGlobal(QCursor::pos()));
}
