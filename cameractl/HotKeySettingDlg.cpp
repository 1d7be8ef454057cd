/*
 * Shows the hot-key table as a list with key editors and writes the edited chords back. The first
 * showing fills the list and then unregisters the listed keys. From there canLeave looks for a
 * chord used twice, apply stores the editors' chords and registers all keys, and cancel only
 * registers. List and table are tied by row position when unregistering and by name when storing,
 * so the names in both must agree.
 */
#include "cameractl/HotKeySettingDlg.h"

#include "cameractl/HotKeySettingControl.h"
#include "controls/BasicListCtrl.h"
#include "controls/HotKeyEdit.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/StringTable.h"
#include "platform/ui/VirtualKeys.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QVBoxLayout>

namespace {

constexpr int kPageTitle = 238; // "HotKey Setting"
constexpr int kFunctionColumn = 239; // "Function Name"
constexpr int kHotKeyColumn = 240; // "HotKey"
constexpr int kColumnWidth = 150;
// "%1 is already the hot key of \"%2\". Choose another key for \"%3\"."
constexpr int kKeyTaken = 9720;

} // namespace

CHotKeySettingDlg::CHotKeySettingDlg(CHotKeySettingControl& table, Hooks hooks, QWidget* parent)
    : PropertyPage(parent)
    , m_table(table)
    , m_hooks(std::move(hooks))
{
    setWindowTitle(vyra::StringTable::Load(kPageTitle));
    m_group = new QGroupBox(vyra::StringTable::Load(kPageTitle), this);
    m_group->setObjectName(QString::number(IDC_GROUP));
    m_list = new CBasicListCtrl(m_group);
    m_list->setObjectName(QString::number(IDC_LIST));
    // The metric twin of the list's Arial at 12 points.
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(16);
    font.setStyleStrategy(QFont::PreferAntialias);
    m_list->setFont(font);
    m_list->setAllColumnsShowFocus(true);
    auto* inner = new QVBoxLayout(m_group);
    inner->addWidget(m_list);
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(m_group);
}

void CHotKeySettingDlg::OnInitDialog()
{
    // showEvent comes here on every showing; a second fill would add the rows again and overwrite
    // chords being edited.
    if (m_initialised)
        return;
    m_initialised = true;
    // Filling comes first, because the unregistering walks the list's cells.
    FillHotKeyList();
    UnregisterListedHotKeys();
}

void CHotKeySettingDlg::showEvent(QShowEvent* event)
{
    OnInitDialog();
    PropertyPage::showEvent(event);
}

void CHotKeySettingDlg::FillHotKeyList()
{
    m_list->setColumnCount(2);
    m_list->setHeaderLabels(
        { vyra::StringTable::Load(kFunctionColumn), vyra::StringTable::Load(kHotKeyColumn) });
    m_list->header()->setDefaultAlignment(Qt::AlignCenter);
    m_list->setColumnWidth(0, kColumnWidth);
    m_list->setColumnWidth(1, kColumnWidth);
    // Refreshed before the rows are copied, so that the cell texts equal the table's names, which
    // the later comparisons rely on.
    m_table.ReloadNames();
    for (const HOTKEY_SET& r : m_table.Rows()) {
        const int row = m_list->AddRow(kNameCell, r.Name);
        // The table holds hot-key control bits, the cell takes them converted. StoreHotKeys reads
        // control bits from the editor, so it stores them as they are.
        const int mod = vyra::HotKeyFlagsToMod(r.NewModifies);
        m_list->AppendCell(
            row, kCellHotKey, QStringLiteral("%1\t%2").arg(mod).arg(r.NewVK), mod, r.NewVK);
    }
}

void CHotKeySettingDlg::UnregisterListedHotKeys()
{
    const std::vector<HOTKEY_SET>& rows = m_table.Rows();
    for (int i = 0; i < m_list->RowCount() && size_t(i) < rows.size(); ++i) {
        if (m_list->GetCellText(i, kCellHotKey).isEmpty())
            continue;
        // Row i of the list was made from row i of the table; the name check skips a row if the
        // two no longer match, so no other function's id is unregistered.
        if (m_list->GetCellText(i, kNameCell) != rows[size_t(i)].Name || rows[size_t(i)].ID == 0)
            continue;
        if (m_hooks.unregister)
            m_hooks.unregister(rows[size_t(i)].ID);
    }
}

void CHotKeySettingDlg::StoreHotKeys()
{
    for (int i = 0; i < m_list->RowCount(); ++i) {
        CBasicListRow* data = m_list->RowData(i);
        if (!data || !data->m_hotKey)
            continue;
        // An editor without a key is stored too, as virtual key 0.
        m_table.SetNewKeyByName(m_list->GetCellText(i, kNameCell), data->m_hotKey->HotKeyFlags(),
            data->m_hotKey->VirtualKey());
    }
}

bool CHotKeySettingDlg::canLeave()
{
    for (int i = 0; i < m_list->RowCount(); ++i) {
        const CBasicListRow* later = m_list->RowData(i);
        // A row without a key cannot clash, so several functions may be left empty.
        if (!later || !later->m_hotKey || later->m_hotKey->VirtualKey() == 0)
            continue;
        // Compares only with earlier rows, so each pair is seen once and the later row gets the
        // focus. With the built-in rows, Alt+S typed for 230 (row 2) meets 229 (row 0), and the
        // editor of 230 is focused.
        for (int j = 0; j < i; ++j) {
            const CBasicListRow* first = m_list->RowData(j);
            if (!first || !first->m_hotKey
                || first->m_hotKey->VirtualKey() != later->m_hotKey->VirtualKey()
                || first->m_hotKey->HotKeyFlags() != later->m_hotKey->HotKeyFlags())
                continue;
            const QString text = vyra::StringTable::Load(kKeyTaken).arg(later->m_hotKey->text(),
                m_list->GetCellText(j, kNameCell), m_list->GetCellText(i, kNameCell));
            vyra::MessageBox::Show(this, text);
            later->m_hotKey->setFocus();
            return false;
        }
    }
    return true;
}

void CHotKeySettingDlg::apply()
{
    // The chords must be in the table before the keys are registered from it.
    StoreHotKeys();
    if (m_hooks.registerAll)
        m_hooks.registerAll();
}

void CHotKeySettingDlg::cancel()
{
    // Needed even though nothing was stored: opening the page unregistered the listed keys.
    if (m_hooks.registerAll)
        m_hooks.registerAll();
}
