/*
 * Lets a user edit the lens circle of a display's camera in a dialog, with one current window
 * tracked per display. Register installs Open and Close as the display's hooks, so that Alignment
 * opens the window and the display's destructor closes it. Accepting writes the values to the
 * display and then saves its camera. The window map has no lock and Qt widgets belong to the GUI
 * thread, so opening, closing and destroying displays with windows must happen there.
 */
#include "sdk/dewarp/PanoAlignmentWindow.h"

#include "sdk/dewarp/Pano360API.h"

#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QPointer>

#include <map>

namespace {

constexpr int kLens180 = 8;

// Keyed by the display's address. The QPointer turns null by itself when Qt deletes the window, so
// an entry cannot dangle.
std::map<const PanoramicDisplay*, QPointer<PanoAlignmentWindow>>& Windows()
{
    static std::map<const PanoramicDisplay*, QPointer<PanoAlignmentWindow>> windows;
    return windows;
}

QDoubleSpinBox* Spin(const char* name, double max, double value, QWidget* parent)
{
    auto* spin = new QDoubleSpinBox(parent);
    spin->setObjectName(QString::fromLatin1(name));
    spin->setDecimals(1);
    // The range has to be set before the value: a spin box starts with a maximum of 99.99 and
    // would cut a centre of 960 down to it.
    spin->setRange(0, max);
    spin->setValue(value);
    return spin;
}

} // namespace

void PanoAlignmentWindow::Register()
{
    PanoramicDisplay::SetAlignmentWindow(&Open, &Close);
}

// Null when there is no entry or when its window has already been deleted.
PanoAlignmentWindow* PanoAlignmentWindow::Of(const PanoramicDisplay* display)
{
    const auto found = Windows().find(display);
    return found == Windows().end() ? nullptr : found->second.data();
}

bool PanoAlignmentWindow::Open(PanoramicDisplay* display)
{
    if (!display)
        return false;
    PanoAlignmentWindow* window = Of(display);
    // The constructor of the new window takes over the map entry from the old one.
    if (!window || !window->isVisible()) // a closed one is on its way out
        window = new PanoAlignmentWindow(display);
    window->show();
    window->raise();
    return true;
}

void PanoAlignmentWindow::Close(PanoramicDisplay* display)
{
    if (PanoAlignmentWindow* window = Of(display)) {
        // Cleared before the dialog is rejected, because the display is being destroyed and must
        // not be used from the window any more.
        window->m_display = nullptr;
        window->reject();
    }
    // Needed here: with m_display cleared, the window's destructor can no longer find this entry.
    Windows().erase(display);
}

// The display must not be null, which Open checks. Values are read once, so later changes to the
// camera do not show in an open window.
PanoAlignmentWindow::PanoAlignmentWindow(PanoramicDisplay* display)
    : m_display(display)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QString::fromLatin1(kTitle));
    const PanoCameraConfig& camera = display->Camera();
    const bool wide = display->LensType() == kLens180;
    double x = camera.a360.centreX, y = camera.a360.centreY, radius = camera.a360.radius;
    if (wide) {
        x = camera.a180.centreX;
        y = camera.a180.centreY;
        radius = camera.a180.radius;
    }
    auto* form = new QFormLayout(this);
    // The longer side limits all three values, so 1920 x 1080 allows up to 1920.
    const double side = std::max(camera.width, camera.height);
    m_x = Spin("centreX", side, x, this);
    m_y = Spin("centreY", side, y, this);
    m_radius = Spin("radius", side, radius, this);
    form->addRow(tr("Centre X"), m_x);
    form->addRow(tr("Centre Y"), m_y);
    form->addRow(tr("Radius"), m_radius);
    if (wide) {
        m_fov = Spin("fieldOfView", 360, camera.a180.fieldOfView, this);
        form->addRow(tr("Field of view"), m_fov);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    Windows()[display] = this;
}

PanoAlignmentWindow::~PanoAlignmentWindow()
{
    const auto found = Windows().find(m_display);
    // A newer window may already hold the entry for this display, so it is erased just when it
    // still points here.
    if (found != Windows().end() && found->second.data() == this)
        Windows().erase(found);
}

void PanoAlignmentWindow::accept()
{
    // Null once the display has gone; the dialog then closes without saving.
    if (PanoramicDisplay* display = m_display) {
        if (display->LensType() == kLens180) {
            Pano180Alignment a;
            // Starts from the display's current alignment, so that what the dialog does not show,
            // such as the flips and the rotation, is kept.
            display->Get180Alignment(&a);
            a.centreX = m_x->value();
            a.centreY = m_y->value();
            a.radius = m_radius->value();
            a.fieldOfView = m_fov ? m_fov->value() : a.fieldOfView;
            display->Set180Alignment(&a);
        } else {
            Pano360Alignment a;
            display->Get360Alignment(&a);
            a.centreX = m_x->value();
            a.centreY = m_y->value();
            a.radius = m_radius->value();
            display->Set360Alignment(&a);
        }
        // Puts the result into the shared store, where later displays with the same MAC and size
        // pick it up.
        display->SaveCamera();
    }
    QDialog::accept();
}
