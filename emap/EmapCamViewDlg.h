#pragma once
// A camera pop-up of the picture-map canvas: a small top-level window without controls that
// shows the live video of one placed camera (a viewer without a cell bound to it). A timed
// pop-up closes itself once its age, to the nearest second, exceeds g_emapPopupDuration.
// Esc and the close box close it. UI thread only.

#include <QPointer>
#include <QString>
#include <QWidget>

#include <cstdint>

namespace vyra {

class CEMapView;
class IEMapUiHost;

class CEmapCamViewDlg : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 480;
    static constexpr int kHeight = 325;

    CEmapCamViewDlg(const QString& key, CEMapView* canvas, IEMapUiHost* host, bool timed,
        QWidget* parent = nullptr);
    ~CEmapCamViewDlg() override;

    const QString& Key() const { return m_key; }
    bool IsTimed() const { return m_bTimed; }
    int64_t OpenTimeMs() const { return m_openMs; }
    // Seconds counted by the pop-up's own timer (0 for an untimed pop-up).
    int ElapsedSeconds() const { return m_nElapsed; }
    // The 100 ms tick: closes a timed pop-up whose time is over. True when it closed.
    bool Tick();
    // Closes the pop-up: the canvas forgets it (and frees it later).
    void OnClose();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    QString m_key;
    QPointer<CEMapView> m_canvas;
    IEMapUiHost* m_host;
    bool m_bTimed;
    int64_t m_openMs;
    int m_nElapsed = 0;
    int m_timerId = 0;
    bool m_bClosing = false;
};

} // namespace vyra
