#pragma once
// One file fetched over HTTP into a local path: a GET through HttpClient (no redirects, body
// streamed), written to a temporary file that replaces the target only when every byte the
// server announced has arrived. A failed, short or cancelled download leaves no file and an
// existing file untouched. Any thread (it blocks; the UI runs it on a worker).

#include "platform/core/HttpUrl.h"

#include <QString>

#include <atomic>

class CHttpFileDownload {
public:
    enum Result {
        kOk = 0,
        kFileError = 474, // reading or writing the file failed, or the body came short
        kConnectError = 475, // the server could not be reached
        kSetupError = 478, // the request could not be made
        kBadResponse = 480, // a status other than 200
        kCancelled = 1,
    };

    // Result and, for errors, a text for the trace and the message.
    static int Download(const vyra::HttpUrl& url, const QString& localFile,
        const std::atomic<bool>* abort = nullptr, QString* errorText = nullptr,
        qint64* bytesDone = nullptr);
    // The message of a result (empty for kOk and kCancelled).
    static QString ErrorText(int result, const QString& code);
};
