#pragma once

// Downloads one file over HTTP to a local path while showing what happens: the connection
// steps, a progress bar, the transfer rate, the time left and the share copied in the caption.
// The transfer runs on a worker (CHttpFileDownload: redirects followed, the file appears only
// when complete); a 401 or 407 answer asks for credentials and tries once more per answer. Cancel
// aborts; an aborted or failed transfer leaves no file.
//
// Exec and everything else: the user-interface thread. The worker reaches the dialog through
// queued calls and, for the credentials, a SendCommand that the dialog answers.

#include "platform/ui/Command.h"

#include <QDialog>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace vyra {
struct HttpUrl;
}
class QLabel;
class QProgressBar;
class QPushButton;

class CHttpDownloadDlg : public QDialog, public vyra::CommandTarget {
public:
    static constexpr int kDoneMessage = 32769;
    static constexpr int kAskCredentials = 32770;

    explicit CHttpDownloadDlg(QWidget* parent = nullptr);
    ~CHttpDownloadDlg() override;

    void SetUrl(const QString& url) { m_url = url; }
    void SetLocalPath(const QString& path) { m_localPath = path; }
    void SetCredentials(const QString& user, const QString& password)
    {
        m_user = user;
        m_password = password;
    }
    // QDialog::Accepted when the file was downloaded, else Rejected.
    int DoModal();
    // The result of the transfer (CHttpFileDownload's), for callers and tests.
    int LastResult() const { return m_result; }
    // The file was there before and the operator kept it (No to the replace question).
    bool ReplaceDeclined() const { return m_replaceDeclined; }
    const QString& ErrorText() const { return m_errorText; }

    // Credentials for a 401/407 answer: true with user and password to try again. The default
    // asks with a small dialog; tests replace it.
    using CredentialsAsker = std::function<bool(QWidget* parent, QString& user, QString& password)>;
    static void SetCredentialsAsker(CredentialsAsker asker);
    // Tests: told every text the status line shows, in order (UI thread).
    static void SetStatusObserver(std::function<void(const QString& text)> observer);

    // Texts of the dialog.
    static QString FileNameOf(const QString& object);
    static QString RateText(double bytesPerMs);
    static QString SizeText(qint64 bytes);
    static QString TimeLeftText(qint64 seconds, qint64 done, qint64 total);
    static QString CaptionText(int percent, const QString& fileName);

    // The progress arithmetic: rate and time left at most once a second, percentage only when
    // its whole number changes. Each answers whether a text changed.
    struct Progress {
        qint64 total = -1;
        qint64 startMs = 0;
        qint64 lastRateMs = 0;
        qint64 lastRateBytes = 0;
        int lastPercent = -1;
        bool Percent(qint64 done, int& percent);
        bool Rate(qint64 done, qint64 nowMs, double& bytesPerMs, qint64& secondsLeft);
    };

    bool OnCommand(int id, const QVariant& arg) override;
    void OnCancel();
    // After a language change: every text, the shown figures included, in the new language.
    void ReloadString();
    // ReloadString on every download dialog open now (the frame's language registry calls it).
    static void ReloadOpenDialogs();

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override { OnCancel(); }

private:
    void Worker(const vyra::HttpUrl& target);
    // Worker thread: asks the UI thread for credentials and waits for the answer or the abort
    // (the dialog going while it asks must not wait for this worker behind its own question).
    // True when answered.
    bool AskCredentials();
    // The status line: string textId, then the step's information when there is some.
    void SetStatus(int textId, const QString& info = QString());
    void ShowFileText();
    void OnDownloadDone(int result);

    QString m_url;
    QString m_localPath;
    QString m_user;
    QString m_password;
    QString m_fileName;
    QString m_server;
    QString m_errorText;
    int m_result = -1;
    bool m_replaceDeclined = false;
    bool m_done = false;
    std::atomic<bool> m_abort { false };
    std::mutex m_askLock; // the answer: m_answered, m_user, m_password while the worker asks
    std::condition_variable m_asked;
    bool m_answered = false;
    std::thread m_worker;
    QLabel* m_status = nullptr; // 1249
    QLabel* m_fileText = nullptr; // 1250
    QLabel* m_timeLeft = nullptr; // 1251
    QLabel* m_rate = nullptr; // 1252
    QProgressBar* m_progress = nullptr; // 1144
    QPushButton* m_cancel = nullptr;
    QLabel* m_timeLeftLabel = nullptr; // 1247
    QLabel* m_rateLabel = nullptr; // 1248
    // What the texts show, kept to show it again in another language.
    int m_statusId = 0;
    QString m_statusInfo;
    int m_percent = -1;
    double m_rateShown = -1;
    qint64 m_leftShown = -1;
    qint64 m_leftDone = 0;
    qint64 m_leftTotal = 0;
};
