#pragma once

#include "emap/EMapGeometry.h"
#include "emap/EMapItem.h"
#include "events/AlarmMapCanvas.h"
#include "platform/core/CriticalSection.h"
#include "platform/ui/WindowTimers.h"

#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <array>
#include <map>
#include <memory>
#include <vector>

class QMenu;
class QToolButton;
class QPropertyAnimation;
class CSiteInfo;

namespace vyra {

// A picture-map view (the map canvas) as the document drives it. The canvas registers itself
// with the document while it exists. UI thread only.
class IEMapView {
public:
    virtual ~IEMapView() = default;
    // Timers 0, 1 and 2 of the canvas.
    virtual void KillTimers() = 0;
    virtual void StartTimers(int ms) = 0;
    // Empties the alarm pop-up map and the event-mark map.
    virtual void ClearAlarmMaps() = 0;
    // Closes every open camera pop-up (each leaves the view's list).
    virtual void CloseAllPopups() = 0;
    // Loads the store's active map: an empty canvas for "EMAP_ROOT".
    virtual void LoadActiveMap() = 0;
    virtual void SelectItem(const QString& siteID) = 0;
    // 1 when the site has no icon.
    virtual int GetItemStyle(const QString& siteID) const = 0;
    virtual void RemoveItem(const QString& siteID) = 0;
    virtual void SetItemRotate(const QString& siteID, int rotate) = 0;
    virtual void SetItemStyle(const QString& siteID, int style) = 0;
    // Invalidate, erase and update at once.
    virtual void RedrawNow() = 0;
};

class IEMapUiHost;
class WallClock;
class CEmapCamViewDlg;

// Guards the alarm pop-up map and the event-mark map of every canvas.
extern CriticalSection g_emapAlarmLock;

// The pictures of the canvas: per style (1..6) its Normal, Active and MouseOver images and
// their half size, and the four alert pictures. Read from "Styles/IPCam" beside the program,
// the built-in copies otherwise. A missing picture is null: nothing is drawn for it, and a
// style without its Normal picture has half size (0, 0), so its icons cannot be hit.
struct EMapIconImages {
    struct Style {
        QImage normal, active, mouseOver;
        int halfWidth = 0;
        int halfHeight = 0;
    };
    std::array<Style, 6> styles;
    QImage alert, alert2, alertSel, alert2Sel;
    int alarmHalfWidth = 0;
    int alarmHalfHeight = 0;
    static const EMapIconImages& Get();
};

// The picture-map canvas (view kind 2): the active picture map scaled into the view with one
// icon per placed camera. Paints through a back buffer; the visible part of the picture is
// scaled from the source at every paint, so no zoomed copy of the picture is ever made. The
// mouse selects, pans, drags icons and zooms; a right click opens the icon menu; cameras are
// dropped in the device-key format from this process. Alarms recorded by the event engine
// make icons blink and open camera pop-ups on the canvas's timers 0 to 2.
class CEMapView : public QWidget, public IEMapView, public IAlarmMapCanvas, public WindowTimers {
    Q_OBJECT
public:
    explicit CEMapView(IEMapUiHost* host, QWidget* parent = nullptr);
    ~CEMapView() override;

    // Tests set the time of day by hand; the system's otherwise.
    void SetWallClock(WallClock* clock);
    WallClock& Wall() const { return *m_wall; }

    // ---- IEMapView
    void KillTimers() override;
    void StartTimers(int ms) override;
    void ClearAlarmMaps() override;
    void CloseAllPopups() override;
    void LoadActiveMap() override;
    void SelectItem(const QString& siteID) override;
    int GetItemStyle(const QString& siteID) const override;
    void RemoveItem(const QString& siteID) override;
    void SetItemRotate(const QString& siteID, int rotate) override;
    void SetItemStyle(const QString& siteID, int style) override;
    void RedrawNow() override;

    // ---- IAlarmMapCanvas
    int GetItemCount() const override { return int(m_items.size()); }
    bool GetItemID(int index, QString& id) const override;
    void RecordAlarm(const QString& key, int index) override;

    bool IsItemMouseOver(int index) const;
    void SetAutoClearAlarm(bool on) { m_bAutoClearAlarm = on; }
    bool AutoClearAlarm() const { return m_bAutoClearAlarm; }

    // ---- geometry and content (tests and the benchmark read them)
    const CEMapGeometry& Geometry() const { return m_geometry; }
    const std::vector<CEMapItem>& Items() const { return m_items; }
    const QString& SelectedSiteID() const { return m_selectedSiteID; }
    int MouseMode() const { return m_nMouseMode; }
    bool HasPicture() const { return !m_picture.isNull(); }
    void ShowRootPicture();
    bool SetZoom(double factor);
    void FitToWindow(int cx, int cy);
    // The wheel: a positive delta zooms by 1.25, a negative one by 0.75.
    void Wheel(int delta);
    // Draws the whole canvas into the painter (margins, picture, icons in order, info boxes).
    void Render(QPainter& painter);
    void GetIconHalfSize(int style, int& halfWidth, int& halfHeight) const;

    // ---- interaction (the events call these; tests too)
    void LeftDown(QPoint at);
    void LeftUp();
    void MoveTo(QPoint at);
    void DoubleClick(QPoint at);
    // The icon menu for a style (the caller owns it); its actions carry their command ids.
    QMenu* MakeItemMenu(int style, QWidget* parent);
    void OnCommand(int id);
    void DeleteKey();
    // A device key dropped at a view point; false when refused.
    bool DropKey(const QString& key, QPoint at);
    bool AddSiteAt(const QString& key, int x, int y);
    // The parent-map button is shown (slid in) or hidden.
    bool ParentButtonShown() const { return m_bParentButtonIn; }

    // ---- pop-ups and alarms
    void PopupCameraView(const QString& key);
    void ForgetPopup(const QString& key);
    void ResizePopupViewer(const QString& key);
    int PopupCount() const { return int(m_popups.size()); }
    std::vector<QString> PopupKeys() const { return m_popupKeys; }
    CEmapCamViewDlg* Popup(const QString& key) const;
    void OnTimer(int id) override;
    void RegisterSiteAlarm(const QString& siteID, bool reload);
    void RegisterMapDispatch();
    bool PopupOnAlarm(const QString& key, int index);
    bool MarkItemAlarm(const QString& key, int index);
    size_t PendingAlarmPopups() const;
    size_t PendingEventMarks() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    enum class PopupWay { DoubleClick, Call, Alarm };
    void LoadActiveMapPicture();
    void TellPictureNotShown(const QString& mapID, const QString& file);
    void RebuildItems(bool keepAlarms);
    void DrawItems(QPainter& painter);
    void DrawInfoBox(QPainter& painter, const CEMapItem& item);
    QRect ItemRect(const CEMapItem& item, bool alarmHalf) const;
    bool ActiveMap(class CEMapInfo*& map) const;
    void RightDown(QPoint at, QPoint global);
    void SlideParentButton(bool in);
    bool OpenPopup(const CEMapItem& item, PopupWay way, const QString& osdName);
    QString OsdNameOf(CSiteInfo* camera) const;
    // The icon a queued alarm entry names: index while it still shows key, else the first icon
    // of key (icons deleted since the entry was queued shift the indices); -1 when key has none.
    int AlarmedIndex(const QString& key, int index) const;

    IEMapUiHost* m_host;
    WallClock* m_wall;
    CEMapGeometry m_geometry;
    QImage m_picture;
    QImage m_backBuffer;
    std::vector<CEMapItem> m_items;
    QString m_selectedSiteID;
    int m_nMouseMode = 0;
    QPoint m_lastPoint;
    bool m_bAutoClearAlarm = false;
    int m_nPendingKinds = 0;
    std::map<QString, int> m_alarmPopups; // g_emapAlarmLock
    std::map<QString, int> m_eventMarks; // g_emapAlarmLock
    std::map<QString, CEMapItem> m_alarmedItems;
    // Shared by every canvas (one is made each time the map view is shown); UI thread only.
    // Event types the canvases stored; the next map load removes them from the store.
    static std::vector<QString> s_eventTypeGuids;
    // The map and picture file the operator was last told cannot be shown.
    static QString s_unshownPicture;
    std::vector<QString> m_popupKeys;
    std::vector<std::unique_ptr<CEmapCamViewDlg>> m_popups;
    QToolButton* m_parentButton = nullptr;
    QPropertyAnimation* m_parentSlide = nullptr;
    bool m_bParentButtonIn = false;
};

} // namespace vyra
