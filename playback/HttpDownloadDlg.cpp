#include "playback/HttpDownloadDlg.h"

#include "platform/core/Clock.h"
#include "platform/core/HttpUrl.h"
#include "platform/core/Trace.h"
#include "platform/core/Waits.h"
#include "platform/ui/MessageBox.h"
#include "playback/HttpFileDownload.h"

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

namespace {

CHttpDownloadDlg::CredentialsAsker& Asker()
{
    static CHttpDownloadDlg::CredentialsAsker asker;
    return asker;
}

// The server's question for a name and password. The password field echoes nothing.
bool AskWithDialog(QWidget* parent, QString& user, QString& password)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("Enter Network Password"));
    auto* form = new QFormLayout(&dialog);
    auto* name = new QLineEdit(user, &dialog);
    auto* secret = new QLineEdit(&dialog);
    secret->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("User name:"), name);
    form->addRow(QStringLiteral("Password:"), secret);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    form->addRow(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    user = name->text();
    password = secret->text();
    return true;
}

QString Number(double v, int decimals)
{
    return QString::number(v, 'f', decimals);
}

} // namespace

void CHttpDownloadDlg::SetCredentialsAsker(CredentialsAsker asker)
{
    Asker() = std::move(asker);
}

CHttpDownloadDlg::CHttpDownloadDlg(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("639"));
    setWindowTitle(QStringLiteral("Download"));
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
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("2"));
    grid->addWidget(m_fileText, 0, 0, 1, 2);
    grid->addWidget(m_status, 1, 0, 1, 2);
    grid->addWidget(m_progress, 2, 0, 1, 2);
    grid->addWidget(label(1247, QStringLiteral("Estimated time remaining:")), 3, 0);
    grid->addWidget(m_timeLeft, 3, 1);
    grid->addWidget(label(1248, QStringLiteral("Transfer rate:")), 4, 0);
    grid->addWidget(m_rate, 4, 1);
    grid->addWidget(m_cancel, 5, 1, Qt::AlignRight);
    connect(m_cancel, &QPushButton::clicked, this, &CHttpDownloadDlg::OnCancel);
    setMinimumWidth(420);
}

CHttpDownloadDlg::~CHttpDownloadDlg()
{
    DetachCommands();
    m_abort.store(true);
    if (m_worker.joinable())
        vyra::WaitForThread(m_worker);
}

QString CHttpDownloadDlg::FileNameOf(const QString& object)
{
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
    if (r < 1)
        return Number(r * 1024, 0) + QStringLiteral(" Bytes/Sec");
    if (r < 10)
        return Number(r, 2) + QStringLiteral(" KB/Sec");
    return Number(r, 0) + QStringLiteral(" KB/Sec");
}

QString CHttpDownloadDlg::SizeText(qint64 bytes)
{
    if (bytes <= 1023)
        return QString::number(bytes) + QStringLiteral(" Bytes");
    if (bytes > 1048575)
        return Number(double(bytes) / 1048576, 2) + QStringLiteral(" MB");
    return Number(double(bytes) / 1024, 1) + QStringLiteral(" KB");
}

QString CHttpDownloadDlg::TimeLeftText(qint64 s, qint64 done, qint64 total)
{
    QString time;
    if (s <= 59)
        time = QStringLiteral("%1 sec").arg(s);
    else if (s % 60 == 0)
        time = QStringLiteral("%1 min").arg(s / 60);
    else
        time = QStringLiteral("%1 min %2 sec").arg(s / 60).arg(s % 60);
    const QString sizes = QStringLiteral("%1 of %2").arg(SizeText(done), SizeText(total));
    return QStringLiteral("%1 (%2 copied)").arg(time, sizes);
}

QString CHttpDownloadDlg::CaptionText(int percent, const QString& fileName)
{
    QString name = fileName;
    name.remove(QStringLiteral(".avi"));
    return QStringLiteral("%1% %2 Completed").arg(percent).arg(name);
}

bool CHttpDownloadDlg::Progress::Percent(qint64 done, int& percent)
{
    if (total <= 0)
        return false;
    percent = int(done * 100 / total);
    if (percent == lastPercent)
        return false;
    lastPercent = percent;
    return true;
}

bool CHttpDownloadDlg::Progress::Rate(
    qint64 done, qint64 nowMs, double& bytesPerMs, qint64& secondsLeft)
{
    if (nowMs - lastRateMs <= 1000)
        return false;
    bytesPerMs = double(done - lastRateBytes) / double(nowMs - lastRateMs);
    lastRateMs = nowMs;
    lastRateBytes = done;
    secondsLeft = -1;
    if (total > 0 && done > 0)
        secondsLeft = qint64(double(nowMs - startMs) / double(done) * double(total - done) / 1000);
    return true;
}

void CHttpDownloadDlg::SetStatus(const QString& text)
{
    m_status->setText(text);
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
    if (QFileInfo::exists(m_localPath)
        && vyra::MessageBox::Show(this,
               QStringLiteral("The file already exists. Do you want to replace it?"),
               vyra::MB_YESNO)
            != vyra::IDYES) {
        m_result = CHttpFileDownload::kCancelled;
        return QDialog::Rejected;
    }
    const QFileInfo folder(QFileInfo(m_localPath).absolutePath());
    if (!folder.isDir() || !folder.isWritable()) {
        vyra::MessageBox::Show(this,
            QStringLiteral("An error occurred while opening the file, Error: %1").arg(EACCES));
        m_result = CHttpFileDownload::kFileError;
        return QDialog::Rejected;
    }
    // The object without its query (Qt's left() of a negative count is empty, not the whole).
    const qsizetype query = parsed->target.indexOf('?');
    m_fileName
        = FileNameOf(QString::fromLatin1(query < 0 ? parsed->target : parsed->target.left(query)));
    QString shown = m_fileName;
    shown.remove(QStringLiteral(".avi"));
    m_fileText->setText(QStringLiteral("%1 from %2").arg(shown, m_server));
    m_abort.store(false);
    m_done = false;
    m_worker = std::thread([this, target = *parsed] { Worker(target); });
    return exec();
}

void CHttpDownloadDlg::Worker(const vyra::HttpUrl& target)
{
    const QPointer<CHttpDownloadDlg> self(this);
    auto onUi = [self](auto f) {
        QMetaObject::invokeMethod(
            self.data(),
            [self, f] {
                if (self)
                    f(*self);
            },
            Qt::QueuedConnection);
    };
    Progress progress;
    vyra::Clock& clock = vyra::SystemClock();
    CHttpFileDownload::Options options;
    options.user = m_user;
    options.password = m_password;
    options.abort = &m_abort;
    options.onStep = [&](int step, const QString& info) {
        const QString text
            = step == 10 ? QStringLiteral("Resolving name:") : QStringLiteral("Connecting to");
        onUi([t = text + QLatin1Char(' ') + info](CHttpDownloadDlg& d) { d.SetStatus(t); });
    };
    options.onStart = [&](qint64 total) {
        progress = Progress {};
        progress.total = total;
        progress.startMs = progress.lastRateMs = qint64(clock.NowMs());
        onUi([total](CHttpDownloadDlg& d) {
            d.SetStatus(QStringLiteral("Retrieving the file"));
            if (total < 0)
                d.m_progress->setRange(0, 0);
        });
    };
    options.onProgress = [&](qint64 done) {
        int percent = 0;
        if (progress.Percent(done, percent))
            onUi([percent](CHttpDownloadDlg& d) {
                d.m_progress->setValue(percent);
                d.setWindowTitle(CaptionText(percent, d.m_fileName));
            });
        double rate = 0;
        qint64 left = -1;
        if (progress.Rate(done, qint64(clock.NowMs()), rate, left)) {
            const qint64 total = progress.total;
            onUi([rate, left, done, total](CHttpDownloadDlg& d) {
                d.m_rate->setText(RateText(rate));
                if (left >= 0)
                    d.m_timeLeft->setText(TimeLeftText(left, done, total));
            });
        }
    };
    int result = CHttpFileDownload::kSetupError;
    QString error;
    while (!m_abort.load()) {
        result = CHttpFileDownload::Download(target, m_localPath, options, &error);
        if (result != CHttpFileDownload::kNeedsCredentials)
            break;
        // One more try per answer; a declined question ends as a refused answer.
        const bool asked = vyra::SendCommand(this, kAskCredentials);
        if (!asked || m_user.isEmpty() || m_abort.load()) {
            result = CHttpFileDownload::kBadResponse;
            error = CHttpFileDownload::ErrorText(result, QString());
            break;
        }
        options.user = m_user;
        options.password = m_password;
    }
    if (m_abort.load())
        result = CHttpFileDownload::kCancelled;
    m_errorText = error;
    vyra::PostCommand(this, kDoneMessage, result);
}

bool CHttpDownloadDlg::OnCommand(int id, const QVariant& arg)
{
    if (id == kAskCredentials) {
        // The worker waits for this answer; an empty user name means declined.
        QString user = m_user;
        QString password;
        const CredentialsAsker& asker = Asker();
        const bool ok = asker ? asker(this, user, password) : AskWithDialog(this, user, password);
        m_user = ok ? user : QString();
        m_password = ok ? password : QString();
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
    if (m_worker.joinable())
        vyra::WaitForThread(m_worker);
    m_done = true;
    m_result = result;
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
    if (m_done) {
        done(QDialog::Rejected);
        return;
    }
    m_abort.store(true);
    m_cancel->setEnabled(false);
    SetStatus(QStringLiteral("Aborting transfer"));
}

void CHttpDownloadDlg::closeEvent(QCloseEvent* event)
{
    if (m_done) {
        QDialog::closeEvent(event);
        return;
    }
    event->ignore();
    OnCancel();
}
