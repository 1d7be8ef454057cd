/*
 * Builds a fixed-size dialog for one new name and passes that name to the frame through the hooks.
 * The caller sets the item and the kind after construction and before showing; showEvent then
 * reloads the texts and puts the name taken by SetItem into the edit box. OnOK refuses an empty
 * name, chooses the hook by the tab in front, saves and closes. The item is only kept and handed
 * on, so it must stay alive until the dialog is done.
 */
#include "liveview/SeqRenameDlg.h"

#include "platform/ui/DialogUnits.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/StringTable.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidgetItem>

#include <algorithm>

using vyra::DialogUnits;
using vyra::StringTable;

namespace {

constexpr int kRenameGroup = 360;
constexpr int kRenameLayout = 361;
constexpr int kNewGroupName = 362;
constexpr int kNewLayoutName = 363;
constexpr int kCannotBeBlank = 305; // "%s can not be blank"

// Fills the first "%s" (or "%1") of a string-table text.
QString FillText(QString format, const QString& value)
{
    // Replaced by position, so a percent sign inside the value is left as it is. A text with
    // neither mark gets the value at its end.
    const int at = format.indexOf(QStringLiteral("%s"));
    if (at >= 0)
        return format.replace(at, 2, value);
    return format.contains(QStringLiteral("%1")) ? format.arg(value) : format + value;
}

} // namespace

CSeqRenameDlg::CSeqRenameDlg(SeqRenameHooks hooks, QWidget* parent)
    : QDialog(parent)
    , m_hooks(std::move(hooks))
{
    setObjectName(QStringLiteral("443"));
    setFixedSize(DialogUnits::Size(296, 33));
    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("1153"));
    // ReloadString starts from the same rectangles for the label and the edit box, so a change of
    // either has to be made in both places.
    m_label->setGeometry(DialogUnits::Rect(7, 10, 70, 10));
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("1154"));
    m_edit->setGeometry(DialogUnits::Rect(80, 8, 110, 14));
    m_ok = new QPushButton(this);
    m_ok->setObjectName(QStringLiteral("1155"));
    m_ok->setGeometry(DialogUnits::Rect(196, 7, 45, 15));
    m_ok->setDefault(true);
    m_cancel = new QPushButton(this);
    m_cancel->setObjectName(QStringLiteral("1156"));
    m_cancel->setGeometry(DialogUnits::Rect(245, 7, 45, 15));
    connect(m_ok, &QPushButton::clicked, this, &CSeqRenameDlg::OnOK);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Comes last because it writes to the label, the edit box and both buttons.
    ReloadString();
}

void CSeqRenameDlg::SetItem(QTreeWidgetItem* item)
{
    m_item = item;
    // Copied now: a later change of the item's text does not reach the dialog unless SetItem is
    // called again.
    m_currentName = item ? item->text(0) : QString();
}

void CSeqRenameDlg::ReloadString()
{
    setWindowTitle(StringTable::Load(m_kind == 1 ? kRenameGroup : kRenameLayout));
    const bool wall = m_hooks.isWallTab && m_hooks.isWallTab();
    const bool group = wall ? m_kind == 2 : m_kind == 1;
    QString label = StringTable::Load(group ? kNewGroupName : kNewLayoutName);
    if (!label.contains(QLatin1Char(':')))
        label += QLatin1Char(':');
    m_label->setText(label);
    // The label takes the room its text needs (a language's text may be longer); the edit box
    // starts after it and keeps its right edge.
    const QRect labelRect = DialogUnits::Rect(7, 10, 70, 10);
    const QRect editRect = DialogUnits::Rect(80, 8, 110, 14);
    const int labelWidth
        = std::max(labelRect.width(), m_label->fontMetrics().horizontalAdvance(label) + 2);
    m_label->setGeometry(labelRect.x(), labelRect.y(), labelWidth, labelRect.height());
    // A label at x = 12 that is 150 wide pushes the edit box to 166; a short one leaves it at its
    // usual place.
    const int editLeft = std::max(editRect.x(), labelRect.x() + labelWidth + 4);
    // QRect::right() is x + width - 1, hence the + 1. A box at 130 with width 180 ends before 310,
    // so moved to 166 it becomes 144 wide.
    m_edit->setGeometry(editLeft, editRect.y(), editRect.right() + 1 - editLeft, editRect.height());
    m_ok->setText(StringTable::Load(204));
    m_cancel->setText(StringTable::Load(205));
}

QString CSeqRenameDlg::BlankNameMessage() const
{
    const QString field = QStringLiteral("[%1] ").arg(
        StringTable::Load(m_kind == 1 ? kNewGroupName : kNewLayoutName));
    return FillText(StringTable::Load(kCannotBeBlank), field);
}

void CSeqRenameDlg::showEvent(QShowEvent* event)
{
    ReloadString(); // the kind is set after construction
    // Opens with the current name, selected, so that typing replaces it.
    m_edit->setText(m_currentName);
    m_edit->selectAll();
    QDialog::showEvent(event);
}

void CSeqRenameDlg::OnOK()
{
    const QString name = m_edit->text();
    if (name.isEmpty()) {
        vyra::MessageBox::Show(this, BlankNameMessage(), vyra::MB_OK);
        // Returning without accept() keeps the dialog open for another try.
        return;
    }
    if (!m_hooks.renameGroupItem && !m_hooks.renameWallLayoutItem)
        return;
    // Asked when OK is pressed, not when the dialog opened; without the hook the wall tab counts
    // as not in front.
    const bool wall = m_hooks.isWallTab && m_hooks.isWallTab();
    if (wall && m_hooks.renameWallLayoutItem)
        m_hooks.renameWallLayoutItem(m_item, name);
    else if (!wall && m_hooks.renameGroupItem)
        m_hooks.renameGroupItem(m_item, name);
    // Saved after the rename, so that the settings carry the new name.
    if (m_hooks.saveSettings)
        m_hooks.saveSettings();
    accept();
}
