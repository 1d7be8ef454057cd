/*
 * Builds two panes from the creator's factories, keeps them at equal widths on every resize, and
 * passes both once to the initial update.
 */
#include "controls/CameraSplitterView.h"

#include <QResizeEvent>
#include <QSplitter>

CameraSplitterView::CameraSplitterView(const PaneFactory& deviceView, const PaneFactory& liveView,
    InitialUpdate initialUpdate, QWidget* parent)
    : QWidget(parent)
    , m_splitter(new QSplitter(Qt::Horizontal, this))
    , m_initialUpdate(std::move(initialUpdate))
{
    m_splitter->setObjectName(QString::number(kSplitterId));
    m_splitter->setChildrenCollapsible(false);
    for (const PaneFactory& make : { deviceView, liveView }) {
        // A missing factory or a null result gives a blank pane, so both columns exist and neither
        // pane pointer stays null.
        QWidget* pane = make ? make(m_splitter) : nullptr;
        if (!pane)
            pane = new QWidget(m_splitter);
        pane->resize(0, 0);
        m_splitter->addWidget(pane);
        (m_left ? m_right : m_left) = pane;
    }
}

void CameraSplitterView::OnInitialUpdate()
{
    if (m_initialised)
        return;
    // Set before the callbacks, so a nested call returns at once.
    m_initialised = true;
    if (m_initialUpdate) {
        m_initialUpdate(m_left);
        m_initialUpdate(m_right);
    }
}

void CameraSplitterView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const QSize size = event->size();
    m_splitter->setGeometry(-2, -2, size.width() + 2, size.height() + 2);
    // A view 640 wide gives a splitter of 642 and asks for 321 per column.
    const int half = (size.width() + 2) / 2;
    m_splitter->setSizes({ half, half });
}
