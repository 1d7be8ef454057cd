/*
 * Builds a preset page from a camera tree, a list, two icon buttons and a ring of eight direction
 * buttons, none of them connected to a handler here. The tree is filled from the device manager on
 * construction and again whenever the page is shown.
 */
#include "cameractl/PresetSheet.h"

#include "cameractl/PTZCameraTree.h"
#include "platform/ui/Resources.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>

// The device manager is not owned and may be null, which leaves the tree unfilled. Otherwise it
// must outlive the page, since showEvent uses it again. Child widgets belong to their Qt parents.
CPresetSheet::CPresetSheet(CDeviceManager* devices, QWidget* parent)
    : QWidget(parent)
    , m_devices(devices)
{
    setObjectName(QStringLiteral("366"));
    setWindowTitle(QStringLiteral("PTZ Preset"));
    auto* grid = new QGridLayout(this);
    auto* treeLabel = new QLabel(QStringLiteral("Camrea List"), this);
    treeLabel->setObjectName(QStringLiteral("1058"));
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("1057"));
    m_tree->setHeaderHidden(true);
    grid->addWidget(treeLabel, 0, 0);
    grid->addWidget(m_tree, 1, 0, 3, 1);
    grid->addWidget(new QLabel(QStringLiteral("Presets"), this), 0, 1);
    auto* list = new QListWidget(this);
    list->setObjectName(QStringLiteral("1000"));
    grid->addWidget(list, 1, 1);
    auto* below = new QHBoxLayout;
    // Each pair is an object name and a bitmap number.
    for (auto [id, icon] : { std::pair { 1059, 367 }, { 1060, 368 } }) {
        auto* b = new QPushButton(this);
        b->setObjectName(QString::number(id));
        b->setIcon(QIcon(vyra::Resources::Bitmap(icon)));
        b->setIconSize(QSize(24, 24));
        below->addWidget(b);
    }
    grid->addLayout(below, 2, 1);
    auto* preview = new QGroupBox(QStringLiteral("Preview Image"), this);
    auto* pad = new QGridLayout(preview);
    const struct {
        int id, icon, row, col;
    } buttons[]
        = { { 1065, 363, 0, 0 }, { 1061, 364, 0, 1 }, { 1068, 361, 0, 2 }, { 1063, 348, 1, 0 },
              { 1062, 345, 1, 2 }, { 1066, 362, 2, 0 }, { 1064, 365, 2, 1 }, { 1069, 360, 2, 2 } };
    // Eight buttons fill a 3 x 3 grid, leaving the centre cell at row 1, column 1 empty.
    for (const auto& b : buttons) {
        auto* button = new QPushButton(preview);
        button->setObjectName(QString::number(b.id));
        button->setIcon(QIcon(vyra::Resources::Bitmap(b.icon)));
        button->setIconSize(QSize(24, 24));
        pad->addWidget(button, b.row, b.col);
    }
    grid->addWidget(preview, 3, 1);
    if (m_devices)
        FillPTZCameraTree(*m_tree, *m_devices);
}

void CPresetSheet::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Filled again so that devices changed while the page was hidden show up.
    if (m_devices)
        FillPTZCameraTree(*m_tree, *m_devices);
}
