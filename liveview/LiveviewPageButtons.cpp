// The page buttons of the single-cell view: the next-page button slides in at the right edge
// and the previous-page button at the left edge while the pointer is near them; they page the
// live view (the single-cell view shows the cell of the current page).
#include "liveview/LiveviewView.h"

#include "liveview/LiveviewHost.h"
#include "liveview/ViewPageInfo.h"

#include <QPointer>
#include <QPropertyAnimation>
#include <QToolButton>

namespace {

constexpr int kButtonWidth = 30;
constexpr int kButtonHeight = 50;
constexpr int kEdge = 100; // the pointer this close to an edge shows its button
constexpr int kSlideMs = 300;

} // namespace

void CLiveviewView::MakePageButtons()
{
    QWidget* parent = parentWidget();
    if (m_nextPage || !parent)
        return;
    auto make = [&](int id, const QString& text) {
        auto* b = new QToolButton(parent);
        b->setObjectName(QString::number(id));
        b->setText(text);
        b->setFocusPolicy(Qt::NoFocus);
        b->hide();
        connect(b, &QAbstractButton::clicked, this, [this, id] {
            CViewPageInfo* pages = m_host ? m_host->Pages() : nullptr;
            // While a tab change or the stop of the shown streams waits, the view shown is the
            // one being left or stopped: a page step then would act on it.
            if (!pages || m_host->TabChanging() || m_host->StreamsStopping())
                return;
            // The page step switches the view again: this cell goes with the old view.
            if (id == kNextPageId)
                pages->NextPage();
            else
                pages->PreviousPage();
        });
        return b;
    };
    m_nextPage = make(kNextPageId, QStringLiteral(">"));
    m_prevPage = make(kPreviousPageId, QStringLiteral("<"));
    PlacePageButtons();
}

void CLiveviewView::PlacePageButtons()
{
    if (!m_nextPage || !m_prevPage || !parentWidget())
        return;
    const QRect r(mapTo(parentWidget(), QPoint(0, 0)), size());
    const int y = r.top() + r.height() / 2 - kButtonHeight / 2;
    m_nextPage->setGeometry(r.right() + 1 - 31, y, kButtonWidth, kButtonHeight);
    m_prevPage->setGeometry(r.left() + 1, y, kButtonWidth, kButtonHeight);
}

void CLiveviewView::SlidePageButton(QAbstractButton* button, bool& shown, bool show, bool fromRight)
{
    if (!button || shown == show)
        return;
    shown = show;
    for (auto* running : button->findChildren<QPropertyAnimation*>())
        running->stop(); // deletes itself
    PlacePageButtons();
    const QPoint home = button->pos();
    const QPoint away = home + QPoint(fromRight ? kButtonWidth : -kButtonWidth, 0);
    auto* slide = new QPropertyAnimation(button, "pos", button);
    slide->setDuration(kSlideMs);
    slide->setStartValue(show ? away : home);
    slide->setEndValue(show ? home : away);
    if (show) {
        button->move(away);
        button->show();
        button->raise();
    } else {
        QPointer<QAbstractButton> b(button);
        connect(slide, &QPropertyAnimation::finished, button, [this, b] {
            if (!b)
                return;
            // Hidden only when no new slide-in came meanwhile.
            if (!(b == m_nextPage ? m_nextShown : m_prevShown))
                b->hide();
            PlacePageButtons();
        });
    }
    slide->start(QAbstractAnimation::DeleteWhenStopped);
}

void CLiveviewView::UpdatePageButtons(const QPoint& pos)
{
    const bool allowed
        = m_host && m_host->CurrentTab() != kTabVideoWall && m_host->IsDevicePaneVisible();
    if (allowed)
        MakePageButtons();
    SlidePageButton(m_nextPage, m_nextShown, allowed && pos.x() > width() - kEdge, true);
    SlidePageButton(m_prevPage, m_prevShown, allowed && pos.x() < kEdge, false);
}
