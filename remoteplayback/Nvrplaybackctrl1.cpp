/*
 * Turns typed calls into numbered Invoke calls on the attached control, passing arguments by
 * position and converting the reply back from QVariant.
 */
#include "remoteplayback/Nvrplaybackctrl1.h"

QVariant CNvrplaybackctrl1::Call(int id, const QVariantList& args)
{
    // With no control attached the reply is an invalid QVariant, which converts to 0, so IsBusy
    // then reads as idle.
    return m_control ? m_control->Invoke(id, args) : QVariant();
}

short CNvrplaybackctrl1::SetLanguage(const QString& code)
{
    return static_cast<short>(Call(22, { code }).toInt());
}

long CNvrplaybackctrl1::IsBusy()
{
    return static_cast<long>(Call(28).toLongLong());
}

void CNvrplaybackctrl1::Disconnect()
{
    Call(10);
}

void CNvrplaybackctrl1::Login(
    const QString& address, unsigned short port, const QString& account, const QString& password)
{
    Call(1, { address, QVariant::fromValue<ushort>(port), account, password });
}

void CNvrplaybackctrl1::Refresh()
{
    Call(7);
}

void CNvrplaybackctrl1::SetExportAllowed(bool allowed)
{
    Call(29, { allowed });
}
