#pragma once
// A list view of alarmed channels' last NVR events, newest on top, fed once a second from the
// event panel's alarmed-site list. Built but not placed in any window: a second reader of that
// list would split its entries with the event panel. UI thread only.

#include "platform/ui/WindowTimers.h"

#include <QTreeWidget>

#include <functional>

class CDeviceManager;

namespace vyra {

class CEventListView : public QTreeWidget, public WindowTimers {
    Q_OBJECT
public:
    static constexpr int kMaxRows = 1000;

    explicit CEventListView(QWidget* parent = nullptr);

    // The document's devices; null without a document.
    void SetDevices(std::function<CDeviceManager*()> devices) { m_devices = std::move(devices); }
    // One pass of timer 0; returns the rows added.
    int ProcessPendingEvents();
    void OnTimer(int id) override;

private:
    std::function<CDeviceManager*()> m_devices;
};

} // namespace vyra
