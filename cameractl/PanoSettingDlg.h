#pragma once
// The panorama settings of one live-view tile: dewarping on or off, the lens (and with it the
// kit), the camera position and the display mode, with a live preview (a temporary tile with
// cell index 999 showing the same device) whose panes the operator aims by dragging and zooms
// with the wheel. OK writes the settings into the real tile; Cancel and closing leave it as it
// was. Shown application-modal without a nested loop, so the image pump keeps drawing the
// preview, and the live view may change meanwhile (a timer, the joystick): a new grid lets go of
// every tile's drawing, and the dialog draws its preview again; once the tile it was opened for
// is gone (another tab, a layout shown), it closes as Cancel does. Every control's objectName is
// its id. UI thread only.

#include <QDialog>
#include <QPoint>
#include <QPointer>
#include <QString>

#include <functional>
#include <vector>

#include "liveview/ViewerInfo.h"
#include "liveview/ViewerManager.h"

class CPanorama;
class QCheckBox;
class QComboBox;
class QTimer;

class CPanoSettingDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kPreviewCell = CViewerManager::kPreviewCellIndex;

    // One entry of the lens list: its text and the kit and lens type it stands for.
    struct LensEntry {
        QString text;
        int kitType;
        int lensType;
    };
    static std::vector<LensEntry> LensList();

    struct Host {
        CViewerManager* viewers = nullptr;
        // The engine of a tile when the owner's engine list still holds it, else null.
        std::function<CPanorama*(CViewerInfo&)> engineOf;
        // The dialog is gone: the owner drops the preview's engine.
        std::function<void(CPanorama*)> releaseEngine;
        // The preview tile of that device is gone: the owner stops the device when no tile
        // shows it any more.
        std::function<void(const QString& deviceKey)> previewGone;
    };

    explicit CPanoSettingDlg(QWidget* parent = nullptr);
    ~CPanoSettingDlg() override;

    // Mode 1: opened by a cell; with another mode the dialog changes nothing.
    void SetViewer(Host host, int mode, int cellIndex, const QString& viewerId);
    // Makes the preview tile and fills the controls (the window's start).
    bool Open();

    QString PreviewViewerId() const { return m_strPreviewId; }
    QWidget* Preview() const { return m_preview; }
    bool PositionsChanged() const { return m_bPositionsChanged; }
    int ViewType() const { return m_nViewType; }
    int CameraPosition() const { return m_nCameraPosition; }
    int KitType() const { return m_nKitType; }
    int LensType() const { return m_nLensType; }

    // Preview mouse, in the preview's coordinates (the preview widget forwards its events).
    void PreviewPressed(const QPoint& at);
    void PreviewMoved(const QPoint& at);
    void PreviewReleased();
    void PreviewWheel(int delta);

    void accept() override;
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void OnEnable();
    void OnLens(int index);
    void OnPosition(int index);
    void OnMode(int index);
    void PushToPreview();
    CViewerInfo* PreviewTile() const;
    // The real tile, while it still shows the camera the dialog was opened for; else null.
    CViewerInfo* TileStillShown() const;
    void FollowView();
    void Finish();

    Host m_host;
    int m_nMode = 0;
    int m_nCellIndex = -1;
    QString m_strViewerId;
    QString m_strPreviewId;
    QString m_strDeviceKey; // the device both tiles show
    bool m_bEnable = false;
    int m_nLensType = 0;
    int m_nKitType = 0;
    int m_nCameraPosition = 0;
    int m_nViewType = 0;
    bool m_bPositionsChanged = false;
    std::vector<PanoDisplayType> m_displayTypes;
    QPoint m_down;
    bool m_bDragging = false;
    bool m_bFinished = false;
    QCheckBox* m_enable;
    QComboBox* m_lens;
    QComboBox* m_position;
    QComboBox* m_modeList;
    QWidget* m_preview;
    QTimer* m_follow;
};
