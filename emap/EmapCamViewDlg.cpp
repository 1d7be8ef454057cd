/*
 * Shows the picture the host holds for one camera key in a small window of its own and reports its
 * closing and resizing to the canvas. The timer, Esc and the close box all end in OnClose, which
 * hides the window and lets the canvas forget it once. The canvas also supplies the clock while it
 * lives; after that the system clock serves.
 */
#include "emap/EmapCamViewDlg.h"

#include "emap/EMapSections.h"
#include "emap/EMapUiHost.h"
#include "emap/EMapView.h"
#include "platform/core/WallClock.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QTimerEvent>

namespace vyra {

CEmapCamViewDlg::CEmapCamViewDlg(
    const QString& key, CEMapView* canvas, IEMapUiHost* host, bool timed, QWidget* parent)
    : QWidget(parent,
        Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint
            | Qt::WindowCloseButtonHint)
    , m_key(key)
    , m_canvas(canvas)
    , m_host(host)
    , m_bTimed(timed)
    , m_openMs(canvas ? canvas->Wall().NowMs() : SystemWallClock().NowMs())
{
    setObjectName(QStringLiteral("329"));
    setWindowTitle(QString());
    // Qt no longer clears the background, so paintEvent must cover the whole area, with the
    // picture or with black.
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(kWidth, kHeight);
    if (timed)
        m_timerId = startTimer(100);
}

CEmapCamViewDlg::~CEmapCamViewDlg()
{
    if (m_timerId)
        killTimer(m_timerId);
}

bool CEmapCamViewDlg::Tick()
{
    if (!m_bTimed || m_bClosing)
        return false;
    const int64_t now = m_canvas ? m_canvas->Wall().NowMs() : SystemWallClock().NowMs();
    const int64_t age = now - m_openMs;
    // Rounds to the nearest second: an age of 1499 ms gives 1, 1500 ms gives 2. A clock set back
    // counts as 0.
    m_nElapsed = int(age < 0 ? 0 : (age + 500) / 1000);
    if (m_nElapsed > g_emapPopupDuration) {
        if (m_timerId) {
            killTimer(m_timerId);
            m_timerId = 0;
        }
        OnClose();
        return true;
    }
    return false;
}

void CEmapCamViewDlg::OnClose()
{
    if (m_bClosing)
        return;
    // Set before the canvas is told, so a second close request or a late tick returns early.
    m_bClosing = true;
    hide();
    if (m_canvas)
        m_canvas->ForgetPopup(m_key); // frees this pop-up later
}

void CEmapCamViewDlg::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QImage* picture = m_host ? m_host->PopupPicture(m_key, this) : nullptr;
    if (picture && !picture->isNull()) {
        p.drawImage(rect(), *picture);
        return;
    }
    p.fillRect(rect(), Qt::black);
}

void CEmapCamViewDlg::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_canvas && !m_bClosing)
        m_canvas->ResizePopupViewer(m_key);
}

void CEmapCamViewDlg::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        OnClose();
        return;
    }
    QWidget::keyPressEvent(event);
}

void CEmapCamViewDlg::closeEvent(QCloseEvent* event)
{
    // The canvas owns the window: it is hidden and freed there, never deleted by Qt.
    event->ignore();
    OnClose();
}

void CEmapCamViewDlg::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_timerId)
        Tick();
}

} // namespace vyra
