/*
 * Drives a PropertySheet of three recording pages through its links, its buttons and direct accept
 * and reject calls. Each page writes the sheet's calls to one shared log, so the tests can check
 * which pages were asked and in what order. Leaving a page, by a link or by OK, first asks that
 * page's canLeave, and a refusal must leave the sheet as it was. OK and Cancel then reach just the
 * pages that have been shown.
 */
#include "platform/ui/PropertySheet.h"

#include "platform/ui/TaskPanel.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

using namespace vyra;

namespace {

// A page that records what the sheet asked of it and may refuse to be left.
class Page : public PropertyPage {
public:
    // The log is borrowed, not owned, and must outlive the page.
    explicit Page(std::vector<QString>* log, const QString& name)
        : m_log(log)
        , m_name(name)
    {
        edit = new QLineEdit(this);
        (new QVBoxLayout(this))->addWidget(edit);
    }
    // The call is logged even when it is refused. A refusing page moves the focus to its own
    // field, as a page does to point at a wrong entry, and the sheet must not take that focus
    // away.
    bool canLeave() override
    {
        m_log->push_back(m_name + QStringLiteral(" leave"));
        if (refuse)
            edit->setFocus();
        return !refuse;
    }
    void apply() override { m_log->push_back(m_name + QStringLiteral(" apply")); }
    void cancel() override { m_log->push_back(m_name + QStringLiteral(" cancel")); }
    bool refuse = false;
    QLineEdit* edit;

private:
    std::vector<QString>* m_log;
    QString m_name;
};

struct Sheet {
    // Declared before the sheet, so it is built first and destroyed last. The pages keep a pointer
    // to it.
    std::vector<QString> log;
    // 129 is also the id under which the navigator files the group of links, see Link().
    PropertySheet sheet { QStringLiteral("Settings"), 129, QStringLiteral("Settings"),
        QStringLiteral("OK"), QStringLiteral("Cancel") };
    Page* basic = new Page(&log, QStringLiteral("basic"));
    Page* hotkeys = new Page(&log, QStringLiteral("hotkeys"));
    Page* third = new Page(&log, QStringLiteral("third"));
    Sheet()
    {
        sheet.AddPage(basic, QStringLiteral("Basic Setting"));
        sheet.AddPage(hotkeys, QStringLiteral("HotKey Setting"));
        sheet.AddPage(third, QStringLiteral("Third"));
    }
    // Links are numbered from 0 in the order of the AddPage calls. The cast gives null if the item
    // is not a tool button.
    QToolButton* Link(int index) const
    {
        return qobject_cast<QToolButton*>(sheet.Navigator()->FindGroup(129)->FindItem(index));
    }
};

} // namespace

TEST(PropertySheetTest, NavigatorHasOneLinkPerPageAndOnlyOkAndCancel)
{
    Sheet s;
    TaskPanelGroup* group = s.sheet.Navigator()->FindGroup(129);
    ASSERT_TRUE(group);
    EXPECT_EQ(group->Caption(), QStringLiteral("Settings"));
    EXPECT_EQ(group->ItemCount(), 3);
    EXPECT_EQ(s.Link(1)->text(), QStringLiteral("HotKey Setting"));
    // The links are tool buttons and do not count here, so the two push buttons are OK and Cancel.
    EXPECT_EQ(s.sheet.findChildren<QPushButton*>().size(), 2);
    EXPECT_EQ(s.sheet.OkButton()->objectName(), QStringLiteral("1"));
    EXPECT_EQ(s.sheet.CancelButton()->objectName(), QStringLiteral("2"));
    EXPECT_FALSE(s.sheet.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(s.sheet.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(s.sheet.ActiveIndex(), 0);
    EXPECT_TRUE(s.Link(0)->isChecked());
    s.sheet.show();
    // isVisible() on a link is true only when its window is shown too, hence the wait before the
    // loop.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&s.sheet));
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(s.Link(i)->isVisible()) << i;
}

TEST(PropertySheetTest, APageThatRefusesToBeLeftKeepsLinkAndFocus)
{
    Sheet s;
    s.sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&s.sheet));
    s.basic->refuse = true;
    // A click checks a link by itself, so after a refusal the sheet has to set the check mark back
    // to link 0.
    QTest::mouseClick(s.Link(1), Qt::LeftButton);
    EXPECT_EQ(s.sheet.ActiveIndex(), 0);
    EXPECT_TRUE(s.Link(0)->isChecked());
    EXPECT_FALSE(s.Link(1)->isChecked());
    EXPECT_TRUE(s.basic->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), s.basic->edit);
    // OK is refused the same way and the sheet stays open.
    s.sheet.OkButton()->click();
    EXPECT_TRUE(s.sheet.isVisible());
    // 0 is also the value of QDialog::Rejected, so it is the visibility check above that shows the
    // sheet is still open.
    EXPECT_EQ(s.sheet.result(), 0);

    // The earlier refusal must leave nothing behind: the same click now changes the page.
    s.basic->refuse = false;
    QTest::mouseClick(s.Link(1), Qt::LeftButton);
    EXPECT_EQ(s.sheet.ActiveIndex(), 1);
    EXPECT_TRUE(s.Link(1)->isChecked());
    EXPECT_FALSE(s.Link(0)->isChecked());
}

TEST(PropertySheetTest, OkAppliesTheShownPagesAndCancelAppliesNone)
{
    {
        Sheet s;
        // Jumps from page 0 to page 2, so "hotkeys" is never shown. Clearing the log afterwards
        // drops the "basic leave" entry this causes.
        ASSERT_TRUE(s.sheet.SetActivePage(2));
        s.log.clear();
        s.sheet.accept();
        EXPECT_EQ(s.sheet.result(), QDialog::Accepted);
        // The page never shown was never built up by the user: nothing to store.
        EXPECT_EQ(s.log,
            (std::vector<QString> { QStringLiteral("third leave"), QStringLiteral("basic apply"),
                QStringLiteral("third apply") }));
    }
    Sheet s;
    s.log.clear();
    // Cancelling does not ask canLeave and reaches only the one page shown so far.
    s.sheet.reject();
    EXPECT_EQ(s.sheet.result(), QDialog::Rejected);
    EXPECT_EQ(s.log, (std::vector<QString> { QStringLiteral("basic cancel") }));
}

// The links' group is drawn whole across: its frame lies inside the list's visible width,
// whatever the width of the longest link with its icon.
TEST(PropertySheetTest, TheLinkGroupFitsTheNavigator)
{
    for (const char* title : { "Joystick", "Manual Connection", "A Rather Long Page Title Here" }) {
        SCOPED_TRACE(title);
        Sheet s;
        // The extra page is the fourth, so its link has index 3 and the loop below runs to 4.
        s.sheet.AddPage(new Page(&s.log, QStringLiteral("extra")), QString::fromLatin1(title),
            QApplication::style()->standardIcon(QStyle::SP_ComputerIcon));
        s.sheet.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&s.sheet));
        QWidget* frame = s.sheet.Navigator()->FindGroup(129)->Widget();
        QWidget* viewport = s.sheet.Navigator()->viewport();
        // Positions are taken in the viewport's coordinates, as the frame may sit inside other
        // widgets. With left at 8 and a viewport of 200, the frame may be at most 192 wide.
        const int left = frame->mapTo(viewport, QPoint(0, 0)).x();
        EXPECT_GE(left, 0);
        EXPECT_LE(left + frame->width(), viewport->width());
        // A link narrower than its size hint would have its title or icon cut off.
        for (int i = 0; i < 4; ++i)
            EXPECT_GE(s.Link(i)->width(), s.Link(i)->sizeHint().width()) << i;
    }
}
