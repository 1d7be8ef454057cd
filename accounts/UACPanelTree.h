#pragma once

#include "accounts/UACPanelModel.h"

#include <QTreeWidget>

#include <functional>

// A check-box panel of the account dialog: shows a CUACPanelModel and forwards box clicks to
// it. Greyed (disabled) items show white text on light grey and keep their box. After a click
// has toggled a box the model spreads the change (queued, once the tree has finished its own
// handling) and the panel reports it. UI thread only.
class CUACPanelTree : public QTreeWidget {
public:
    explicit CUACPanelTree(CUACPanelModel& model, QWidget* parent = nullptr);

    // Rebuilds the items from the model.
    void Render();
    // Called after a click changed the model, with the clicked item's index.
    void SetChangeHandler(std::function<void(int)> handler) { m_onChange = std::move(handler); }
    QTreeWidgetItem* ItemOf(int index) const;
    // Toggles the box of a model item as a click on it does (tests and keyboard).
    void ClickItem(int index);

private:
    void OnItemChanged(QTreeWidgetItem* item, int column);
    void SyncBoxes();

    CUACPanelModel& m_model;
    std::vector<QTreeWidgetItem*> m_items;
    std::function<void(int)> m_onChange;
    bool m_rendering = false;
};

// The three panels, by what they show.
class CUACAuthorityPanel final : public CUACPanelTree {
public:
    using CUACPanelTree::CUACPanelTree;
};
class CUACDevicePanel final : public CUACPanelTree {
public:
    using CUACPanelTree::CUACPanelTree;
};
class CUACGroupPanel final : public CUACPanelTree {
public:
    using CUACPanelTree::CUACPanelTree;
};
