#pragma once
// The "PTZ Preset" page: a camera tree, a preset list with two buttons and a direction pad.
// Nothing in the program opens it yet; it is kept so that presets can be offered later
// without a second design. Its buttons and list do nothing. UI thread only.

#include <QWidget>

class CDeviceManager;
class QTreeWidget;

class CPresetSheet : public QWidget {
    Q_OBJECT
public:
    explicit CPresetSheet(CDeviceManager* devices, QWidget* parent = nullptr);
    QTreeWidget* CameraTree() const { return m_tree; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    CDeviceManager* m_devices;
    QTreeWidget* m_tree;
};
