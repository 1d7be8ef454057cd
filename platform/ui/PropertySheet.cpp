/*
 * Builds a dialog with a list of links on the left and a stack of pages on the right, and moves
 * between the pages. A page's index is also its link's id and its place in m_pages and m_shown, so
 * the three must grow together. SetActivePage asks the current page before leaving it and records
 * each page it shows; accept and reject then reach only the pages recorded there.
 */
#include "platform/ui/PropertySheet.h"

#include "platform/ui/TaskPanel.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace vyra {

namespace {
constexpr int kNavigatorWidth = 170;
} // namespace

PropertyPage::PropertyPage(QWidget* parent)
    : QWidget(parent)
{
}

PropertySheet::PropertySheet(const QString& caption, int groupId, const QString& groupCaption,
    const QString& okText, const QString& cancelText, QWidget* parent)
    : QDialog(parent)
    , m_groupId(groupId)
{
    setWindowTitle(caption);
    // Only a close button on the caption: a sheet is neither minimised nor maximised.
    setWindowFlags(
        Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    m_navigator = new TaskPanel(this);
    m_navigator->setObjectName(QStringLiteral("1000"));
    m_navigator->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_navigator->setFixedWidth(kNavigatorWidth);
    m_navigator->AddGroup(groupId, groupCaption)->SetExpandable(false);
    m_stack = new QStackedWidget(this);
    m_ok = new QPushButton(okText, this);
    m_ok->setObjectName(QStringLiteral("1"));
    m_ok->setDefault(true);
    m_cancel = new QPushButton(cancelText, this);
    m_cancel->setObjectName(QStringLiteral("2"));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto* right = new QVBoxLayout;
    right->addWidget(m_stack, 1);
    right->addLayout(buttons);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(m_navigator);
    layout->addLayout(right, 1);

    connect(m_ok, &QPushButton::clicked, this, &PropertySheet::accept);
    connect(m_cancel, &QPushButton::clicked, this, &PropertySheet::reject);
    connect(m_navigator, &TaskPanel::ItemClicked, this, [this](int index) {
        // Refused: the current link stays marked, and the focus stays where the page put it.
        if (index != m_active && !SetActivePage(index))
            MarkLink(m_active, false);
    });
}

PropertySheet::~PropertySheet() = default;

int PropertySheet::AddPage(PropertyPage* page, const QString& title, const QIcon& icon)
{
    const int index = int(m_pages.size());
    page->setWindowTitle(title);
    m_stack->addWidget(page);
    m_pages.emplace_back(page);
    m_shown.push_back(false);
    QWidget* link = m_navigator->FindGroup(m_groupId)->AddLink(index, title, icon);
    if (auto* button = qobject_cast<QAbstractButton*>(link))
        button->setCheckable(true);
    // The list is as wide as its widest link: no caption is cut and nothing scrolls sideways.
    if (QWidget* links = m_navigator->widget()) {
        // Sums the links' width, both frame edges and room for the vertical scroll bar. With 200,
        // 1 and 14 that is 200 + 2 + 14 = 216, which replaces the minimum of 170; a sum of 150
        // would leave 170.
        const int needed = links->sizeHint().width() + 2 * m_navigator->frameWidth()
            + m_navigator->verticalScrollBar()->sizeHint().width();
        m_navigator->setFixedWidth(std::max(kNavigatorWidth, needed));
    }
    // The first page added opens at once. With m_active negative, Page gives null for the current
    // page, so no canLeave is asked.
    if (m_active < 0)
        SetActivePage(index);
    return index;
}

PropertyPage* PropertySheet::Page(int index) const
{
    return index >= 0 && index < PageCount() ? m_pages[size_t(index)].data() : nullptr;
}

bool PropertySheet::SetActivePage(int index)
{
    PropertyPage* page = Page(index);
    if (!page)
        return false;
    if (index == m_active)
        return true;
    // Asked before any state changes, so a refusal leaves the page, the stack and m_shown as they
    // were.
    if (PropertyPage* current = Page(m_active); current && !current->canLeave())
        return false;
    m_active = index;
    m_shown[size_t(index)] = true;
    m_stack->setCurrentWidget(page);
    MarkLink(index, true);
    return true;
}

// Sets every link's check state from index, which also undoes the mark that a click put on a
// refused link. Focus is moved only on request, because a refusing page may have placed it on one
// of its own fields.
void PropertySheet::MarkLink(int index, bool focus)
{
    TaskPanelGroup* group = m_navigator->FindGroup(m_groupId);
    for (int i = 0; i < PageCount(); ++i) {
        if (auto* button = qobject_cast<QAbstractButton*>(group->FindItem(i)))
            button->setChecked(i == index);
    }
    if (QWidget* link = group->FindItem(index); link && focus)
        link->setFocus();
}

void PropertySheet::accept()
{
    // Asking the active page is enough: the other shown pages agreed when SetActivePage left them.
    // A refusal keeps the sheet open with nothing applied.
    if (PropertyPage* current = Page(m_active); current && !current->canLeave())
        return;
    for (int i = 0; i < PageCount(); ++i) {
        // A page never shown has nothing the user could have changed, and a page deleted meanwhile
        // reads as null; both are skipped.
        if (m_shown[size_t(i)] && m_pages[size_t(i)])
            m_pages[size_t(i)]->apply();
    }
    QDialog::accept();
}

// QDialog also comes here for Escape and the caption's close button, so those cancel the shown
// pages just as the Cancel button does. canLeave is not asked, so a page cannot hold the sheet
// open.
void PropertySheet::reject()
{
    for (int i = 0; i < PageCount(); ++i) {
        if (m_shown[size_t(i)] && m_pages[size_t(i)])
            m_pages[size_t(i)]->cancel();
    }
    QDialog::reject();
}

} // namespace vyra
