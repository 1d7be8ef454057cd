#pragma once
// What the main window asks of the advanced event pane's window (its settings page), whoever
// builds it: rebuilding its device tree after devices changed, and taking the row limit and
// event-type value read from the settings. The frame finds it as the pane's dialog.
// User-interface thread.

namespace vyra {

class IAdvEventPane {
public:
    virtual ~IAdvEventPane() = default;
    virtual void FillDeviceTree() = 0;
    virtual void SetRowsLimit(int rowLimit, int eventTypes) = 0;
};

} // namespace vyra
