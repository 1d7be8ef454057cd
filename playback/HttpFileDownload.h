#pragma once
// One file fetched over HTTP into a local path: a GET through HttpClient (redirects followed,
// at most 10, credentials kept for the first server only; body streamed), written to a temporary
// file that replaces the target only when every byte the server announced has arrived. A failed,
// short or cancelled download leaves no file and an existing file untouched. Any thread (it blocks;
// the UI runs it on a worker).

#include "platform/core/HttpUrl.h"

#include <QString>

#include <atomic>
#include <functional>
#include <optional>

class CHttpFileDownload {
public:
    enum Result {
        kOk = 0,
        kFileError = 474, // reading or writing the file failed, or the body came short
        kConnectError = 475, // the server could not be reached
        kSetupError = 478, // the request could not be made
        kBadResponse = 480, // a status other than 200
        kCancelled = 1,
        kNeedsCredentials = 401, // 401 or 407: the caller may ask for credentials and retry
    };

    // What the download dialog adds: credentials, the connection steps and the progress.
    struct Options {
        QString user; // never traced
        QString password; // never traced
        // The server the credentials were given for; unset: the first address's. They go to
        // no other server a redirect leads to.
        std::optional<vyra::HttpUrl> credentialsFor;
        // Set with kNeedsCredentials: the server that asked (the last redirect's target).
        std::optional<vyra::HttpUrl>* askedBy = nullptr;
        const std::atomic<bool>* abort = nullptr;
        // Connection steps with the host or address: 10 resolving, 11 resolved (told when the
        // connection to the address starts), 20 connecting, 21 connected, 110 redirected (with
        // the new address).
        std::function<void(int step, const QString& info)> onStep;
        // Once the server answered 200: total is the announced length or -1.
        std::function<void(qint64 total)> onStart;
        // After each piece written: bytes so far.
        std::function<void(qint64 done)> onProgress;
    };

    // Result and, for errors, a text for the trace and the message.
    static int Download(const vyra::HttpUrl& url, const QString& localFile,
        const std::atomic<bool>* abort = nullptr, QString* errorText = nullptr,
        qint64* bytesDone = nullptr);
    // The same with credentials and progress. A 401 or 407 answer is kNeedsCredentials.
    static int Download(const vyra::HttpUrl& url, const QString& localFile, const Options& options,
        QString* errorText = nullptr, qint64* bytesDone = nullptr);
    // The message of a result (empty for kOk and kCancelled).
    static QString ErrorText(int result, const QString& code);
};
