#include "cameractl/PTZSettingSheet.h"

#include "cameractl/PTZCameraTree.h"
#include "cameractl/TabCtrlEx.h"
#include "platform/core/Text.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>

CPTZSettingSheet::CPTZSettingSheet(CDeviceManager* devices, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("355"));
    setWindowTitle(QStringLiteral("PTZ Sequence"));
    auto* grid = new QGridLayout(this);
    m_tabs = new CTabCtrlEx(this);
    m_tabs->setObjectName(QStringLiteral("1051"));
    auto* list = new QTableWidget(3, 2, this);
    list->setObjectName(QStringLiteral("1000"));
    list->setHorizontalHeaderLabels({ QStringLiteral("Patrol Name"), QStringLiteral("Period") });
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->horizontalHeader()->setDefaultSectionSize(150);
    const char* rows[3][2] = { { "Window", "1" }, { "Gate", "2" }, { "Hall", "3" } };
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 2; ++c)
            list->setItem(r, c, new QTableWidgetItem(QString::fromLatin1(rows[r][c])));
    // Inserted at the front from 4 down to 1, so they read 1 to 4; all show the one list.
    for (int i = 4; i >= 1; --i)
        m_tabs->insertTab(0, i == 1 ? static_cast<QWidget*>(list) : new QWidget(m_tabs),
            QStringLiteral("PTZ Sequence %1").arg(i));
    grid->addWidget(m_tabs, 0, 0, 1, 4);
    auto* presetLabel = new QLabel(QStringLiteral("Preset :"), this);
    presetLabel->setObjectName(QStringLiteral("1049"));
    m_presets = new QComboBox(this);
    m_presets->setObjectName(QStringLiteral("1050"));
    auto* periodLabel = new QLabel(QStringLiteral("Period :"), this);
    periodLabel->setObjectName(QStringLiteral("1052"));
    m_period = new QSlider(Qt::Horizontal, this);
    m_period->setObjectName(QStringLiteral("1053"));
    m_period->setRange(1, 5);
    auto* set = new QPushButton(QStringLiteral("Set"), this);
    set->setObjectName(QStringLiteral("1055"));
    grid->addWidget(presetLabel, 1, 0);
    grid->addWidget(m_presets, 1, 1);
    grid->addWidget(periodLabel, 2, 0);
    grid->addWidget(m_period, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("sec(1~5)"), this), 2, 2);
    grid->addWidget(set, 2, 3);
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("1070"));
    m_tree->setHeaderHidden(true);
    grid->addWidget(m_tree, 0, 4, 3, 1);
    if (devices)
        FillPTZCameraTree(*m_tree, *devices);
}

void CPTZSettingSheet::ShowSequence(const QString& preset, const QString& period)
{
    for (int i = 0; i < 3; ++i)
        if (!m_names[i].isEmpty() && m_names[i] == preset && i < m_presets->count())
            m_presets->setCurrentIndex(i);
    m_period->setValue(vyra::AtoI(period));
}
