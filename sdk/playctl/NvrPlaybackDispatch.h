#pragma once

// The dispatch interface of the NVR playback control as QXM-Playback calls it: methods by
// dispatch id on the user-interface thread, each returning when done.
//   22 SetLanguage(code)  → 16-bit integer (not looked at)
//   28 IsBusy()           → non-zero while an export or smart search runs
//   10 Disconnect()
//    1 Login(address, port (unsigned 16-bit), account, password)
//    7 Refresh()
//   29 SetExportAllowed(allowed): whether the account may export; until called it may not

#include <QVariant>
#include <QVariantList>

class QWidget;

class INvrPlaybackDispatch {
public:
    virtual ~INvrPlaybackDispatch() = default;
    virtual QVariant Invoke(int dispatchId, const QVariantList& args) = 0;
    // The control's window, owned by the control; null for a control without one.
    virtual QWidget* Widget() = 0;
};
