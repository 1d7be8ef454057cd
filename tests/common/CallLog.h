#pragma once
// The call record the recording hosts share: one line per call, the operation's name and its
// arguments separated by spaces ("UpdateDeviceTreeState nvr1 0").

#include "devices/Device.h"

#include <QString>
#include <QStringList>

namespace vyra::test {

class CallLog {
public:
    // Written by const operations too.
    mutable QStringList calls;

    // The recorded lines that start with the prefix.
    QStringList Calls(const QString& prefix) const
    {
        QStringList out;
        for (const QString& c : calls)
            if (c.startsWith(prefix))
                out << c;
        return out;
    }
    int Count(const QString& prefix) const { return int(Calls(prefix).size()); }
    void Clear() { calls.clear(); }

protected:
    template <typename... Args> void Record(const char* name, const Args&... args) const
    {
        QStringList parts { QString::fromLatin1(name) };
        ((parts << Text(args)), ...);
        calls << parts.join(QLatin1Char(' '));
    }

private:
    static QString Text(bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); }
    static QString Text(int n) { return QString::number(n); }
    static QString Text(const QString& text) { return text; }
    static QString Text(const CDevice* device)
    {
        return device ? device->GetID() : QStringLiteral("null");
    }
    static QString Text(const void* p)
    {
        return p ? QStringLiteral("ptr") : QStringLiteral("null");
    }
};

} // namespace vyra::test
