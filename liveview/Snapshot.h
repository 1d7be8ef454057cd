#pragma once

// Still pictures of the live view: one tile, every shown tile, or the whole view. The user-
// interface thread copies what a job needs (device key, cell, rotation, connection, channel)
// into the job; a worker thread fetches each channel's newest image from the engine, decodes it
// with a full-size decoder of its own, turns it (a dewarped tile's picture then goes through
// the tile's dewarping on the user-interface thread) and writes one file per chosen format. The
// whole-view picture is grabbed on the user-interface thread and written by the worker. The
// caller waits pumping events, then the folder is opened.

#include <QDateTime>
#include <QImage>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

class CLiveviewView;
class ILiveviewHost;

class CSnapshot {
public:
    enum Job { OneTile = 0, AllTiles = 1, View = 2 };

    // What one camera picture needs, copied on the user-interface thread.
    struct Source {
        QString deviceKey;
        int cellIndex = 0;
        int rotation = 0;
        int connectionId = -1;
        bool direct = false; // own engine connection: channel 0
        QByteArray channel; // engine channel text through an NVR
        bool decodedRows = false; // the second family's live driver hands over rows
        QString viewerId;
        bool panorama = false; // the tile is dewarped: the file shows the dewarped view
    };
    // Turns a dewarped tile's picture into what the tile shows; null keeps the picture.
    using Dewarp = std::function<QImage(const Source&, const QImage&)>;
    struct Formats {
        bool bmp = false;
        bool jpg = false;
        bool png = false;
    };

    // Runs a job for the cell (UI thread); returns when it is done and the folder was opened.
    static void RunJob(Job job, ILiveviewHost* host, CLiveviewView* cell, const QString& viewerId);
    // The files the last job wrote (UI thread); set before the host is asked to open the
    // folder, so that the host can tell the operator what was saved.
    static QStringList LastSavedFiles();

    // ---- the parts, for the worker and for tests
    // The folder a configured path names: canonical and created; empty or relative gives the
    // data folder's "Snapshot". Empty when it cannot be made.
    static QString ResolveFolder(const QString& configured, const QString& dataFolder);
    // "<folder>/Snapshot_Site0_Cam<cell>_<yyyyMMddhhmmss>" and "<folder>/Snapshot_Matrix_<time>".
    static QString CameraBaseName(const QString& folder, int cellIndex, const QDateTime& t);
    static QString MatrixBaseName(const QString& folder, const QDateTime& t);
    // A picture of packed bottom-up 24-bit BGR rows (3 x width bytes a row).
    static QImage FromBottomUpBgr(const uint8_t* pixels, int width, int height);
    // Writes base + ".bmp", ".jpg", ".png" per flag, each through a temporary file renamed into
    // place (a symbolic link at the name is replaced, never written through). Number of files
    // written.
    // `written` (when given) gets the paths of the files written.
    static int SavePicture(const QImage& image, const QString& base, const Formats& formats,
        QStringList* written = nullptr);
    // Fetches, decodes, turns and saves one camera picture: 1 done, -101 no picture.
    static int TakeCameraSnapshot(const Source& source, const QString& base, const Formats& f,
        const Dewarp& dewarp = {}, QStringList* written = nullptr);

    // Tests: the local time used for names (null: the real one).
    static void SetNowForTest(std::function<QDateTime()> now);
    static QDateTime Now();
};
