/*
 * Holds a command bar in which each command id has one state record in m_states, and pushes that
 * record to the widgets registered under the id in m_controls. Most setters change the record and
 * then call ApplyState; a timer does the same with the answers of an update handler. Tab changes
 * run through the QTabBar signal into OnTabBarChanged, which switches the page, refits the groups
 * and reports the new tab. m_tabs, the tab bar and the page stack share one index, so a tab must
 * be added to all three in the same order.
 */
#include "platform/ui/RibbonBar.h"

#include "platform/ui/RibbonWidgets.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QStyle>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace vyra {

using ribbon::BoxOf;

// ---------------------------------------------------------------------------------------------
// RibbonBar

RibbonBar::RibbonBar(const QString& title, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(title);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 4, 0);
    m_tabBar = new QTabBar(this);
    m_tabBar->setObjectName(QStringLiteral("9604")); // the ribbon's tab control
    m_tabBar->setDrawBase(false);
    m_tabBar->setExpanding(false);
    row->addWidget(m_tabBar);
    row->addStretch(1);
    m_tabRowRight = new QHBoxLayout;
    m_tabRowRight->setSpacing(4);
    row->addLayout(m_tabRowRight);
    layout->addLayout(row);
    m_pages = new QStackedWidget;
    auto* scroller = new QScrollArea(this);
    m_scroller = scroller;
    scroller->setObjectName(QStringLiteral("pages"));
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setWidgetResizable(true);
    scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // setWidget hands the page stack, created without a parent, to the scroll area, which then
    // owns it.
    scroller->setWidget(m_pages);
    // Room for the groups and, when the tab is wider than the window, the scroll bar below.
    scroller->setFixedHeight(
        96 + scroller->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scroller));
    layout->addWidget(scroller);
    connect(m_tabBar, &QTabBar::currentChanged, this, &RibbonBar::OnTabBarChanged);

    m_idleTimer = new QTimer(this);
    // While the bar is hidden the timer keeps ticking but the handler is not asked.
    connect(m_idleTimer, &QTimer::timeout, this, [this] {
        if (isVisible())
            RunIdleUpdate();
    });
    m_idleTimer->start(250);
}

RibbonBar::~RibbonBar() = default;

RibbonTab* RibbonBar::AddTab(int id, const QString& caption)
{
    auto* page = new QWidget(m_pages);
    page->setObjectName(QString::number(id));
    m_pages->addWidget(page);
    // The constructor of RibbonTab is private and open to this class as a friend; std::make_unique
    // could not call it.
    m_tabs.push_back(std::unique_ptr<RibbonTab>(new RibbonTab(this, id, caption, page)));
    {
        // The first tab added must not report a change before the owner is ready for it.
        QSignalBlocker block(m_tabBar);
        m_tabBar->addTab(caption);
    }
    // With the signal blocked above, OnTabBarChanged does not run for the first tab, so the page
    // and the last reported id are set here.
    if (m_tabs.size() == 1) {
        m_tabBar->setCurrentIndex(0);
        m_pages->setCurrentIndex(0);
        m_lastTabId = id;
    }
    return m_tabs.back().get();
}

RibbonTab* RibbonBar::FindTab(int id) const
{
    for (const auto& t : m_tabs) {
        if (t->Id() == id)
            return t.get();
    }
    return nullptr;
}

int RibbonBar::TabIndex(int id) const
{
    for (size_t i = 0; i < m_tabs.size(); ++i) {
        if (m_tabs[i]->Id() == id)
            return int(i);
    }
    return -1;
}

void RibbonBar::SetTabVisible(int id, bool on)
{
    const int index = TabIndex(id);
    if (index < 0)
        return;
    m_tabs[size_t(index)]->m_visible = on;
    m_tabBar->setTabVisible(index, on);
    // QTabBar only repaints here: the tab row would keep the width it was last given (one
    // tab's, after a user with one tab) and scroll the captions of the tabs shown again.
    m_tabBar->updateGeometry();
}

bool RibbonBar::SelectTab(int id)
{
    const int index = TabIndex(id);
    if (index < 0 || !m_tabs[size_t(index)]->IsVisible())
        return false;
    // QTabBar sends no currentChanged for the index it already has, so the page is set directly
    // and CurrentTabChanged is not emitted.
    if (m_tabBar->currentIndex() == index) {
        m_pages->setCurrentIndex(index);
        return true;
    }
    // The signal runs OnTabBarChanged before this call returns: by then the page is switched and
    // the change reported.
    m_tabBar->setCurrentIndex(index);
    return true;
}

int RibbonBar::CurrentTabId() const
{
    const int index = m_tabBar->currentIndex();
    return index >= 0 && size_t(index) < m_tabs.size() ? m_tabs[size_t(index)]->Id() : -1;
}

void RibbonBar::OnTabBarChanged(int index)
{
    if (index < 0 || size_t(index) >= m_tabs.size())
        return;
    m_pages->setCurrentIndex(index);
    // Every tab opens at its start, with its groups fitted to the width.
    m_scroller->horizontalScrollBar()->setValue(0);
    FitGroups();
    const int id = m_tabs[size_t(index)]->Id();
    // A notice for the tab reported last still sets the page and refits, but emits nothing.
    if (id == m_lastTabId)
        return;
    m_lastTabId = id;
    emit CurrentTabChanged(id);
}

RibbonGroup* RibbonBar::FindGroup(int id, int tabId) const
{
    for (const auto& t : m_tabs) {
        if (tabId != -1 && t->Id() != tabId)
            continue;
        // When tabId is -1 and several tabs have a group with this id, the order of the tabs
        // decides which is returned.
        if (RibbonGroup* g = t->FindGroup(id))
            return g;
    }
    return nullptr;
}

QWidget* RibbonBar::AddTabRowControl(
    RibbonControlKind kind, int id, const QString& caption, const RibbonControlOptions& options)
{
    // CreateControl also registers the control, so it shares its state with copies in the groups;
    // m_tabRow keeps the order for Dump().
    QWidget* control = CreateControl(kind, id, caption, options, this, false);
    m_tabRowRight->addWidget(BoxOf(control));
    m_tabRow.emplace_back(id, control);
    return control;
}

void RibbonBar::Register(
    int id, RibbonControlKind kind, QWidget* control, const QString& caption, bool manual)
{
    // Must be read before MutableState, which creates the record and would make every id look
    // known.
    const bool known = m_states.count(id) != 0;
    RibbonCommandState& s = MutableState(id);
    // The first copy names the command, and a later one fills in only an empty caption. If "Play"
    // is registered first and "Run" second under one id, both show "Play".
    if (!known || (s.caption.isEmpty() && !caption.isEmpty()))
        s.caption = caption;
    // The flag is only ever raised here: one manual copy takes the whole command out of the idle
    // update.
    if (manual)
        s.manualUpdate = true;
    QWidget* box = BoxOf(control);
    m_controls.emplace(id, ControlRef { control, kind, box });
    // A new control starts with the shared state, including what was set before it existed.
    ApplyTo(id, control, box);
}

void RibbonBar::Unregister(int id, QWidget* control)
{
    auto range = m_controls.equal_range(id);
    for (auto it = range.first; it != range.second; ++it) {
        if (it->second.widget == control) {
            // The erase invalidates the iterator, so the loop must end here. The record in
            // m_states stays, and a control added later under this id takes it over.
            m_controls.erase(it);
            break;
        }
    }
    for (auto it = m_tabRow.begin(); it != m_tabRow.end(); ++it) {
        if (it->second == control) {
            m_tabRow.erase(it);
            break;
        }
    }
}

std::vector<QWidget*> RibbonBar::FindControls(int id) const
{
    std::vector<QWidget*> found;
    auto range = m_controls.equal_range(id);
    for (auto it = range.first; it != range.second; ++it) {
        // A destroyed widget leaves a null QPointer in its entry until Unregister removes it.
        if (it->second.widget)
            found.push_back(it->second.widget);
    }
    return found;
}

QWidget* RibbonBar::FindControl(int id) const
{
    const auto all = FindControls(id);
    return all.empty() ? nullptr : all.front();
}

const RibbonCommandState& RibbonBar::State(int id) const
{
    // Reading an unknown id yields the defaults, enabled and visible, without creating a record,
    // so HasCommand() stays false.
    static const RibbonCommandState none;
    auto it = m_states.find(id);
    return it == m_states.end() ? none : it->second;
}

RibbonCommandState& RibbonBar::MutableState(int id)
{
    // Creates a default record for a new id. References into a std::map survive later insertions,
    // so callers may hold one across ApplyState.
    return m_states[id];
}

void RibbonBar::SetEnabled(int id, bool on)
{
    MutableState(id).enabled = on;
    ApplyState(id);
}

void RibbonBar::SetChecked(int id, bool on)
{
    MutableState(id).checked = on;
    ApplyState(id);
}

void RibbonBar::SetVisible(int id, bool on)
{
    MutableState(id).visible = on;
    ApplyState(id);
}

void RibbonBar::SetCaption(int id, const QString& caption)
{
    MutableState(id).caption = caption;
    ApplyState(id);
}

void RibbonBar::SetTooltip(int id, const QString& tooltip)
{
    MutableState(id).tooltip = tooltip;
    ApplyState(id);
}

void RibbonBar::SetParameter(int id, const QVariant& value)
{
    // No ApplyState here, since ApplyTo shows the parameter on no control.
    MutableState(id).parameter = value;
}

void RibbonBar::SetManualUpdate(int id, bool on)
{
    MutableState(id).manualUpdate = on;
}

void RibbonBar::SetIcon(int id, const QIcon& icon)
{
    m_icons[id] = icon;
    ApplyState(id);
}

void RibbonBar::SetItems(int id, const QStringList& items)
{
    RibbonCommandState& s = MutableState(id);
    s.items = items;
    // Keeps the selection by index, not by text: going from five items to three, index 3 becomes
    // -1, while index 2 stays and selects the new third item.
    if (s.currentIndex >= items.size())
        s.currentIndex = -1;
    ApplyState(id);
}

void RibbonBar::AddItem(int id, const QString& item)
{
    MutableState(id).items.append(item);
    ApplyState(id);
}

void RibbonBar::SetCurrentIndex(int id, int index)
{
    RibbonCommandState& s = MutableState(id);
    // The range is that of the items already recorded, so SetItems must come first; on an empty
    // list every index becomes -1.
    s.currentIndex = index >= 0 && index < s.items.size() ? index : -1;
    ApplyState(id);
}

void RibbonBar::SetText(int id, const QString& text)
{
    MutableState(id).text = text;
    ApplyState(id);
}

void RibbonBar::SetPosition(int id, int position)
{
    MutableState(id).position = position;
    ApplyState(id);
}

void RibbonBar::SetPopupMenu(int id, QMenu* menu)
{
    // The menu is not part of the shared record: only buttons that exist now get it, and setMenu
    // does not take ownership of it.
    for (QWidget* w : FindControls(id)) {
        if (auto* button = qobject_cast<QToolButton*>(w))
            button->setMenu(menu);
    }
}

void RibbonBar::ApplyState(int id)
{
    auto range = m_controls.equal_range(id);
    for (auto it = range.first; it != range.second; ++it) {
        if (QWidget* w = it->second.widget)
            ApplyTo(id, w, it->second.box ? it->second.box.data() : w);
    }
}

void RibbonBar::RunIdleUpdate()
{
    if (!m_updateHandler)
        return;
    // The ids are collected first, so commands the handler adds wait for the next pass. Commands
    // without a registered control are skipped.
    std::vector<int> ids;
    for (const auto& [id, state] : m_states) {
        if (!state.manualUpdate && m_controls.count(id))
            ids.push_back(id);
    }
    for (int id : ids) {
        RibbonCommandUpdate update(id);
        // On false, values the handler has put into the update are dropped too.
        if (!m_updateHandler(update))
            continue;
        RibbonCommandState& s = MutableState(id);
        bool changed = false;
        // An unset optional means the handler gave no answer for that field. Comparing with the
        // record keeps the widgets untouched when nothing differs, which matters because this runs
        // several times a second by default.
        if (update.m_enabled && *update.m_enabled != s.enabled) {
            s.enabled = *update.m_enabled;
            changed = true;
        }
        if (update.m_checked && *update.m_checked != s.checked) {
            s.checked = *update.m_checked;
            changed = true;
        }
        if (update.m_caption && *update.m_caption != s.caption) {
            s.caption = *update.m_caption;
            changed = true;
        }
        if (changed)
            ApplyState(id);
    }
}

void RibbonBar::SetIdleUpdateInterval(int ms)
{
    if (ms <= 0) {
        m_idleTimer->stop();
    } else {
        // Starting a running timer again replaces its period and begins a new wait.
        m_idleTimer->start(ms);
    }
}

bool RibbonBar::Execute(int id)
{
    // Clicks on buttons and check boxes come through here as well, so a disabled or hidden command
    // is refused in one place.
    auto it = m_states.find(id);
    if (it == m_states.end() || !it->second.enabled || !it->second.visible)
        return false;
    bool pressable = false;
    auto range = m_controls.equal_range(id);
    for (auto c = range.first; c != range.second; ++c) {
        // One copy of a pressable kind is enough. Popup buttons, combo boxes, edits, labels and
        // sliders do not count, nor does a command with no control.
        if (c->second.kind == RibbonControlKind::LargeButton
            || c->second.kind == RibbonControlKind::SmallButton
            || c->second.kind == RibbonControlKind::CheckBox)
            pressable = true;
    }
    if (!pressable)
        return false;
    // Emitted once however many copies exist. The checked state is not changed here; whoever
    // handles the command sets it.
    emit CommandExecuted(id);
    return true;
}

QString RibbonBar::Dump() const
{
    QString out;
    auto line = [&](int tab, int group, int id, QWidget* control) {
        const RibbonCommandState& s = State(id);
        if (!s.visible)
            return;
        // CreateControl stored the kind as an int property on the widget.
        const auto kind = RibbonControlKind(control->property("vyraRibbonKind").toInt());
        out += QStringLiteral("%1\t%2\t%3\t%4\t%5\t%6\n")
                   .arg(tab)
                   .arg(group)
                   .arg(id)
                   .arg(RibbonKindName(kind))
                   .arg(s.enabled ? 1 : 0)
                   .arg(s.checked ? 1 : 0);
    };
    for (const auto& t : m_tabs) {
        if (!t->IsVisible())
            continue;
        for (const auto& g : t->Groups()) {
            if (!g->IsVisible())
                continue;
            // A command hidden by its state gives no line, even in a visible group.
            for (const auto& [id, control] : g->m_controls) {
                if (control)
                    line(t->Id(), g->Id(), id, control);
            }
        }
    }
    for (const auto& [id, control] : m_tabRow) {
        if (control)
            line(0, 0, id, control);
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// Fitting the groups to the width

void RibbonBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Fitting depends on the width alone, so a change of height schedules nothing.
    if (event->size().width() != event->oldSize().width())
        ScheduleFit();
}

void RibbonBar::ScheduleFit()
{
    if (m_fitScheduled)
        return;
    m_fitScheduled = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before fitting, so that a change made during the fit can schedule another one.
        m_fitScheduled = false;
        FitGroups();
    });
}

void RibbonBar::FitGroups()
{
    // Before the bar is shown its width says nothing; showing it resizes it.
    if (!isVisible())
        return;
    const int index = m_tabBar->currentIndex();
    if (index < 0 || size_t(index) >= m_tabs.size())
        return;
    RibbonTab* tab = m_tabs[size_t(index)].get();
    std::vector<RibbonGroup*> groups;
    for (const auto& g : tab->Groups()) {
        if (g->IsVisible())
            groups.push_back(g.get());
    }
    const QMargins margins = tab->m_layout->contentsMargins();
    const int spacing = tab->m_layout->spacing();
    const int available = m_scroller->viewport()->width() - margins.left() - margins.right();
    // There is one gap fewer than groups. Without the test for empty, no groups would count as
    // minus one gap.
    int total = groups.empty() ? 0 : spacing * int(groups.size() - 1);
    for (RibbonGroup* g : groups)
        total += g->ExpandedWidth();
    // Collapse from the right until the rest fits; groups that are not needed open again.
    std::vector<bool> collapse(groups.size(), false);
    // The test comes before the decrement, so i runs from the last group to 0. With 500 available,
    // gaps of 4 and groups of 200, 180 and 160 that collapse to 60, total is 548; collapsing the
    // last saves 100, and at 448 the loop stops with two groups open.
    for (size_t i = groups.size(); i-- > 0 && total > available;) {
        const int saved = groups[i]->ExpandedWidth() - groups[i]->CollapsedWidth();
        if (saved <= 0)
            continue; // a narrow group stays open: its button would be wider
        collapse[i] = true;
        total -= saved;
    }
    for (size_t i = 0; i < groups.size(); ++i) {
        groups[i]->SetCollapsed(collapse[i]);
        // A group never gets less than it needs: when even the collapsed tab is too wide, the
        // tab scrolls rather than cutting captions.
        groups[i]->Widget()->setMinimumWidth(
            collapse[i] ? groups[i]->CollapsedWidth() : groups[i]->ExpandedWidth());
    }
}

} // namespace vyra
