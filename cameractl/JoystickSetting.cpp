#include "cameractl/JoystickSetting.h"

#include "cameractl/JoystickControl.h"
#include "controls/BicListCtrl.h"
#include "platform/ui/StringTable.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

constexpr int kButtonColumn = 226; // "Button"
constexpr int kActionColumn = 61447; // "Action"
constexpr int kParameterColumn = 61448; // "Parameter"
constexpr int kSelectDevice = 246; // "Select Device"
constexpr int kDisplayMode = 120; // "Display Mode"
constexpr int kRowHeight = 25;

} // namespace

CJoysticksetting::CJoysticksetting(
    CJoystickControl& joystick, std::function<void()> reopen, QWidget* parent)
    : PropertyPage(parent)
    , m_joystick(joystick)
    , m_reopen(std::move(reopen))
    , m_openedName(joystick.GetDeviceName())
    , m_rowsBefore(joystick.LiveRows())
{
    m_label = new QLabel(this);
    m_label->setObjectName(QString::number(IDC_DEVICE_LABEL));
    m_combo = new QComboBox(this);
    m_combo->setObjectName(QString::number(IDC_DEVICE));
    m_combo->setMinimumWidth(260);
    m_list = new CBicListCtrl(this);
    m_list->setObjectName(QString::number(IDC_BUTTONS));
    auto* top = new QHBoxLayout;
    top->addWidget(m_label);
    top->addWidget(m_combo, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_list, 1);

    InitButtonList();
    InitDeviceCombo();
    connect(m_combo, &QComboBox::currentIndexChanged, this, &CJoysticksetting::OnSelchangeDevice);
}

QString CJoysticksetting::LayoutText(int parameter)
{
    const int id = CJoyButtonSet::CommandOfParameter(parameter);
    return id ? vyra::StringTable::Load(id) : QString();
}

void CJoysticksetting::InitButtonList()
{
    m_list->setColumnCount(3);
    m_list->setHeaderLabels({ vyra::StringTable::Load(kButtonColumn),
        vyra::StringTable::Load(kActionColumn), vyra::StringTable::Load(kParameterColumn) });
    m_list->header()->setDefaultAlignment(Qt::AlignCenter);
    m_list->setColumnWidth(0, 50);
    m_list->setColumnWidth(1, 200);
    m_list->setColumnWidth(2, 100);
    m_list->setUniformRowHeights(true);
    m_list->setStyleSheet(QStringLiteral("QTreeView::item { height: %1px; }").arg(kRowHeight));
    m_label->setText(vyra::StringTable::Load(kSelectDevice) + QLatin1Char(':'));
    m_list->SetSink(this);
    m_list->CreateCombos();
}

void CJoysticksetting::InitDeviceCombo()
{
    const QSignalBlocker block(m_combo);
    QStringList names;
    for (const JoystickDeviceInfo& d : m_joystick.AttachedDevices())
        names << d.name;
    names.sort(Qt::CaseInsensitive);
    m_combo->addItems(names);
    m_combo->setCurrentIndex(m_combo->findText(m_joystick.GetDeviceName(), Qt::MatchExactly));
    // The rows shown are the live ones, as last applied: the rows read at start-up already
    // filled them when the device opened. The sheet builds this page on every opening.
    FillButtonList();
}

void CJoysticksetting::FillButtonList()
{
    m_list->clear();
    const std::vector<CJoyButtonSet>& rows = m_joystick.LiveRows();
    for (size_t i = 0; i < rows.size(); ++i)
        AddButtonRow(int(i), rows[i].Action, rows[i].Parameter);
}

void CJoysticksetting::AddButtonRow(int position, int action, int parameter)
{
    auto* item = new QTreeWidgetItem;
    item->setData(0, Qt::UserRole, action);
    item->setTextAlignment(1, Qt::AlignCenter);
    item->setTextAlignment(2, Qt::AlignCenter);
    if (action == CJoyButtonSet::kDisplayMode) {
        item->setText(1, vyra::StringTable::Load(kDisplayMode));
        item->setText(2, LayoutText(parameter));
    }
    m_list->insertTopLevelItem(position, item);
}

void CJoysticksetting::OnSelchangeDevice(int index)
{
    FillButtonList();
    if (index >= 0)
        m_joystick.SetDeviceName(m_combo->itemText(index));
}

int CJoysticksetting::ButtonCount() const
{
    return int(m_joystick.LiveRows().size());
}

void CJoysticksetting::SetButtonAction(int button, int action)
{
    // The list writes "Display Mode" for either choice; the empty one leaves its cell empty
    // and means no action, so the button runs nothing while the sheet is open.
    const QTreeWidgetItem* row = m_list ? m_list->topLevelItem(button) : nullptr;
    if (row && row->text(1).isEmpty()) {
        m_joystick.SetButtonAction(button, -1);
        m_joystick.SetButtonParameter(button, -1);
        return;
    }
    m_joystick.SetButtonAction(button, action);
}

void CJoysticksetting::SetButtonParameter(int button, int parameter)
{
    // The list gives the choice's position (0 for "1X1"); a button's parameter counts the
    // layouts from 1, as the settings file stores it.
    m_joystick.SetButtonParameter(button, parameter < 0 ? -1 : parameter + 1);
}

void CJoysticksetting::apply()
{
    std::vector<CJoyButtonSet>& rows = m_joystick.LiveRows();
    const QString displayMode = vyra::StringTable::Load(kDisplayMode);
    for (size_t i = 0; i < rows.size() && int(i) < m_list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = m_list->topLevelItem(int(i));
        const QString action = item->text(1);
        // A cleared action no longer runs its old layout.
        if (action == displayMode)
            rows[i].Action = CJoyButtonSet::kDisplayMode;
        else if (action.isEmpty())
            rows[i].Action = -1;
        for (int p = 1; p <= 10; ++p)
            if (item->text(2) == LayoutText(p))
                rows[i].Parameter = p;
    }
    // A controller chosen here is used at once, not only after it is plugged in again.
    if (m_joystick.GetDeviceName() != m_openedName && m_reopen)
        m_reopen();
}

void CJoysticksetting::cancel()
{
    std::vector<CJoyButtonSet>& rows = m_joystick.LiveRows();
    for (size_t i = 0; i < rows.size() && i < m_rowsBefore.size(); ++i) {
        rows[i].Action = m_rowsBefore[i].Action;
        rows[i].Parameter = m_rowsBefore[i].Parameter;
    }
    m_joystick.SetDeviceName(m_openedName);
}
