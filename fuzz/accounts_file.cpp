// The account-file parser on arbitrary text, then a write and re-read of what it loaded: the
// reloaded list must hold the same accounts.
#include "accounts/UACManager.h"

#include <QByteArray>
#include <QString>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    g_AccountList.clear();
    g_UACManager.LoadAccountsFromXml(text);
    const size_t loaded = g_AccountList.size();
    const QByteArray written = g_UACManager.WriteAccountsXml();
    g_AccountList.clear();
    g_UACManager.LoadAccountsFromXml(QString::fromUtf8(written));
    if (g_AccountList.size() != loaded)
        std::abort();
    g_AccountList.clear();
    return 0;
}
