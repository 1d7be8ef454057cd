/*
 * Turns the shared layout list into menu actions just before the menu appears. The aboutToShow
 * signal runs RebuildEntries, which copies names and keys and draws icons from g_CustomLayouts
 * under its lock, then builds the actions from those copies. Clicks leave through m_onEntry, so
 * nothing here makes a layout current itself.
 */
#include "liveview/LayoutMenu.h"

#include "platform/ui/StringTable.h"

#include <QAction>
#include <QMenu>
#include <QPainter>

CLayoutMenu::CLayoutMenu(
    QMenu* menu, std::function<void(int, const QString&)> onEntry, QObject* parent)
    : QObject(parent)
    , m_menu(menu)
    , m_onEntry(std::move(onEntry))
{
    if (m_menu)
        connect(m_menu, &QMenu::aboutToShow, this, &CLayoutMenu::RebuildEntries);
}

QImage CLayoutMenu::LayoutPicture(const CLayoutCells& cells, int size)
{
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(QColor(250, 235, 215));
    CLayoutCells plain;
    plain.Assign(cells); // no cell drawn as selected
    QPainter painter(&image);
    plain.Draw(painter, QSize(size, size));
    return image;
}

QIcon CLayoutMenu::CreateLayoutIcon(const CCustomLayout& layout)
{
    const QImage picture = LayoutPicture(layout.Cells);
    return picture.isNull() ? QIcon() : QIcon(QPixmap::fromImage(picture));
}

void CLayoutMenu::RebuildEntries()
{
    if (!m_menu)
        return;
    // The previous entries go (the menu owns its actions).
    for (QAction* a : m_menu->actions()) {
        // Removed at once so that the menu shows no old entry; the action itself is deleted only
        // when control is back in the event loop.
        m_menu->removeAction(a);
        a->deleteLater();
    }
    std::vector<std::pair<QString, QString>> entries; // name, key
    std::vector<QIcon> icons;
    {
        // The icons are drawn inside the lock because they read the layouts' cells; the menu is
        // filled after its release.
        vyra::CsLock lock(g_csCustomLayouts);
        for (const auto& l : g_CustomLayouts) {
            entries.emplace_back(l->Name, l->Name_GUID);
            icons.push_back(CreateLayoutIcon(*l));
        }
    }
    for (size_t i = 0; i < entries.size(); ++i) {
        // A layout named A&B gets the caption A&&B, which the menu shows as A&B.
        QString caption = entries[i].first;
        caption.replace(QLatin1Char('&'), QStringLiteral("&&")); // no mnemonic from a name
        QAction* entry = m_menu->addAction(icons[i], caption);
        entry->setObjectName(QString::number(kEntryCommand));
        entry->setData(entries[i].second);
        // The key is captured by value, since entries is gone when the click comes.
        connect(entry, &QAction::triggered, this, [this, key = entries[i].second] {
            if (m_onEntry)
                m_onEntry(kEntryCommand, key);
        });
    }
    QAction* editor = m_menu->addAction(vyra::StringTable::Load(kEditorCommand));
    editor->setObjectName(QString::number(kEditorCommand));
    connect(editor, &QAction::triggered, this, [this] {
        if (m_onEntry)
            m_onEntry(kEditorCommand, QString());
    });
    m_menu->setStyleSheet(QStringLiteral("QMenu { icon-size: %1px; }").arg(kIconSize));
}
