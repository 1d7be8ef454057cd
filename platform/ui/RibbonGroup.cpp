// Groups and tabs of the ribbon: where controls sit.
#include "platform/ui/RibbonBar.h"

#include "platform/ui/RibbonWidgets.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace vyra {

using ribbon::BoxOf;
using ribbon::kSmallRows;
using ribbon::PlainCaption;

// ---------------------------------------------------------------------------------------------
// RibbonGroup

RibbonGroup::RibbonGroup(RibbonBar* bar, int tabId, int id, QWidget* parent)
    : m_bar(bar)
    , m_tabId(tabId)
    , m_id(id)
{
    auto* frame = new QFrame(parent);
    frame->setObjectName(QString::number(id));
    frame->setFrameShape(QFrame::StyledPanel);
    // Groups keep their natural width; a bar narrower than its tab scrolls instead of
    // squeezing captions.
    frame->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    // The row order matters later: the collapse button is item 0, the body item 1 and the caption
    // the last. SetCollapsed() puts the body back at index 1.
    m_outer = new QVBoxLayout(frame);
    m_outer->setContentsMargins(4, 2, 4, 2);
    m_outer->setSpacing(1);

    // Shown instead of the controls while the group is collapsed; it drops them down.
    m_collapseButton = new QToolButton(frame);
    m_collapseButton->setObjectName(QStringLiteral("collapsed"));
    m_collapseButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_collapseButton->setArrowType(Qt::NoArrow);
    m_collapseButton->setAutoRaise(true);
    m_collapseButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    m_collapseButton->hide();
    m_outer->addWidget(m_collapseButton, 1);
    auto* popup = new QFrame(frame, Qt::Popup);
    popup->setObjectName(QStringLiteral("dropdown"));
    popup->setFrameShape(QFrame::StyledPanel);
    m_popup = popup;
    auto* popupLayout = new QVBoxLayout(m_popup);
    popupLayout->setContentsMargins(4, 4, 4, 4);
    QObject::connect(m_collapseButton, &QToolButton::clicked, m_popup, [this] {
        // The popup must have its final size before it is placed, because the position is worked
        // out from m_popup->size().
        m_popup->adjustSize();
        // Inside the screen: a group at the right edge drops down to the left.
        const QPoint below = m_collapseButton->mapToGlobal(QPoint(0, m_collapseButton->height()));
        QScreen* screen = m_collapseButton->screen();
        // With a free area 1920 wide starting at 0, a button at x 1850 and a popup 200 wide, the
        // right edge would be 2050, so x becomes 1720. Without a screen the empty rectangle leaves
        // the popup directly below the button.
        m_popup->move(ribbon::DropDownPosition(below, m_collapseButton->mapToGlobal(QPoint()).y(),
            m_popup->size(), screen ? screen->availableGeometry() : QRect()));
        m_popup->show();
    });
    // A command run from the drop-down closes it, as a menu would.
    QObject::connect(bar, &RibbonBar::CommandExecuted, m_popup, &QWidget::hide);

    m_body = new QWidget(frame);
    m_columns = new QHBoxLayout(m_body);
    m_columns->setContentsMargins(0, 0, 0, 0);
    m_columns->setSpacing(2);
    m_outer->addWidget(m_body, 1);
    m_caption = new QLabel(frame);
    m_caption->setObjectName(QStringLiteral("caption"));
    m_caption->setAlignment(Qt::AlignHCenter);
    m_outer->addWidget(m_caption);
    m_frame = frame;
}

// Returns the caption as it was set, with its mnemonic markers. The label itself holds only the
// stripped text, so the original is kept in a property.
QString RibbonGroup::Caption() const
{
    return m_caption ? m_caption->property("vyraCaption").toString() : QString();
}

// "&Tools && More" is shown as "Tools & More" on the label, and with a small down arrow after it
// on the collapse button.
void RibbonGroup::SetCaption(const QString& caption)
{
    if (!m_caption)
        return;
    m_caption->setProperty("vyraCaption", caption);
    m_caption->setText(PlainCaption(caption));
    m_collapseButton->setText(PlainCaption(caption) + QStringLiteral(" \u25BE"));
}

// The width the group needs when open, also valid while it is collapsed, since the body's size
// hint does not depend on the widget it sits in. With a body of 120, a caption of 60, margins of 4
// and a frame width of 1 the result is 120 + 8 + 2 = 130.
int RibbonGroup::ExpandedWidth() const
{
    if (!m_body)
        return 0;
    const QMargins m = m_outer->contentsMargins();
    const int inner = std::max(m_body->sizeHint().width(), m_caption->sizeHint().width());
    return inner + m.left() + m.right() + 2 * static_cast<QFrame*>(m_frame.data())->frameWidth();
}

int RibbonGroup::CollapsedWidth() const
{
    const QMargins m = m_outer->contentsMargins();
    return m_collapseButton->sizeHint().width() + m.left() + m.right()
        + 2 * static_cast<QFrame*>(m_frame.data())->frameWidth();
}

// Moves the one body widget between the frame and the popup, so controls keep their state and
// pointers to them stay valid. Asking for the current state again does nothing.
void RibbonGroup::SetCollapsed(bool on)
{
    if (on == m_collapsed || !m_body)
        return;
    m_collapsed = on;
    if (on) {
        m_outer->removeWidget(m_body);
        // Adding the body to the popup's layout also makes the popup its parent. A change of
        // parent hides a widget, hence the show() here and in the other branch.
        m_popup->layout()->addWidget(m_body);
        m_body->show();
        m_caption->hide();
        m_collapseButton->show();
    } else {
        // An open drop-down is closed first; otherwise it would stay on screen without its
        // contents.
        m_popup->hide();
        m_popup->layout()->removeWidget(m_body);
        m_body->setParent(m_frame);
        // At this point the layout holds the button and the caption, so index 1 lands the body
        // between them.
        m_outer->insertWidget(1, m_body, 1);
        m_body->show();
        m_collapseButton->hide();
        m_caption->show();
    }
    // The tab's layout must ask the group for its size again.
    m_outer->invalidate();
    m_frame->updateGeometry();
}

void RibbonGroup::SetVisible(bool on)
{
    // Kept apart from the frame's own visibility, which Qt also reports as false while a parent,
    // such as the tab's page, is hidden.
    m_visible = on;
    if (m_frame)
        m_frame->setVisible(on);
    m_bar->ScheduleFit();
}

// Places controls from left to right. A large button takes a column of its own, while other kinds
// stack up to kSmallRows high. Four small controls in a row give one column of three and a second
// column with one.
QWidget* RibbonGroup::Add(
    RibbonControlKind kind, int id, const QString& caption, const RibbonControlOptions& options)
{
    const bool large = kind == RibbonControlKind::LargeButton;
    // The parent is the body and not the frame, so a control added while the group is collapsed
    // appears in the drop-down.
    QWidget* control = m_bar->CreateControl(kind, id, caption, options, m_body, large);
    QWidget* box = BoxOf(control);
    if (large) {
        m_columns->addWidget(box, 0, Qt::AlignTop);
        // Ends the current small column. The next small control then starts a new one to the right
        // of this button, which keeps the order of adding.
        m_smallColumn = nullptr;
    } else {
        if (!m_smallColumn || m_smallInColumn >= kSmallRows) {
            m_smallColumn = new QWidget(m_body);
            auto* column = new QVBoxLayout(m_smallColumn);
            column->setContentsMargins(0, 0, 0, 0);
            column->setSpacing(1);
            column->addStretch(1);
            m_columns->addWidget(m_smallColumn, 0, Qt::AlignTop);
            m_smallInColumn = 0;
        }
        auto* column = static_cast<QVBoxLayout*>(m_smallColumn->layout());
        // The stretch stays the last item, so the boxes pack at the top. With two boxes and the
        // stretch, count() is 3 and the new box goes in at index 2.
        column->insertWidget(column->count() - 1, box);
        ++m_smallInColumn;
    }
    m_controls.emplace_back(id, control);
    m_bar->ScheduleFit();
    return control;
}

// Drops every entry with this id, including repeated ones. An entry whose control is null has
// nothing to unregister but is erased too.
void RibbonGroup::RemoveControl(int id)
{
    for (auto it = m_controls.begin(); it != m_controls.end();) {
        if (it->first == id) {
            if (QWidget* control = it->second) {
                m_bar->Unregister(id, control);
                QWidget* box = BoxOf(control);
                box->hide();
                // The box takes its caption label with it. Deletion waits for the event loop, so a
                // control can be removed from within its own signal; hide() takes it off the
                // screen at once.
                box->deleteLater();
            }
            it = m_controls.erase(it);
        } else {
            ++it;
        }
    }
}

// Ids come in the order of adding, and an id added twice is listed twice.
std::vector<int> RibbonGroup::ControlIds() const
{
    std::vector<int> ids;
    for (const auto& c : m_controls)
        ids.push_back(c.first);
    return ids;
}

// ---------------------------------------------------------------------------------------------
// RibbonTab

RibbonTab::RibbonTab(RibbonBar* bar, int id, const QString& caption, QWidget* page)
    : m_bar(bar)
    , m_id(id)
    , m_caption(caption)
    , m_page(page)
{
    m_layout = new QHBoxLayout(page);
    m_layout->setContentsMargins(2, 2, 2, 2);
    m_layout->setSpacing(3);
    // This stretch stays last and takes up the spare width, so groups sit at the left. AddGroup()
    // inserts in front of it.
    m_layout->addStretch(1);
}

// With a negative tab index only the stored caption changes.
void RibbonTab::SetCaption(const QString& caption)
{
    m_caption = caption;
    const int index = m_bar->TabIndex(m_id);
    if (index >= 0)
        m_bar->m_tabBar->setTabText(index, caption);
}

RibbonGroup* RibbonTab::AddGroup(int id, const QString& caption)
{
    // The tab owns the group object, while its frame is a child of the page. The returned pointer
    // is for use only and must not be deleted by the caller.
    m_groups.push_back(std::unique_ptr<RibbonGroup>(new RibbonGroup(m_bar, m_id, id, m_page)));
    RibbonGroup* group = m_groups.back().get();
    group->SetCaption(caption);
    m_layout->insertWidget(m_layout->count() - 1, group->Widget());
    m_bar->ScheduleFit();
    return group;
}

// Returns the first group added with this id, or null when there is none.
RibbonGroup* RibbonTab::FindGroup(int id) const
{
    for (const auto& g : m_groups) {
        if (g->Id() == id)
            return g.get();
    }
    return nullptr;
}

} // namespace vyra
