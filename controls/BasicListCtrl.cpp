/*
 * Runs a tree widget as a flat table whose rows each carry their own cell data. What is on screen
 * is kept alongside a CBasicListRow, in which cells are found by kind and the cell index is the
 * display column. Rows are made detached by MakeRow or put in directly by AddRow, then filled cell
 * by cell. Check changes pass through OnItemChanged, which updates the data and the header image
 * and emits ListCommand. A header click either toggles all checks or re-sorts the rows.
 */
#include "controls/BasicListCtrl.h"

#include "controls/HotKeyEdit.h"
#include "platform/ui/VirtualKeys.h"

#include <QHeaderView>
#include <QLineEdit>

#include <algorithm>

// Constructed with UserType, the tag that is tested before a QTreeWidgetItem handed in from
// outside is cast to this class.
class CBasicListCtrl::RowItem : public QTreeWidgetItem {
public:
    RowItem()
        : QTreeWidgetItem(QTreeWidgetItem::UserType)
    {
    }
    std::unique_ptr<CBasicListRow> data = std::make_unique<CBasicListRow>();
    // The check state last dealt with; OnItemChanged compares against it to tell a check change
    // from other item changes.
    Qt::CheckState lastCheck = Qt::Unchecked;
};

CBasicListCtrl::CBasicListCtrl(QWidget* parent)
    : QTreeWidget(parent)
{
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setAllColumnsShowFocus(true);
    m_editorFont = QFont(QStringLiteral("Arial"));
    m_editorFont.setPixelSize(12); // 9 pt at 96 dpi
    m_editorFont.setStyleHint(QFont::TypeWriter);
    header()->setSectionsClickable(true);
    connect(header(), &QHeaderView::sectionClicked, this, &CBasicListCtrl::OnHeaderItemClick);
    connect(this, &QTreeWidget::itemChanged, this, &CBasicListCtrl::OnItemChanged);
}

CBasicListCtrl::~CBasicListCtrl()
{
    // The base class destructor still takes items down after this class is gone, so its signals
    // must no longer reach OnItemChanged.
    disconnect(this, &QTreeWidget::itemChanged, this, &CBasicListCtrl::OnItemChanged);
}

// Read by MakeRow only, so rows that already exist keep what they have.
void CBasicListCtrl::SetCheckBoxes(bool on)
{
    m_checkBoxes = on;
}

void CBasicListCtrl::SetHeaderCheckImages(const QIcon& notAll, const QIcon& all)
{
    m_headerImages[0] = notAll;
    m_headerImages[1] = all;
}

CBasicListCtrl::RowItem* CBasicListCtrl::Item(int row) const
{
    if (row < 0 || row >= topLevelItemCount())
        return nullptr;
    // Relies on every top-level item having come from MakeRow, as the type is not checked here.
    return static_cast<RowItem*>(topLevelItem(row));
}

CBasicListRow* CBasicListCtrl::RowData(int row) const
{
    RowItem* item = Item(row);
    return item ? item->data.get() : nullptr;
}

int CBasicListCtrl::AddRow(int kind, const QString& text)
{
    return InsertRow(kind, text, false, false, QIcon());
}

int CBasicListCtrl::InsertRow(
    int kind, const QString& text, bool atTop, bool withImage, const QIcon& image)
{
    QTreeWidgetItem* item = MakeRow(kind, text, withImage, image);
    const QSignalBlocker block(this);
    if (atTop)
        insertTopLevelItem(0, item);
    else
        addTopLevelItem(item);
    return indexOfTopLevelItem(item);
}

// The caller owns the returned item until it is put into the list. For a check cell the text "1"
// means checked and anything else unchecked; the screen text stays empty, but the data keeps the
// given text.
QTreeWidgetItem* CBasicListCtrl::MakeRow(
    int kind, const QString& text, bool withImage, const QIcon& image)
{
    auto* item = new RowItem;
    if (m_checkBoxes) {
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, Qt::Unchecked);
    }
    const bool blankText = kind == kCellCheck || kind == kCellBlank;
    item->setText(0, blankText ? QString() : text);
    if (withImage)
        item->setIcon(0, image);
    item->data->Append(kind, text);
    if (kind == kCellCheck) {
        m_checkList = true;
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, text == QLatin1String("1") ? Qt::Checked : Qt::Unchecked);
    }
    // Starts from the state just set, so that the first later change is recognised as one.
    item->lastCheck = item->checkState(0);
    return item;
}

bool CBasicListCtrl::AppendTextCell(QTreeWidgetItem* row, int kind, const QString& text)
{
    // Edit, password and hot key cells need a widget, which can be set only on an item already in
    // the tree; this method also serves detached rows, so it refuses them.
    if (!row || row->type() != QTreeWidgetItem::UserType || kind == kCellEdit
        || kind == kCellPassword || kind == kCellHotKey)
        return false;
    auto* item = static_cast<RowItem*>(row);
    if (!item->data)
        return false;
    const int column = item->data->CellCount();
    if (kind == kCellCheck)
        m_checkList = true;
    {
        const QSignalBlocker block(this);
        if (columnCount() <= column)
            setColumnCount(column + 1);
        item->setText(column, kind == kCellCheck ? QString() : text);
    }
    item->data->Append(kind, text);
    return true;
}

void CBasicListCtrl::ReserveCells(QTreeWidgetItem* row, int cells)
{
    if (row && row->type() == QTreeWidgetItem::UserType)
        if (CBasicListRow* data = static_cast<RowItem*>(row)->data.get())
            data->Reserve(cells);
}

// Adds data without a screen text, at most once per kind. The cell still takes up an index, so a
// visible cell appended afterwards lands one column further right. Returns 1 when added, 0
// otherwise.
int CBasicListCtrl::AddHiddenCell(QTreeWidgetItem* row, int kind, const QString& text)
{
    if (!row || row->type() != QTreeWidgetItem::UserType)
        return 0;
    CBasicListRow* data = static_cast<RowItem*>(row)->data.get();
    if (!data || data->FindColumn(kind) >= 0)
        return 0;
    data->Append(kind, text);
    return 1;
}

// For rows A, B, C the inserts run C, B, A, which leaves A on top. The list takes over the items.
void CBasicListCtrl::InsertRowsAtTop(const QList<QTreeWidgetItem*>& rows)
{
    const QSignalBlocker block(this);
    // One row at a time at the very top, the last one first: the row list grows at its front
    // in place, where a block insert moves every row below once per inserted row.
    for (qsizetype i = rows.size() - 1; i >= 0; --i)
        insertTopLevelItem(0, rows[i]);
}

void CBasicListCtrl::DeleteBottomRows(int count)
{
    const int rows = topLevelItemCount();
    count = std::min(count, rows);
    if (count <= 0)
        return;
    // Editors and row data go first, while the row indexes still hold: with 10 rows and a count of
    // 3, rows 7 to 9 are freed and then removed together.
    for (int row = rows - count; row < rows; ++row)
        FreeRowData(row);
    // One removal for the whole range rather than one per row.
    const QSignalBlocker block(this);
    model()->removeRows(rows - count, count);
}

// The item must already be in the tree. setItemWidget takes ownership of the editor and replaces
// one set before.
QLineEdit* CBasicListCtrl::MakeEditor(RowItem* item, int column, bool password, const QString& text)
{
    auto* edit = new QLineEdit;
    edit->setObjectName(QString::number(kEditId));
    edit->setFont(m_editorFont);
    if (password)
        edit->setEchoMode(QLineEdit::Password);
    edit->setText(text);
    setItemWidget(item, column, edit);
    return edit;
}

bool CBasicListCtrl::AppendCell(int row, int kind, const QString& text, int mod, int vk)
{
    RowItem* item = Item(row);
    if (!item || !item->data)
        return false;
    CBasicListRow& data = *item->data;
    const int column = data.CellCount();
    QString stored = text;
    QString shown = text;
    switch (kind) {
    case kCellEdit:
    case kCellPassword: {
        QLineEdit* edit = MakeEditor(item, column, kind == kCellPassword, text);
        (kind == kCellEdit ? data.m_edit : data.m_password) = edit;
        // The editor shows the text itself; item text would be drawn beneath it.
        shown.clear();
        break;
    }
    case kCellCheck:
        m_checkList = true;
        shown.clear();
        break;
    case kCellHotKey: {
        auto* hotKey = new CHotKeyEdit;
        hotKey->setObjectName(QString::number(kHotKeyId));
        hotKey->setFont(m_editorFont);
        const int flags = vyra::ModToHotKeyFlags(mod);
        hotKey->SetHotKey(vk, flags);
        setItemWidget(item, column, hotKey);
        data.m_hotKey = hotKey;
        // The text passed in is ignored; the cell stores the text made from key and flags.
        stored = shown = CBasicListRow::HotKeyCellText(flags, vk);
        break;
    }
    default:
        break;
    }
    {
        const QSignalBlocker block(this);
        if (columnCount() <= column)
            setColumnCount(column + 1);
        item->setText(column, shown);
    }
    data.Append(kind, stored);
    return true;
}

int CBasicListCtrl::AddHiddenCell(int row, int kind, const QString& text)
{
    return AddHiddenCell(Item(row), kind, text);
}

QString CBasicListCtrl::GetCellText(int row, int kind) const
{
    const CBasicListRow* data = RowData(row);
    return data ? data->GetText(kind) : QString();
}

void CBasicListCtrl::SetCellText(int row, int kind, const QString& text)
{
    RowItem* item = Item(row);
    if (!item || !item->data)
        return;
    item->data->SetText(kind, text);
    for (int column = 0; column < item->data->CellCount(); ++column) {
        if (item->data->Kind(column) != kind)
            continue;
        if (kind == kCellCheck) {
            {
                const QSignalBlocker block(this);
                item->setText(column, QString());
            }
            // The check change arrives as an item change (and its notification).
            item->setCheckState(0, text == QLatin1String("1") ? Qt::Checked : Qt::Unchecked);
            // OnItemChanged returns early when the state did not change, so the header is
            // refreshed here as well.
            UpdateHeaderCheck();
        } else if (kind == kCellEdit || kind == kCellPassword) {
            const QSignalBlocker block(this);
            item->setText(column, QString());
        } else {
            const QSignalBlocker block(this);
            item->setText(column, text);
        }
    }
}

int CBasicListCtrl::FindRow(int kind, const QString& text) const
{
    for (int row = 0; row < topLevelItemCount(); ++row) {
        const CBasicListRow* data = RowData(row);
        if (!data)
            continue;
        for (int column = 0; column < data->CellCount(); ++column)
            if (data->Kind(column) == kind && data->TextAt(column) == text)
                return row;
    }
    return -1;
}

// Leaves the item in the list with null data, which is why data is tested before use elsewhere.
void CBasicListCtrl::FreeRowData(int row)
{
    if (RowItem* item = Item(row)) {
        for (int column = 0; column < columnCount(); ++column)
            removeItemWidget(item, column);
        item->data.reset();
    }
}

void CBasicListCtrl::DeleteAllRows()
{
    // Header clicks sort again until a check cell is next added.
    m_checkList = false;
    const QSignalBlocker block(this);
    clear();
}

void CBasicListCtrl::UpdateHeaderCheck()
{
    if (!m_checkList || topLevelItemCount() == 0)
        return;
    bool all = true;
    for (int row = 0; row < topLevelItemCount() && all; ++row)
        all = topLevelItem(row)->checkState(0) == Qt::Checked;
    m_headerImage = all ? 1 : 0;
    headerItem()->setIcon(0, m_headerImages[m_headerImage]);
}

void CBasicListCtrl::OnHeaderItemClick(int column)
{
    if (m_checkList && column == 0) {
        CheckAll();
    } else {
        // One toggle serves all columns, so clicking another column also flips the direction.
        const bool ascending = m_sortToggle == 1;
        m_sortToggle = (m_sortToggle + 1) % 2;
        std::vector<QTreeWidgetItem*> taken;
        // Keeps OnItemChanged from acting while rows are taken out and rebuilt.
        m_sorting = true;
        while (topLevelItemCount() > 0)
            taken.push_back(takeTopLevelItem(0));
        std::vector<const CBasicListRow*> rows;
        for (QTreeWidgetItem* i : taken)
            rows.push_back(static_cast<RowItem*>(i)->data.get());
        std::vector<QTreeWidgetItem*> items;
        // The order holds indexes into taken: 1, 2, 0 puts the second row on top and the first at
        // the bottom.
        for (size_t index : CBasicListRow::SortOrder(rows, column, ascending))
            items.push_back(taken[index]);
        addTopLevelItems(QList<QTreeWidgetItem*>(items.begin(), items.end()));
        // Taking an item out destroys its cell widgets; put the row's editors back.
        for (QTreeWidgetItem* i : items) {
            auto* item = static_cast<RowItem*>(i);
            if (!item->data)
                continue;
            CBasicListRow& data = *item->data;
            for (int c = 0; c < data.CellCount(); ++c) {
                const int kind = data.Kind(c);
                if (kind == kCellEdit || kind == kCellPassword) {
                    // The editor's present text wins over the stored one, so that what the user
                    // typed survives the sort.
                    const QString current = (kind == kCellEdit ? data.m_edit : data.m_password)
                        ? (kind == kCellEdit ? data.m_edit : data.m_password)->text()
                        : data.TextAt(c);
                    (kind == kCellEdit ? data.m_edit : data.m_password)
                        = MakeEditor(item, c, kind == kCellPassword, current);
                } else if (kind == kCellHotKey) {
                    auto* hotKey = new CHotKeyEdit;
                    hotKey->setObjectName(QString::number(kHotKeyId));
                    hotKey->setFont(m_editorFont);
                    if (data.m_hotKey)
                        hotKey->SetHotKey(
                            data.m_hotKey->VirtualKey(), data.m_hotKey->HotKeyFlags());
                    setItemWidget(item, c, hotKey);
                    data.m_hotKey = hotKey;
                }
            }
        }
        m_sorting = false;
        const QSignalBlocker block(this);
        // Row numbers name positions, not rows, so they are written anew in both the item and its
        // data.
        for (int row = 0; row < topLevelItemCount(); ++row) {
            RowItem* item = Item(row);
            if (!item->data)
                continue;
            for (int c = 0; c < item->data->CellCount(); ++c) {
                if (item->data->Kind(c) == kCellRowNumber) {
                    item->setText(c, QString::number(row + 1));
                }
            }
            item->data->SetText(kCellRowNumber, QString::number(row + 1));
        }
    }
    // The blocker went out of scope with the sort branch, so this is delivered in both cases.
    emit ListCommand(kListCommand);
}

void CBasicListCtrl::CheckAll()
{
    const int rows = topLevelItemCount();
    if (rows == 0)
        return;
    bool all = true;
    for (int row = 0; row < rows && all; ++row)
        all = topLevelItem(row)->checkState(0) == Qt::Checked;
    // Only a fully checked list is unchecked: with 2 of 3 rows checked all get "1", and just the
    // third changes state and sends its own ListCommand.
    const QString text = all ? QStringLiteral("0") : QStringLiteral("1");
    for (int row = 0; row < rows; ++row)
        SetCellText(row, kCellCheck, text);
}

void CBasicListCtrl::OnItemChanged(QTreeWidgetItem* changed, int column)
{
    Q_UNUSED(column);
    if (m_sorting || changed->type() != QTreeWidgetItem::UserType)
        return;
    auto* item = static_cast<RowItem*>(changed);
    const Qt::CheckState state = item->checkState(0);
    if (state == item->lastCheck)
        return;
    // Stored before the signal, so a listener setting the same state again causes no second round.
    item->lastCheck = state;
    if (item->data && item->data->FindColumn(kCellCheck) >= 0) {
        item->data->SetText(
            kCellCheck, state == Qt::Checked ? QStringLiteral("1") : QStringLiteral("0"));
        emit ListCommand(kListCommand);
    }
    UpdateHeaderCheck();
}
