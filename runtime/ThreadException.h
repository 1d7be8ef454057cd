#pragma once
// The error of a CThread operation. Thrown by value and caught by reference
// (catch (const CThreadException& e)).

#include <QString>

#include <exception>
#include <string>

namespace vyra {

class CThread;

class CThreadException : public std::exception {
public:
    enum Code {
        CreateFailed = 1, // the thread could not be created
        AlreadyStarted = 2, // "Thread is already started!"
        KillFailed = 3,
        EventFailed = 4,
        PostFailed = 5, // a command could not be queued
    };

    CThreadException(CThread* thread, QString message, int code);

    const char* what() const noexcept override { return m_what.c_str(); }

    // Shows the message, or the string-table text of stringId when it is not 0, in a message
    // box of the given type (MB_OK ...); returns the answer. UI thread or any thread (a
    // worker's box is shown by the UI thread).
    int ReportError(int type = 0, int stringId = 0) const;

    CThread* m_pThread;
    QString m_strMessage;
    int m_nErrorCode;

private:
    std::string m_what;
};

} // namespace vyra
