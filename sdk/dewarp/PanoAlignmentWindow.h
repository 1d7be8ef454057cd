#pragma once
// The 360/180-degree kit's alignment window, "Panoramic image alignment": the lens circle of
// one display's camera (centre and radius, and for a 180-degree lens its field of view) set by
// hand. OK stores it in the display and in the kit's configuration of the camera; Cancel
// leaves both. One window per display; it closes itself when its display goes. UI thread.

#include <QDialog>

class PanoramicDisplay;
class QDoubleSpinBox;

class PanoAlignmentWindow : public QDialog {
public:
    static constexpr const char* kTitle = "Panoramic image alignment";

    // Lets PanoramicDisplay::Alignment open this window. Idempotent.
    static void Register();
    // The open window of a display, or null.
    static PanoAlignmentWindow* Of(const PanoramicDisplay* display);

    explicit PanoAlignmentWindow(PanoramicDisplay* display);
    ~PanoAlignmentWindow() override;

    QDoubleSpinBox* CentreX() const { return m_x; }
    QDoubleSpinBox* CentreY() const { return m_y; }
    QDoubleSpinBox* Radius() const { return m_radius; }
    // Null for a 360-degree lens.
    QDoubleSpinBox* FieldOfView() const { return m_fov; }

    void accept() override;

private:
    static bool Open(PanoramicDisplay* display);
    static void Close(PanoramicDisplay* display);

    PanoramicDisplay* m_display;
    QDoubleSpinBox* m_x;
    QDoubleSpinBox* m_y;
    QDoubleSpinBox* m_radius;
    QDoubleSpinBox* m_fov = nullptr;
};
