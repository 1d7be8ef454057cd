/*
 * Moves alarmed channel keys from a shared list into rows of a tree widget. A timer pass takes the
 * whole list under its lock, finds each channel, consumes its alarm flag and inserts its last
 * event at the top, dropping the oldest row when the view is full.
 */
#include "events/EventListView.h"

#include "devices/DeviceManager.h"
#include "devices/SiteInfo.h"
#include "events/AlarmEventList.h"
#include "events/EventPanelRules.h"
#include "platform/ui/StringTable.h"

#include <QHeaderView>

namespace vyra {

CEventListView::CEventListView(QWidget* parent)
    : QTreeWidget(parent)
{
    // String ID and width of each column. The order must match the cells built in
    // ProcessPendingEvents.
    const std::pair<int, int> columns[]
        = { { 407, 100 }, { 408, 200 }, { 254, 150 }, { 409, 80 }, { 410, 100 }, { 406, 250 } };
    QStringList labels;
    for (auto [text, width] : columns)
        labels << StringTable::Load(text);
    setColumnCount(int(labels.size()));
    setHeaderLabels(labels);
    for (int i = 0; i < int(std::size(columns)); ++i)
        header()->resizeSection(i, columns[i].second);
    setRootIsDecorated(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    SetTimer(0, 1000);
}

void CEventListView::OnTimer(int id)
{
    if (id == 0)
        ProcessPendingEvents();
}

int CEventListView::ProcessPendingEvents()
{
    // Without devices the shared list is left alone, so its keys wait for a later pass.
    CDeviceManager* devices = m_devices ? m_devices() : nullptr;
    if (!devices)
        return 0;
    int added = 0;
    CsLock lock(g_alarmedSitesForPanelLock);
    const std::vector<QString> keys = std::move(g_alarmedSitesForPanel);
    g_alarmedSitesForPanel.clear();
    for (const QString& key : keys) {
        const int slash = key.lastIndexOf(QLatin1Char('/'));
        // Second form of the key, used when the full one finds nothing: "N1/4" gives "4".
        const QString siteKey = slash < 0 ? key : key.mid(slash + 1);
        // Held while read: the NVR's reconnect may rebuild its channels meanwhile.
        std::shared_ptr<CSiteInfo> camera = devices->FindChannelShared(key);
        if (!camera)
            camera = devices->FindChannelShared(siteKey);
        if (!camera || !camera->GetAlarm())
            continue;
        // Consumes the alarm, so a key listed twice in one pass gives one row.
        camera->SetAlarm(false);
        const QString name = camera->GetName();
        const QString parent = camera->GetParent() ? camera->GetParent()->GetName() : QString();
        // At 1000 rows the bottom one goes first. takeTopLevelItem gives up ownership, hence the
        // delete.
        if (topLevelItemCount() > kMaxRows - 1)
            delete takeTopLevelItem(topLevelItemCount() - 1);
        const NVR_EVENT_INFO event = camera->GetLastEvent();
        auto* item = new QTreeWidgetItem(QStringList { QString(),
            parent.isEmpty() ? name : QStringLiteral("%1/%2").arg(parent, name), event.TIME,
            EventZoneText(event), GetEventTypeText(event.EVT_TYPE), event.EVT_DESC });
        insertTopLevelItem(0, item);
        ++added;
    }
    return added;
}

} // namespace vyra
