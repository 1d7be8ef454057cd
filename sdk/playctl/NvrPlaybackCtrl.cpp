/*
 * Connects to an NVR, lists the cameras with recordings today and plays the checked ones into one
 * picture pane. Login runs on a worker thread that hands its result over through atomics; a 100 ms
 * timer picks it up in FinishLogin, runs a Refresh that was waiting for it, and pulls pictures
 * while m_playing holds. Play maps checked rows to engine channels 0 to 3, and StopPlaying undoes
 * that. Disconnect brings the control back to idle, so both Login and the destructor go through
 * it.
 */
#include "sdk/playctl/NvrPlaybackCtrl.h"

#include "platform/core/Trace.h"
#include "playback/timesearch/RecordXml.h"
#include "sdk/playctl/PlaybackDayBar.h"
#include "sdk/vyrasite/vyrasite.h"

#include <QComboBox>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <cstring>

namespace {

constexpr int kMaxCameras = 64;
constexpr int kMaxSpans = 4096;
constexpr int kMaxSide = 5000;

// 24-bit bottom-up BGR rows into an image; null for anything else.
QImage RowsToImage(const unsigned char* pixels, const BITMAPINFO& bmi)
{
    const int width = bmi.bmiHeader.biWidth;
    const int height = std::abs(bmi.bmiHeader.biHeight);
    if (!pixels || bmi.bmiHeader.biBitCount != 24 || width < 1 || width > kMaxSide || height < 1
        || height > kMaxSide)
        return {};
    // The source rows are read as packed, so a row 6 pixels wide is 18 bytes. A QImage may pad its
    // own rows, so each target row is fetched with scanLine.
    const int stride = width * 3;
    QImage image(width, height, QImage::Format_RGB888);
    for (int y = 0; y < height; ++y) {
        const unsigned char* src = pixels + size_t(height - 1 - y) * size_t(stride);
        unsigned char* dst = image.scanLine(y);
        for (int x = 0; x < width; ++x) {
            dst[3 * x] = src[3 * x + 2];
            dst[3 * x + 1] = src[3 * x + 1];
            dst[3 * x + 2] = src[3 * x];
        }
    }
    return image;
}

} // namespace

// Groups the records by camera name in order of first appearance. Records without a name, a
// positive start or a positive length are skipped, and types stays parallel to spans, entry for
// entry.
std::vector<PlaybackCamera> ParseDayCameras(const char* text, int length)
{
    std::vector<PlaybackCamera> cameras;
    RecordAnswer answer;
    if (!text || length <= 0 || !ParseRecordXml(QByteArray(text, length), &answer))
        return cameras;
    int spans = 0;
    for (const TIME_RECORD& r : answer.spans) {
        if (r.siteName.isEmpty() || r.start <= 0 || r.end <= r.start)
            continue;
        auto c = std::find_if(cameras.begin(), cameras.end(),
            [&r](const PlaybackCamera& k) { return k.name == r.siteName; });
        if (c == cameras.end()) {
            // A camera past the limit is skipped without ending the loop, since later records may
            // belong to cameras already listed.
            if (int(cameras.size()) >= kMaxCameras)
                continue;
            cameras.push_back({ r.siteName, r.mac, 0, 0, {}, {} });
            // push_back may have moved the vector's storage, so the iterator is taken anew.
            c = cameras.end() - 1;
        }
        // The 4097th span ends the loop. If its record has just added a camera, that camera stays
        // in the list with no spans, so users of the list must test for that.
        if (++spans > kMaxSpans)
            break;
        c->spans.emplace_back(r.start, r.end);
        c->types.push_back(r.type);
        // Zero means no start yet, which works because records starting at zero or earlier were
        // skipped above.
        c->firstStart = c->firstStart ? std::min<int64_t>(c->firstStart, r.start) : r.start;
        c->lastEnd = std::max<int64_t>(c->lastEnd, r.end);
    }
    return cameras;
}

CNvrPlaybackCtrl::CNvrPlaybackCtrl(QWidget* parent)
    : QWidget(parent)
{
    m_monitorId = CreateSiteConnectionMode("", 0);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("Cameras"));
    m_list->setMaximumWidth(220);
    m_date = new QLabel(this);
    m_picturePane = new QLabel(this);
    m_picturePane->setObjectName(QStringLiteral("Picture"));
    m_picturePane->setAlignment(Qt::AlignCenter);
    m_picturePane->setMinimumSize(320, 180);
    // With the Ignored policy the label's size comes from the layout. Otherwise each pixmap,
    // itself scaled to the pane, would feed back into the size hint and keep the window from
    // shrinking.
    m_picturePane->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    m_picturePane->setStyleSheet(QStringLiteral("background: black; color: #aaa"));
    m_clock = new QLabel(this);
    m_clock->setObjectName(QStringLiteral("Clock"));
    // Room for the time from the start, so that the first time shown does not push the
    // controls past the window's edge.
    m_clock->setMinimumWidth(
        m_clock->fontMetrics().horizontalAdvance(QStringLiteral("0000-00-00 00:00:00")) + 8);
    m_speed = new QComboBox(this);
    m_speed->setObjectName(QStringLiteral("Speed"));
    // The engine's rate levels 1..6 play at 1, 2, 4, 8, 16 and 32 times the recorded speed
    // (negative levels backward); each entry shows the speed and carries its level.
    for (int level = -6; level <= 6; ++level) {
        if (level != 0)
            m_speed->addItem(SpeedText(level), level);
    }
    // Levels -6 to -1 fill indexes 0 to 5 and level 0 is left out, so level 1 sits at index 6. A
    // change to the range of levels moves it.
    m_speed->setCurrentIndex(6); // 1x forward
    m_playButton = new QPushButton(QStringLiteral("Play"), this);
    m_playButton->setObjectName(QStringLiteral("Play"));
    auto* pause = new QPushButton(QStringLiteral("Pause"), this);
    pause->setObjectName(QStringLiteral("Pause"));
    auto* step = new QPushButton(QStringLiteral("Step"), this);
    m_exportButton = new QPushButton(QStringLiteral("Export"), this);
    m_exportButton->setObjectName(QStringLiteral("Export"));
    m_quadButton = new QPushButton(QStringLiteral("2x2"), this);
    m_quadButton->setObjectName(QStringLiteral("Layout"));
    m_quadButton->setCheckable(true);
    m_dayBar = new PlaybackDayBar(this);

    auto* left = new QVBoxLayout;
    left->addWidget(m_date);
    left->addWidget(m_list);
    auto* controls = new QHBoxLayout;
    controls->addWidget(m_playButton);
    controls->addWidget(pause);
    controls->addWidget(step);
    controls->addWidget(m_speed);
    controls->addWidget(m_quadButton);
    controls->addWidget(m_exportButton);
    controls->addStretch();
    controls->addWidget(m_clock);
    auto* right = new QVBoxLayout;
    right->addWidget(m_picturePane, 1);
    right->addWidget(m_dayBar);
    right->addLayout(controls);
    auto* top = new QHBoxLayout(this);
    top->addLayout(left);
    top->addLayout(right, 1);

    connect(m_playButton, &QPushButton::clicked, this, &CNvrPlaybackCtrl::Play);
    connect(m_exportButton, &QPushButton::clicked, this, &CNvrPlaybackCtrl::OnExportClicked);
    connect(this, &CNvrPlaybackCtrl::ExportDone, this, [this](int files) {
        QString text = m_day.toString(Qt::ISODate) + QStringLiteral("  (%1 files exported").arg(files);
        if (m_exportFailed > 0)
            text += QStringLiteral(", %1 not").arg(m_exportFailed);
        m_date->setText(text + QLatin1Char(')'));
    });
    connect(m_quadButton, &QPushButton::toggled, this, [this](bool on) {
        m_quad = on;
        if (m_playing)
            Play();
    });
    connect(pause, &QPushButton::clicked, this, &CNvrPlaybackCtrl::TogglePause);
    connect(step, &QPushButton::clicked, this, [this] {
        if (!m_playing || !m_paused)
            return;
        VyraSite_Client pb;
        pb.Object(m_connectionId);
        pb.GetImageStep("1");
    });
    connect(m_speed, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_playing)
            return;
        if (m_paused) {
            // The engine plays on at a new rate: a paused picture keeps its place and takes the
            // speed when it goes on.
            m_rateWanted = true;
            return;
        }
        VyraSite_Client pb;
        pb.Object(m_connectionId);
        pb.ChangePlayRate(Channel().toUtf8().constData(), SpeedLevel());
    });
    connect(m_dayBar, &PlaybackDayBar::SeekRequested, this, &CNvrPlaybackCtrl::Seek);
    m_timer = new QTimer(this);
    m_timer->setInterval(100);
    connect(m_timer, &QTimer::timeout, this, &CNvrPlaybackCtrl::OnTick);
    m_timer->start();
    UpdateExportButton();
}

// Disconnect joins both threads. A std::thread destroyed while still joinable would end the
// program, and the login worker writes to this object.
CNvrPlaybackCtrl::~CNvrPlaybackCtrl()
{
    Disconnect();
}

// args.value gives an invalid QVariant past the end of the list, so a missing argument arrives as
// an empty string, 0 or false. Ids without a case do nothing and return an invalid QVariant.
QVariant CNvrPlaybackCtrl::Invoke(int dispatchId, const QVariantList& args)
{
    switch (dispatchId) {
    case 22:
        return SetLanguage(args.value(0).toString());
    case 28:
        return qlonglong(IsBusy());
    case 10:
        Disconnect();
        return {};
    case 1:
        Login(args.value(0).toString(), static_cast<unsigned short>(args.value(1).toUInt()),
            args.value(2).toString(), args.value(3).toString());
        return {};
    case 7:
        Refresh();
        return {};
    case 29:
        SetExportAllowed(args.value(0).toBool());
        return {};
    default:
        return {};
    }
}

short CNvrPlaybackCtrl::SetLanguage(const QString& code)
{
    m_languageCode = code;
    return 0;
}

// Names at least one channel: a count of 0 or 1 gives "0", and 3 gives "0&1&2".
QString CNvrPlaybackCtrl::PlayingChannels() const
{
    QStringList numbers;
    for (int i = 0; i < std::max(m_playingCount, 1); ++i)
        numbers << QString::number(i);
    return numbers.join(QLatin1Char('&'));
}

// Ends the engine's playback, if there is one, and resets the playing state in any case. The
// channel list is built from m_playingCount, so the engine must be told before the count is
// cleared. m_picture is kept, so the last picture stays on screen until a new one arrives or
// Disconnect clears it.
void CNvrPlaybackCtrl::StopPlaying()
{
    if (m_playing && m_connectionId >= 0) {
        VyraSite_Client pb;
        pb.Object(m_connectionId);
        pb.Stop(PlayingChannels().toUtf8().constData());
        pb.S_ON_DDCH_ONE(0, 0);
    }
    m_playing = false;
    m_paused = false;
    m_rateWanted = false;
    m_playingCount = 0;
    m_playingRows.clear();
    m_lastPictureTime = 0;
    for (QImage& p : m_pictures)
        p = QImage();
}

// Joins the threads, stops the playback, then closes the connection; StopPlaying still needs the
// connection id, so it cannot come later. A running export is waited for until it ends.
void CNvrPlaybackCtrl::Disconnect()
{
    if (m_exporter.joinable())
        m_exporter.join(); // the window refuses to close while an export runs
    EndConnect();
    // The worker may have connected without a tick having collected the id. It is taken over here,
    // or the connection would stay open with nothing left to close it.
    if (m_pendingId.load() >= 0 && m_connectionId < 0)
        m_connectionId = m_pendingId.exchange(-1);
    StopPlaying();
    if (m_connectionId >= 0) {
        VyraMonitor monitor;
        monitor.Object(m_monitorId);
        monitor.De_Si(m_connectionId);
    }
    m_connectionId = -1;
    m_pendingId = -1;
    m_loginDone = false;
    m_refreshWanted = false;
    m_cameras.clear();
    m_list->clear();
    m_picture = QImage();
    m_picturePane->clear();
    m_dayBar->SetDay(0, {});
    UpdateExportButton();
}

void CNvrPlaybackCtrl::EndConnect()
{
    if (!m_worker.joinable())
        return;
    // A dead NVR would hold the window for the engine's whole connect time: its connect is
    // ended first. An abort ends only a connect already begun, so it is asked again until the
    // worker is through (at once once ended: nothing here waits for the network).
    const std::thread::id worker = m_worker.get_id();
    while (!m_loginDone.load()) {
        VyraMonitor_AbortConnectsOn(worker);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    m_worker.join();
}

// Drops an earlier connection first, which also joins the old worker: assigning to a std::thread
// that is still joinable would end the program. The outcome is taken up on a later tick, so
// IsConnected is still false when this returns.
void CNvrPlaybackCtrl::Login(
    const QString& address, unsigned short port, const QString& account, const QString& password)
{
    Disconnect();
    m_host = address;
    m_port = port;
    m_picturePane->setText(QStringLiteral("Connecting to %1:%2").arg(address).arg(port));
    // The worker gets its own copies, since the arguments are references that may be gone before
    // the connect ends.
    const std::string host = address.toStdString(), user = account.toStdString(),
                      secret = password.toStdString();
    const int monitorId = m_monitorId;
    m_worker = std::thread([this, host, port, user, secret, monitorId] {
        VyraMonitor monitor;
        monitor.Object(monitorId);
        int type = VYRA_SITE_MOLL_PLAYBACK;
        int error = 0;
        int id = monitor.Cr_Si(host.c_str(), port, user.c_str(), secret.c_str(), error, nullptr,
            type, 1, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr, nullptr, 1, false);
        // Only a refusal of the site type leads to the second attempt; any other error ends the
        // login.
        if (id < 0 && error == VYRA_INVALIDPLUGIN) {
            type = VYRA_SITE_KEST_PLAYBACK;
            id = monitor.Cr_Si(host.c_str(), port, user.c_str(), secret.c_str(), error, nullptr,
                type, 1, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr, nullptr, 1, false);
        }
        // m_loginDone is set last: once the UI thread sees it, the type and id are already in
        // place.
        m_pendingType = type;
        m_pendingId = id;
        m_loginDone = true;
    });
}

void CNvrPlaybackCtrl::FinishLogin()
{
    m_loginDone = false;
    if (m_worker.joinable())
        m_worker.join();
    // The exchange leaves -1 behind, so the id has one owner and Disconnect cannot pick it up a
    // second time.
    m_connectionId = m_pendingId.exchange(-1);
    m_siteType = m_pendingType.load();
    if (m_connectionId < 0) {
        m_picturePane->setText(QStringLiteral("Login failed"));
        return;
    }
    m_picturePane->setText(QString());
    UpdateExportButton();
}

// May be called straight after Login: without a connection it just leaves m_refreshWanted set, and
// OnTick calls it again once there is an id.
void CNvrPlaybackCtrl::Refresh()
{
    m_refreshWanted = true;
    if (m_connectionId < 0)
        return; // done once the login has finished
    // Cleared before the query, so that a failed one is not repeated on every tick.
    m_refreshWanted = false;
    VyraSite_RMS rms;
    rms.Object(m_connectionId);
    m_day = QDate::currentDate();
    const QByteArray day
        = QStringLiteral("%1/%2/%3").arg(m_day.year()).arg(m_day.month()).arg(m_day.day()).toUtf8();
    char* text = nullptr;
    int length = 0;
    m_cameras.clear();
    if (rms.GetRecordInfo(day.constData(), &text, &length))
        m_cameras = ParseDayCameras(text, length);
    m_list->clear();
    // Each camera gets an item in the same order, even one without spans, because Play uses the
    // row as the index into m_cameras.
    for (const PlaybackCamera& camera : m_cameras) {
        auto* item = new QListWidgetItem(camera.name, m_list);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    // An NVR without recordings that day lists nothing: the date line says so.
    const bool recorded = std::any_of(m_cameras.begin(), m_cameras.end(),
        [](const PlaybackCamera& camera) { return !camera.spans.empty(); });
    m_date->setText(recorded ? m_day.toString(Qt::ISODate)
                             : m_day.toString(Qt::ISODate) + QStringLiteral("  (no recordings)"));
    emit CamerasListed();
}

int CNvrPlaybackCtrl::CameraCount() const
{
    return int(m_cameras.size());
}

void CNvrPlaybackCtrl::CheckCamera(int row, bool checked)
{
    if (QListWidgetItem* item = m_list->item(row))
        item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

// Each level doubles the speed: level -3 gives 1 << 2 = 4 and so "-4x". Level 0 and levels beyond
// 6 either way give an empty string.
QString CNvrPlaybackCtrl::SpeedText(int level)
{
    if (level == 0 || level < -6 || level > 6)
        return QString();
    const int factor = 1 << (std::abs(level) - 1);
    return QStringLiteral("%1%2x").arg(level < 0 ? QStringLiteral("-") : QString()).arg(factor);
}

int CNvrPlaybackCtrl::SpeedLevel() const
{
    return m_speed->currentData().toInt();
}

// The same engine call pauses and goes on, so m_paused must flip with each one to stay in step. A
// speed chosen during the pause is sent after the flip back to playing.
void CNvrPlaybackCtrl::TogglePause()
{
    if (!m_playing)
        return;
    VyraSite_Client pb;
    pb.Object(m_connectionId);
    pb.Pause(Channel().toUtf8().constData());
    m_paused = !m_paused;
    if (!m_paused && m_rateWanted)
        pb.ChangePlayRate(Channel().toUtf8().constData(), SpeedLevel());
    m_rateWanted = false;
}

void CNvrPlaybackCtrl::Play()
{
    if (m_connectionId < 0)
        return;
    // The checked cameras with recordings, in list order: the first, or up to four in 2 x 2.
    std::vector<int> rows;
    const int most = m_quad ? 4 : 1;
    for (int i = 0; i < m_list->count() && int(rows.size()) < most; ++i) {
        if (m_list->item(i)->checkState() == Qt::Checked && i < int(m_cameras.size())
            && !m_cameras[size_t(i)].spans.empty())
            rows.push_back(i);
    }
    // With nothing playable checked, a running playback is left as it is.
    if (rows.empty())
        return;
    if (m_playing && m_paused && rows == m_playingRows) {
        // Play after Pause goes on from where the pictures stopped.
        TogglePause();
        return;
    }
    // Cameras added to (or taken from) a running playback join it where it stands.
    int64_t resumeAt = 0;
    if (m_playing) {
        VyraSite_Client pb;
        pb.Object(m_connectionId);
        // Has to be read before StopPlaying, which ends the playback the time comes from.
        resumeAt = pb.GetCurrentTime(0);
    }
    StopPlaying();
    VyraSite_Client pb;
    pb.Object(m_connectionId);
    const PlaybackCamera& first = m_cameras[size_t(rows.front())];
    m_playStart = first.firstStart;
    // Each slot starts where the first camera starts, and its end stretches to a camera that
    // recorded longer: with the first at 1000 to 5000 and another ending at 6000, that slot gets
    // 1000 to 6000. If the engine refuses a slot, the control stays stopped, as StopPlaying has
    // already run.
    for (size_t slot = 0; slot < rows.size(); ++slot) {
        const PlaybackCamera& camera = m_cameras[size_t(rows[slot])];
        // Every slot plays the same period, so that one seek moves them together.
        if (!pb.SetTimeStamp(QByteArray::number(qulonglong(slot)).constData(),
                camera.name.toUtf8().constData(), camera.mac.toUtf8().constData(), "0",
                first.firstStart, std::max(first.lastEnd, camera.lastEnd), std::string(), 0))
            return;
    }
    // Set before the calls below because PlayingChannels reads it; put back to 0 if they fail.
    m_playingCount = int(rows.size());
    if (!pb.S_ON_DDCH_ONE(0, 1) || !pb.Play(PlayingChannels().toUtf8().constData())) {
        m_playingCount = 0;
        return;
    }
    m_playing = true;
    m_playingRows = rows;
    // With a start of 1000 and a resume time of 1600 the seek is 600. On a fresh start resumeAt is
    // 0 and no seek is sent.
    if (resumeAt > m_playStart)
        pb.Seek(PlayingChannels().toUtf8().constData(), uint64_t(resumeAt - m_playStart));
    // Opening plays at 1x; a speed chosen before Play applies from the start.
    if (SpeedLevel() != 1)
        pb.ChangePlayRate(Channel().toUtf8().constData(), SpeedLevel());
    // The bar shows the first camera alone; a type is matched to its span by index.
    std::vector<PlaybackDayBar::Span> spans;
    for (size_t i = 0; i < first.spans.size(); ++i)
        spans.push_back({ first.spans[i].first, first.spans[i].second, first.types[i] });
    m_dayBar->SetDay(QDateTime(m_day, QTime(0, 0)).toSecsSinceEpoch(), std::move(spans));
}

// The engine takes an offset from m_playStart, not an absolute time. An earlier time is ignored,
// since the unsigned offset would wrap round to a huge value.
void CNvrPlaybackCtrl::Seek(int64_t time)
{
    if (!m_playing || time < m_playStart)
        return;
    VyraSite_Client pb;
    pb.Object(m_connectionId);
    pb.Seek("0", uint64_t(time - m_playStart));
}

// The order matters: a login that has just finished lets the waiting refresh run in the same tick.
void CNvrPlaybackCtrl::OnTick()
{
    if (m_loginDone.load())
        FinishLogin();
    if (m_refreshWanted && m_connectionId >= 0)
        Refresh();
    if (m_playing)
        PullPicture();
}

// Copies one channel's current picture out of the engine, as raw rows or JPEG depending on the
// header. The engine's buffer is used only under the lock, so no path returns between lock and
// unlock, and the image must own its pixels by then: RowsToImage copies them and fromData decodes
// them. When the lock fails, *time is left as it was.
QImage CNvrPlaybackCtrl::PullOne(const QByteArray& channel, int64_t* time)
{
    VyraSite_Client pb;
    pb.Object(m_connectionId);
    const char* ch = channel.constData();
    int cookie = 0;
    if (!pb.CurImageLock(ch, cookie))
        return {};
    BITMAPINFO bmi {};
    unsigned char* data = nullptr;
    QImage image;
    if (pb.CurImageGet(ch, &bmi, &data, nullptr) != 0) {
        if (bmi.bmiHeader.biCompression == BI_RGB) {
            unsigned char* pixels = nullptr;
            BITMAPINFO rows {};
            if ((pb.IsH264(ch) ? pb.GetH264RowImage(ch, &pixels, &rows, cookie)
                               : pb.GetRowImage(ch, &pixels, &rows, cookie)))
                image = RowsToImage(pixels, rows);
        } else {
            unsigned char* jpeg = nullptr;
            int size = 0;
            if (pb.GetJPEGRowImage(ch, &jpeg, &size, cookie) && jpeg && size > 0)
                image = QImage::fromData(jpeg, size, "JPEG");
        }
    }
    if (time)
        *time = pb.CurTimeGet(ch);
    pb.CurImageUnLock(ch, cookie);
    if (image.width() > kMaxSide || image.height() > kMaxSide)
        return {};
    return image;
}

// Asks each playing channel and redraws if at least one gave a picture. A channel with nothing new
// keeps its last one, so its quarter does not go black. The clock and the day bar follow channel
// 0.
void CNvrPlaybackCtrl::PullPicture()
{
    int64_t time = 0;
    bool any = false;
    for (int i = 0; i < m_playingCount && i < 4; ++i) {
        QImage image = PullOne(QByteArray::number(i), i == 0 ? &time : nullptr);
        if (!image.isNull()) {
            m_pictures[i] = std::move(image);
            any = true;
        }
    }
    if (!any)
        return;
    QImage shown;
    if (!m_quad) {
        shown = m_pictures[0];
    } else {
        // 2 x 2: each picture fitted into its quarter, empty quarters black.
        const QSize cell(640, 360);
        shown = QImage(cell * 2, QImage::Format_RGB32);
        shown.fill(Qt::black);
        QPainter painter(&shown);
        for (int i = 0; i < 4; ++i) {
            if (m_pictures[i].isNull())
                continue;
            // A 640 x 480 picture is fitted as 480 x 360 and gets 80 pixels of black on either
            // side; in slot 3 its corner lies at 640 + 80, 360.
            const QImage fitted = m_pictures[i].scaled(cell, Qt::KeepAspectRatio);
            const QPoint origin((i % 2) * cell.width() + (cell.width() - fitted.width()) / 2,
                (i / 2) * cell.height() + (cell.height() - fitted.height()) / 2);
            painter.drawImage(origin, fitted);
        }
    }
    if (shown.isNull())
        return;
    // StopPlaying leaves m_picture set, so starting another playback on the same connection does
    // not emit PictureShown again.
    const bool first = m_picture.isNull();
    m_picture = shown;
    m_picturePane->setPixmap(QPixmap::fromImage(
        shown.scaled(m_picturePane->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    if (time > 0) {
        // Several ticks can fall within one recorded second, so the trace is written only when the
        // time changes.
        if (time != m_lastPictureTime) {
            // The pictures' recorded times against the wall clock show the speed played.
            vyra::Trace(QStringLiteral("QXM-Playback: picture at %1, speed %2")
                            .arg(QString::number(time), SpeedText(SpeedLevel())));
            m_lastPictureTime = time;
        }
        m_clock->setText(
            QDateTime::fromSecsSinceEpoch(time).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        m_dayBar->SetPosition(time);
    }
    if (first)
        emit PictureShown();
}
