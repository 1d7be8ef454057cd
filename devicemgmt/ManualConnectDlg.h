#pragma once

// "Manual Connection", a page of the settings sheet: per channel of each NVR, whether its
// video comes over the NVR's connection (cleared) or over a connection of its own to the
// camera (ticked). OK switches every channel to the mode its mark shows, on a worker under the
// busy box, and each NVR then plays the channels left on its connection. User-interface
// thread only.

#include "platform/ui/PropertySheet.h"

class CDevice;
class CDeviceManager;
class CStateTreeCtrl;
class QTreeWidgetItem;

class CManualConnectDlg : public vyra::PropertyPage {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 310;
    enum State { StateCleared = 1, StateTicked = 2, StatePartly = 3, StateNeutral = 4 };

    explicit CManualConnectDlg(CDeviceManager* devices, QWidget* parent = nullptr);

    CStateTreeCtrl* Tree() const { return m_tree; }
    void FillTree();
    // OK of the sheet.
    void apply() override;
    void ApplyModes();

private:
    // Bit 1: a channel (or camera) below is direct; bit 2: one uses its NVR's connection.
    int AddDeviceItems(CDevice* device, QTreeWidgetItem* parent);
    static int StateOfBits(int bits);

    CDeviceManager* m_devices;
    CStateTreeCtrl* m_tree = nullptr;
};
