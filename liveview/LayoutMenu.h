#pragma once

// The drop-down of the ribbon's "User Defined..." button: rebuilt from g_CustomLayouts each time
// it opens, one entry per layout (its name and a small picture of its cells, the layout's key as
// the entry's data), then the "User Defined..." entry that opens the editor.
// User-interface thread only.

#include "liveview/CustomLayout.h"

#include <QIcon>
#include <QObject>
#include <QPointer>

#include <functional>

class QMenu;

class CLayoutMenu : public QObject {
    Q_OBJECT
public:
    static constexpr int kEntryCommand = 1224; // a layout entry
    static constexpr int kEditorCommand = 163; // "User Defined..."
    static constexpr int kIconSize = 32;

    // Fills the menu whenever it is about to show; a click calls onEntry with the command and,
    // for a layout entry, the layout's key.
    CLayoutMenu(QMenu* menu, std::function<void(int command, const QString& key)> onEntry,
        QObject* parent = nullptr);

    // Replaces the menu's entries by the current layouts.
    void RebuildEntries();
    // The layout's picture on the icon background (RGB 250, 235, 215).
    static QImage LayoutPicture(const CLayoutCells& cells, int size = kIconSize);
    static QIcon CreateLayoutIcon(const CCustomLayout& layout);

private:
    QPointer<QMenu> m_menu;
    std::function<void(int, const QString&)> m_onEntry;
};
