#pragma once

// The "Rename" dialog of the sequence trees: a new name for a group (kind 1) or a layout
// (kind 2) of the device pane's group tree, or a layout of the video-wall tree (kind 4). The
// rename itself is the frame's (through the hooks); the dialog words the texts and refuses an
// empty name. Modal, on the caller's stack; user-interface thread only.

#include <QDialog>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidgetItem;

struct SeqRenameHooks {
    // The video-wall ribbon tab is in front.
    std::function<bool()> isWallTab;
    std::function<void(QTreeWidgetItem* item, const QString& name)> renameWallLayoutItem;
    std::function<void(QTreeWidgetItem* item, const QString& name)> renameGroupItem;
    // Writes setting.xml.
    std::function<void()> saveSettings;
};

class CSeqRenameDlg : public QDialog {
    Q_OBJECT
public:
    // Without hooks (no main window) OK renames nothing and the dialog stays open.
    explicit CSeqRenameDlg(SeqRenameHooks hooks, QWidget* parent = nullptr);

    // The item's text is the name the edit box opens with.
    void SetItem(QTreeWidgetItem* item);
    void SetKind(int kind) { m_kind = kind; }
    int Kind() const { return m_kind; }

    // Caption, label and button texts from the string table.
    void ReloadString();
    // The blank-name message for the kind ("[New Group Name] can not be blank").
    QString BlankNameMessage() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void OnOK();

    SeqRenameHooks m_hooks;
    QTreeWidgetItem* m_item = nullptr;
    QString m_currentName;
    int m_kind = 1;
    QLabel* m_label = nullptr;
    QLineEdit* m_edit = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};
