#pragma once

// A task panel: a vertical list of collapsible groups, each holding link items, text items or
// hosted widgets. Groups and items are found by id; groups also by index, in the order they
// were added. Clicking a link item emits ItemClicked when it is enabled.
//
// UI thread only.

#include <QIcon>
#include <QPointer>
#include <QScrollArea>
#include <QString>

#include <memory>
#include <vector>

class QToolButton;
class QVBoxLayout;

namespace vyra {

class TaskPanel;

class TaskPanelGroup {
public:
    int Id() const { return m_id; }
    QString Caption() const { return m_caption; }
    void SetCaption(const QString& caption);

    bool IsExpanded() const { return m_expanded; }
    void SetExpanded(bool on);
    bool IsExpandable() const { return m_expandable; }
    void SetExpandable(bool on);
    bool IsEnabled() const { return m_enabled; }
    void SetEnabled(bool on);
    bool IsVisible() const { return m_visible; }
    void SetVisible(bool on);

    // Items; every item widget's objectName is its id (hosted widgets keep theirs when id is 0).
    QWidget* AddLink(int id, const QString& caption, const QIcon& icon = {});
    QWidget* AddText(int id, const QString& caption);
    QWidget* AddControl(QWidget* control, int id = 0);
    QWidget* FindItem(int id) const;
    int ItemCount() const { return int(m_items.size()); }
    void SetItemEnabled(int id, bool on);
    void SetItemCaption(int id, const QString& caption);
    void SetItemVisible(int id, bool on);

    QWidget* Widget() const { return m_frame; }

private:
    friend class TaskPanel;
    TaskPanelGroup(TaskPanel* panel, int id, const QString& caption, QWidget* parent);
    void Refresh();
    // After an item joined the body: the sizes above it count it.
    void AddedToBody();

    TaskPanel* m_panel;
    int m_id;
    QString m_caption;
    bool m_expanded = true;
    bool m_expandable = true;
    bool m_enabled = true;
    bool m_visible = true;
    QPointer<QWidget> m_frame;
    QPointer<QToolButton> m_header;
    QPointer<QWidget> m_body;
    QVBoxLayout* m_bodyLayout = nullptr;
    std::vector<std::pair<int, QPointer<QWidget>>> m_items;
};

class TaskPanel : public QScrollArea {
    Q_OBJECT
public:
    explicit TaskPanel(QWidget* parent = nullptr);
    ~TaskPanel() override;

    TaskPanelGroup* AddGroup(int id, const QString& caption);
    TaskPanelGroup* FindGroup(int id) const;
    TaskPanelGroup* GroupAt(int index) const;
    int GroupCount() const { return int(m_groups.size()); }
    // The group that holds an item id, or null.
    TaskPanelGroup* GroupOfItem(int id) const;

    // Enables the group at index; a disabled group is collapsed when collapse is set.
    void EnableGroup(int index, bool enable, bool collapse);
    void EnableAllGroups(bool enable);

signals:
    void ItemClicked(int id);
    void GroupExpandedChanged(int id, bool expanded);

private:
    friend class TaskPanelGroup;
    QWidget* m_content;
    QVBoxLayout* m_layout;
    std::vector<std::unique_ptr<TaskPanelGroup>> m_groups;
};

} // namespace vyra
