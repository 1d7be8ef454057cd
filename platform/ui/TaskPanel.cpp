/*
 * Builds a scrolling column of groups, each a frame with a clickable header above a body of items.
 * The panel owns the group objects, while the widgets belong to Qt's parent tree, so a group keeps
 * guarded pointers to them. Every state change of a group goes into a flag first, and Refresh then
 * writes all the flags to the widgets. Clicks travel the other way: header and link buttons end in
 * signals of the panel that carry the id.
 */
#include "platform/ui/TaskPanel.h"

#include <QFrame>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace vyra {

TaskPanelGroup::TaskPanelGroup(TaskPanel* panel, int id, const QString& caption, QWidget* parent)
    : m_panel(panel)
    , m_id(id)
    , m_caption(caption)
{
    // The frame gets its parent here, so the setVisible call in Refresh cannot open it as a window
    // of its own.
    auto* frame = new QFrame(parent);
    frame->setObjectName(QString::number(id));
    frame->setFrameShape(QFrame::StyledPanel);
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 4);
    layout->setSpacing(0);
    auto* header = new QToolButton(frame);
    header->setObjectName(QStringLiteral("header"));
    header->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    header->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    header->setAutoRaise(true);
    QFont bold = header->font();
    bold.setBold(true);
    header->setFont(bold);
    layout->addWidget(header);
    auto* body = new QWidget(frame);
    m_bodyLayout = new QVBoxLayout(body);
    m_bodyLayout->setContentsMargins(12, 2, 4, 2);
    m_bodyLayout->setSpacing(2);
    layout->addWidget(body);
    m_frame = frame;
    m_header = header;
    m_body = body;
    // The panel is the context object of the connection and also the owner of the group, which the
    // lambda reaches through this.
    QObject::connect(header, &QToolButton::clicked, panel, [this] {
        if (m_expandable && m_enabled)
            SetExpanded(!m_expanded);
    });
    Refresh();
}

void TaskPanelGroup::Refresh()
{
    // The guarded pointer turns null once Qt has deleted the frame; the header and body are its
    // children and go with it.
    if (!m_frame)
        return;
    m_header->setText(m_caption);
    m_header->setArrowType(!m_expandable ? Qt::NoArrow
            : m_expanded                 ? Qt::DownArrow
                                         : Qt::RightArrow);
    m_body->setVisible(m_expanded);
    m_frame->setEnabled(m_enabled);
    m_frame->setVisible(m_visible);
}

void TaskPanelGroup::SetCaption(const QString& caption)
{
    m_caption = caption;
    Refresh();
}

void TaskPanelGroup::SetExpanded(bool on)
{
    // Without this test a call that changes nothing would still emit GroupExpandedChanged.
    if (m_expanded == on)
        return;
    m_expanded = on;
    Refresh();
    emit m_panel->GroupExpandedChanged(m_id, on);
}

void TaskPanelGroup::SetExpandable(bool on)
{
    m_expandable = on;
    // A group without a working header click is forced open, as the user could not open it again.
    // This path emits no GroupExpandedChanged.
    if (!on)
        m_expanded = true;
    Refresh();
}

void TaskPanelGroup::SetEnabled(bool on)
{
    m_enabled = on;
    Refresh();
}

void TaskPanelGroup::SetVisible(bool on)
{
    m_visible = on;
    Refresh();
}

void TaskPanelGroup::AddedToBody()
{
    // The panel's size counts the new item at once, not only once the posted layout requests
    // have run: a dialog that sizes itself from the panel before it is shown sees the item.
    m_body->updateGeometry();
    m_frame->updateGeometry();
}

QWidget* TaskPanelGroup::AddLink(int id, const QString& caption, const QIcon& icon)
{
    auto* link = new QToolButton(m_body);
    link->setObjectName(QString::number(id));
    link->setText(caption);
    link->setIcon(icon);
    link->setAutoRaise(true);
    link->setToolButtonStyle(icon.isNull() ? Qt::ToolButtonTextOnly : Qt::ToolButtonTextBesideIcon);
    link->setCursor(Qt::PointingHandCursor);
    QObject::connect(link, &QToolButton::clicked, m_panel, [this, id] {
        if (m_enabled)
            emit m_panel->ItemClicked(id);
    });
    m_bodyLayout->addWidget(link, 0, Qt::AlignLeft);
    AddedToBody();
    m_items.emplace_back(id, link);
    return link;
}

QWidget* TaskPanelGroup::AddText(int id, const QString& caption)
{
    auto* label = new QLabel(caption, m_body);
    label->setObjectName(QString::number(id));
    label->setTextFormat(Qt::PlainText); // device-supplied names are never markup
    label->setWordWrap(true);
    m_bodyLayout->addWidget(label);
    AddedToBody();
    m_items.emplace_back(id, label);
    return label;
}

QWidget* TaskPanelGroup::AddControl(QWidget* control, int id)
{
    if (!control)
        return nullptr;
    // The body becomes the parent, so Qt deletes the control together with the group's frame.
    control->setParent(m_body);
    if (id != 0)
        control->setObjectName(QString::number(id));
    m_bodyLayout->addWidget(control);
    AddedToBody();
    m_items.emplace_back(id, control);
    return control;
}

QWidget* TaskPanelGroup::FindItem(int id) const
{
    // The first item with the id wins. An entry whose widget Qt has deleted stays in the list and
    // yields null.
    for (const auto& [itemId, w] : m_items) {
        if (itemId == id)
            return w;
    }
    return nullptr;
}

void TaskPanelGroup::SetItemEnabled(int id, bool on)
{
    if (QWidget* w = FindItem(id))
        w->setEnabled(on);
}

void TaskPanelGroup::SetItemCaption(int id, const QString& caption)
{
    QWidget* w = FindItem(id);
    // qobject_cast gives null for a null pointer, so an unknown id falls through both branches, as
    // does a hosted widget of another type.
    if (auto* button = qobject_cast<QToolButton*>(w))
        button->setText(caption);
    else if (auto* label = qobject_cast<QLabel*>(w))
        label->setText(caption);
}

void TaskPanelGroup::SetItemVisible(int id, bool on)
{
    if (QWidget* w = FindItem(id))
        w->setVisible(on);
}

TaskPanel::TaskPanel(QWidget* parent)
    : QScrollArea(parent)
{
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    m_content = new QWidget;
    m_layout = new QVBoxLayout(m_content);
    m_layout->setContentsMargins(4, 4, 4, 4);
    m_layout->setSpacing(6);
    // The stretch takes the spare height and keeps the groups at the top; AddGroup relies on it
    // being the last layout entry.
    m_layout->addStretch(1);
    setWidget(m_content);
}

TaskPanel::~TaskPanel() = default;

TaskPanelGroup* TaskPanel::AddGroup(int id, const QString& caption)
{
    // The constructor is private and open to TaskPanel as a friend, which std::make_unique is not.
    // Since the vector holds pointers, a returned group keeps its address when more are added.
    m_groups.push_back(
        std::unique_ptr<TaskPanelGroup>(new TaskPanelGroup(this, id, caption, m_content)));
    // Inserts just before the stretch: the first group sees a count of 1 and goes to 0, the second
    // sees 2 and goes to 1.
    m_layout->insertWidget(m_layout->count() - 1, m_groups.back()->Widget());
    return m_groups.back().get();
}

TaskPanelGroup* TaskPanel::FindGroup(int id) const
{
    for (const auto& g : m_groups) {
        if (g->Id() == id)
            return g.get();
    }
    return nullptr;
}

TaskPanelGroup* TaskPanel::GroupAt(int index) const
{
    // The sign is tested before the cast, because a negative index would turn into a huge size_t.
    return index >= 0 && size_t(index) < m_groups.size() ? m_groups[size_t(index)].get() : nullptr;
}

TaskPanelGroup* TaskPanel::GroupOfItem(int id) const
{
    for (const auto& g : m_groups) {
        if (g->FindItem(id))
            return g.get();
    }
    return nullptr;
}

void TaskPanel::EnableGroup(int index, bool enable, bool collapse)
{
    TaskPanelGroup* g = GroupAt(index);
    if (!g)
        return;
    g->SetEnabled(enable);
    // Enabling the group later does not expand it again.
    if (!enable && collapse)
        g->SetExpanded(false);
}

void TaskPanel::EnableAllGroups(bool enable)
{
    for (const auto& g : m_groups)
        g->SetEnabled(enable);
}

} // namespace vyra
