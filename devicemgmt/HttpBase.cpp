/*
 * Runs one camera HTTP request on a thread of its own. A setter stores the request and its mode,
 * Resume starts the thread, and Run picks the matching Do method and publishes the outcome. The
 * request fields are read on that thread without the lock, so they must be set before Resume and
 * left alone until the request is done. m_lock guards the done flag, the result and the published
 * text, which callers poll with IsDone and fetch with GetResult.
 */
#include "devicemgmt/HttpBase.h"

#include "devicemgmt/HttpGet.h"

#include <QFile>

#include <system_error>

namespace vyra {

namespace {

// The delimiter line is the boundary named in the header below with two more dashes in front, as
// multipart requires, so the two strings must change together.
const QByteArray kBoundaryLine = "-----------------------------7da1a92410444";
const QByteArray kContentType
    = "Content-Type: multipart/form-data; boundary=---------------------------7da1a92410444";
constexpr uint32_t kUploadTimeoutMs = 30000;
constexpr int kPathBufferBytes = 260;

// The path as it goes into the form: UTF-8, at most one byte less than the path buffer, cut at
// a character boundary.
QByteArray FormPath(const QString& path)
{
    QByteArray bytes = path.toUtf8();
    const qsizetype zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    // At most 259 bytes are kept. If the cut falls inside a character, it moves back to that
    // character's first byte: a three-byte character at 258 to 260 is dropped whole and 258 bytes
    // remain. The size test keeps the loop from reading past a path that needs no cut.
    qsizetype cut = std::min<qsizetype>(bytes.size(), kPathBufferBytes - 1);
    while (cut < bytes.size() && cut > 0 && (static_cast<unsigned char>(bytes[cut]) & 0xC0) == 0x80)
        --cut;
    bytes.truncate(cut);
    return bytes;
}

} // namespace

CHttpBase::~CHttpBase()
{
    // The thread works on this object's members, and destroying a joinable std::thread would end
    // the program.
    if (m_thread.joinable())
        m_thread.join();
}

void CHttpBase::SetGetRequest(const QString& user, const QString& password, const QString& url)
{
    m_strUser = user;
    m_strPassword = password;
    m_strUrl = url;
    m_strBody.clear();
    m_strResponse.clear();
    m_strFilePath.clear();
    m_nMode = Get;
}

void CHttpBase::SetPostRequest(
    const QString& user, const QString& password, const QString& url, const QString& body)
{
    m_strUser = user;
    m_strPassword = password;
    m_strUrl = url;
    m_strBody = body;
    m_strResponse.clear();
    m_strFilePath.clear();
    m_nMode = Post;
}

void CHttpBase::SetUploadRequest(
    const QString& user, const QString& password, const QString& url, const QString& filePath)
{
    m_strUser = user;
    m_strPassword = password;
    m_strUrl = url;
    m_strFilePath = filePath;
    m_strBody.clear();
    m_strResponse.clear();
    m_nMode = Upload;
}

void CHttpBase::SetTimeout(uint32_t ms)
{
    m_dwTimeout = ms;
}

bool CHttpBase::Resume()
{
    // A thread that has finished stays joinable until it is joined, so a second call is refused
    // even after the request is done.
    if (m_thread.joinable())
        return false;
    try {
        m_thread = std::thread([this] {
            // The abort flag is registered per thread, so the scope must be opened here on the
            // request thread and not in the caller.
            const HttpAbortScope abortable(m_abort);
            if (InitInstance())
                Run();
            ExitInstance();
        });
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

bool CHttpBase::IsDone() const
{
    std::lock_guard lock(m_lock);
    return m_bDone;
}

int CHttpBase::GetResult(QString& response) const
{
    std::lock_guard lock(m_lock);
    // Until the request is done the caller's string is left untouched.
    if (m_bDone)
        response = m_strResponse;
    return m_nResult;
}

void CHttpBase::Cancel()
{
    std::lock_guard lock(m_lock);
    m_bCancel = true;
}

bool CHttpBase::AddProxyBypass(const QString& host)
{
    return host.size() <= 16;
}

bool CHttpBase::InitInstance()
{
    std::lock_guard lock(m_lock);
    m_bDone = false;
    return true;
}

int CHttpBase::Run()
{
    {
        std::lock_guard lock(m_lock);
        m_bDone = false;
    }
    // The response starts from what the setter left (empty) and is published with the result.
    QString response;
    // Without a request set, the earlier result, at first -1, is published again and the object
    // still counts as done.
    int result = m_nResult;
    switch (m_nMode) {
    case Get:
        result = DoGet(m_strUser, m_strPassword, m_strUrl, response);
        break;
    case Post:
        result = DoPost(m_strUser, m_strPassword, m_strUrl, m_strBody, response);
        break;
    case Upload:
        result = DoUpload(m_strUser, m_strPassword, m_strUrl, m_strFilePath, response);
        break;
    default:
        break;
    }
    // Result, text and done flag change under one lock, so whoever sees the request done also gets
    // the text that belongs to it. The request itself ran without the lock, which keeps IsDone
    // from waiting on the network.
    std::lock_guard lock(m_lock);
    m_nResult = result;
    if (result == HTTP_RESULT_OK)
        m_strResponse = response;
    m_bDone = true;
    return result;
}

int CHttpBase::ExitInstance()
{
    return 1;
}

int CHttpBase::DoGet(
    const QString& user, const QString& password, const QString& url, QString& response)
{
    return HttpGet(user, password, url, m_dwTimeout, response);
}

int CHttpBase::DoPost(const QString& user, const QString& password, const QString& url,
    const QString& body, QString& response)
{
    return HttpPost(user, password, url, body, m_dwTimeout, response);
}

int CHttpBase::DoUpload(const QString& user, const QString& password, const QString& url,
    const QString& filePath, QString& response)
{
    const QByteArray formPath = FormPath(filePath);
    const QByteArray head = kBoundaryLine + "\r\n"
        + "Content-Disposition: form-data; name=\"file\"; filename=\"" + formPath + "\"\r\n"
        + "Content-Type: text/plain\r\n" + "\r\n";
    // After the file comes a second, empty field; the two dashes after the last boundary end the
    // form.
    const QByteArray tail = "\r\n" + kBoundaryLine + "\r\n"
        + "Content-Disposition: form-data; name=\"send\"\r\n" + "\r\n" + "\r\n" + kBoundaryLine
        + "--\r\n";
    QFile file(QString::fromUtf8(formPath));
    if (!file.open(QIODevice::ReadOnly))
        return HTTP_RESULT_FAILED;
    QByteArray body = head;
    // readAll returns whatever it could read, so a failure partway shows only in the file's error
    // state.
    body += file.readAll();
    if (file.error() != QFileDevice::NoError)
        return HTTP_RESULT_FAILED;
    body += tail;
    // Uploads use their own limit of 30 seconds and not the one from SetTimeout.
    return CameraHttpRequest(
        "POST", user, password, url, body, { kContentType }, kUploadTimeoutMs, response);
}

} // namespace vyra
