/*
 * Hands a device key to the main window's command target, either sent or posted, and drops the
 * command when the window or its target is absent.
 */
#include "devices/DeviceMessages.h"

#include "platform/ui/Command.h"
#include "platform/ui/MainWindow.h"

#include <QVariant>

bool SendDeviceCommand(int id, const QString& deviceKey)
{
    if (!vyra::MainWindowExists())
        return false;
    vyra::CommandTarget* target = vyra::MainCommandTarget();
    if (!target)
        return false;
    return vyra::SendCommand(target, id, QVariant(deviceKey));
}

void PostDeviceCommand(int id, const QString& deviceKey)
{
    if (!vyra::MainWindowExists())
        return;
    if (vyra::CommandTarget* target = vyra::MainCommandTarget())
        vyra::PostCommand(target, id, QVariant(deviceKey));
}
