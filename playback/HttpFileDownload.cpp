/*
 * Streams the body of a GET into a QSaveFile and reduces whatever happened to one result code. A
 * single request object serves the first address and each redirect target; its callbacks share the
 * status, the byte count and the write-failure flag with the function that set them up. When the
 * last answer is in, the checks run in a fixed order: cancel, write failure, transport error,
 * credentials, status, length. Only an answer that passes them all reaches the commit.
 */
#include "playback/HttpFileDownload.h"

#include "platform/core/HttpClient.h"
#include "platform/core/Trace.h"
#include "platform/ui/StringTable.h"

#include <QSaveFile>

#include <optional>

namespace {

// Redirects followed at most before the answer counts as refused.
constexpr int kMaxRedirects = 10;

// Any other 3xx, such as 304, is not followed and ends as kBadResponse.
bool IsRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// The scheme counts too: a redirect from http to https on the same host is another server, so the
// credentials stay behind.
bool SameServer(const vyra::HttpUrl& a, const vyra::HttpUrl& b)
{
    return a.secure == b.secure && a.host.compare(b.host, Qt::CaseInsensitive) == 0
        && a.EffectivePort() == b.EffectivePort();
}

} // namespace

// kNeedsCredentials has no text of its own and falls to the empty default, which is why the
// 401/407 branch asks for the kBadResponse text.
QString CHttpFileDownload::ErrorText(int result, const QString& code)
{
    auto withCode
        = [&code](int id) { return vyra::StringTable::Load(id) + QLatin1Char(' ') + code; };
    switch (result) {
    case kSetupError:
        return withCode(478);
    case kConnectError:
        return withCode(475);
    case kFileError:
        return withCode(474);
    case kBadResponse:
        return vyra::StringTable::Load(480);
    default:
        return {};
    }
}

int CHttpFileDownload::Download(const vyra::HttpUrl& url, const QString& localFile,
    const std::atomic<bool>* abort, QString* errorText, qint64* bytesDone)
{
    Options options;
    options.abort = abort;
    return Download(url, localFile, options, errorText, bytesDone);
}

int CHttpFileDownload::Download(const vyra::HttpUrl& url, const QString& localFile,
    const Options& options, QString* errorText, qint64* bytesDone)
{
    const std::atomic<bool>* abort = options.abort;
    // Leaves the file alone: a branch that fails while the file is open cancels the writing first.
    auto fail = [errorText](int result, const QString& code) {
        if (errorText)
            *errorText = ErrorText(result, code);
        vyra::Trace(QStringLiteral("Download failed: %1 %2").arg(result).arg(code));
        return result;
    };
    // Opened before any request, so an unwritable path fails without contacting the server.
    QSaveFile file(localFile);
    if (!file.open(QIODevice::WriteOnly))
        return fail(kFileError, file.errorString());
    qint64 done = 0;
    bool writeFailed = false;
    vyra::HttpRequest request;
    request.url = url;
    request.abort = abort;
    request.receiveTimeoutMs = 30000;
    // A long download is ended by the operator's cancel, not by a total deadline.
    if (abort)
        request.totalTimeoutMs = 0;
    // A caller retrying after a redirect can pass the server from askedBy here: the download
    // starts again at url, and the credentials go out only at the hop that matches.
    const vyra::HttpUrl& owner = options.credentialsFor ? *options.credentialsFor : url;
    // Each request carries the credentials only when it goes to the server they are for.
    auto credentialsFor = [&](const vyra::HttpUrl& target) {
        // The request is reused from hop to hop, so the strings must be emptied for a foreign
        // server, or the previous hop's would go along.
        const bool theirs = SameServer(target, owner);
        request.user = theirs ? options.user : QString();
        request.password = theirs ? options.password : QString();
    };
    credentialsFor(url);
    int status = 0;
    // Runs for each answer of a redirect chain; onBody relies on the status set here to tell the
    // file's bytes from a redirect's or error's body.
    request.onHeaders = [&](const vyra::HttpResponse& response) {
        status = response.status;
        if (status == 200 && options.onStart)
            options.onStart(response.ContentLength());
    };
    bool resolved = false;
    if (options.onStep)
        request.onPhase = [&](vyra::HttpPhase phase, const QString& info) {
            switch (phase) {
            case vyra::HttpPhase::Resolving:
                resolved = false;
                options.onStep(10, info);
                break;
            case vyra::HttpPhase::Connecting:
                // The address is known once the connection to it starts.
                if (!resolved)
                    options.onStep(11, info);
                // A further Connecting without a new Resolving repeats step 20 but not step 11.
                resolved = true;
                options.onStep(20, info);
                break;
            case vyra::HttpPhase::Connected:
                options.onStep(21, info);
                break;
            }
        };
    request.onBody = [&](const char* data, size_t size) {
        // The body of a refused answer is read and dropped.
        if (status != 200)
            return true;
        if (file.write(data, qint64(size)) != qint64(size)) {
            writeFailed = true;
            return false;
        }
        done += qint64(size);
        if (options.onProgress)
            options.onProgress(done);
        return true;
    };
    vyra::HttpResponse response = vyra::HttpClient::Perform(request);
    // Redirects are followed; the credentials go only to the server they were given for.
    for (int redirects = 0; response.Ok() && IsRedirect(response.status)
         && !response.Header("Location").isEmpty() && !(abort && abort->load());
         ++redirects) {
        // Must come before request.url is replaced: the location is resolved against the address
        // that sent it.
        const std::optional<vyra::HttpUrl> next
            = vyra::ResolveHttpLocation(request.url, response.Header("Location"));
        // The count starts at 0, so ten redirects are followed and an eleventh is refused.
        if (!next || redirects == kMaxRedirects) {
            file.cancelWriting();
            return fail(kBadResponse, QString::number(response.status));
        }
        if (options.onStep)
            options.onStep(110, next->ToString());
        credentialsFor(*next);
        request.url = *next;
        response = vyra::HttpClient::Perform(request);
    }
    // Also filled for cancelled and failed transfers, but not after the earlier returns.
    if (bytesDone)
        *bytesDone = done;
    // Nothing is committed on any failure: QSaveFile drops its temporary file.
    if (abort && abort->load()) {
        file.cancelWriting();
        return kCancelled;
    }
    // Tested ahead of response.error, so a failed write is reported as a file error whatever
    // Perform made of the stopped body.
    if (writeFailed) {
        file.cancelWriting();
        return fail(kFileError, file.errorString());
    }
    switch (response.error) {
    case vyra::HttpError::None:
        break;
    case vyra::HttpError::InvalidRequest:
        file.cancelWriting();
        return fail(kSetupError, response.errorText);
    case vyra::HttpError::Connect:
    case vyra::HttpError::Tls:
        file.cancelWriting();
        return fail(kConnectError, response.errorText);
    case vyra::HttpError::Aborted:
        file.cancelWriting();
        return kCancelled;
    default:
        file.cancelWriting();
        // A response that broke off counts as a short file when a status 200 had arrived.
        return fail(response.status == 200 ? kFileError : kConnectError, response.errorText);
    }
    if (response.status == 401 || response.status == 407) {
        file.cancelWriting();
        if (options.askedBy)
            *options.askedBy = request.url;
        if (errorText)
            *errorText = ErrorText(kBadResponse, QString());
        return kNeedsCredentials;
    }
    if (response.status != 200) {
        file.cancelWriting();
        return fail(kBadResponse, QString::number(response.status));
    }
    // A negative length means none was announced, and any count passes. With 1000 announced and
    // 900 written, the text reads "900 of 1000 bytes".
    const qint64 announced = response.ContentLength();
    if (announced >= 0 && done != announced) {
        file.cancelWriting();
        return fail(kFileError, QStringLiteral("%1 of %2 bytes").arg(done).arg(announced));
    }
    if (!file.commit())
        return fail(kFileError, file.errorString());
    return kOk;
}
