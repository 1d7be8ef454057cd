#pragma once

// A ribbon command bar: a row of tabs, each with groups of controls, everything found by id.
// Controls that carry the same command id (the Playback button on every tab, the panel check
// boxes on two tabs) share one state record, so enabling, checking or renaming a command
// changes every copy at once. Buttons and check boxes report CommandExecuted; combo boxes and
// edits report their own notifications. Controls without the manual-update flag get their
// enabled/checked state from an update handler run by RunIdleUpdate(); manual controls only
// change when the program sets them.
//
// UI thread only.

#include <QIcon>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QFrame;
class QLabel;
class QMenu;
class QScrollArea;
class QTabBar;
class QToolButton;
class QVBoxLayout;
class QStackedWidget;
class QHBoxLayout;
class QTimer;

namespace vyra {

enum class RibbonControlKind {
    LargeButton,
    SmallButton,
    CheckBox,
    ComboBox,
    Edit,
    PopupButton,
    Label,
    Slider,
};

// Text used for a kind in dumps ("large", "small", "check", "combo", "edit", "popup", "label",
// "slider").
QString RibbonKindName(RibbonControlKind kind);

// The state every copy of a command shares.
struct RibbonCommandState {
    bool enabled = true;
    bool checked = false;
    bool visible = true;
    bool manualUpdate = false;
    QString caption;
    QString tooltip;
    QVariant parameter;
    QStringList items; // combo entries
    int currentIndex = -1; // combo selection
    QString text; // edit text
    int position = 0; // slider position
};

// What an update handler may set for one command during RunIdleUpdate().
class RibbonCommandUpdate {
public:
    explicit RibbonCommandUpdate(int id)
        : m_id(id)
    {
    }
    int Id() const { return m_id; }
    void Enable(bool on) { m_enabled = on; }
    void SetCheck(bool on) { m_checked = on; }
    void SetText(const QString& text) { m_caption = text; }

private:
    friend class RibbonBar;
    int m_id;
    std::optional<bool> m_enabled;
    std::optional<bool> m_checked;
    std::optional<QString> m_caption;
};

// Options of a control when it is added.
struct RibbonControlOptions {
    int width = -1; // combo/edit width in the kit's units (-1: natural)
    bool showCaption = true; // combo/edit: caption label in front
    int maxLength = 0; // edit: at most this many characters (0: no limit)
    bool manualUpdate = false;
    int minimum = 0; // slider range
    int maximum = 100;
};

class RibbonBar;

class RibbonGroup {
public:
    int Id() const { return m_id; }
    int TabId() const { return m_tabId; }
    QString Caption() const;
    void SetCaption(const QString& caption);
    bool IsVisible() const { return m_visible; }
    void SetVisible(bool on);
    QWidget* Widget() const { return m_frame; }

    // Adds a control; every control's objectName is its id.
    QWidget* Add(RibbonControlKind kind, int id, const QString& caption = {},
        const RibbonControlOptions& options = {});
    // Removes every control of this group with that id (monitor buttons of a rebuilt group).
    void RemoveControl(int id);
    // Ids of this group's controls in order.
    std::vector<int> ControlIds() const;

    // A collapsed group shows one button with its caption that drops its controls down; the
    // bar collapses groups from the right when its tab does not fit (RibbonBar::FitGroups).
    bool IsCollapsed() const { return m_collapsed; }
    void SetCollapsed(bool on);
    // Width of the group with its controls shown, and collapsed.
    int ExpandedWidth() const;
    int CollapsedWidth() const;
    // The button of a collapsed group and its drop-down (tests, screenshots).
    QToolButton* CollapseButton() const { return m_collapseButton; }
    QWidget* DropDown() const { return m_popup; }

private:
    friend class RibbonBar;
    friend class RibbonTab;
    RibbonGroup(RibbonBar* bar, int tabId, int id, QWidget* parent);
    RibbonBar* m_bar;
    int m_tabId;
    int m_id;
    bool m_visible = true;
    bool m_collapsed = false;
    QPointer<QWidget> m_frame;
    QPointer<QWidget> m_body;
    QVBoxLayout* m_outer = nullptr;
    QHBoxLayout* m_columns = nullptr;
    QLabel* m_caption = nullptr;
    QToolButton* m_collapseButton = nullptr;
    QWidget* m_popup = nullptr;
    QWidget* m_smallColumn = nullptr;
    int m_smallInColumn = 0;
    std::vector<std::pair<int, QPointer<QWidget>>> m_controls;
};

class RibbonTab {
public:
    int Id() const { return m_id; }
    QString Caption() const { return m_caption; }
    void SetCaption(const QString& caption);
    bool IsVisible() const { return m_visible; }
    RibbonGroup* AddGroup(int id, const QString& caption);
    RibbonGroup* FindGroup(int id) const;
    const std::vector<std::unique_ptr<RibbonGroup>>& Groups() const { return m_groups; }

private:
    friend class RibbonBar;
    RibbonTab(RibbonBar* bar, int id, const QString& caption, QWidget* page);
    RibbonBar* m_bar;
    int m_id;
    QString m_caption;
    bool m_visible = true;
    QWidget* m_page;
    QHBoxLayout* m_layout;
    std::vector<std::unique_ptr<RibbonGroup>> m_groups;
};

class RibbonBar : public QWidget {
    Q_OBJECT
public:
    explicit RibbonBar(const QString& title, QWidget* parent = nullptr);
    ~RibbonBar() override;

    // Tabs
    RibbonTab* AddTab(int id, const QString& caption);
    RibbonTab* FindTab(int id) const;
    const std::vector<std::unique_ptr<RibbonTab>>& Tabs() const { return m_tabs; }
    void SetTabVisible(int id, bool on);
    // Selects a visible tab; emits CurrentTabChanged when the selection moves. False when hidden
    // or unknown.
    bool SelectTab(int id);
    int CurrentTabId() const; // -1 when none
    // The first group with that id on any tab (or on the given tab).
    RibbonGroup* FindGroup(int id, int tabId = -1) const;

    // Controls on the tab row, right of the tab captions.
    QWidget* AddTabRowControl(RibbonControlKind kind, int id, const QString& caption = {},
        const RibbonControlOptions& options = {});

    // Every copy of the command (in creation order; tab-row controls included).
    std::vector<QWidget*> FindControls(int id) const;
    QWidget* FindControl(int id) const;
    bool HasCommand(int id) const { return m_states.count(id) != 0; }

    // Shared state of one command. Setting a command that has no control records the state
    // for controls added later.
    const RibbonCommandState& State(int id) const;
    void SetEnabled(int id, bool on);
    void SetChecked(int id, bool on);
    void SetVisible(int id, bool on);
    void SetCaption(int id, const QString& caption);
    void SetTooltip(int id, const QString& tooltip);
    void SetParameter(int id, const QVariant& value);
    void SetManualUpdate(int id, bool on);
    void SetIcon(int id, const QIcon& icon);
    // Combo boxes
    void SetItems(int id, const QStringList& items);
    void AddItem(int id, const QString& item);
    void SetCurrentIndex(int id, int index);
    // Edits
    void SetText(int id, const QString& text);
    // Sliders
    void SetPosition(int id, int position);
    // Popup buttons
    void SetPopupMenu(int id, QMenu* menu);

    // Runs the update handler for every command without the manual-update flag. The handler
    // answers false when it has nothing to say about a command; the state then stays.
    using UpdateHandler = std::function<bool(RibbonCommandUpdate&)>;
    void SetUpdateHandler(UpdateHandler handler) { m_updateHandler = std::move(handler); }
    void RunIdleUpdate();
    // Period of the automatic idle update while the bar is shown; 0 turns it off (tests).
    void SetIdleUpdateInterval(int ms);

    // Presses a control as the user would (tests and hot keys): buttons and check boxes emit
    // CommandExecuted when the command is enabled and visible; false otherwise.
    bool Execute(int id);

    // Collapses groups of the current tab from the right until the tab fits the bar's width,
    // and expands them again when there is room. Runs by itself when the bar is resized, the
    // tab changes or a group changes.
    void FitGroups();

    // One line per control of every visible tab and visible group, in order:
    // "tab<TAB>group<TAB>id<TAB>kind<TAB>enabled<TAB>checked", then the tab-row controls with
    // tab and group 0.
    QString Dump() const;

signals:
    void CommandExecuted(int id);
    void ComboSelectionChanged(int id, int index);
    void EditTextChanged(int id, const QString& text);
    void SliderMoved(int id, int position);
    void CurrentTabChanged(int tabId);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class RibbonGroup;
    friend class RibbonTab;
    // Fits the groups once the current events are done (several changes, one fit).
    void ScheduleFit();
    QWidget* CreateControl(RibbonControlKind kind, int id, const QString& caption,
        const RibbonControlOptions& options, QWidget* parent, bool large);
    void Register(
        int id, RibbonControlKind kind, QWidget* control, const QString& caption, bool manual);
    void Unregister(int id, QWidget* control);
    void ApplyState(int id);
    void ApplyTo(int id, QWidget* control);
    // The same with the control's box (its caption row, or the control itself) known.
    void ApplyTo(int id, QWidget* control, QWidget* box);
    RibbonCommandState& MutableState(int id);
    void OnTabBarChanged(int index);
    int TabIndex(int id) const;

    struct ControlRef {
        QPointer<QWidget> widget;
        RibbonControlKind kind;
        QPointer<QWidget> box; // what shows and hides with it, found once at registration
    };
    QTabBar* m_tabBar;
    QStackedWidget* m_pages;
    QScrollArea* m_scroller = nullptr;
    bool m_fitScheduled = false;
    QHBoxLayout* m_tabRowRight;
    std::vector<std::unique_ptr<RibbonTab>> m_tabs;
    std::map<int, RibbonCommandState> m_states;
    std::multimap<int, ControlRef> m_controls;
    std::vector<std::pair<int, QPointer<QWidget>>> m_tabRow;
    std::map<int, QIcon> m_icons;
    UpdateHandler m_updateHandler;
    QTimer* m_idleTimer;
    bool m_applying = false;
    int m_lastTabId = -1;
};

} // namespace vyra
