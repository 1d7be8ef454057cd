/*
 * Edits cells of a tree list through one child editor at a time, placed over the cell on the
 * viewport. EditCell opens it and remembers row and column; the event filter watches its keys and
 * focus and leads to Finish, which closes it, stores the text and emits EndLabelEdit. A drop-down
 * losing the focus takes a separate route that also informs the parent. The editor pointer and the
 * finishing flag keep one edit from being ended twice.
 */
#include "controls/EditList.h"

#include "platform/ui/Command.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>

#include <algorithm>

CEditList::CEditList(QWidget* parent)
    : QTreeWidget(parent)
{
    setRootIsDecorated(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // The view's own editing is off; EditCell creates the editors itself.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A check-box list: every row gets its box as it is inserted.
    connect(model(), &QAbstractItemModel::rowsInserted, this,
        [this](const QModelIndex& parent, int first, int last) {
            if (parent.isValid())
                return;
            for (int i = first; i <= last; ++i) {
                QTreeWidgetItem* item = topLevelItem(i);
                // A row that arrives with a check state keeps it.
                if (!item || !item->data(0, Qt::CheckStateRole).isNull())
                    continue;
                item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
                item->setCheckState(0, Qt::Unchecked);
            }
        });
}

QLineEdit* CEditList::ActiveEdit() const
{
    return qobject_cast<QLineEdit*>(m_editor);
}

QComboBox* CEditList::ActiveCombo() const
{
    return qobject_cast<QComboBox*>(m_editor);
}

bool CEditList::EditCell(int row, int column)
{
    // An editor still open is cancelled first. Its signal may change the rows, so the item is
    // looked up only afterwards.
    Finish(true);
    QTreeWidgetItem* item = topLevelItem(row);
    if (!item || column < 0 || column >= columnCount())
        return false;
    // The column test wins over the text limit, so a choice column may also be one of columns 0 to
    // 2.
    const bool choose = m_columnTest && m_columnTest(column);
    if (!choose && column < kFirstTextColumn)
        return false;
    scrollToItem(item);
    QRect cell = visualRect(indexFromItem(item, column));
    // A cell starting at -40 with the scroll bar at 100 moves the bar to 60. The rectangle is then
    // read again, because scrolling shifted it.
    if (cell.left() < 0)
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() + cell.left());
    cell = visualRect(indexFromItem(item, column));
    cell.setRight(std::min(cell.right(), viewport()->width() - 1));
    m_row = row;
    m_column = column;
    if (choose) {
        auto* combo = new QComboBox(viewport());
        combo->setObjectName(QString::number(kComboId));
        combo->addItems(m_choices);
        // Text that is not among the choices gives index -1, so nothing is chosen, and Finish
        // treats that as cancelled.
        combo->setCurrentIndex(combo->findText(item->text(column)));
        combo->setGeometry(cell);
        m_editor = combo;
        // This signal also comes when the user picks the item already shown, so the editor closes
        // then too.
        connect(combo, &QComboBox::activated, this, [this, combo](int index) {
            combo->setCurrentIndex(index);
            Finish(false);
        });
    } else {
        auto* edit = new QLineEdit(viewport());
        edit->setObjectName(QString::number(kEditId));
        edit->setAlignment(Qt::Alignment(item->textAlignment(column)) & Qt::AlignHorizontal_Mask
                ? Qt::Alignment(item->textAlignment(column)) & Qt::AlignHorizontal_Mask
                : Qt::AlignLeft);
        // Set before the connection below, so the initial text does not widen the field.
        edit->setText(item->text(column));
        edit->selectAll();
        edit->setGeometry(cell);
        m_editor = edit;
        // The field widens while typing, up to the list's right edge.
        connect(edit, &QLineEdit::textChanged, this, [this, edit](const QString& text) {
            // Text 120 pixels wide asks for 125; at x 200 in a viewport of 300 the field stops at
            // 100. Shorter text does not shrink it.
            const int wanted = QFontMetrics(font()).horizontalAdvance(text) + 5;
            if (wanted > edit->width())
                edit->resize(std::min(wanted, viewport()->width() - edit->x()), edit->height());
        });
    }
    m_editor->installEventFilter(this);
    m_editor->show();
    m_editor->setFocus();
    if (ActiveCombo())
        ActiveCombo()->showPopup();
    return true;
}

void CEditList::Finish(bool cancelled, bool refocus)
{
    if (!m_editor || m_finishing)
        return;
    m_finishing = true;
    QString text;
    if (QLineEdit* e = ActiveEdit())
        text = e->text();
    else if (QComboBox* c = ActiveCombo())
        cancelled = cancelled || c->currentIndex() < 0, text = c->currentText();
    QWidget* editor = m_editor;
    // The pointer is cleared and the filter removed before hiding, because hiding a focused editor
    // raises a focus loss that would end the edit again.
    m_editor = nullptr;
    editor->removeEventFilter(this);
    editor->hide();
    // Finish can run inside the editor's own event or signal, so the editor must outlive this
    // call.
    editor->deleteLater();
    if (!cancelled) {
        if (QTreeWidgetItem* item = topLevelItem(m_row))
            item->setText(m_column, text);
    }
    emit EndLabelEdit(m_row, m_column, cancelled ? QString() : text, cancelled);
    if (refocus)
        setFocus();
    m_finishing = false;
}

void CEditList::FinishComboOnFocusLoss()
{
    QComboBox* combo = ActiveCombo();
    if (!combo || m_finishing)
        return;
    // Copied first, because a slot run by Finish may open another cell and overwrite the members.
    const int row = m_row;
    const int column = m_column;
    const bool chosen = combo->currentIndex() >= 0;
    const QString text = chosen ? combo->currentText() : QString();
    if (chosen) {
        Finish(false, false);
    } else {
        // Nothing chosen: the editor closes without a report.
        m_editor = nullptr;
        combo->removeEventFilter(this);
        combo->hide();
        combo->deleteLater();
    }
    // The command is sent in both cases, after any EndLabelEdit; without a choice its text is
    // empty.
    if (auto* target = dynamic_cast<vyra::CommandTarget*>(parentWidget()))
        vyra::SendCommand(target, kComboClosedCommand, QVariantList { row, column, text });
}

bool CEditList::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_editor) {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                Finish(false);
                // The key is consumed, so the closing editor does not handle it as well.
                return true;
            }
            if (key == Qt::Key_Escape) {
                Finish(true);
                return true;
            }
        } else if (event->type() == QEvent::FocusOut) {
            // The drop-down's own list taking the focus is no focus loss.
            const auto reason = static_cast<QFocusEvent*>(event)->reason();
            if (ActiveEdit())
                Finish(false, false);
            else if (ActiveCombo() && reason != Qt::PopupFocusReason
                && !ActiveCombo()->view()->isVisible())
                FinishComboOnFocusLoss();
        }
    }
    return QTreeWidget::eventFilter(watched, event);
}

void CEditList::mousePressEvent(QMouseEvent* event)
{
    // The base class goes first, so the selection is up to date before an editor opens.
    QTreeWidget::mousePressEvent(event);
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid() && event->button() == Qt::LeftButton)
        EditCell(index.row(), index.column());
}

void CEditList::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Delete && currentItem()) {
        // Deleting the item also takes its row out of the tree.
        delete currentItem();
        return;
    }
    QTreeWidget::keyPressEvent(event);
}
