#pragma once

// The "Find" box of the device tree: finds the next NVR or camera whose name matches, upwards
// or downwards through the page's device items, wrapping around, and selects it. The device
// tab owns one instance; the tree's selection changes keep its starting point current.
//
// UI thread only.

#include <QDialog>
#include <QList>

class CDevice;
class CDeviceDlg;
class QCheckBox;
class QLineEdit;
class QRadioButton;
class QTreeWidgetItem;

class CFindControl : public QDialog {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 446;

    CFindControl(CDeviceDlg* owner, QWidget* parent);

    void SetStartKey(const QString& key) { m_strCurrentKey = key; }
    void SetCurrentItem(QTreeWidgetItem* item) { m_hCurrentItem = item; }
    // Replaces the candidate list and rotates it around item.
    void SetItemList(const QList<QTreeWidgetItem*>& items, QTreeWidgetItem* item);
    void LoadTexts();
    void ReloadString();
    // The page's items changed: entries that left the page's list are dropped (their items
    // may be gone), and so is a current item that is not on the list.
    void ForgetGoneItems(const QList<QTreeWidgetItem*>& pageItems);

    // Find Next (1169, Enter).
    void OnFindNext();
    void OnSearchUp();
    void OnSearchDown();

    // Name against text: no option: contains, ignoring case; match case: equal or contains;
    // whole name: equal (ignoring case unless match case).
    static bool MatchText(const QString& name, const QString& text, bool matchCase, bool whole);

    QTreeWidgetItem* CurrentItem() const { return m_hCurrentItem; }
    QLineEdit* Edit() const { return m_edit; }

    void accept() override { OnFindNext(); }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void RotateList(QTreeWidgetItem* item);
    bool SearchList(const QString& text);
    bool IsMatch(CDevice* device, const QString& text);
    static QString KeyOf(CDevice* device);

    CDeviceDlg* m_owner;
    QLineEdit* m_edit = nullptr;
    QCheckBox* m_matchCase = nullptr;
    QCheckBox* m_wholeName = nullptr;
    QRadioButton* m_up = nullptr;
    QRadioButton* m_down = nullptr;
    QRadioButton* m_nvrOnly = nullptr;
    QRadioButton* m_cameraOnly = nullptr;
    QRadioButton* m_both = nullptr;
    QTreeWidgetItem* m_hCurrentItem = nullptr;
    QString m_strCurrentKey;
    int m_nDirection = 2; // 1 up, 2 down
    int m_nSearchIn = 3; // 1 NVRs, 2 cameras, 3 both
    bool m_bWrap = false;
    QList<QTreeWidgetItem*> m_items;
};
