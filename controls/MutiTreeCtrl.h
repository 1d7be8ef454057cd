#pragma once
// The multi-selection tree of the permission and custom-layout editors: check states 1 cleared,
// 2 partial, 3 ticked (0: no state image). A click on a state image flips the item between
// cleared and ticked with a cascade down and up; every index the tree sets is reported by
// StateChanged (before the click's own handling), and a click anywhere else by Clicked (with a
// null item on an empty area). The clicked item becomes current. UI thread only.

#include <QTreeWidget>

class CStateImageDelegate;

class CMutiTreeCtrl : public QTreeWidget {
    Q_OBJECT
public:
    static constexpr int kClickMessage = 3105;
    static constexpr int kStateChangedMessage = 3107;

    explicit CMutiTreeCtrl(QWidget* parent = nullptr);

    // Sets the item's index, reports it, optionally cascades down, then recomputes ancestors.
    void SetItemStateNotify(QTreeWidgetItem* item, int index, bool cascadeDown);
    static int StateIndex(const QTreeWidgetItem* item);
    static void SetStateIndex(QTreeWidgetItem* item, int index);
    const CStateImageDelegate* Delegate() const { return m_delegate; }

signals:
    void StateChanged(QTreeWidgetItem* item, int index);
    void Clicked(QTreeWidgetItem* item, int value);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    CStateImageDelegate* m_delegate;
};
