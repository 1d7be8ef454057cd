// A camera placed into a group layout being edited (a double click on it in the device tree, or
// the tree menu's "Liveview") belongs to that layout: the first click on the device root
// afterwards brings the operator's own live view back.
#include "mainframe/FrameControllers.h"
#include "mainframe/MainFrame.h"

#include "devicemgmt/DevicePanel.h"
#include "tests/common/DemoOperatorFixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>

using namespace vyra;

namespace {

class GroupLayoutRootTest : public test::DemoOperatorFixture {
protected:
    GroupLayoutRootTest()
        : DemoOperatorFixture(QStringLiteral("group-layout-root"))
    {
    }
    void SetUp() override
    {
        DemoOperatorFixture::SetUp();
        StartOperating(QSize(1280, 800));
    }
    QStringList ShownKeys() const
    {
        QStringList keys;
        CViewerManager& viewers = m_doc->GetViewerManager();
        for (int i = 0; i < viewers.GetCount(); ++i) {
            CViewerInfo* tile = nullptr;
            if (viewers.GetAt(i, &tile) && tile && tile->GetCellIndex() >= 0)
                keys << tile->GetDeviceID();
        }
        keys.sort();
        return keys;
    }
    // The operator right-clicks the item and chooses "Liveview" from its menu.
    void ChooseLiveview(QTreeWidgetItem* item)
    {
        CDevicePanel* tree = m_tab->Tree();
        bool chosen = false;
        QTimer::singleShot(0, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            QAction* action = menu ? menu->findChild<QAction*>(QStringLiteral("32786")) : nullptr;
            if (!action || !action->isEnabled()) {
                if (menu)
                    menu->close();
                return;
            }
            chosen = true;
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
        });
        tree->scrollToItem(item);
        QTest::mouseClick(
            tree->viewport(), Qt::RightButton, {}, tree->visualItemRect(item).center());
        ASSERT_TRUE(chosen) << "the menu offered Liveview";
    }
};

} // namespace

TEST_F(GroupLayoutRootTest, TheDeviceRootAfterAPlacementInAGroupLayoutShowsTheOwnView)
{
    const QStringList own = ShownKeys();
    ASSERT_FALSE(own.isEmpty());
    AddGroupLayout(nullptr);
    ASSERT_EQ(ShownKeys(), own);
    const struct {
        const char* name;
        const char* camera; // a camera of its own (with a menu), not in the operator's view
        bool menu;
    } cases[] = { { "double click", "Front Door", false },
        { "the menu's Liveview", "Loading Bay", true } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CSiteInfo* camera = Camera(QString::fromLatin1(c.camera));
        ASSERT_TRUE(camera && camera->GetParentID().isEmpty());
        ASSERT_FALSE(own.contains(camera->GetFullID()));
        m_tab->Tree()->SelectItem(m_tab->FindGroupRootItem()->child(0)->child(0));
        ASSERT_FALSE(ShownKeys().contains(camera->GetFullID()));
        QTreeWidgetItem* item = m_tab->FindDeviceItem(camera->GetFullID());
        ASSERT_TRUE(item);
        if (c.menu) {
            ChooseLiveview(item);
        } else {
            m_tab->Tree()->SelectItem(item);
            m_tab->OnTreeDoubleClick();
        }
        ASSERT_TRUE(ShownKeys().contains(camera->GetFullID())) << "placed in the layout";
        m_tab->Tree()->SelectItem(m_tab->Tree()->topLevelItem(0));
        EXPECT_EQ(ShownKeys().join(' ').toStdString(), own.join(' ').toStdString())
            << "the operator's own view is back";
    }
}
