/*
 * Lets the user merge the cells of a grid by dragging and keep the result as a named layout. The
 * tree's current item sets the mode: OnTreeSelection either loads a layout's cells into m_cells or
 * has EnterGridMode build a plain grid there, and painting and merging work on m_cells. In layout
 * mode a merge is copied on to the working layout in m_manager; in grid mode it stays in m_cells
 * until OnAdd stores it. Prepare belongs before a showing, since it drops the edits of the last
 * session; OnOK passes the working copy to g_CustomLayouts and then saves.
 */
#include "liveview/ViewLayoutDlg.h"

#include "controls/MutiTreeCtrl.h"
#include "liveview/LayoutDB.h"
#include "platform/ui/DialogUnits.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/StringTable.h"
#include "runtime/SystemHelpers.h"
#include "settings/LoginDefaults.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTreeWidget>
#include <algorithm>

using vyra::StringTable;

namespace {

constexpr int kCaption = 610; // "User Defined"
constexpr int kIllegalArea = 296;
constexpr int kNameTaken = 320;
constexpr int kLayoutName = 732;
// The order matters: entry i stands for a grid of i + 2 cells a side, which ShowGridSizeOf and
// ChosenGridSize rely on.
constexpr int kGridSizeTexts[] = { 131, 132, 133, 134, 135, 160, 161 }; // 2X2 .. 8X8
constexpr int kDefaultGridIndex = 6; // 8X8

// In layout mode the (disabled) list names the shown layout's grid, not the last one chosen.
void ShowGridSizeOf(QComboBox* list, const CLayoutCells& cells)
{
    if (cells.IsEmpty())
        return;
    // The first cell's Square is taken as the grid's side: 5 gives entry 3, "5X5". A side of 9
    // gives 7, past the last entry 6, and the list keeps what it showed.
    const int index = cells.cells.front().Square - 2;
    if (index >= 0 && index < list->count())
        list->setCurrentIndex(index);
}

QPushButton* Button(QWidget* parent, int id)
{
    auto* b = new QPushButton(parent);
    b->setObjectName(QString::number(id));
    return b;
}

} // namespace

CViewLayoutDlg::CViewLayoutDlg(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("386"));
    resize(vyra::DialogUnits::Size(466, 323));
    m_ok = Button(this, 1);
    m_ok->setDefault(true);
    m_cancel = Button(this, 2);
    m_reset = Button(this, 61498);
    m_frame = new QGroupBox(this);
    m_frame->setObjectName(QStringLiteral("1113"));
    // Clicks on the drawing area are the dialog's.
    m_frame->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_size = new QComboBox(this);
    m_size->setObjectName(QStringLiteral("1050"));
    m_add = Button(this, 1110);
    m_delete = Button(this, 1060);
    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("1112"));
    // The multi-selection tree control; the layout items carry no check state.
    m_tree = new CMutiTreeCtrl(this);
    m_tree->setObjectName(QStringLiteral("1070"));
    m_tree->setRootIsDecorated(true);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);

    connect(m_ok, &QPushButton::clicked, this, &CViewLayoutDlg::OnOK);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_reset, &QPushButton::clicked, this, &CViewLayoutDlg::OnReset);
    connect(m_add, &QPushButton::clicked, this, &CViewLayoutDlg::OnAdd);
    connect(m_delete, &QPushButton::clicked, this, &CViewLayoutDlg::OnDelete);
    // activated comes from the user's choice only, so the setCurrentIndex calls in this class do
    // not rebuild the grid through OnGridSize.
    connect(m_size, &QComboBox::activated, this, &CViewLayoutDlg::OnGridSize);
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this] { OnTreeSelection(); });
    // The view's own edit triggers are off, so this click handler is what opens the editor, on the
    // second request for the same item.
    connect(m_tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        if (BeginLabelEdit(item))
            m_tree->editItem(item);
    });
    // itemChanged also fires for texts set by code; m_settingText keeps SetItemText from running
    // EndLabelEdit again from inside itself.
    connect(m_tree, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item) {
        if (!m_settingText)
            EndLabelEdit(item, item->text(0));
    });

    // GetCurrentCells leaves m_cells untouched when it fails, so the grid is built here for the
    // case of no current layout.
    if (!m_manager.GetCurrentCells(m_cells))
        m_cells.MakeGrid(9);
    LayoutControls();
    ReloadTexts();
}

void CViewLayoutDlg::LayoutControls()
{
    const int r = width();
    const int b = height();
    // QRect counts both corner points as inside, so the last pixel is taken off again: from r -
    // 115 to r - 5 the width would be 111, and adjusted makes it 110. The same holds for the
    // rectangles below.
    m_size->setGeometry(QRect(QPoint(r - 115, 10), QPoint(r - 5, 35)).adjusted(0, 0, -1, -1));
    m_delete->setGeometry(QRect(QPoint(r - 87, 35), QPoint(r - 5, 60)).adjusted(0, 0, -1, -1));
    m_add->setGeometry(QRect(QPoint(r - 172, 35), QPoint(r - 92, 60)).adjusted(0, 0, -1, -1));
    m_label->setGeometry(QRect(QPoint(r - 169, 12), QPoint(r - 115, 35)).adjusted(0, 0, -1, -1));
    m_tree->setGeometry(QRect(QPoint(r - 172, 65), QPoint(r - 5, b - 40)).adjusted(0, 0, -1, -1));
    m_frame->setGeometry(QRect(QPoint(5, 5), QPoint(r - 177, b - 40)).adjusted(0, 0, -1, -1));
    m_reset->setGeometry(5, b - 32, 80, 25);
    m_ok->setGeometry(r - 172, b - 32, 80, 25);
    m_cancel->setGeometry(r - 87, b - 32, 80, 25);
}

void CViewLayoutDlg::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    LayoutControls();
}

void CViewLayoutDlg::ReloadTexts()
{
    setWindowTitle(StringTable::Load(kCaption));
    m_reset->setText(StringTable::Load(295));
    m_ok->setText(StringTable::Load(204));
    m_cancel->setText(StringTable::Load(205));
    m_add->setText(StringTable::Load(116));
    m_delete->setText(StringTable::Load(117));
    m_label->setText(StringTable::Load(651));
    m_size->clear();
    for (int id : kGridSizeTexts)
        m_size->addItem(StringTable::Load(id));
    // Refilling the list loses the choice. With -1 in both places ChosenGridSize falls back to 8X8
    // when the size is next needed.
    m_size->setCurrentIndex(-1);
    m_gridChoice = -1;
}

void CViewLayoutDlg::Prepare()
{
    m_manager.ClearTree(m_tree);
    m_manager.Reset();
    RefillTree();
    // Called directly because FillTree fills the tree with its signals blocked, and setting no
    // current item on a fresh tree reports no change. Without it the buttons and cells would keep
    // the state of the last session.
    OnTreeSelection();
    m_size->setCurrentIndex(kDefaultGridIndex);
    // Set after OnTreeSelection, which may have stored the list's old entry here. Leaving a layout
    // for the root then brings back 8X8.
    m_gridChoice = kDefaultGridIndex;
    if (IsLayoutItem(m_tree->currentItem()))
        ShowGridSizeOf(m_size, m_cells);
}

void CViewLayoutDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Refills from the working copy without a Reset, so edits already made in m_manager survive
    // being shown.
    RefillTree();
    if (IsLayoutItem(m_tree->currentItem()))
        OnTreeSelection();
    m_size->setCurrentIndex(kDefaultGridIndex);
    m_gridChoice = kDefaultGridIndex;
    if (IsLayoutItem(m_tree->currentItem()))
        ShowGridSizeOf(m_size, m_cells);
}

QRect CViewLayoutDlg::Area() const
{
    // Only the left and top edges are inset. With the frame at (5, 5) the picture starts at (13,
    // 13) and ends where the frame ends.
    return m_frame->geometry().adjusted(8, 8, 0, 0);
}

QRect CViewLayoutDlg::RubberBand() const
{
    // normalized swaps the corners of a drag made up or to the left, which would otherwise have a
    // negative size.
    return m_dragging ? QRect(m_dragStart, m_dragEnd).normalized() : QRect();
}

bool CViewLayoutDlg::IsLayoutItem(const QTreeWidgetItem* item) const
{
    // Layouts are children of the single root, so having a parent tells them from the root; null
    // counts as no layout.
    return item && item->parent();
}

int CViewLayoutDlg::ChosenGridSize()
{
    // Asking has a side effect: with nothing chosen the list is moved to 8X8. Entry 0 gives 2,
    // entry 6 gives 8.
    if (m_size->currentIndex() < 0)
        m_size->setCurrentIndex(kDefaultGridIndex);
    return m_size->currentIndex() + 2;
}

void CViewLayoutDlg::EnterGridMode()
{
    // The list's own enabled state doubles as the mode flag. isEnabledTo(this) ignores a disabled
    // dialog, which isEnabled would mistake for layout mode. The choice must be restored before
    // ChosenGridSize reads the list.
    if (!m_size->isEnabledTo(this))
        m_size->setCurrentIndex(m_gridChoice); // back from a layout's size
    const int n = ChosenGridSize();
    m_cells.MakeGrid(n);
    // A bare number such as "8" is no GUID like the keys OnAdd gives, so looking it up finds no
    // layout and nothing is selected at the next refill.
    m_manager.SetCurrentGuid(QString::number(n));
    m_size->setEnabled(true);
    m_add->setEnabled(true);
    m_delete->setEnabled(false);
}

void CViewLayoutDlg::OnTreeSelection()
{
    QTreeWidgetItem* item = m_tree->currentItem();
    if (!IsLayoutItem(item)) {
        EnterGridMode();
    } else {
        // Remembered only when coming from grid mode. Moving from one layout to another, the list
        // shows the first layout's size, which must not replace the user's choice.
        if (m_size->isEnabledTo(this))
            m_gridChoice = m_size->currentIndex();
        m_size->setEnabled(false);
        m_add->setEnabled(false);
        m_delete->setEnabled(true);
        // The key goes first: GetCurrentCells looks up the layout by it.
        m_manager.SetCurrentGuid(item->data(0, CViewLayoutManager::kKeyRole).toString());
        m_manager.GetCurrentCells(m_cells);
        ShowGridSizeOf(m_size, m_cells);
    }
    update();
}

void CViewLayoutDlg::OnGridSize(int index)
{
    if (index < 0)
        m_size->setCurrentIndex(kDefaultGridIndex);
    m_cells.MakeGrid(ChosenGridSize());
    update();
}

void CViewLayoutDlg::OnReset()
{
    if (!m_cells.IsEmpty())
        m_cells.MakeGrid(m_cells.cells.front().Square);
    update();
}

void CViewLayoutDlg::OnAdd()
{
    const QString base = StringTable::Load(kLayoutName);
    QString name = base;
    // Tries the plain name, then "(1)", "(2)" and so on. With the plain name and "(1)" in use, the
    // new layout gets "(2)". The empty key makes a match with any layout count.
    for (int n = 1; m_manager.IsNameTaken(name, QString()); ++n)
        name = QStringLiteral("%1 (%2)").arg(base).arg(n);
    CCustomLayout layout(name, vyra::NewGuidString(), m_cells, vyra::DefaultAccountName());
    if (!m_manager.AddLayout(layout))
        return;
    // Set before the refill so that FillTree selects the new item, which switches the dialog to
    // layout mode.
    m_manager.SetCurrentGuid(layout.Name_GUID);
    RefillTree();
    OnTreeSelection();
}

void CViewLayoutDlg::OnDelete()
{
    QTreeWidgetItem* item = m_tree->currentItem();
    if (!IsLayoutItem(item))
        return;
    m_manager.RemoveLayout(item->data(0, CViewLayoutManager::kKeyRole).toString());
    QTreeWidgetItem* parent = item->parent();
    // Found before the item is deleted; child returns null past the last one, and the selection
    // then goes to the root.
    QTreeWidgetItem* next = parent->child(parent->indexOfChild(item) + 1);
    if (m_editRequest == item)
        m_editRequest = nullptr;
    {
        // Deleting the current item makes Qt move the selection at once. Blocked, that does not
        // reach OnTreeSelection while the item is half gone.
        const QSignalBlocker block(m_tree);
        delete item;
    }
    if (next) {
        m_tree->setCurrentItem(next);
        m_tree->scrollToItem(next);
    } else {
        m_tree->setCurrentItem(parent);
        m_tree->scrollToItem(parent);
    }
    // Needed even after setCurrentItem: Qt may have made that item current during the blocked
    // delete, and then no signal comes. Until this runs, m_manager still has the removed layout's
    // key.
    OnTreeSelection();
    m_tree->setFocus();
}

void CViewLayoutDlg::RefillTree()
{
    // The items go with the tree: an item armed for a rename is no item of the new tree.
    m_editRequest = nullptr;
    m_manager.FillTree(m_tree);
}

bool CViewLayoutDlg::BeginLabelEdit(QTreeWidgetItem* item)
{
    if (!IsLayoutItem(item))
        return false;
    // Clicks on A, A give false, true; A, B, A give false three times, as B takes over the
    // request. A click on the root returns earlier and leaves the armed item armed.
    const bool armed = item == m_editRequest;
    m_editRequest = item;
    return armed;
}

void CViewLayoutDlg::SetItemText(QTreeWidgetItem* item, const QString& text)
{
    m_settingText = true;
    item->setText(0, text);
    m_settingText = false;
}

void CViewLayoutDlg::EndLabelEdit(QTreeWidgetItem* item, const QString& text)
{
    if (!IsLayoutItem(item))
        return;
    const QString key = item->data(0, CViewLayoutManager::kKeyRole).toString();
    QString name;
    // The item already shows the typed text, so a refused name must be written back from the
    // working copy. Passing the item's own key lets a layout keep its name unchanged.
    if (text.isEmpty()) {
        m_manager.GetNameByGuid(key, name);
    } else if (m_manager.IsNameTaken(text, key)) {
        vyra::MessageBox::ShowId(this, kNameTaken);
        m_manager.GetNameByGuid(key, name);
    } else {
        m_manager.RenameLayout(key, text);
        m_manager.GetNameByGuid(key, name);
    }
    SetItemText(item, name);
}

void CViewLayoutDlg::OnOK()
{
    // Removals and every layout go to the file in one transaction; the list is reloaded from
    // the file only when that succeeded.
    const std::vector<QString> removed = m_manager.TakeRemovedKeys();
    // Commit runs before the save, so g_CustomLayouts already has the edits whatever becomes of
    // the file. With no path set the save is skipped, and after a failed one the dialog still
    // closes.
    m_manager.Commit();
    QString error;
    if (!m_dbPath.isEmpty()
        && !SaveCustomLayouts(m_dbPath, removed, nullptr, &error, vyra::StoredFile::Tell::Caller))
        vyra::MessageBox::Show(
            this, QStringLiteral("The layouts could not be saved to %1").arg(error));
    accept();
}

// ---------------------------------------------------------------------------------------------
// Drawing and the mouse

void CViewLayoutDlg::paintEvent(QPaintEvent* event)
{
    QDialog::paintEvent(event);
    const QRect area = Area();
    // An image without width or height is null and cannot be painted on.
    if (area.width() <= 0 || area.height() <= 0)
        return;
    QImage picture(area.size(), QImage::Format_RGB32);
    picture.fill(QColor(250, 235, 215));
    {
        // The cells are drawn in coordinates that start at (0, 0) of the picture, the same ones
        // mouseReleaseEvent uses for its hit test. The inner block ends this painter before the
        // image is read.
        QPainter p(&picture);
        m_cells.Draw(p, picture.size());
    }
    QPainter painter(this);
    painter.drawImage(area.topLeft(), picture);
    if (m_dragging) {
        painter.setPen(QPen(QColor(202, 158, 26), 2));
        painter.setBrush(Qt::NoBrush);
        // The drag points are in dialog coordinates, so the band is drawn on the dialog and not
        // into the picture.
        painter.drawRect(RubberBand());
    }
}

void CViewLayoutDlg::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        // Both ends start at the press; an old m_dragEnd would flash a band from the last drag.
        // The press may lie outside the picture, as the release clamps it.
        m_dragStart = m_dragEnd = event->position().toPoint();
        m_dragging = true;
    }
    QDialog::mousePressEvent(event);
}

void CViewLayoutDlg::mouseMoveEvent(QMouseEvent* event)
{
    if (m_dragging) {
        m_dragEnd = event->position().toPoint();
        update();
    }
    QDialog::mouseMoveEvent(event);
}

void CViewLayoutDlg::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_dragging && event->button() == Qt::LeftButton) {
        // Cleared before the message box below can open, so repaints behind it show no band.
        m_dragging = false;
        m_dragEnd = event->position().toPoint();
        // Corners in picture pixels, clamped to the picture (the hit test matches the drawing).
        const QRect area = Area();
        auto toArea = [&area](QPoint p) {
            // With the picture at x = 13, a point at x = 5 becomes 0 and one at x = 113 becomes
            // 100.
            return QPoint(std::clamp(p.x() - area.left(), 0, area.width()),
                std::clamp(p.y() - area.top(), 0, area.height()));
        };
        const QRect local(QPoint(0, 0), area.size());
        if (!m_cells.MergeSelection(local, toArea(m_dragStart), toArea(m_dragEnd))) {
            update();
            vyra::MessageBox::ShowId(this, kIllegalArea);
        } else if (IsLayoutItem(m_tree->currentItem())) {
            // The merged cell stays marked (drawn with its red border) until the cells change.
            m_manager.SetCurrentCells(m_cells);
        }
        update();
    }
    QDialog::mouseReleaseEvent(event);
}
