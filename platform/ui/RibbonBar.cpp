#include "platform/ui/RibbonBar.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSlider>
#include <QStackedWidget>
#include <QStyle>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace vyra {

namespace {

// Property holding the widget that shows/hides a control together with its caption label.
constexpr const char* kBoxProperty = "vyraRibbonBox";
constexpr int kSmallRows = 3;

QWidget* BoxOf(QWidget* control)
{
    auto* box = qobject_cast<QWidget*>(control->property(kBoxProperty).value<QObject*>());
    return box ? box : control;
}

// Group captions may carry a mnemonic marker ("&Panel"); a group caption is no shortcut.
QString PlainCaption(QString text)
{
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return text;
}

} // namespace

QString RibbonKindName(RibbonControlKind kind)
{
    switch (kind) {
    case RibbonControlKind::LargeButton:
        return QStringLiteral("large");
    case RibbonControlKind::SmallButton:
        return QStringLiteral("small");
    case RibbonControlKind::CheckBox:
        return QStringLiteral("check");
    case RibbonControlKind::ComboBox:
        return QStringLiteral("combo");
    case RibbonControlKind::Edit:
        return QStringLiteral("edit");
    case RibbonControlKind::PopupButton:
        return QStringLiteral("popup");
    case RibbonControlKind::Label:
        return QStringLiteral("label");
    case RibbonControlKind::Slider:
        return QStringLiteral("slider");
    }
    return {};
}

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
    auto* outer = new QVBoxLayout(frame);
    outer->setContentsMargins(4, 2, 4, 2);
    outer->setSpacing(1);
    m_body = new QWidget(frame);
    m_columns = new QHBoxLayout(m_body);
    m_columns->setContentsMargins(0, 0, 0, 0);
    m_columns->setSpacing(2);
    outer->addWidget(m_body, 1);
    auto* caption = new QLabel(frame);
    caption->setObjectName(QStringLiteral("caption"));
    caption->setAlignment(Qt::AlignHCenter);
    outer->addWidget(caption);
    m_frame = frame;
}

QString RibbonGroup::Caption() const
{
    auto* label = m_frame ? m_frame->findChild<QLabel*>(QStringLiteral("caption")) : nullptr;
    return label ? label->property("vyraCaption").toString() : QString();
}

void RibbonGroup::SetCaption(const QString& caption)
{
    if (auto* label = m_frame ? m_frame->findChild<QLabel*>(QStringLiteral("caption")) : nullptr) {
        label->setProperty("vyraCaption", caption);
        label->setText(PlainCaption(caption));
    }
}

void RibbonGroup::SetVisible(bool on)
{
    m_visible = on;
    if (m_frame)
        m_frame->setVisible(on);
}

QWidget* RibbonGroup::Add(
    RibbonControlKind kind, int id, const QString& caption, const RibbonControlOptions& options)
{
    const bool large = kind == RibbonControlKind::LargeButton;
    QWidget* control = m_bar->CreateControl(kind, id, caption, options, m_body, large);
    QWidget* box = BoxOf(control);
    if (large) {
        m_columns->addWidget(box, 0, Qt::AlignTop);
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
        column->insertWidget(column->count() - 1, box);
        ++m_smallInColumn;
    }
    m_controls.emplace_back(id, control);
    return control;
}

void RibbonGroup::RemoveControl(int id)
{
    for (auto it = m_controls.begin(); it != m_controls.end();) {
        if (it->first == id) {
            if (QWidget* control = it->second) {
                m_bar->Unregister(id, control);
                QWidget* box = BoxOf(control);
                box->hide();
                box->deleteLater();
            }
            it = m_controls.erase(it);
        } else {
            ++it;
        }
    }
}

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
    m_layout->addStretch(1);
}

void RibbonTab::SetCaption(const QString& caption)
{
    m_caption = caption;
    const int index = m_bar->TabIndex(m_id);
    if (index >= 0)
        m_bar->m_tabBar->setTabText(index, caption);
}

RibbonGroup* RibbonTab::AddGroup(int id, const QString& caption)
{
    m_groups.push_back(std::unique_ptr<RibbonGroup>(new RibbonGroup(m_bar, m_id, id, m_page)));
    RibbonGroup* group = m_groups.back().get();
    group->SetCaption(caption);
    m_layout->insertWidget(m_layout->count() - 1, group->Widget());
    return group;
}

RibbonGroup* RibbonTab::FindGroup(int id) const
{
    for (const auto& g : m_groups) {
        if (g->Id() == id)
            return g.get();
    }
    return nullptr;
}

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
    scroller->setObjectName(QStringLiteral("pages"));
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setWidgetResizable(true);
    scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroller->setWidget(m_pages);
    // Room for the groups and, when the tab is wider than the window, the scroll bar below.
    scroller->setFixedHeight(
        96 + scroller->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scroller));
    layout->addWidget(scroller);
    connect(m_tabBar, &QTabBar::currentChanged, this, &RibbonBar::OnTabBarChanged);

    m_idleTimer = new QTimer(this);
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
    m_tabs.push_back(std::unique_ptr<RibbonTab>(new RibbonTab(this, id, caption, page)));
    {
        // The first tab added must not report a change before the owner is ready for it.
        QSignalBlocker block(m_tabBar);
        m_tabBar->addTab(caption);
    }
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
}

bool RibbonBar::SelectTab(int id)
{
    const int index = TabIndex(id);
    if (index < 0 || !m_tabs[size_t(index)]->IsVisible())
        return false;
    if (m_tabBar->currentIndex() == index) {
        m_pages->setCurrentIndex(index);
        return true;
    }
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
    const int id = m_tabs[size_t(index)]->Id();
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
        if (RibbonGroup* g = t->FindGroup(id))
            return g;
    }
    return nullptr;
}

QWidget* RibbonBar::AddTabRowControl(
    RibbonControlKind kind, int id, const QString& caption, const RibbonControlOptions& options)
{
    QWidget* control = CreateControl(kind, id, caption, options, this, false);
    m_tabRowRight->addWidget(BoxOf(control));
    m_tabRow.emplace_back(id, control);
    return control;
}

QWidget* RibbonBar::CreateControl(RibbonControlKind kind, int id, const QString& caption,
    const RibbonControlOptions& options, QWidget* parent, bool large)
{
    QWidget* control = nullptr;
    const QString name = QString::number(id);
    auto captioned = [&](QWidget* inner) {
        // Combo boxes and edits show their caption in front of the field.
        if (!options.showCaption) {
            inner->setParent(parent);
            return inner;
        }
        auto* box = new QWidget(parent);
        auto* row = new QHBoxLayout(box);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(3);
        auto* label = new QLabel(box);
        label->setObjectName(QStringLiteral("caption"));
        row->addWidget(label);
        inner->setParent(box);
        row->addWidget(inner, 1);
        inner->setProperty(kBoxProperty, QVariant::fromValue<QObject*>(box));
        return inner;
    };
    switch (kind) {
    case RibbonControlKind::LargeButton:
    case RibbonControlKind::SmallButton:
    case RibbonControlKind::PopupButton: {
        auto* button = new QToolButton(parent);
        button->setAutoRaise(true);
        if (kind == RibbonControlKind::LargeButton || large) {
            button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
            button->setIconSize(QSize(32, 32));
            button->setMinimumWidth(48);
        } else {
            button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
            button->setIconSize(QSize(16, 16));
        }
        if (kind == RibbonControlKind::PopupButton) {
            button->setPopupMode(QToolButton::InstantPopup);
        } else {
            connect(button, &QToolButton::clicked, this, [this, id] { Execute(id); });
        }
        control = button;
        break;
    }
    case RibbonControlKind::CheckBox: {
        auto* box = new QCheckBox(parent);
        connect(box, &QCheckBox::clicked, this, [this, id, box] {
            // The box shows the command's state, not its own toggle; the handler decides.
            ApplyTo(id, box);
            Execute(id);
        });
        control = box;
        break;
    }
    case RibbonControlKind::ComboBox: {
        auto* combo = new QComboBox;
        connect(combo, &QComboBox::activated, this, [this, id](int index) {
            RibbonCommandState& s = MutableState(id);
            s.currentIndex = index;
            ApplyState(id);
            emit ComboSelectionChanged(id, index);
        });
        control = captioned(combo);
        if (options.width >= 0)
            BoxOf(control)->setFixedWidth(options.width * 2 / 3);
        break;
    }
    case RibbonControlKind::Edit: {
        auto* edit = new QLineEdit;
        if (options.maxLength > 0)
            edit->setMaxLength(options.maxLength);
        connect(edit, &QLineEdit::textEdited, this, [this, id](const QString& text) {
            MutableState(id).text = text;
            ApplyState(id);
            emit EditTextChanged(id, text);
        });
        control = captioned(edit);
        // Width 0 is a real, present but invisible field.
        if (options.width >= 0)
            BoxOf(control)->setFixedWidth(options.width * 2 / 3);
        break;
    }
    case RibbonControlKind::Label:
        control = new QLabel(parent);
        break;
    case RibbonControlKind::Slider: {
        auto* slider = new QSlider(Qt::Horizontal);
        slider->setRange(options.minimum, options.maximum);
        slider->setFixedWidth(80);
        connect(slider, &QSlider::sliderMoved, this, [this, id](int position) {
            MutableState(id).position = position;
            ApplyState(id);
            emit SliderMoved(id, position);
        });
        control = captioned(slider);
        break;
    }
    }
    control->setObjectName(name);
    control->setProperty("vyraRibbonKind", int(kind));
    Register(id, kind, control, caption, options.manualUpdate);
    return control;
}

void RibbonBar::Register(
    int id, RibbonControlKind kind, QWidget* control, const QString& caption, bool manual)
{
    const bool known = m_states.count(id) != 0;
    RibbonCommandState& s = MutableState(id);
    if (!known || (s.caption.isEmpty() && !caption.isEmpty()))
        s.caption = caption;
    if (manual)
        s.manualUpdate = true;
    m_controls.emplace(id, ControlRef { control, kind });
    ApplyTo(id, control);
}

void RibbonBar::Unregister(int id, QWidget* control)
{
    auto range = m_controls.equal_range(id);
    for (auto it = range.first; it != range.second; ++it) {
        if (it->second.widget == control) {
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
    static const RibbonCommandState none;
    auto it = m_states.find(id);
    return it == m_states.end() ? none : it->second;
}

RibbonCommandState& RibbonBar::MutableState(int id)
{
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
    for (QWidget* w : FindControls(id)) {
        if (auto* button = qobject_cast<QToolButton*>(w))
            button->setMenu(menu);
    }
}

void RibbonBar::ApplyState(int id)
{
    for (QWidget* w : FindControls(id))
        ApplyTo(id, w);
}

void RibbonBar::ApplyTo(int id, QWidget* control)
{
    const RibbonCommandState& s = State(id);
    QSignalBlocker block(control);
    QWidget* box = BoxOf(control);
    box->setEnabled(s.enabled);
    control->setEnabled(s.enabled);
    const QString tip = s.tooltip.isEmpty() ? s.caption : s.tooltip;
    control->setToolTip(tip);
    const auto iconIt = m_icons.find(id);
    if (auto* button = qobject_cast<QToolButton*>(control)) {
        button->setText(s.caption);
        button->setCheckable(s.checked);
        button->setChecked(s.checked);
        if (iconIt != m_icons.end())
            button->setIcon(iconIt->second);
    } else if (auto* check = qobject_cast<QCheckBox*>(control)) {
        check->setText(s.caption);
        check->setChecked(s.checked);
    } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
        QStringList current;
        for (int i = 0; i < combo->count(); ++i)
            current << combo->itemText(i);
        if (current != s.items) {
            combo->clear();
            combo->addItems(s.items);
        }
        combo->setCurrentIndex(s.currentIndex);
    } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        if (edit->text() != s.text)
            edit->setText(s.text);
    } else if (auto* slider = qobject_cast<QSlider*>(control)) {
        slider->setValue(s.position);
    } else if (auto* label = qobject_cast<QLabel*>(control)) {
        label->setText(s.caption);
    }
    if (box != control) {
        if (auto* caption = box->findChild<QLabel*>(QStringLiteral("caption")))
            caption->setText(s.caption);
    }
    // Hidden by command, not by an invisible tab page: only the explicit state hides it.
    box->setVisible(s.visible);
}

void RibbonBar::RunIdleUpdate()
{
    if (!m_updateHandler)
        return;
    std::vector<int> ids;
    for (const auto& [id, state] : m_states) {
        if (!state.manualUpdate && m_controls.count(id))
            ids.push_back(id);
    }
    for (int id : ids) {
        RibbonCommandUpdate update(id);
        if (!m_updateHandler(update))
            continue;
        RibbonCommandState& s = MutableState(id);
        bool changed = false;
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
        m_idleTimer->start(ms);
    }
}

bool RibbonBar::Execute(int id)
{
    auto it = m_states.find(id);
    if (it == m_states.end() || !it->second.enabled || !it->second.visible)
        return false;
    bool pressable = false;
    auto range = m_controls.equal_range(id);
    for (auto c = range.first; c != range.second; ++c) {
        if (c->second.kind == RibbonControlKind::LargeButton
            || c->second.kind == RibbonControlKind::SmallButton
            || c->second.kind == RibbonControlKind::CheckBox)
            pressable = true;
    }
    if (!pressable)
        return false;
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

} // namespace vyra
