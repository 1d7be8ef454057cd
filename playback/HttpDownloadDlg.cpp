/*
 * Runs one HTTP download behind a modal dialog. DoModal checks the address and the target file,
 * starts a worker thread and enters the event loop. The worker never touches widgets: it queues
 * display changes to the UI thread and reports its end with kDoneMessage. When a server wants
 * credentials, the worker posts kAskCredentials and sleeps on m_asked until OnCommand has stored
 * an answer under m_askLock. Cancelling sets m_abort and wakes that wait; the dialog then closes
 * when the worker's end arrives.
 */
#include "playback/HttpDownloadDlg.h"

#include "platform/core/Clock.h"
#include "platform/core/HttpUrl.h"
#include "platform/core/Trace.h"
#include "platform/core/Waits.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/StringTable.h"
#include "playback/HttpFileDownload.h"
#include "runtime/SystemHelpers.h"

#include <QCloseEvent>

#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <cerrno>
#include <vector>

namespace {

QString Text(int id)
{
    return vyra::StringTable::Load(id);
}

// Texts of the string table.
constexpr int kDownloadCaption = 9640; // "Download"
constexpr int kTimeLeftLabel = 9641;
constexpr int kRateLabel = 9642;
constexpr int kCancel = 205;
constexpr int kRetrieving = 9644;
constexpr int kGettingInfo = 9666;
constexpr int kAborting = 9649;
constexpr int kCompleted = 9650;
constexpr int kFrom = 9651;
constexpr int kKBPerSec = 9652;
constexpr int kBytes = 9653;
constexpr int kKB = 9654;
constexpr int kMB = 9655;
constexpr int kSec = 9656;
constexpr int kMin = 9657;
constexpr int kOf = 9658;
constexpr int kCopied = 9659;
constexpr int kReplaceFile = 9660;
constexpr int kOpenFileError = 9661;
constexpr int kPasswordCaption = 9662;

CHttpDownloadDlg::CredentialsAsker& Asker()
{
    // A static inside the function exists from the first call on, whatever the order in which
    // other static objects are set up. While it is empty, AskWithDialog puts the question.
    static CHttpDownloadDlg::CredentialsAsker asker;
    return asker;
}

std::function<void(const QString&)>& StatusObserver()
{
    static std::function<void(const QString&)> observer;
    return observer;
}

// The server's question for a name and password. The password field echoes nothing. Not on
// the stack: a close while it is open deletes it with its parent (then: declined).
bool AskWithDialog(QWidget* parent, QString& user, QString& password)
{
    // The guarded pointer turns null if the parent deletes the dialog while exec runs.
    const QPointer<QDialog> dialog = new QDialog(parent);
    dialog->setWindowTitle(Text(kPasswordCaption));
    auto* form = new QFormLayout(dialog);
    auto* name = new QLineEdit(user, dialog);
    auto* secret = new QLineEdit(dialog);
    secret->setEchoMode(QLineEdit::Password);
    form->addRow(vyra::WithColon(Text(208)), name);
    form->addRow(vyra::WithColon(Text(209)), secret);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    form->addRow(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    const bool accepted = dialog->exec() == QDialog::Accepted;
    if (!dialog)
        return false;
    // The caller's strings change only on acceptance, so a declined question leaves them as they
    // were.
    if (accepted) {
        user = name->text();
        password = secret->text();
    }
    delete dialog.data();
    return accepted;
}

QString Number(double v, int decimals)
{
    return QString::number(v, 'f', decimals);
}

// The connection step texts ("%s %s" with the step's information).
int StepTextId(int step)
{
    // A step without a case of its own reads as "Connecting to".
    switch (step) {
    case 10:
        return 9645; // "Resolving name:"
    case 11:
        return 9646; // "Resolved name to"
    case 110:
        return 9648; // "Redirecting to"
    default:
        return 9647; // "Connecting to"
    }
}

// The dialogs open now, for language changes.
std::vector<CHttpDownloadDlg*>& OpenDialogs()
{
    // The list has no lock: dialogs must be created, destroyed and reloaded on the UI thread.
    static std::vector<CHttpDownloadDlg*> open;
    return open;
}

} // namespace

void CHttpDownloadDlg::SetCredentialsAsker(CredentialsAsker asker)
{
    // An empty function brings the built-in question back.
    Asker() = std::move(asker);
}

void CHttpDownloadDlg::SetStatusObserver(std::function<void(const QString& text)> observer)
{
    StatusObserver() = std::move(observer);
}

CHttpDownloadDlg::CHttpDownloadDlg(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("639"));
    auto* grid = new QGridLayout(this);
    auto label = [this](int id, const QString& text) {
        auto* l = new QLabel(text, this);
        l->setObjectName(QString::number(id));
        l->setTextFormat(Qt::PlainText);
        return l;
    };
    m_fileText = label(1250, QString());
    m_status = label(1249, QString());
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("1144"));
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    m_timeLeft = label(1251, QString());
    m_rate = label(1252, QString());
    m_cancel = new QPushButton(this);
    m_cancel->setObjectName(QStringLiteral("2"));
    grid->addWidget(m_fileText, 0, 0, 1, 2);
    grid->addWidget(m_status, 1, 0, 1, 2);
    grid->addWidget(m_progress, 2, 0, 1, 2);
    m_timeLeftLabel = label(1247, QString());
    m_rateLabel = label(1248, QString());
    grid->addWidget(m_timeLeftLabel, 3, 0);
    grid->addWidget(m_timeLeft, 3, 1);
    grid->addWidget(m_rateLabel, 4, 0);
    grid->addWidget(m_rate, 4, 1);
    grid->addWidget(m_cancel, 5, 1, Qt::AlignRight);
    connect(m_cancel, &QPushButton::clicked, this, &CHttpDownloadDlg::OnCancel);
    setMinimumWidth(420);
    // Writes to the labels and the button, so it must come after all of them exist.
    ReloadString();
    OpenDialogs().push_back(this);
}

CHttpDownloadDlg::~CHttpDownloadDlg()
{
    // Leaves the list first, so that a language change cannot reach a dialog that is being torn
    // down.
    std::erase(OpenDialogs(), this);
    DetachCommands();
    {
        // The worker tests m_abort under this lock before it sleeps. Setting the flag under the
        // same lock keeps the change from falling between that test and the sleep, where the
        // wake-up would be lost.
        const std::lock_guard lock(m_askLock);
        m_abort.store(true);
    }
    m_asked.notify_all();
    // Destroying a std::thread that is still joinable ends the program, and the worker uses
    // members of this object until it returns.
    if (m_worker.joinable())
        vyra::WaitForThread(m_worker);
}

QString CHttpDownloadDlg::FileNameOf(const QString& object)
{
    // The last slash decides, and a backslash counts only when there is no slash: "/clips/a.avi"
    // gives "a.avi". A lone "/" comes back unchanged, while "/clips/" gives an empty name.
    int cut = object.lastIndexOf(QLatin1Char('/'));
    if (cut < 0)
        cut = object.lastIndexOf(QLatin1Char('\\'));
    if (cut < 0 || object.size() < 2)
        return object;
    return object.mid(cut + 1);
}

QString CHttpDownloadDlg::RateText(double r)
{
    // r is in bytes per millisecond: below 1 it reads as bytes a second.
    const QString unit = QLatin1Char(' ') + Text(kKBPerSec);
    if (r < 1)
        return Number(r * 1024, 0) + unit;
    // From 1 up to 10 the value has two decimals and above that none: 2.5 reads "2.50" and 250
    // reads "250".
    if (r < 10)
        return Number(r, 2) + unit;
    return Number(r, 0) + unit;
}

QString CHttpDownloadDlg::SizeText(qint64 bytes)
{
    // 1023 stays a plain byte count, 1536 becomes 1.5 in the kKB unit and 1048576 becomes 1.00 in
    // the kMB unit.
    if (bytes <= 1023)
        return QString::number(bytes) + QLatin1Char(' ') + Text(kBytes);
    if (bytes > 1048575)
        return Number(double(bytes) / 1048576, 2) + QLatin1Char(' ') + Text(kMB);
    return Number(double(bytes) / 1024, 1) + QLatin1Char(' ') + Text(kKB);
}

QString CHttpDownloadDlg::TimeLeftText(qint64 s, qint64 done, qint64 total)
{
    QString time;
    // 45 shows seconds only, 120 shows 2 minutes without a seconds part, and 125 shows 2 minutes
    // and 5 seconds.
    if (s <= 59)
        time = QStringLiteral("%1 %2").arg(s).arg(Text(kSec));
    else if (s % 60 == 0)
        time = QStringLiteral("%1 %2").arg(s / 60).arg(Text(kMin));
    else
        time
            = QStringLiteral("%1 %2 %3 %4").arg(s / 60).arg(Text(kMin)).arg(s % 60).arg(Text(kSec));
    // One arg call fills all three places in a single pass, so a percent sign in an inserted text
    // is not taken for a place marker.
    const QString sizes
        = QStringLiteral("%1 %2 %3").arg(SizeText(done), Text(kOf), SizeText(total));
    return QStringLiteral("%1 (%2 %3)").arg(time, sizes, Text(kCopied));
}

QString CHttpDownloadDlg::CaptionText(int percent, const QString& fileName)
{
    QString name = fileName;
    name.remove(QStringLiteral(".avi"));
    // The name goes in last and in one call with the text, so a "%3" inside a file name stays as
    // it is.
    return QStringLiteral("%1% %2 %3").arg(percent).arg(name, Text(kCompleted));
}

bool CHttpDownloadDlg::Progress::Percent(qint64 done, int& percent)
{
    // Without a known length there is no percentage, and the division below needs a total above
    // zero.
    if (total <= 0)
        return false;
    percent = int(done * 100 / total);
    // Only a new whole percent counts, which spares the UI thread an event per received block: of
    // 1000 bytes, 495 and 499 both give 49.
    if (percent == lastPercent)
        return false;
    lastPercent = percent;
    return true;
}

bool CHttpDownloadDlg::Progress::Rate(
    qint64 done, qint64 nowMs, double& bytesPerMs, qint64& secondsLeft)
{
    // Lets a new figure through only when more than a second has passed since the last one, so the
    // display stays readable and the divisor below is above zero.
    if (nowMs - lastRateMs <= 1000)
        return false;
    // The rate covers just the stretch since the last figure, whereas the time left uses the
    // average since the start.
    bytesPerMs = double(done - lastRateBytes) / double(nowMs - lastRateMs);
    lastRateMs = nowMs;
    lastRateBytes = done;
    // -1 tells the caller that no estimate exists, because the length is unknown or nothing has
    // arrived.
    secondsLeft = -1;
    // Average time per byte times the bytes still to come: 2000000 of 10000000 bytes in 10000 ms
    // leaves 8000000 bytes at 0.005 ms each, so 40 seconds.
    if (total > 0 && done > 0)
        secondsLeft = qint64(double(nowMs - startMs) / double(done) * double(total - done) / 1000);
    return true;
}

void CHttpDownloadDlg::SetStatus(int textId, const QString& info)
{
    // The id and the information are kept so that ReloadString can build the same status again in
    // another language.
    m_statusId = textId;
    m_statusInfo = info;
    const QString text = Text(textId);
    m_status->setText(info.isEmpty() ? text : QStringLiteral("%1 %2").arg(text, info));
    if (StatusObserver())
        StatusObserver()(m_status->text());
}

void CHttpDownloadDlg::ShowFileText()
{
    // ReloadString also calls this before DoModal has worked out a name; the label then stays as
    // it is.
    if (m_fileName.isEmpty())
        return;
    QString shown = m_fileName;
    shown.remove(QStringLiteral(".avi"));
    m_fileText->setText(QStringLiteral("%1 %2 %3").arg(shown, Text(kFrom), m_server));
}

void CHttpDownloadDlg::ReloadString()
{
    // A negative percentage, rate or time means that nothing has been shown yet, so ReloadString
    // leaves that text out or, for the title, uses the plain caption.
    setWindowTitle(m_percent >= 0 ? CaptionText(m_percent, m_fileName) : Text(kDownloadCaption));
    m_timeLeftLabel->setText(Text(kTimeLeftLabel));
    m_rateLabel->setText(Text(kRateLabel));
    m_cancel->setText(Text(kCancel));
    // This goes through SetStatus, so the status observer hears the text again after a language
    // change.
    if (m_statusId > 0)
        SetStatus(m_statusId, m_statusInfo);
    ShowFileText();
    if (m_rateShown >= 0)
        m_rate->setText(RateText(m_rateShown));
    if (m_leftShown >= 0)
        m_timeLeft->setText(TimeLeftText(m_leftShown, m_leftDone, m_leftTotal));
}

void CHttpDownloadDlg::ReloadOpenDialogs()
{
    // Walks a copy, since ReloadString calls the outside status observer, and a dialog opened from
    // there would grow the list during the loop.
    for (CHttpDownloadDlg* dialog : std::vector<CHttpDownloadDlg*>(OpenDialogs()))
        dialog->ReloadString();
}

int CHttpDownloadDlg::DoModal()
{
    QString url = m_url;
    std::optional<vyra::HttpUrl> parsed = vyra::ParseHttpUrl(url);
    if (!parsed) {
        url = QStringLiteral("http://") + m_url;
        parsed = vyra::ParseHttpUrl(url);
    }
    if (!parsed) {
        m_result = CHttpFileDownload::kSetupError;
        return QDialog::Rejected;
    }
    m_server = parsed->host;
    m_replaceDeclined = false;
    if (QFileInfo::exists(m_localPath)
        && vyra::MessageBox::Show(this, Text(kReplaceFile), vyra::MB_YESNO) != vyra::IDYES) {
        m_result = CHttpFileDownload::kCancelled;
        // Sets a refused replacement apart from a cancelled download, as both give kCancelled.
        m_replaceDeclined = true;
        return QDialog::Rejected;
    }
    // Checked before the worker starts, so an unusable folder is reported without any connection
    // being made.
    const QFileInfo folder(QFileInfo(m_localPath).absolutePath());
    if (!folder.isDir() || !folder.isWritable()) {
        vyra::MessageBox::Show(this, QStringLiteral("%1 %2").arg(Text(kOpenFileError)).arg(EACCES));
        m_result = CHttpFileDownload::kFileError;
        return QDialog::Rejected;
    }
    // The object without its query (Qt's left() of a negative count is empty, not the whole).
    const qsizetype query = parsed->target.indexOf('?');
    // A target "/v/a.avi?x=1" is cut to "/v/a.avi" and shown as "a.avi".
    m_fileName
        = FileNameOf(QString::fromLatin1(query < 0 ? parsed->target : parsed->target.left(query)));
    ShowFileText();
    // Both flags are reset before the thread exists; a leftover abort would make the worker leave
    // its loop at once.
    m_abort.store(false);
    m_done = false;
    // The target is captured by value, so the thread has its own copy and does not depend on this
    // function's locals.
    m_worker = std::thread([this, target = *parsed] { Worker(target); });
    return exec();
}

void CHttpDownloadDlg::Worker(const vyra::HttpUrl& target)
{
    const QPointer<CHttpDownloadDlg> self(this);
    // Hands f to the UI thread, where it runs some time later and only if the dialog still exists.
    // Functions passed here must therefore capture by value; a reference to a local of the worker
    // could be dead by then.
    auto onUi = [self](auto f) {
        QMetaObject::invokeMethod(
            self.data(),
            [self, f] {
                if (self)
                    f(*self);
            },
            Qt::QueuedConnection);
    };
    // Used on the worker's side only; the UI functions receive copies of the numbers, so no lock
    // is needed.
    Progress progress;
    vyra::Clock& clock = vyra::SystemClock();
    CHttpFileDownload::Options options;
    options.user = m_user;
    options.password = m_password;
    options.abort = &m_abort;
    options.onStep = [&](int step, const QString& info) {
        onUi([step, info](CHttpDownloadDlg& d) { d.SetStatus(StepTextId(step), info); });
    };
    options.onStart = [&](qint64 total) {
        // A retry after a credentials answer may start a new body, so counting begins afresh with
        // its own length and start time.
        progress = Progress {};
        progress.total = total;
        progress.startMs = progress.lastRateMs = qint64(clock.NowMs());
        onUi([total](CHttpDownloadDlg& d) {
            // The answer's headers (and so its length) are in: the body comes next.
            d.SetStatus(kGettingInfo);
            d.SetStatus(kRetrieving);
            // A range of 0 to 0 makes QProgressBar show a busy indicator in place of a percentage.
            if (total < 0)
                d.m_progress->setRange(0, 0);
        });
    };
    options.onProgress = [&](qint64 done) {
        int percent = 0;
        if (progress.Percent(done, percent))
            onUi([percent](CHttpDownloadDlg& d) {
                d.m_progress->setValue(percent);
                d.m_percent = percent;
                d.setWindowTitle(CaptionText(percent, d.m_fileName));
            });
        double rate = 0;
        qint64 left = -1;
        if (progress.Rate(done, qint64(clock.NowMs()), rate, left)) {
            const qint64 total = progress.total;
            onUi([rate, left, done, total](CHttpDownloadDlg& d) {
                // The shown values are stored beside the label texts because ReloadString formats
                // them again after a language change.
                d.m_rateShown = rate;
                d.m_rate->setText(RateText(rate));
                if (left >= 0) {
                    d.m_leftShown = left;
                    d.m_leftDone = done;
                    d.m_leftTotal = total;
                    d.m_timeLeft->setText(TimeLeftText(left, done, total));
                }
            });
        }
    };
    int result = CHttpFileDownload::kSetupError;
    QString error;
    std::optional<vyra::HttpUrl> askedBy;
    options.askedBy = &askedBy;
    // Runs again only after a credentials answer; any other result leaves the loop.
    while (!m_abort.load()) {
        result = CHttpFileDownload::Download(target, m_localPath, options, &error);
        if (result != CHttpFileDownload::kNeedsCredentials)
            break;
        // One more try per answer; a declined question ends as a refused answer.
        const bool asked = AskCredentials();
        // The test of asked comes first: once AskCredentials has seen m_answered under the lock,
        // the name and password stored before it can be read here without the lock.
        if (!asked || m_user.isEmpty() || m_abort.load()) {
            result = CHttpFileDownload::kBadResponse;
            error = CHttpFileDownload::ErrorText(result, QString());
            break;
        }
        // The answer is for the server that asked, which may be a redirect's target.
        options.user = m_user;
        options.password = m_password;
        options.credentialsFor = askedBy;
    }
    // A cancel wins over whatever the download returned, even over success.
    if (m_abort.load())
        result = CHttpFileDownload::kCancelled;
    // Stored before the command is posted, and read by OnDownloadDone only after it has waited for
    // this thread.
    m_errorText = error;
    vyra::PostCommand(this, kDoneMessage, result);
}

bool CHttpDownloadDlg::AskCredentials()
{
    std::unique_lock lock(m_askLock);
    // Cleared before the question is posted, or the answer to an earlier question would end this
    // wait at once.
    m_answered = false;
    lock.unlock();
    vyra::PostCommand(this, kAskCredentials);
    lock.lock();
    // The condition is tested before sleeping, so an answer that came before this line is not
    // missed. An abort ends the wait with m_answered still false.
    m_asked.wait(lock, [this] { return m_answered || m_abort.load(); });
    return m_answered;
}

bool CHttpDownloadDlg::OnCommand(int id, const QVariant& arg)
{
    if (id == kAskCredentials) {
        // The worker waits for this answer; an empty user name means declined.
        QString user;
        {
            // The lock is held just for the copy, not during the question, because OnCancel and
            // the destructor need it while the question is open. The last name serves as the
            // suggestion.
            const std::lock_guard lock(m_askLock);
            user = m_user;
        }
        QString password;
        const CredentialsAsker& asker = Asker();
        // The question waits with events running: the dialog may go with its parent in it.
        const QPointer<CHttpDownloadDlg> self(this);
        const bool ok = asker ? asker(this, user, password) : AskWithDialog(this, user, password);
        // The dialog is gone, so no member may be touched; its destructor has already set m_abort
        // and woken the worker.
        if (!self)
            return true;
        {
            const std::lock_guard lock(m_askLock);
            // The answer and m_answered change under one lock, so the worker cannot see the flag
            // without the matching name and password.
            m_user = ok ? user : QString();
            m_password = ok ? password : QString();
            m_answered = true;
        }
        m_asked.notify_all();
        return true;
    }
    if (id == kDoneMessage) {
        OnDownloadDone(arg.toInt());
        return true;
    }
    return false;
}

void CHttpDownloadDlg::OnDownloadDone(int result)
{
    if (m_worker.joinable()) {
        // Events run while the worker ends, and the dialog may go with its parent in them.
        const QPointer<CHttpDownloadDlg> self(this);
        // kDoneMessage is posted from inside the thread, which may still be finishing when the
        // command arrives here.
        vyra::WaitForThread(m_worker);
        if (!self)
            return;
    }
    // From here on OnCancel and closeEvent close the dialog directly, which matters while the
    // error message below is open.
    m_done = true;
    m_result = result;
    // A cancelled download closes without an error message.
    if (m_abort.load() || result == CHttpFileDownload::kCancelled) {
        done(QDialog::Rejected);
        return;
    }
    if (result != CHttpFileDownload::kOk) {
        if (!m_errorText.isEmpty())
            vyra::MessageBox::Show(this, m_errorText);
        done(QDialog::Rejected);
        return;
    }
    done(QDialog::Accepted);
}

void CHttpDownloadDlg::OnCancel()
{
    // With no worker left to stop, the dialog can close at once.
    if (m_done) {
        done(QDialog::Rejected);
        return;
    }
    {
        const std::lock_guard lock(m_askLock);
        m_abort.store(true);
    }
    m_asked.notify_all(); // a worker waiting for credentials ends too
    // The dialog stays open until the worker reports its end, and further clicks would have
    // nothing to add.
    m_cancel->setEnabled(false);
    SetStatus(kAborting);
}

void CHttpDownloadDlg::closeEvent(QCloseEvent* event)
{
    if (m_done) {
        QDialog::closeEvent(event);
        return;
    }
    // Closing the window during a download counts as a cancel: the dialog stays until
    // OnDownloadDone closes it.
    event->ignore();
    OnCancel();
}
