/*
 * Carries one failure text twice, as a QString for the message box and a std::string for what().
 */
#include "runtime/ThreadException.h"

#include "platform/ui/MessageBox.h"
#include "platform/ui/StringTable.h"

namespace vyra {

// m_what is built from m_strMessage, declared before it, because message has already been moved
// from.
CThreadException::CThreadException(CThread* thread, QString message, int code)
    : m_pThread(thread)
    , m_strMessage(std::move(message))
    , m_nErrorCode(code)
    , m_what(m_strMessage.toStdString())
{
}

int CThreadException::ReportError(int type, int stringId) const
{
    const QString text = stringId != 0 ? StringTable::Load(stringId) : m_strMessage;
    return MessageBox::Show(nullptr, text, type);
}

} // namespace vyra
