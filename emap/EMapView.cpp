// The picture-map canvas: loading the active map, the geometry and the drawing.
#include "emap/EMapView.h"

#include "devices/DeviceManager.h"
#include "devices/NVSInfo.h"
#include "devices/SiteInfo.h"
#include "emap/EMapInfo.h"
#include "emap/EMapManager.h"
#include "emap/EMapUiHost.h"
#include "emap/EmapCamViewDlg.h"
#include "events/EventConfig.h"
#include "platform/core/WallClock.h"
#include "platform/ui/DragFormats.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Resources.h"
#include "platform/ui/StringTable.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPainter>
#include <QPropertyAnimation>
#include <QTimer>
#include <QToolButton>

namespace vyra {

// Draws one map's picture with its camera icons, from a list of items in zoomed coordinates copied
// out of the map store. A load empties the items and the global event stores, reads the picture,
// sets the geometry, rebuilds the items and then registers their alarms; the order matters because
// item positions come from the geometry. A zoom or refit changes the geometry and therefore
// rebuilds the items. Painting goes through a back buffer and also updates state, since it can end
// an alarm or switch a camera's blink flag.
CriticalSection g_emapAlarmLock;

namespace {

// The order is fixed by the style numbers: style n uses entry n - 1, so 1 is Box and 6 is Fisheye.
const char* const kStyleNames[6] = { "Box", "Dome", "Cute", "PTZ", "Bullet", "Fisheye" };

// "Styles/IPCam/<name>.png" beside the program; the built-in copy when that is missing.
QImage LoadStyleImage(const QString& name)
{
    const QString file = QStringLiteral("Styles/IPCam/") + name + QStringLiteral(".png");
    QImage image(QCoreApplication::applicationDirPath() + QLatin1Char('/') + file);
    if (image.isNull())
        image = QImage(QStringLiteral(":/styles/IPCam/") + name + QStringLiteral(".png"));
    // Premultiplied ARGB is a format QPainter blends without converting the picture at each draw.
    return image.isNull() ? image : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

void HalfSize(const QImage& image, int& hw, int& hh)
{
    // Halves are rounded up, so an odd size is not cut: a width of 33 gives 16 + 1 = 17. A missing
    // picture gives 0.
    hw = image.isNull() ? 0 : image.width() / 2 + image.width() % 2;
    hh = image.isNull() ? 0 : image.height() / 2 + image.height() % 2;
}

} // namespace

const EMapIconImages& EMapIconImages::Get()
{
    // Built on the first call and shared by all canvases afterwards; the language makes this
    // initialization run once even with concurrent callers.
    static const EMapIconImages images = [] {
        EMapIconImages all;
        for (int i = 0; i < 6; ++i) {
            const QString name = QString::fromLatin1(kStyleNames[i]);
            all.styles[i].active = LoadStyleImage(name + QStringLiteral("_Active"));
            all.styles[i].mouseOver = LoadStyleImage(name + QStringLiteral("_MouseOver"));
            all.styles[i].normal = LoadStyleImage(name + QStringLiteral("_Normal"));
            // Only the normal picture is measured. The active and mouse-over pictures are drawn
            // into the same rectangle, so an icon keeps its size when its state changes.
            HalfSize(all.styles[i].normal, all.styles[i].halfWidth, all.styles[i].halfHeight);
        }
        all.alert = LoadStyleImage(QStringLiteral("Alert"));
        all.alert2 = LoadStyleImage(QStringLiteral("Alert2"));
        all.alertSel = LoadStyleImage(QStringLiteral("Alert_Sel"));
        all.alert2Sel = LoadStyleImage(QStringLiteral("Alert2_Sel"));
        // The other three alert pictures are stretched to the size taken from this one.
        HalfSize(all.alert, all.alarmHalfWidth, all.alarmHalfHeight);
        return all;
    }();
    return images;
}

CEMapView::CEMapView(IEMapUiHost* host, QWidget* parent)
    : QWidget(parent)
    , m_host(host)
    , m_wall(&SystemWallClock())
{
    setObjectName(QStringLiteral("EMapView"));
    setProperty("vyraDocumentView", true);
    // Qt no longer clears the background, so each paint has to cover the whole widget; Render does
    // so with its white fill.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Without tracking, Qt sends move events only while a button is held, and hovering over an
    // icon would go unnoticed.
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
    setAcceptDrops(true);
    m_parentButton = new QToolButton(this);
    m_parentButton->setObjectName(QStringLiteral("405"));
    m_parentButton->setIcon(QIcon(Resources::Bitmap(558)));
    m_parentButton->setIconSize(QSize(50, 50));
    m_parentButton->setAutoRaise(true);
    // At x = -51 and 50 wide, the button starts entirely outside the left edge, ready to slide in.
    m_parentButton->setGeometry(-51, 0, 50, 50);
    m_parentButton->hide();
    connect(m_parentButton, &QToolButton::clicked, this, [this] { OnCommand(405); });
    m_parentSlide = new QPropertyAnimation(m_parentButton, "pos", this);
    m_parentSlide->setDuration(300);
    // The signal comes at the end of a slide in either direction; the button is hidden only after
    // it has slid out.
    connect(m_parentSlide, &QPropertyAnimation::finished, this, [this] {
        if (!m_bParentButtonIn)
            m_parentButton->hide();
    });
    // Loads the icon files now, so the first paint does not have to wait for the disk.
    EMapIconImages::Get();
    RegisterAlarmMapCanvas(this);
    if (m_host)
        m_host->AddEMapView(this);
}

CEMapView::~CEMapView()
{
    // The canvas leaves both places it was registered with before its members go, so neither is
    // left with a pointer to a destroyed canvas.
    UnregisterAlarmMapCanvas(this);
    if (m_host)
        m_host->RemoveEMapView(this);
    KillAllTimers();
    // Each viewer is unbound while its window still exists, because the window pointer is what
    // identifies the binding. Only then does clearing the list release the windows.
    for (auto& popup : m_popups) {
        popup->hide();
        if (m_host)
            m_host->UnbindPopupViewer(popup->Key(), popup.get());
    }
    m_popups.clear();
}

void CEMapView::SetWallClock(WallClock* clock)
{
    // Null goes back to the system clock, so m_wall can be used without a test.
    m_wall = clock ? clock : &SystemWallClock();
}

// True only with a non-null map, so callers need no second check. No host or no store counts as no
// active map.
bool CEMapView::ActiveMap(CEMapInfo*& map) const
{
    map = nullptr;
    CEMapManager* store = m_host ? m_host->MapStore() : nullptr;
    return store && store->GetActiveMap(map) && map;
}

// ---------------------------------------------------------------------------------------------
// The document's operations

void CEMapView::KillTimers()
{
    for (int id : { 0, 1, 2 })
        KillTimer(id);
}

void CEMapView::StartTimers(int ms)
{
    for (int id : { 0, 1, 2 })
        SetTimer(id, ms);
}

void CEMapView::ClearAlarmMaps()
{
    // Both containers are emptied under one hold of the lock, so another holder never finds one
    // cleared and the other still filled.
    CsLock lock(g_emapAlarmLock);
    m_alarmPopups.clear();
    m_eventMarks.clear();
}

void CEMapView::CloseAllPopups()
{
    while (!m_popups.empty()) {
        // The key is copied first because OnClose may take the pop-up out of the list. If the same
        // key is still in front afterwards, it is removed here; otherwise the loop would never
        // end.
        const QString key = m_popups.front()->Key();
        m_popups.front()->OnClose();
        if (!m_popups.empty() && m_popups.front()->Key() == key)
            ForgetPopup(key); // it was closing already: it leaves the list all the same
    }
}

std::vector<QString> CEMapView::s_eventTypeGuids;
QString CEMapView::s_unshownPicture;

void CEMapView::LoadActiveMap()
{
    update(); // whatever is loaded below (or nothing) is what the canvas shows next
    // Emptied before anything can fail, so no icon of the previous map remains when the new one
    // has no picture.
    m_items.clear();
    {
        // The global event stores are emptied under their lock. The event types are the exception:
        // only those listed in s_eventTypeGuids are erased, and entries from elsewhere stay.
        CsLock lock(g_eventConfigLock);
        g_eventAlarms.clear();
        g_eventProfiles.clear();
        g_eventDispatches.clear();
        // The event types the map canvases stored before are replaced by the new ones.
        for (const QString& guid : s_eventTypeGuids)
            g_eventTypes.erase(guid);
    }
    s_eventTypeGuids.clear();
    m_alarmedItems.clear();
    LoadActiveMapPicture();
    // The store was emptied above: whatever the picture did, the list dispatch is registered
    // again, or no event would reach the event panel, the trees or the map.
    RegisterMapDispatch();
}

void CEMapView::LoadActiveMapPicture()
{
    CEMapManager* store = m_host ? m_host->MapStore() : nullptr;
    if (!store)
        return;
    // The root is settled before GetActiveMap is asked, as it has its own built-in picture and
    // shows no sites.
    if (store->GetActiveMapID() == QLatin1String("EMAP_ROOT")) {
        s_unshownPicture.clear();
        ShowRootPicture();
        return;
    }
    CEMapInfo* map = nullptr;
    if (!store->GetActiveMap(map) || !map)
        return; // the pictures shown before stay
    const QString file = map->GetFileName();
    if (!file.isEmpty() && QFileInfo::exists(file))
        m_picture = QImage(file);
    else
        m_picture = QImage();
    if (m_picture.isNull()) {
        // Without a picture the geometry is reset too, so later drawing does not work with the
        // measures of the previous map.
        m_geometry.Clear();
        TellPictureNotShown(map->GetID(), file);
        return;
    }
    s_unshownPicture.clear();
    // The geometry must know the new picture before RebuildItems runs, because ToZoomedCoord turns
    // the stored positions into item positions.
    m_geometry.Load(m_picture.width(), m_picture.height(), width(), height());
    RebuildItems(false);
    // Runs over the rebuilt items rather than the store, so a site whose position could not be
    // read is not registered.
    for (const CEMapItem& item : m_items)
        RegisterSiteAlarm(item.ID, false);
}

void CEMapView::TellPictureNotShown(const QString& mapID, const QString& file)
{
    // Maps are loaded again on every tab change and device change: the operator hears of a
    // picture once, until a picture is shown again.
    const QString what = mapID + QLatin1Char('\n') + file;
    if (s_unshownPicture == what)
        return;
    // Not from inside the load: the box's wait would run the timers the reload has stopped.
    // A canvas deleted first (the view is made anew) leaves the telling to the next one.
    QTimer::singleShot(0, this, [this, mapID, what] {
        // Everything is asked again when the timer fires: by then another map may be active, the
        // picture may have loaded, or an earlier queued call may already have told the operator.
        CEMapManager* store = m_host ? m_host->MapStore() : nullptr;
        CEMapInfo* map = nullptr;
        if (s_unshownPicture == what || !store || store->GetActiveMapID() != mapID
            || !store->GetActiveMap(map) || !map || HasPicture())
            return;
        // Recorded before the box opens, since other queued calls can run while it waits and would
        // open a second one.
        s_unshownPicture = what;
        QString text = StringTable::Load(9404);
        text.replace(QStringLiteral("%1"), map->GetName());
        MessageBox::Show(this, text, MB_OK | MB_ICONWARNING);
    });
}

void CEMapView::ShowRootPicture()
{
    m_items.clear();
    m_picture = Resources::Image(412).convertToFormat(QImage::Format_RGB32);
    // Converting a null image gives a null image, so one test after the conversion covers a
    // resource that did not load.
    if (m_picture.isNull()) {
        m_geometry.Clear();
        return;
    }
    m_geometry.LoadFitted(m_picture.width(), m_picture.height(), width(), height());
}

void CEMapView::RebuildItems(bool keepAlarms)
{
    // The new items start with neither hover nor Selected set. The chosen camera still looks
    // highlighted, because DrawItems also compares each ID with m_selectedSiteID.
    m_items.clear();
    CEMapInfo* map = nullptr;
    if (!ActiveMap(map))
        return;
    CEMapManager* store = m_host->MapStore();
    if (store->GetActiveMapID() == QLatin1String("EMAP_ROOT"))
        return;
    for (int i = 0; i < map->GetSiteCount(); ++i) {
        QString id;
        double x = 0;
        double y = 0;
        int rotate = 0;
        int style = 1;
        // A site without a readable ID or position is skipped, so an item's index can differ from
        // its index in the map.
        if (!map->GetSiteID(i, id) || !map->GetSitePosition(id, x, y, rotate, style))
            continue;
        CEMapItem item;
        item.ID = id;
        item.X = m_geometry.ToZoomedCoord(x);
        item.Y = m_geometry.ToZoomedCoord(y);
        item.Rotate = rotate;
        item.IPCamStyle = style;
        if (keepAlarms) {
            // The alarm and its start time come back from m_alarmedItems, so the alarm's timing
            // goes on from its original start after a zoom.
            auto it = m_alarmedItems.find(id);
            if (it != m_alarmedItems.end()) {
                item.Alarm = it->second.Alarm;
                item.AlarmStart = it->second.AlarmStart;
            }
        }
        m_items.push_back(item);
    }
}

bool CEMapView::SetZoom(double factor)
{
    // False means nothing changed: there is no picture or the geometry refused the factor, and the
    // items keep their positions.
    if (m_picture.isNull() || !m_geometry.SetZoom(factor))
        return false;
    RebuildItems(true);
    return true;
}

void CEMapView::FitToWindow(int cx, int cy)
{
    if (m_geometry.FitToWindow(cx, cy))
        RebuildItems(false); // a refit drops the running alarms
}

void CEMapView::Wheel(int delta)
{
    // A delta of 0 has to leave here, as the choice below would treat it as a zoom out.
    if (delta == 0)
        return;
    SetZoom(delta > 0 ? 1.25 : 0.75);
    // The geometry is checked against the window after each step; when that leads to a refit, the
    // items are built a second time, without alarms.
    FitToWindow(width(), height());
    update();
}

void CEMapView::SelectItem(const QString& siteID)
{
    for (CEMapItem& item : m_items) {
        // Assigned to each item, so selecting one deselects the rest. An ID that is not on the
        // canvas clears these flags but leaves m_selectedSiteID and the mouse mode alone.
        item.Selected = item.ID == siteID;
        if (item.Selected) {
            m_nMouseMode = 0;
            m_selectedSiteID = siteID;
        }
    }
}

int CEMapView::GetItemStyle(const QString& siteID) const
{
    for (const CEMapItem& item : m_items)
        if (item.ID == siteID)
            return item.IPCamStyle;
    // An unknown site gets 1, the same default a new site has.
    return 1;
}

void CEMapView::RemoveItem(const QString& siteID)
{
    // Removes the icon from the canvas only; the map store is not touched, so a rebuild brings
    // back a site that is still stored there.
    std::erase_if(m_items, [&](const CEMapItem& item) { return item.ID == siteID; });
}

void CEMapView::SetItemRotate(const QString& siteID, int rotate)
{
    for (CEMapItem& item : m_items)
        if (item.ID == siteID) {
            // Changes the canvas's copy alone and asks for no repaint; the caller sees to the
            // stored value and the redraw.
            item.Rotate = rotate;
            return;
        }
}

void CEMapView::SetItemStyle(const QString& siteID, int style)
{
    for (CEMapItem& item : m_items)
        if (item.ID == siteID) {
            item.IPCamStyle = style;
            return;
        }
}

void CEMapView::RedrawNow()
{
    // Queues a paint for the event loop, so several calls in a row can end in a single paint.
    update();
}

bool CEMapView::GetItemID(int index, QString& id) const
{
    if (index < 0 || index >= GetItemCount())
        return false;
    id = m_items[index].ID;
    return true;
}

bool CEMapView::IsItemMouseOver(int index) const
{
    return index >= 0 && index < GetItemCount() && m_items[index].MouseOver;
}

void CEMapView::GetIconHalfSize(int style, int& halfWidth, int& halfHeight) const
{
    halfWidth = halfHeight = 0;
    // Styles count from 1 and the array from 0. A number outside 1 to 6 gives a size of 0 by 0
    // instead of reading past the array.
    if (style < 1 || style > 6)
        return;
    const auto& s = EMapIconImages::Get().styles[style - 1];
    halfWidth = s.halfWidth;
    halfHeight = s.halfHeight;
}

QRect CEMapView::ItemRect(const CEMapItem& item, bool alarmHalf) const
{
    int hw = 0;
    int hh = 0;
    // Alert pictures have one common size, so the camera's style matters only when its own picture
    // is drawn.
    if (alarmHalf) {
        hw = EMapIconImages::Get().alarmHalfWidth;
        hh = EMapIconImages::Get().alarmHalfHeight;
    } else {
        GetIconHalfSize(item.IPCamStyle, hw, hh);
    }
    return m_geometry.IconRect(item.X, item.Y, hw, hh);
}

// ---------------------------------------------------------------------------------------------
// Drawing

void CEMapView::paintEvent(QPaintEvent*)
{
    const qreal dpr = devicePixelRatioF();
    // The buffer is measured in device pixels: a 400 by 300 widget at a ratio of 2 needs 800 by
    // 600. It is allocated again only when that size changes.
    const QSize size = this->size() * dpr;
    if (m_backBuffer.size() != size)
        m_backBuffer = QImage(size, QImage::Format_RGB32);
    // With the ratio set, the painter works in the widget's logical coordinates although the
    // buffer holds more pixels.
    m_backBuffer.setDevicePixelRatio(dpr);
    {
        // The inner block ends this painter before the buffer is drawn onto the widget.
        QPainter buffer(&m_backBuffer);
        Render(buffer);
    }
    QPainter p(this);
    p.drawImage(0, 0, m_backBuffer);
}

void CEMapView::Render(QPainter& painter)
{
    const QRect area = m_geometry.Area();
    painter.fillRect(rect(), Qt::white); // the margins around the picture area
    if (m_picture.isNull() || area.isEmpty())
        return;
    // Smoothing is used only when the picture is shrunk; at full size or enlarged, its pixels keep
    // their hard edges.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, m_geometry.Scale() < 1.0);
    // Only the visible part is scaled, straight from the source picture.
    painter.drawImage(QRectF(area), m_picture, m_geometry.SourceRect());
    DrawItems(painter); // icons are pushed inside the area; info boxes may reach the margins
}

void CEMapView::DrawItems(QPainter& painter)
{
    const EMapIconImages& images = EMapIconImages::Get();
    CDeviceManager* devices = m_host ? m_host->Devices() : nullptr;
    // One reading of the clock serves the whole paint, so blinking icons are all judged at the
    // same moment.
    const int64_t now = m_wall->NowMs();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    for (CEMapItem& item : m_items) {
        if (!m_geometry.IsVisible(item.X, item.Y))
            continue;
        // Held while read: an NVR's reconnect may rebuild its channels meanwhile.
        const std::shared_ptr<CSiteInfo> camera
            = devices ? devices->FindChannelShared(item.ID) : nullptr;
        const bool found = camera != nullptr;
        const bool highlighted = item.MouseOver || item.Selected || item.ID == m_selectedSiteID;
        // A camera the account may not use shows where it stands only: no alarm an earlier user
        // saw, and its acknowledgement is left to those who may.
        const bool denied = found && !m_host->IsDeviceAllowed(item.ID);
        CEMapItem plain;
        plain.IPCamStyle = item.IPCamStyle;
        plain.MouseOver = item.MouseOver;
        const EMapIconChoice choice = denied
            ? ChooseIconImage(plain, false, false, false, highlighted, now)
            : ChooseIconImage(
                item, m_bAutoClearAlarm, found, found && camera->GetIconBlink(), highlighted, now);
        // The choice has three outcomes: a negative value leaves the camera's blink flag alone, 1
        // sets it and 0 or above 1 clears it.
        if (found && !denied && choice.setIconBlink >= 0)
            camera->SetIconBlink(choice.setIconBlink == 1);
        if (choice.endAlarm)
            item.Alarm = false;
        const QRect r = ItemRect(item, choice.alarmHalfSize);
        const QImage* picture = nullptr;
        bool styled = false;
        // A style outside 1 to 6 leaves this null, and the icon is then skipped below.
        const EMapIconImages::Style* style = item.IPCamStyle >= 1 && item.IPCamStyle <= 6
            ? &images.styles[item.IPCamStyle - 1]
            : nullptr;
        switch (choice.image) {
        case EMapIconImage::None:
            break;
        case EMapIconImage::Alert:
            picture = &images.alert;
            break;
        case EMapIconImage::Alert2:
            picture = &images.alert2;
            break;
        case EMapIconImage::AlertSel:
            picture = &images.alertSel;
            break;
        case EMapIconImage::Alert2Sel:
            picture = &images.alert2Sel;
            break;
        case EMapIconImage::StyleNormal:
            picture = style ? &style->normal : nullptr;
            styled = true;
            break;
        case EMapIconImage::StyleActive:
            picture = style ? &style->active : nullptr;
            styled = true;
            break;
        case EMapIconImage::StyleMouseOver:
            picture = style ? &style->mouseOver : nullptr;
            styled = true;
            break;
        }
        if (!picture || picture->isNull() || r.isEmpty())
            continue;
        // Alert pictures are stretched upright into the rectangle; only style pictures turn with
        // the camera.
        if (!styled) {
            painter.drawImage(r, *picture);
            continue;
        }
        // The image's corners onto the turned, pushed-in parallelogram.
        const auto c = m_geometry.IconCorners(r, EMapIconAngle(item.IPCamStyle, item.Rotate));
        const double iw = picture->width();
        const double ih = picture->height();
        // Maps the picture's origin to c[0], its right edge to c[1] and its lower edge to c[2].
        // For a 32 by 32 icon with corners (132,50), (132,82) and (100,50), the terms are 0, 1,
        // -1, 0, 132, 50: pixel (32,0) lands on (132,82), a quarter turn.
        const QTransform t((c[1].x() - c[0].x()) / iw, (c[1].y() - c[0].y()) / iw,
            (c[2].x() - c[0].x()) / ih, (c[2].y() - c[0].y()) / ih, c[0].x(), c[0].y());
        painter.save();
        // True multiplies onto the painter's current transform instead of replacing it; save and
        // restore keep the turn from reaching the next icon.
        painter.setTransform(t, true);
        painter.drawImage(QPointF(0, 0), *picture);
        painter.restore();
    }
    // A second pass, so that no icon later in the list is drawn over an info box.
    for (const CEMapItem& item : m_items)
        if (item.MouseOver)
            DrawInfoBox(painter, item);
}

void CEMapView::DrawInfoBox(QPainter& painter, const CEMapItem& hovered)
{
    CDeviceManager* devices = m_host ? m_host->Devices() : nullptr;
    // A camera the account may not use shows nothing of itself, asked at each paint: the user
    // may have changed while the mouse rested on it.
    if (!m_host || !m_host->HasDocument() || !m_host->IsDeviceAllowed(hovered.ID))
        return;
    // The first hovered item in list order sets the position of the box; the text comes from the
    // item passed in.
    const CEMapItem* anchorItem = nullptr;
    for (const CEMapItem& item : m_items)
        if (item.MouseOver) {
            anchorItem = &item;
            break;
        }
    if (!anchorItem)
        return;
    // Measured by the style picture even during an alarm, so the box does not jump when the icon
    // switches to an alert picture.
    const QRect anchor = ItemRect(*anchorItem, false);
    QStringList lines;
    auto line = [](int caption, const QString& value) {
        return StringTable::Load(caption) + QStringLiteral(" = ") + value;
    };
    if (const std::shared_ptr<CSiteInfo> camera
        = devices ? devices->FindChannelShared(hovered.ID) : nullptr) {
        // A camera without a parent device simply lacks this line, so the box has two or three
        // lines.
        if (CDevice* nvr = camera->GetParent())
            lines << line(107, nvr->GetName());
        lines << line(184, camera->GetName()) << line(108, camera->GetIP());
    } else {
        // The device manager does not know this camera, so the address stored with the site on the
        // map is shown alone.
        CEMapInfo* map = nullptr;
        if (!ActiveMap(map))
            return;
        QString siteIP;
        QString mac;
        int index = 0;
        map->GetSiteCamera(hovered.ID, siteIP, mac, index);
        lines << line(108, siteIP);
    }
    const QRect area = m_geometry.Area();
    const int anchorRight = anchor.x() + anchor.width();
    const int anchorBottom = anchor.y() + anchor.height();
    int x = anchorRight + 5;
    int y = anchorBottom + 5;
    // Moves the box to the left when the area ends too soon. In an area 800 wide, an icon from 700
    // to 732 needs 937, so x becomes 700 - 195 = 505.
    if (area.width() < anchorRight + 205)
        x = anchor.x() - 195;
    // Moves the box above the icon. With a top of 500, a height of 32 and an area 600 high, y goes
    // from 537 to 537 - 112 = 425; three lines are 60 high and end at 485, clear of the icon.
    if (area.height() < y + 80)
        y -= anchor.height() + 80;
    int w = 100;
    // The width is an estimate of 6 pixels per character with a minimum of 100: 40 characters give
    // 240.
    for (const QString& text : lines)
        w = std::max(w, int(text.size()) * 6);
    const int h = 20 * int(lines.size());
    const QRect box(x, y, w, h);
    const QColor paper(255, 255, 225);
    painter.save();
    painter.setPen(Qt::black);
    painter.setBrush(paper);
    painter.drawRoundedRect(box, 2.5, 2.5);
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(10);
    painter.setFont(font);
    const QRect inner = box.adjusted(2, 2, -2, -2);
    // The point given to drawText is the baseline. Baselines are 15 apart while the box grows by
    // 20 per line, so the third sits 46 below the top of a box 60 high.
    for (int i = 0; i < lines.size(); ++i)
        painter.drawText(QPoint(inner.x(), inner.y() + 5 + 15 * i + 9), lines[i]);
    painter.restore();
}

void CEMapView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Without a picture there is nothing to fit, and the geometry stays cleared.
    if (!m_picture.isNull())
        FitToWindow(width(), height());
    if (m_bParentButtonIn)
        m_parentButton->move(1, 0);
}

} // namespace vyra
