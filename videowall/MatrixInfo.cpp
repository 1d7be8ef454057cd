/*
 * Runs one wall server's link: connects the socket, writes outgoing text from a sender thread,
 * passes socket events to the sink, and keeps the settings as XML attributes. A connect on behalf
 * of the UI runs ConnectTo on a worker; FinishConnect then marks the link open and starts the
 * sender. SendText and SendFramed only queue units, which SenderLoop writes piece by piece, with
 * the repeat text sent when the queue is empty. m_mutex guards the queue and the repeat text
 * shared with that thread. Disconnect stops the threads before it closes the socket.
 */
#include "videowall/MatrixInfo.h"

#include "platform/core/Trace.h"
#include "platform/core/Uuid.h"
#include "platform/core/Waits.h"
#include "videowall/MatrixConfig.h"
#include "xml/EnXMLDOMElement.h"

#include <chrono>
#include <thread>

namespace {

// Paired by index with the field arrays in ReadXml and WriteXml: a change of order or number must
// be made in all three, and in the loops' count of 6.
const char* const kAttributes[] = { "Name", "ID", "IP", "Port", "Username", "Password" };

bool IsValidPort(const QString& port)
{
    // Five digits at most keep toInt from overflowing: "99999" converts and then fails the range
    // test, while "00080" passes as 80.
    if (port.isEmpty() || port.size() > 5)
        return false;
    for (const QChar c : port) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    const int value = port.toInt();
    return value >= 1 && value <= 65535;
}

} // namespace

CMatrixDevice::CMatrixDevice(int kind)
    : m_kind(kind)
    , m_id(vyra::NewUuidText())
{
}

CMatrixInfo::CMatrixInfo(vyra::Clock* clock)
    : CMatrixDevice(kKindServer)
    , m_clock(clock ? clock : &vyra::SystemClock())
    , m_ownClock(clock == nullptr)
    , m_config(std::make_unique<CMatrixConfig>())
{
    // m_sink is read at each event, not captured, so a sink set later gets the events that follow.
    m_socket.SetSink([this](unsigned event, const QString& payload) {
        if (m_sink)
            m_sink(m_id, event, payload);
    });
}

CMatrixInfo::~CMatrixInfo()
{
    *m_alive = false;
    // A connect's worker writes into the socket: told to end, it ends at once. (The list waits
    // for it pumping before it deletes an entry; this is the last guard.)
    m_socket.EndConnect();
    // Polled through the job, because a connect made on the UI thread keeps its std::thread in
    // ConnectSocket's own frame, where it cannot be joined from here.
    while (IsConnectWorkerRunning())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (m_connectWorker.joinable())
        m_connectWorker.join();
    StopThreads();
}

bool CMatrixInfo::IsConnectWorkerRunning() const
{
    // No job means no connect. The flag is set as soon as ConnectTo returns, which is before the
    // UI thread takes the result and clears m_connecting.
    return m_connectJob && !m_connectJob->done.load();
}

void CMatrixInfo::EndConnect()
{
    m_socket.EndConnect();
}

bool CMatrixInfo::FindByID(const QString& id, CMatrixDevice*& out)
{
    if (id != m_id)
        return false;
    out = this;
    return true;
}

bool CMatrixInfo::Connect(int argument)
{
    if (IsConnected())
        return false;
    // The argument counts only in link mode 2, which opens no socket and just stores it as the
    // connection number.
    if (m_linkMode == 1)
        return ConnectSocket();
    if (m_linkMode == 2) {
        m_connection = argument;
        return true;
    }
    return false;
}

bool CMatrixInfo::ConnectSocket()
{
    if (m_linkMode != 1 || IsConnected() || m_socket.IsOpen() || m_connecting)
        return false;
    m_connectError.clear();
    if (!IsValidPort(m_port)) {
        vyra::Trace(QStringLiteral("Video wall %1: port \"%2\" refused").arg(m_name, m_port));
        m_connectError = QStringLiteral("the port must be a number from 1 to 65535");
        return false;
    }
    // A join of a previous receive thread that ended on its own.
    m_socket.StopComm();
    // Copies, so that the worker reads no member of the entry while the UI thread runs events.
    const QString host = m_ip;
    const QString port = m_port;
    bool connected = false;
    if (vyra::IsUiThread()) {
        // The wait runs events. The entry is busy meanwhile, so no command deletes it or
        // connects it again; only the exit may delete it (after the worker ended), which the
        // token tells.
        const std::shared_ptr<std::atomic<bool>> alive = m_alive;
        // Shared with the worker, so the result has a place to go even if the entry is deleted
        // during the wait.
        auto job = std::make_shared<ConnectJob>();
        m_connectJob = job;
        m_connecting = true;
        CSocketManager* socket = &m_socket;
        std::thread worker([job, socket, host, port] {
            job->connected = socket->ConnectTo(host, port);
            // Set after the result: whoever sees done may read connected, and the worker uses the
            // socket no more.
            job->done = true;
        });
        vyra::WaitForThread(worker);
        if (!alive->load())
            return false; // the entry is gone: nothing of it is touched
        m_connecting = false;
        connected = job->connected.load();
        m_connectJob.reset();
    } else {
        connected = m_socket.ConnectTo(host, port);
    }
    return FinishConnect(connected);
}

bool CMatrixInfo::FinishConnect(bool connected)
{
    if (!connected) {
        // The connect's own reason: no second look-up here (this may be the UI thread).
        switch (m_socket.LastConnectFailure()) {
        case CSocketComm::ConnectFailure::HostNotFound:
            m_connectError = QStringLiteral("the address cannot be resolved");
            break;
        case CSocketComm::ConnectFailure::LookupTimedOut:
            m_connectError = QStringLiteral("the address look-up did not answer in time");
            break;
        default:
            m_connectError = QStringLiteral("no answer or connection refused");
            break;
        }
        return false;
    }
    m_socket.SetTraceName(m_name);
    // Marked connected before the link's threads start, so a loss reported at once finds an open
    // link; OnConnectionLost disconnects only such a one.
    m_connection = 0;
    m_socket.WatchComm();
    StartSender();
    return true;
}

// True means only that the connect has started; done then gets the outcome on the UI thread. After
// false, done is not called.
bool CMatrixInfo::ConnectInBackground(std::function<void(bool)> done)
{
    if (m_linkMode != 1 || IsConnected() || m_socket.IsOpen() || m_connecting)
        return false;
    m_connectError.clear();
    if (!IsValidPort(m_port)) {
        m_connectError = QStringLiteral("the port must be a number from 1 to 65535");
        return false;
    }
    m_socket.StopComm();
    if (m_connectWorker.joinable())
        m_connectWorker.join(); // the previous one has ended: its job said done
    const QString host = m_ip;
    const QString port = m_port;
    const std::shared_ptr<std::atomic<bool>> alive = m_alive;
    auto job = std::make_shared<ConnectJob>();
    m_connectJob = job;
    m_connecting = true;
    CSocketManager* socket = &m_socket;
    auto finish = [this, alive, job, done = std::move(done)] {
        // Tested before anything else, since this call may come out of the UI queue after the
        // entry is deleted and its captured this is then dangling.
        if (!alive->load())
            return; // the entry went meanwhile (its destructor waited for the worker)
        m_connecting = false;
        // Posting this call was the worker's last act, so the join waits only for the thread to
        // wind up.
        if (m_connectWorker.joinable())
            m_connectWorker.join();
        m_connectJob.reset();
        const bool connected = FinishConnect(job->connected.load());
        // Comes last: the entry is already in its final state, connected or closed with its error
        // text set.
        if (done)
            done(connected);
    };
    m_connectWorker = std::thread([job, socket, host, port, finish = std::move(finish)] {
        job->connected = socket->ConnectTo(host, port);
        // Set before the post: the destructor waits for this flag, and if it had to wait for the
        // posted call instead, it would block the very thread that runs it.
        job->done = true;
        vyra::PostToUiThread(finish);
    });
    return true;
}

bool CMatrixInfo::Disconnect(void* context)
{
    (void)context;
    return Disconnect();
}

bool CMatrixInfo::Disconnect()
{
    if (!IsConnected())
        return false;
    // The threads use the socket, so they end before it is closed. m_connection goes to -1 last;
    // until then m_senderStop makes Enqueue refuse new units.
    StopThreads();
    m_socket.ClearLastText();
    m_socket.CloseComm();
    m_config->Clear();
    m_connection = -1;
    return true;
}

void CMatrixInfo::StartSender()
{
    std::lock_guard lock(m_mutex);
    if (m_sender.joinable())
        return;
    m_senderStop = false;
    // Units left from an earlier link must not go out on this one. The new thread needs m_mutex
    // first, so it starts its loop only when this method returns.
    m_queue.clear();
    m_sender = std::thread([this] { SenderLoop(); });
}

void CMatrixInfo::StopThreads()
{
    {
        std::lock_guard lock(m_mutex);
        // Set under the mutex, so a sender that has just tested the flag cannot go to sleep past
        // the notify below. Units not yet begun are dropped.
        m_senderStop = true;
        m_queue.clear();
    }
    m_cv.notify_all();
    if (m_sender.joinable() || m_socket.IsReceiving())
        m_socket.BeginStop(); // a write stalled on a peer that reads nothing ends now
    if (m_sender.joinable())
        m_sender.join();
    m_socket.StopComm();
}

bool CMatrixInfo::Enqueue(QList<QByteArray> unit)
{
    if (!IsConnected() || !m_socket.IsOpen())
        return false;
    {
        std::lock_guard lock(m_mutex);
        // Tested again under the mutex, as StopThreads may have run since the test above.
        if (!m_sender.joinable() || m_senderStop)
            return false;
        m_queue.push_back(std::move(unit));
    }
    m_cv.notify_all();
    // True means queued, not written: a write that fails later shows only as a lost link.
    return true;
}

bool CMatrixInfo::SendText(const QString& text)
{
    if (text.isEmpty())
        return false;
    return Enqueue({ text.toUtf8() });
}

bool CMatrixInfo::SendFramed(const QString& text)
{
    if (text.isEmpty())
        return false;
    // One unit of three pieces, so no other unit's text can come between the markers. "AB" goes
    // out as three writes: begin marker, "AB", end marker.
    return Enqueue({ QByteArray(CSocketComm::kBeginMarker), text.toUtf8(),
        QByteArray(CSocketComm::kEndMarker) });
}

void CMatrixInfo::SetRepeatText(const QString& text)
{
    std::lock_guard lock(m_mutex);
    m_repeatText = text;
}

QString CMatrixInfo::GetRepeatText() const
{
    std::lock_guard lock(m_mutex);
    return m_repeatText;
}

void CMatrixInfo::StartRepeatSender()
{
    {
        std::lock_guard lock(m_mutex);
        m_repeatOn = true;
        // Due at once, so the first round goes out as soon as the queue is empty. With no sender
        // running, the request stays set until StartSender.
        m_repeatDue = m_clock->NowMs();
        m_senderRunning = true;
    }
    m_cv.notify_all();
}

void CMatrixInfo::SetStopSending(bool on)
{
    // Ends the repeat only; queued units still go out. Setting it back to false does not resume a
    // repeat that has ended: StartRepeatSender must be called again.
    m_stopSending = on;
    m_cv.notify_all();
}

// Called with the lock held and returns with it held, but frees it during the wait so that others
// can queue. False means the sender must stop.
bool CMatrixInfo::Pause(std::unique_lock<std::mutex>& lock, uint64_t ms)
{
    if (m_ownClock) {
        // Only the stop flag ends this wait early. A clock passed in by the caller sleeps its full
        // time instead.
        m_cv.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_senderStop.load(); });
    } else {
        lock.unlock();
        m_clock->SleepMs(ms);
        lock.lock();
    }
    return !m_senderStop;
}

bool CMatrixInfo::WritePiece(const QByteArray& piece)
{
    if (!m_socket.IsOpen())
        return false;
    // The observer sees the piece before the write, so also one whose write then fails.
    if (m_observer)
        m_observer(m_clock->NowMs(), piece);
    const int written = m_socket.WriteComm(piece.constData(), int(piece.size()), kWriteTimeoutMs);
    // A partial write counts as a failure, since the rest of the piece would be missing from the
    // stream.
    if (written == int(piece.size()))
        return true;
    vyra::Trace(
        QStringLiteral("Video wall %1: write failed or timed out, link closed").arg(m_name));
    m_socket.ShutdownLink(); // the receive thread reports the loss
    return false;
}

void CMatrixInfo::SenderLoop()
{
    std::unique_lock lock(m_mutex);
    while (!m_senderStop) {
        if (!m_queue.empty()) {
            // Moved out under the lock, so StopThreads can clear the queue while this unit is
            // being written.
            const QList<QByteArray> unit = std::move(m_queue.front());
            m_queue.pop_front();
            for (const QByteArray& piece : unit) {
                // Writing may block up to its timeout; without the lock, Enqueue and StopThreads
                // can go on meanwhile.
                lock.unlock();
                const bool ok = WritePiece(piece);
                lock.lock();
                // A failed write or a stop drops the rest of the unit. The thread itself lives on
                // after a failure, until StopThreads ends it.
                if (!ok || !Pause(lock, kPieceDelayMs))
                    break;
            }
            continue;
        }
        if (m_repeatOn) {
            if (m_stopSending) {
                m_repeatOn = false;
                m_senderRunning = false;
                continue;
            }
            const uint64_t now = m_clock->NowMs();
            if (now < m_repeatDue) {
                // With the round due at 5000 and now 4200, this waits 800 ms; the loop then looks
                // at the queue again before it repeats.
                Pause(lock, m_repeatDue - now);
                continue;
            }
            const QList<QByteArray> unit { QByteArray(CSocketComm::kBeginMarker),
                m_repeatText.toUtf8(), QByteArray(CSocketComm::kEndMarker) };
            for (const QByteArray& piece : unit) {
                lock.unlock();
                const bool ok = WritePiece(piece);
                lock.lock();
                if (!ok || !Pause(lock, kPieceDelayMs))
                    break;
            }
            // Counted from the end of this round, not from its due time, so slow writes do not
            // make rounds pile up.
            m_repeatDue = m_clock->NowMs() + kRepeatWaitMs;
            continue;
        }
        // Needs no condition of its own: after any wake-up the loop tests stop, queue and repeat
        // afresh.
        m_cv.wait(lock);
    }
}

bool CMatrixInfo::EnsureLinkMode()
{
    if (m_linkMode == 1)
        return true;
    // The mode changes only on a closed link, because Connect chooses by it how the link is
    // opened.
    if (!IsConnected()) {
        m_linkMode = 1;
        return true;
    }
    return false;
}

void CMatrixInfo::NotifyConnectionLost()
{
    if (m_sink)
        m_sink(m_id, CSocketComm::EventAbandoned, QString());
}

bool CMatrixInfo::SameSettings(const CMatrixInfo& other) const
{
    // Only the six stored settings count; link state and mode do not. The ID is one of them, so
    // two entries made separately differ even with the same address.
    return m_name == other.m_name && m_id == other.m_id && m_ip == other.m_ip
        && m_port == other.m_port && m_username == other.m_username
        && m_password == other.m_password;
}

bool CMatrixInfo::ReadXml(const vyra::IEnXMLDOMElement& element)
{
    QString* const fields[] = { &m_name, &m_id, &m_ip, &m_port, &m_username, &m_password };
    bool last = false;
    for (int i = 0; i < 6; ++i) {
        QString value;
        last = element.GetAttribute(QLatin1String(kAttributes[i]), value);
        // A missing attribute keeps the field's present value, so an element without an ID leaves
        // the one made in the constructor.
        if (last)
            *fields[i] = value;
    }
    if (m_name.isEmpty())
        m_name = m_ip;
    return last;
}

bool CMatrixInfo::WriteXml(vyra::CXmlDocument& doc, vyra::IEnXMLDOMElement& element) const
{
    const QString* const fields[] = { &m_name, &m_id, &m_ip, &m_port, &m_username, &m_password };
    bool last = false;
    for (int i = 0; i < 6; ++i)
        last = element.SetAttribute(doc, QLatin1String(kAttributes[i]), *fields[i]);
    // The result is that of the last attribute alone, as in ReadXml.
    return last;
}
