/*
 * Builds a page of four tabs that share a single patrol table, with preset, period and camera tree
 * controls around them. The constructor places the table on the first tab by hand and connects the
 * tab signal afterwards; from then on each tab change moves the table into the page that became
 * current. The camera tree is filled at construction and at each show event, in both cases only
 * when a device manager was given.
 */
#include "cameractl/PTZSettingSheet.h"

#include "cameractl/PTZCameraTree.h"
#include "cameractl/TabCtrlEx.h"
#include "platform/core/Text.h"
#include "platform/ui/Resources.h"

#include <QBitmap>
#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Cell i of the tab image list (bitmap 356, 16 pixels wide, green background masked).
QIcon TabIcon(int i)
{
    const QPixmap strip = vyra::Resources::Bitmap(356);
    const int size = strip.height();
    // Cell i ends at pixel (i + 1) * 16, so i = 3 needs a strip 64 wide. A narrower or null bitmap
    // gives an empty icon, and the tab then shows its text alone.
    if (strip.width() < (i + 1) * 16)
        return {};
    QPixmap cell = strip.copy(i * 16, 0, 16, size);
    cell.setMask(cell.createMaskFromColor(QColor(0, 255, 0)));
    return QIcon(cell);
}

} // namespace

CPTZSettingSheet::CPTZSettingSheet(CDeviceManager* devices, QWidget* parent)
    : QWidget(parent)
    , m_devices(devices)
{
    setObjectName(QStringLiteral("355"));
    setWindowTitle(QStringLiteral("PTZ Sequence"));
    auto* grid = new QGridLayout(this);
    m_tabs = new CTabCtrlEx(this);
    m_tabs->setObjectName(QStringLiteral("1051"));
    m_tabs->setStyleSheet(QStringLiteral("QTabBar::tab { padding: 3px 6px; }"));
    auto* list = m_list = new QTableWidget(3, 2, this);
    list->setObjectName(QStringLiteral("1000"));
    list->setHorizontalHeaderLabels({ QStringLiteral("Patrol Name"), QStringLiteral("Period") });
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->horizontalHeader()->setDefaultSectionSize(150);
    const char* rows[3][2] = { { "Window", "1" }, { "Gate", "2" }, { "Hall", "3" } };
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 2; ++c)
            list->setItem(r, c, new QTableWidgetItem(QString::fromLatin1(rows[r][c])));
    // Inserted at the front from 4 down to 1, so they read 1 to 4, with icons 3 down to 0. All
    // show the one list: it moves to the page of the current tab.
    for (int i = 4; i >= 1; --i) {
        // The page needs a layout of its own, because ShowListOnTab adds the table through
        // page->layout().
        auto* page = new QWidget(m_tabs);
        (new QVBoxLayout(page))->setContentsMargins(0, 0, 0, 0);
        m_tabs->insertTab(0, page, TabIcon(i - 1), QStringLiteral("PTZ Sequence %1").arg(i));
    }
    // The first page inserted became current and stays so while the others go in before it, so the
    // fourth tab would be selected without this.
    m_tabs->setCurrentIndex(0);
    // The signal is not connected yet, so the table has to be put on its first page here.
    ShowListOnTab(0);
    connect(m_tabs, &QTabWidget::currentChanged, this, &CPTZSettingSheet::ShowListOnTab);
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
    if (m_devices)
        FillPTZCameraTree(*m_tree, *m_devices);
}

void CPTZSettingSheet::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_devices)
        FillPTZCameraTree(*m_tree, *m_devices);
}

void CPTZSettingSheet::ShowListOnTab(int index)
{
    QWidget* page = m_tabs->widget(index);
    // No page belongs to index -1, and a table already on the page needs no move.
    if (!page || m_list->parentWidget() == page)
        return;
    // Adding the table to this layout takes it off its former page. Changing a widget's parent
    // hides it, hence the show() that follows.
    page->layout()->addWidget(m_list);
    m_list->show();
}

void CPTZSettingSheet::ShowSequence(const QString& preset, const QString& period)
{
    for (int i = 0; i < 3; ++i)
        if (!m_names[i].isEmpty() && m_names[i] == preset && i < m_presets->count())
            m_presets->setCurrentIndex(i);
    // The slider holds the value to its range: a parsed 0 becomes 1 and a 9 becomes 5.
    m_period->setValue(vyra::AtoI(period));
}
