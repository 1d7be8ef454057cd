/*
 * Builds and runs the tree of video-wall servers and turns what the operator does in it into calls
 * on the host. A change of the current item runs OnSelectionChanged, which notes the server and
 * monitor now in front, finds the live server by its ID and passes it to ApplySelection; there
 * WallSelection::Apply decides which controls change and the host changes them. Right clicks and
 * in-place edits take their own paths, through MenuFor and EndLabelEdit. Some host calls run
 * events while they wait, so code after them must check again that the tree, its host and the
 * server still exist. The m_programmatic flag keeps the tree's own changes from being taken for
 * the operator's.
 */
#include "videowall/MatrixPanel.h"

#include "controls/LabelEditDelegate.h"
#include "platform/ui/Resources.h"
#include "platform/ui/StringTable.h"
#include "videowall/MatrixConfig.h"
#include "videowall/MatrixDeviceList.h"
#include "videowall/WallHost.h"
#include "videowall/WallSelection.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

namespace {

using vyra::StringTable;

constexpr int kIdentifyAll = 432; // "Identify all Monitors"
constexpr int kIdentify = 433; // "Identify"

// The coordinates are fixed for the 32 x 32 pixmap that Artwork passes in. The transparent fill
// must come first, since a new QPixmap has undefined content; an index without a case stays fully
// transparent.
void Paint(QPixmap& pixmap, int image)
{
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor open(46, 160, 67), closed(150, 150, 150), blue(40, 100, 190);
    switch (image) {
    case 0: // the wall: a 3 x 3 grid of screens
        // The step is 9 across and 8 down for cells of 8 x 7, which leaves a gap of one pixel
        // between screens. The last cell (r = 2, c = 2) starts at 21, 21 and ends at x 28, y 27,
        // inside the pixmap.
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                p.fillRect(3 + c * 9, 5 + r * 8, 8, 7, blue);
        break;
    case 1:
    case 2:
    case 3: { // a server: a box with a state light
        p.setBrush(QColor(90, 90, 100));
        p.setPen(Qt::NoPen);
        p.drawRoundedRect(6, 3, 20, 26, 3, 3);
        // Only image 3 gets the grey light; 1 and 2 are drawn alike.
        p.setBrush(image == 3 ? closed : open);
        p.drawEllipse(QPointF(16, 23), 3.5, 3.5);
        p.fillRect(9, 8, 14, 2, Qt::white);
        p.fillRect(9, 12, 14, 2, Qt::white);
        break;
    }
    case 4: // a monitor
        p.setPen(QPen(QColor(60, 60, 60), 2));
        p.setBrush(QColor(120, 170, 230));
        p.drawRect(3, 5, 26, 17);
        p.drawLine(16, 22, 16, 27);
        p.drawLine(10, 27, 22, 27);
        break;
    case 5:
    case 6:
    case 7:
    case 8: { // a camera (7: of the second NVR family)
        // Images 5, 6 and 8 come out identical; only 7 has another body colour.
        const QColor body = image == 7 ? QColor(200, 120, 30) : QColor(70, 110, 160);
        p.setBrush(body);
        p.setPen(Qt::NoPen);
        p.drawRoundedRect(4, 10, 18, 12, 2, 2);
        QPolygon lens;
        lens << QPoint(22, 13) << QPoint(29, 9) << QPoint(29, 23) << QPoint(22, 19);
        p.drawPolygon(lens);
        p.setBrush(open);
        p.drawEllipse(QPointF(9, 16), 2.5, 2.5);
        break;
    }
    case 9: // a sequence group: a folder
        p.setBrush(QColor(230, 190, 80));
        p.setPen(QPen(QColor(150, 110, 30), 1));
        p.drawRect(3, 9, 26, 18);
        p.drawRect(3, 6, 11, 4);
        break;
    case 10: // a layout: a 2 x 2 grid
        p.setPen(QPen(QColor(60, 60, 60), 2));
        p.setBrush(QColor(250, 250, 250));
        p.drawRect(4, 4, 24, 24);
        p.drawLine(16, 4, 16, 28);
        p.drawLine(4, 16, 28, 16);
        break;
    default:
        break;
    }
}

} // namespace

CMatrixPanel::CMatrixPanel(IWallHost* host, QWidget* parent)
    : QTreeWidget(parent)
    , m_host(host)
{
    setColumnCount(1);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // The callback drops EndLabelEdit's result. On acceptance EndLabelEdit writes the item's text
    // itself, and on refusal it leaves the text alone.
    CLabelEditDelegate::SetUpTree(this, kMaxLabel,
        [this](QTreeWidgetItem* item, const QString& text) { EndLabelEdit(item, text); });
    // Qt emits this signal for changes made by code as well as by the operator, which is why the
    // handler tests m_programmatic.
    connect(this, &QTreeWidget::currentItemChanged, this,
        [this](QTreeWidgetItem* current, QTreeWidgetItem*) { OnSelectionChanged(current); });
}

QIcon CMatrixPanel::Artwork(int image)
{
    // Each icon is painted on first use and shared from then on by every item with that index. An
    // index outside 0..10 gives an empty icon.
    static QIcon icons[11];
    if (image < 0 || image > 10)
        return {};
    if (icons[image].isNull()) {
        QPixmap pixmap(32, 32);
        Paint(pixmap, image);
        icons[image] = QIcon(pixmap);
    }
    return icons[image];
}

CMatrixItemInfo* CMatrixPanel::Info(QTreeWidgetItem* item)
{
    // The cast gives null for a null item and for an item of another class, so callers may pass
    // any item. The result also is null for an item without a record, such as the root.
    auto* own = dynamic_cast<CMatrixTreeItem*>(item);
    return own ? own->info.get() : nullptr;
}

int CMatrixPanel::Image(QTreeWidgetItem* item)
{
    auto* own = dynamic_cast<CMatrixTreeItem*>(item);
    return own ? own->image : -1;
}

// The index is kept beside the icon because MenuFor chooses the menu by it; setting only the icon
// would leave the old menu in place.
void CMatrixPanel::SetImage(QTreeWidgetItem* item, int image)
{
    if (auto* own = dynamic_cast<CMatrixTreeItem*>(item)) {
        own->image = image;
        own->setIcon(0, Artwork(image));
    }
}

CMatrixTreeItem* CMatrixPanel::AddItem(
    QTreeWidgetItem* parent, const QString& text, int image, std::unique_ptr<CMatrixItemInfo> info)
{
    auto* item = new CMatrixTreeItem;
    item->setText(0, text);
    item->info = std::move(info);
    Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    // The flag goes to groups and cameras too; EndLabelEdit is what refuses their new names.
    if (parent)
        flags |= Qt::ItemIsEditable; // never the root
    item->setFlags(flags);
    if (parent)
        parent->addChild(item);
    else
        addTopLevelItem(item);
    SetImage(item, image);
    return item;
}

void CMatrixPanel::ClearTree()
{
    // The selected sequence layout's item goes with the others: the frame must not keep it.
    if (m_host && m_host->WallLayoutItem())
        m_host->SetWallLayoutItem(nullptr);
    // Clearing can change the current item, and the handler must not act on items that are being
    // destroyed.
    m_programmatic = true;
    clear(); // the records go with their items
    m_programmatic = false;
    // The items last selected are gone: a new item may take a freed one's address, and must not
    // count as the server or monitor the frame's controls were set for.
    m_currentServer = nullptr;
    m_currentMonitor = nullptr;
}

QTreeWidgetItem* CMatrixPanel::FindMonitorItem(QTreeWidgetItem* item) const
{
    const CMatrixItemInfo* info = Info(item);
    // Without this test a server item would climb to the root and find nothing anyway; the early
    // return also covers items without a record.
    if (!info || info->kind == CMatrixItemInfo::Server)
        return nullptr;
    // The climb starts at the item itself, so a monitor returns itself, while a camera, group or
    // layout returns the monitor above it.
    for (QTreeWidgetItem* at = item; at; at = at->parent()) {
        const CMatrixItemInfo* i = Info(at);
        if (i && i->kind == CMatrixItemInfo::Monitor)
            return at;
    }
    return nullptr;
}

QTreeWidgetItem* CMatrixPanel::GetTopItem(QTreeWidgetItem* item) const
{
    QTreeWidgetItem* root = Root();
    // The root itself gives null: it has no parent, so the test never matches and the climb ends.
    for (QTreeWidgetItem* at = item; at; at = at->parent()) {
        if (at->parent() == root)
            return at;
    }
    return nullptr;
}

// Items hold only the server's ID, and the list is asked each time, so a server removed meanwhile
// gives null instead of a stale pointer. Null also comes back for a missing record, host or list.
CMatrixInfo* CMatrixPanel::ServerOf(const CMatrixItemInfo* info) const
{
    CMatrixDeviceList* servers = m_host ? m_host->WallServers() : nullptr;
    CMatrixInfo* server = nullptr;
    if (!info || !servers || !servers->FindServerByID(info->serverId, server))
        return nullptr;
    return server;
}

// As the handler does not run, m_currentServer, m_currentMonitor, m_lastText and the host's layout
// item keep their values. The flag ends up false even if SetProgrammatic(true) was in force before
// the call.
void CMatrixPanel::SelectQuietly(QTreeWidgetItem* item)
{
    m_programmatic = true;
    setCurrentItem(item);
    m_programmatic = false;
}

// With both items forgotten, the next server or monitor selected counts as new and the frame as
// out of step.
void CMatrixPanel::ResetState()
{
    m_currentServer = nullptr;
    m_currentMonitor = nullptr;
    m_frameInStep = false;
}

void CMatrixPanel::OnSelectionChanged(QTreeWidgetItem* item)
{
    if (!item || m_programmatic || !m_host)
        return;
    // Off the Video Wall tab a selection (one made after a wait) changes nothing: the grid and the
    // controls the tabs share are the tab in front's. Leaving the tab put the tree on its root,
    // and entering it sets the wall's controls again.
    if (!m_host->IsWallTabActive())
        return;
    if (item == Root()) {
        // Forgetting the server makes the next selection below the root take the new-server
        // branch, which also replaces m_currentMonitor.
        m_currentServer = nullptr;
        m_frameInStep = false;
        m_host->SetWallLayoutItem(nullptr);
        ApplySelection(nullptr, WallSelection::kRoot, QString(), QString());
        return;
    }
    m_lastText = item->text(0);
    CMatrixItemInfo* info = Info(item);
    if (!info)
        return;
    QTreeWidgetItem* monitorItem = FindMonitorItem(item);
    QTreeWidgetItem* serverItem = GetTopItem(item);
    const bool serverKind = info->kind == CMatrixItemInfo::Server;
    // Decides whether the frame already matches the new item. Take server A with monitor M1:
    // selecting A, then M1, gives false, since M1 is new. A camera under M1 then gives true. Going
    // back to A gives true and keeps M1 remembered, so M1 selected again is still in step. Another
    // monitor or another server gives false.
    if (serverItem != m_currentServer) {
        m_currentServer = serverItem;
        m_currentMonitor = monitorItem;
        m_frameInStep = false;
    } else if (monitorItem == m_currentMonitor) {
        m_frameInStep = !serverKind;
    } else if (serverKind) {
        m_frameInStep = true;
    } else {
        m_currentMonitor = monitorItem;
        m_frameInStep = false;
    }
    // The lookup comes after the bookkeeping above, so the remembered items follow the selection
    // even when the server is no longer in the list.
    CMatrixInfo* server = ServerOf(info);
    if (!server)
        return;
    switch (info->kind) {
    case CMatrixItemInfo::Monitor:
    case CMatrixItemInfo::Camera:
        m_host->SetWallLayoutItem(nullptr);
        break;
    case CMatrixItemInfo::Group:
        // A group or layout forgets the monitor, so selecting that same monitor next takes the
        // last branch above and counts as out of step.
        m_frameInStep = false;
        m_host->SetWallLayoutItem(nullptr);
        m_currentMonitor = nullptr;
        break;
    case CMatrixItemInfo::Layout:
        m_frameInStep = false;
        m_currentMonitor = nullptr;
        // The host gets the item before ApplySelection runs, because that may call
        // ShowSelectedWallLayout.
        m_host->SetWallLayoutItem(item);
        break;
    default:
        m_host->SetWallLayoutItem(nullptr);
        // A server item has no monitor of its own; for a connected server ApplySelection takes the
        // name from the Monitor combo.
        ApplySelection(server, info->kind, QString(), QString());
        return;
    }
    ApplySelection(server, info->kind, info->monitorName, info->monitorGuid);
}

void CMatrixPanel::Orphan()
{
    // Without a host, a running ApplySelection stops at its next gone() test and later selection
    // changes return at once. Taking the tree from its parent keeps the parent's destruction from
    // deleting it, and deleteLater leaves the deletion to the event loop, after the calls now on
    // the stack.
    m_host = nullptr;
    setParent(nullptr);
    hide();
    deleteLater();
}

// Collects the state of the server and monitor, lets WallSelection::Apply work out the changes and
// then carries them out in a fixed order. m_host must be set on entry. The result is true even
// when a newer selection or the loss of the tree or server ends the work early, so it does not
// tell whether all controls were set.
bool CMatrixPanel::ApplySelection(
    CMatrixInfo* server, int kind, QString monitorName, QString monitorGuid)
{
    const QPointer<CMatrixPanel> self(this);
    IWallHost& h = *m_host;
    // A wait below may close the pane: the tree is then deleted, or left without its host.
    // A selection made in such a wait has set the controls for its own item: this older one
    // stops there.
    const unsigned selection = ++m_selections;
    // self is tested first because the members can be read only while the tree lives. If this call
    // took number 5 and a selection made during a wait took 6, the numbers differ and this call
    // stops.
    const auto gone = [&] { return !self || !self->m_host || self->m_selections != selection; };
    // The count is only touched while the tree lives.
    struct Busy {
        QPointer<CMatrixPanel> panel;
        explicit Busy(CMatrixPanel* p)
            : panel(p)
        {
            // A count rather than a flag: when a nested selection ends, the outer one still holds
            // it above zero and IsApplying stays true.
            ++panel->m_applying;
        }
        ~Busy()
        {
            if (panel)
                --panel->m_applying;
        }
    } busy(this);
    WallSelection::Input in;
    in.kind = kind;
    in.frameInStep = m_frameInStep;
    QString name = monitorName;
    if (server) {
        // The other inputs keep their defaults when there is no server, as for the root.
        in.connected = server->IsConnected() && server->GetKind() == CMatrixDevice::kKindServer;
        in.senderBusy = server->IsSenderRunning();
        in.direct = server->GetConfig().GetMediaSource() != 0;
    }
    const auto sequenceOf = [&](auto match) {
        // The first monitor that matches decides, and no match means no sequence. The lambda uses
        // server without a test, so it may be called only when in.connected holds, which implies a
        // server.
        for (const WALL_MONITOR_INFO& m : server->GetConfig().Monitors()) {
            if (match(m))
                return m.Mode == 1;
        }
        return false;
    };
    // Items below a server are matched by the monitor's GUID; a server item (kind 0) is matched by
    // name further down, once the combo's choice is read.
    if (in.connected && kind >= 1)
        in.sequence = sequenceOf([&](const WALL_MONITOR_INFO& m) { return m.GUID == monitorGuid; });

    WallSelection::Output out = WallSelection::Apply(in);
    if (out.clearViews) {
        h.ClearWallViews();
        h.ShowWallLayout1x1();
        if (gone())
            return true;
    }
    // The frame's view changes wait pumping: the server is looked up again after each.
    const QString serverId = server ? server->GetID() : QString();
    // The ID was copied while the server was known to exist, so the search never touches the old
    // pointer. The lambda replaces server itself, and the steps after it use the fresh pointer.
    const auto again = [&] {
        CMatrixDeviceList* servers = h.WallServers();
        CMatrixInfo* found = nullptr;
        server = servers && servers->FindServerByID(serverId, found) ? found : nullptr;
        return server != nullptr;
    };
    if (out.fillWallMonitors) {
        h.FillWallMonitors(server);
        // The order matters: gone() must pass before again() uses the host.
        if (gone() || !again())
            return true;
    }
    if (out.rebuildMonitorsGroup)
        h.RebuildMonitorsGroup(server);
    if (in.connected && kind == 0) {
        // The server item: the monitor chosen in the Monitor combo.
        name = h.GetSelectedMonitorName();
        // Apply ran before this monitor was known, so its answer for the sequence check is
        // overwritten here. The new in.sequence also feeds WallSequenceStates below.
        in.sequence = sequenceOf([&](const WALL_MONITOR_INFO& m) { return m.Name == name; });
        out.sequenceCheck = in.sequence;
    }
    // A state without a value means that the control is left as it is; only a state holding true
    // or false reaches the host.
    const auto set = [](const WallSelection::State& s, auto&& apply) {
        if (s)
            apply(*s);
    };
    if (out.selectMonitorInCombo)
        h.SelectMonitorInCombo(server, name);
    set(out.connect, [&](bool on) { h.EnableConnectButton(on); });
    set(out.disconnect, [&](bool on) { h.EnableDisconnectButton(on); });
    set(out.reset, [&](bool on) { h.EnableResetButton(on); });
    set(out.monitorCombo, [&](bool on) { h.EnableMonitorCombo(on, !on && out.clearMonitorCombo); });
    set(out.modes, [&](bool on) { h.EnableModeButtons(on); });
    set(out.modesGroupVisible, [&](bool on) { h.ShowModeGroup(on); });
    set(out.monitorsGroupVisible, [&](bool on) { h.ShowMonitorsGroup(on); });
    set(out.displayMode, [&](bool on) { h.EnableWallDisplayModeGroup(on); });
    set(out.devicePane, [&](bool on) { h.EnableDevicePane(on); });
    // For one monitor the caption is the text, a hyphen and the name: a monitor called Left gives
    // "Identify-Left".
    if (out.identifyText) {
        h.SetIdentifyText(*out.identifyText == WallSelection::IdentifyText::OneMonitor
                ? StringTable::Load(kIdentify) + QLatin1Char('-') + name
                : StringTable::Load(kIdentifyAll));
    }
    set(out.identify, [&](bool on) { h.EnableIdentifyButton(on); });
    set(out.direct, [&](bool on) { h.EnableDirectConnectionCheck(on); });
    if (out.disableAllViews) {
        // Sending is off only while the views are disabled and is set to true afterwards, whatever
        // it was before.
        h.SetWallSend(false);
        h.EnableAllViews(false);
        h.SetWallSend(true);
    }
    // The view changes share one check after the last of them. If the server is gone by then, the
    // remaining controls are left alone.
    if (out.disableAllViews || out.showSelectedWallLayout || out.showWallMonitor) {
        if (out.showSelectedWallLayout)
            h.ShowSelectedWallLayout();
        if (out.showWallMonitor)
            h.ShowWallMonitor(name);
        if (gone() || !again())
            return true;
    }
    // Written only after the last check, so a selection that was overtaken during a wait cannot
    // overwrite the value of the newer one.
    m_frameInStep = out.frameInStepAfter;
    if (out.fillWallSequenceCombo) {
        h.SetWallSend(false);
        h.FillWallSequenceCombo(server);
        h.SetWallSend(true);
        // The combos now show the monitor's groups and the chosen group's layouts.
        int groups = 0, layouts = 0;
        // The counts must be read after the fill, since they describe what the combos show now.
        h.WallSequenceCounts(groups, layouts);
        const WallSelection::SequenceStates s
            = WallSelection::WallSequenceStates(groups, layouts, in.sequence);
        // These four states replace what Apply decided and must be in place before the calls below
        // hand them to the host.
        out.sequenceCombo = s.sequenceCombo;
        out.layoutCombo = s.layoutCombo;
        out.interval = s.interval;
        out.enableSequence = s.enableSequence;
    }
    set(out.sequenceCombo, [&](bool on) { h.EnableSequenceCombo(on); });
    set(out.layoutCombo, [&](bool on) { h.EnableLayoutCombo(on); });
    set(out.interval, [&](bool on) { h.EnableIntervalEdit(on); });
    set(out.enableSequence, [&](bool on) { h.EnableSequenceCheck(on); });
    set(out.directCheck, [&](bool on) { h.SetDirectConnectionCheck(on); });
    set(out.sequenceCheck, [&](bool on) { h.SetSequenceCheck(on); });
    return true;
}

CMatrixPanel::MenuChoice CMatrixPanel::MenuFor(QTreeWidgetItem* selected) const
{
    MenuChoice choice;
    const int image = Image(selected);
    // The menu goes by the image index first and the record second, because index 3 serves both
    // closed servers and cameras without a connection.
    if (image >= 1 && image <= 3) {
        const CMatrixItemInfo* info = Info(selected);
        if (!info || info->kind == CMatrixItemInfo::Camera)
            return choice; // a camera that lost its channel looks like a closed server
        CMatrixInfo* server = ServerOf(info);
        if (!server)
            return choice;
        choice.menu = kServerMenu;
        // With more than one item selected, connect and disconnect stay off and only the delete
        // entry can be on.
        const bool single = selectedItems().size() <= 1;
        if (single && server->GetKind() == CMatrixDevice::kKindServer) {
            // An idle closed server offers connect and delete. While it is connecting both are
            // off, as the entry is busy then and may be neither connected again nor deleted.
            choice.connect = !server->IsConnected() && !server->IsConnecting();
            choice.disconnect = server->IsConnected();
        }
        choice.remove = !server->IsConnecting();
    } else if (image == 9) {
        choice.menu = kGroupMenu;
    } else if (image == 10) {
        choice.menu = kLayoutMenu;
    }
    return choice;
}

QMenu* CMatrixPanel::BuildMenu(const MenuChoice& choice, QWidget* parent) const
{
    // Menu 0, the default of MenuChoice, means that the item offers nothing; callers must expect
    // null.
    if (!choice.menu)
        return nullptr;
    auto* menu = new QMenu(parent);
    const auto add = [&](int id, int text, bool enabled, int bitmap) {
        QAction* a = menu->addAction(StringTable::Load(text));
        // An entry whose picture cannot be loaded is still added, just without an icon.
        const QPixmap picture = vyra::Resources::Bitmap(bitmap);
        if (!picture.isNull())
            a->setIcon(QIcon(picture));
        // The command ID travels as the action's data, which mousePressEvent reads back and emits
        // through MenuCommand.
        a->setData(id);
        a->setEnabled(enabled);
    };
    if (choice.menu == kServerMenu) {
        add(kCmdConnect, 146, choice.connect, 656);
        add(kCmdDisconnect, 304, choice.disconnect, 655);
        add(kCmdDelete, 117, choice.remove, 394);
    } else if (choice.menu == kGroupMenu) {
        add(kCmdAddLayout, 347, true, 404);
        // Rename and delete are shown for a group but are always disabled.
        add(kCmdRenameGroup, 359, false, 392);
        add(kCmdDeleteGroup, 356, false, 394);
    } else {
        add(kCmdRenameLayout, 359, true, 392);
        add(kCmdDeleteLayout, 358, true, 394);
    }
    return menu;
}

void CMatrixPanel::mousePressEvent(QMouseEvent* event)
{
    // A right press with a current item is not passed to the base class, so it does not move the
    // selection. Without a current item it is handled like any other press and no menu opens.
    if (event->button() != Qt::RightButton || !currentItem()) {
        QTreeWidget::mousePressEvent(event);
        return;
    }
    QTreeWidgetItem* hit = itemAt(event->position().toPoint());
    // A press on empty space or on the root opens no menu, even when the selected item has one.
    if (!hit || hit == Root())
        return;
    // The menu follows the selected item, not the one under the pointer.
    std::unique_ptr<QMenu> menu(BuildMenu(MenuFor(currentItem()), this));
    if (!menu)
        return;
    // The menu's loop runs events: the tree may be gone when it ends (the menu with it).
    const QPointer<CMatrixPanel> self(this);
    // The chosen action belongs to the menu, so the menu is watched separately and the action's
    // data is read only while the menu exists. A menu closed without a choice gives a null action.
    QPointer<QMenu> open(menu.get());
    QAction* chosen = menu->exec(event->globalPosition().toPoint());
    if (!self) {
        (void)menu.release(); // deleted with the tree, its parent
        return;
    }
    if (chosen && open)
        emit MenuCommand(chosen->data().toInt());
}

void CMatrixPanel::contextMenuEvent(QContextMenuEvent* event)
{
    event->accept(); // only the right button's own handling opens a menu
}

// All refusals come before the first change, so a refused edit leaves the item, its record and the
// configuration as they were. An accepted one changes the item's text and then whatever its kind
// needs.
bool CMatrixPanel::EndLabelEdit(QTreeWidgetItem* item, const QString& text)
{
    CMatrixItemInfo* info = Info(item);
    CMatrixDeviceList* servers = m_host ? m_host->WallServers() : nullptr;
    if (!item || !info || !servers)
        return false;
    if (info->kind == CMatrixItemInfo::Group || info->kind == CMatrixItemInfo::Camera)
        return false;
    // A longer text is cut, not refused: of 25 characters the first 20 remain, and the checks
    // below see the cut name.
    const QString name = text.left(kMaxLabel);
    // This test covers monitor and layout names too, not only those of servers.
    if (name.isEmpty() || servers->IsNameTaken(info->serverId, name))
        return false;
    CMatrixInfo* server = ServerOf(info);
    // Monitors are found by their names: one may not take another monitor's name.
    if (info->kind == CMatrixItemInfo::Monitor && server) {
        for (const WALL_MONITOR_INFO& m : server->GetConfig().Monitors()) {
            // Comparing the GUID lets a monitor keep its own name; only a different monitor with
            // that name refuses the edit.
            if (m.GUID != info->monitorGuid && m.Name == name)
                return false;
        }
    }
    item->setText(0, name);
    m_lastText = name;
    IWallHost& h = *m_host;
    switch (info->kind) {
    case CMatrixItemInfo::Server:
        info->serverName = name;
        servers->Rename(info->serverId, name);
        h.SaveMatrixSettings(); // a rename is kept at once
        break;
    case CMatrixItemInfo::Monitor: {
        // An unchanged name counts as accepted, but nothing is refilled or sent.
        if (name == info->monitorName)
            break;
        // A copy, so the host calls below do not depend on the item's record.
        const QString guid = info->monitorGuid;
        // The iterator starts at the monitor and visits its branch depth first, then runs on into
        // the items after it. Climbing from each item tells whether it is still below the monitor;
        // as the branch is visited in one stretch, the first item outside it ends the loop. The
        // monitor's own record is updated in the first pass.
        QTreeWidgetItemIterator it(item);
        for (; *it; ++it) {
            CMatrixItemInfo* below = Info(*it);
            QTreeWidgetItem* up = *it;
            while (up && up != item)
                up = up->parent();
            if (!up)
                break; // left the monitor's branch
            if (below)
                below->monitorName = name;
        }
        // Without a live server only the tree's records take the new name.
        if (!server)
            break;
        // The configuration is renamed first, then the combo is refilled, and only then is the new
        // name selected in it. The sequence flag, 1 or 0 from the check box, goes out before the
        // name.
        server->GetConfig().RenameMonitor(guid, name);
        h.FillMonitorCombo(server);
        h.SelectMonitorInCombo(server, name);
        h.SetIdentifyCaption(name);
        h.SendMonitorSequenceFlag(server, h.GetSequenceCheck() ? 1 : 0);
        h.SendMonitorName(server, guid, name);
        break;
    }
    case CMatrixItemInfo::Layout:
        if (name == info->groupName)
            break;
        // For a layout, groupName and groupId hold the layout's own name and ID; monitorGuid tells
        // under which monitor the configuration has to rename it.
        info->groupName = name;
        if (server) {
            server->GetConfig().RenameLayout(info->monitorGuid, info->groupId, name);
            h.FillWallSequenceCombo(server);
        }
        break;
    default:
        break;
    }
    return true;
}
