#pragma once
// The camera tree of the preset and PTZ-sequence pages: for every NVR of the device list its
// child NVRs, each as a top-level item named after the parent NVR, the child under it and the
// child's channels under that. Item data (Qt::UserRole) is the child's or the channel's id.
// A device whose lookup fails is skipped. UI thread only.

class CDeviceManager;
class QTreeWidget;

void FillPTZCameraTree(QTreeWidget& tree, CDeviceManager& devices);
