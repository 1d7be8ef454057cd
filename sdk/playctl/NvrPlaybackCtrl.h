#pragma once

// The NVR playback control hosted by QXM-Playback, over the engine's playback connections.
// Login connects on a worker thread (site type 20; a device that refuses the type with -4 is
// asked again as type 28) and returns at once; Refresh lists the cameras of today's record
// answer. The operator checks cameras and plays them, one picture (the first checked) or up to
// four in 2 x 2, at 1x to 32x forward or backward, pauses, steps, and seeks by clicking the
// day bar (the first camera's spans); the NVR's clock shows the first picture's time.
//
// UI thread only; the worker only connects and hands the connection id over.

#include "sdk/playctl/NvrPlaybackDispatch.h"

#include <QDate>
#include <QImage>
#include <QWidget>

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class PlaybackDayBar;

struct PlaybackCamera {
    QString name;
    QString mac;
    int64_t firstStart = 0;
    int64_t lastEnd = 0;
    std::vector<std::pair<int64_t, int64_t>> spans;
    std::vector<int> types;
};

// The cameras of a day's record answer (either NVR family's form), at most 64, with their
// spans (at most 4096 in all). Empty for text that is not such an answer.
std::vector<PlaybackCamera> ParseDayCameras(const char* text, int length);

class CNvrPlaybackCtrl : public QWidget, public INvrPlaybackDispatch {
    Q_OBJECT
public:
    explicit CNvrPlaybackCtrl(QWidget* parent = nullptr);
    ~CNvrPlaybackCtrl() override;

    QVariant Invoke(int dispatchId, const QVariantList& args) override;
    QWidget* Widget() override { return this; }

    short SetLanguage(const QString& code);
    long IsBusy() const { return m_exporting.load() ? 1 : 0; } // an export runs
    void Disconnect();
    void Login(const QString& address, unsigned short port, const QString& account,
        const QString& password);
    void Refresh();

    // For the program's screenshot hook and tests.
    bool IsConnected() const { return m_connectionId >= 0; }
    int SiteType() const { return m_siteType; }
    int CameraCount() const;
    void CheckCamera(int row, bool checked);
    // Plays the checked cameras from the start of the first one's recordings, at the chosen
    // speed; while those same cameras are paused, goes on from where they paused.
    void Play();
    // Pauses, or goes on after a pause.
    void TogglePause();
    bool IsPaused() const { return m_playing && m_paused; }
    // The engine's rate level chosen in the speed list (1..6 forward, -1..-6 backward), and the
    // speed a level plays at ("4x" for level 3).
    int SpeedLevel() const;
    static QString SpeedText(int level);
    // Whether the account that started the program may export (handed over with the NVR
    // list); until told, it may not. Without it the Export button is greyed and Export refuses.
    void SetExportAllowed(bool allowed);
    bool ExportAllowed() const { return m_exportAllowed; }
    // Second family only: the checked cameras' recordings of the day, from the engine's export
    // list (each file once, however often the list names it), fetched from the NVR's host and
    // port into folder on a worker. Each file keeps the NVR's name for it (camera and time), or
    // "recording_<n>.<ext>" where that name is not usable as a file name. A name already taken
    // is never replaced: the file goes to "<name> (2).<ext>", "<name> (3).<ext>", ... instead.
    // The NVR family's player and check tools come along only with withTools. False when
    // nothing can be exported or an export runs. ExportDone fires on the UI thread with the
    // number of files written.
    bool Export(const QString& folder, bool withTools = false);
    // Why an export cannot start now, in the operator's words (an account without the right,
    // not connected, an NVR that does not export, no ticked camera with recordings); empty when
    // it can. The Export button is greyed, with this as its tooltip, for an account without
    // the right and for an NVR that does not export.
    QString ExportRefusal() const;
    int PlayingCount() const { return m_playingCount; }
    bool HasPicture() const { return !m_picture.isNull(); }
    QImage Picture() const { return m_picture; }

signals:
    void CamerasListed();
    void ExportDone(int files);
    void PictureShown();

private:
    void OnTick();
    void PullPicture();
    void FinishLogin();
    // Ends a connect in progress and joins its worker (UI thread; never waits for the network).
    void EndConnect();
    void Seek(int64_t time);
    void StopPlaying();
    QString Channel() const { return QStringLiteral("0"); }
    QString PlayingChannels() const; // "0&1&..." for the cameras played
    QImage PullOne(const QByteArray& channel, int64_t* time);
    // The export list of the checked cameras, each path once; empty when there is none.
    std::vector<QString> ExportList();
    // Fetches the paths into folder on the worker.
    bool StartExport(const std::vector<QString>& paths, const QString& folder);
    // The Export button: the question about the tools (as the client's own export asks it),
    // the folder, then the export.
    void OnExportClicked();
    void UpdateExportButton();

    int m_monitorId = -1;
    std::thread m_worker;
    std::thread m_exporter;
    std::atomic<bool> m_exporting { false };
    bool m_exportAllowed = false;
    int m_exportFailed = 0; // files of the last export that were not written
    QString m_host;
    int m_port = 0;
    std::atomic<bool> m_loginDone { false };
    std::atomic<int> m_pendingId { -1 };
    std::atomic<int> m_pendingType { 0 };
    int m_connectionId = -1;
    int m_siteType = 0;
    bool m_refreshWanted = false;
    bool m_playing = false;
    bool m_paused = false;
    bool m_rateWanted = false; // the speed changed while paused: set when play goes on
    bool m_quad = false; // the "2x2" button: up to four checked cameras play at once
    int m_playingCount = 0;
    std::vector<int> m_playingRows; // list rows of the cameras played
    int64_t m_lastPictureTime = 0;
    QImage m_pictures[4];
    int64_t m_playStart = 0;
    QDate m_day;
    std::vector<PlaybackCamera> m_cameras;
    QImage m_picture;
    QString m_languageCode;

    QListWidget* m_list = nullptr;
    QLabel* m_picturePane = nullptr;
    QLabel* m_clock = nullptr;
    QLabel* m_date = nullptr;
    QComboBox* m_speed = nullptr;
    QPushButton* m_playButton = nullptr;
    QPushButton* m_quadButton = nullptr;
    QPushButton* m_exportButton = nullptr;
    PlaybackDayBar* m_dayBar = nullptr;
    class QTimer* m_timer = nullptr;
};
