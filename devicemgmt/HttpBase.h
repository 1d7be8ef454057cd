#pragma once

// One camera HTTP request on a thread of its own, so that the creator's event loop goes on
// turning while the camera answers:
//
//   CHttpBase request;
//   request.SetTimeout(2000);
//   request.SetGetRequest(user, password, url);
//   if (!request.Resume()) return -1;              // no thread could be made
//   WaitPumping([&] { return request.IsDone(); }, ...);
//   QString text;
//   int result = request.GetResult(text);
//
// The object owns its thread: the thread ends by itself once the request has run, and the
// destructor joins it (waiting for the request's own time-outs if it is still running).

#include <QString>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

namespace vyra {

class CHttpBase {
public:
    CHttpBase() = default;
    ~CHttpBase();

    CHttpBase(const CHttpBase&) = delete;
    CHttpBase& operator=(const CHttpBase&) = delete;

    // Request setters: creator's thread, before Resume().
    void SetGetRequest(const QString& user, const QString& password, const QString& url);
    void SetPostRequest(
        const QString& user, const QString& password, const QString& url, const QString& body);
    void SetUploadRequest(
        const QString& user, const QString& password, const QString& url, const QString& filePath);
    void SetTimeout(uint32_t ms);

    // Starts the request thread (once). False when no thread could be created or it was
    // already started. Creator's thread.
    bool Resume();

    // Any thread; never blocks on the request.
    bool IsDone() const;
    // Copies the response text into response only once the request is done; returns the result
    // code in either case (-1 until the request has run).
    int GetResult(QString& response) const;
    // Kept for callers: a request already under way runs to its end.
    void Cancel();
    // The flag that stops the request: once another thread sets it, the request ends within a
    // moment (result HTTP_RESULT_FAILED) and one not yet sent is not sent. It must outlive the
    // thread. Creator's thread, before Resume().
    void SetAbortFlag(const std::atomic<bool>* abort) { m_abort = abort; }

    // Adding a host to the proxy bypass list of the system: requests of this program never use
    // a system proxy, so there is nothing to add. False for a host longer than 16 characters,
    // true otherwise.
    static bool AddProxyBypass(const QString& host);

protected:
    // Thread body, in order: InitInstance, Run; the thread's exit code is ExitInstance's.
    bool InitInstance();
    int Run();
    int ExitInstance();

    int DoGet(const QString& user, const QString& password, const QString& url, QString& response);
    int DoPost(const QString& user, const QString& password, const QString& url,
        const QString& body, QString& response);
    int DoUpload(const QString& user, const QString& password, const QString& url,
        const QString& filePath, QString& response);

private:
    enum Mode { NoRequest = 0, Get = 1, Post = 2, Upload = 3 };

    bool m_bCancel = false;
    bool m_bDone = false;
    int m_nMode = NoRequest;
    uint32_t m_dwTimeout = 5000;
    int m_nResult = -1;
    QString m_strUser;
    QString m_strPassword;
    QString m_strUrl;
    QString m_strBody;
    QString m_strResponse;
    QString m_strFilePath;
    mutable std::mutex m_lock; // done and cancel flags
    const std::atomic<bool>* m_abort = nullptr;
    std::thread m_thread;
};

} // namespace vyra
