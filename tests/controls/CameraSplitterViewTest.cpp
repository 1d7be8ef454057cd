/*
 * Checks that the splitter view builds its two panes through the given factories, shares the width
 * evenly between them, and hands each pane to the update callback once, left pane first, even when
 * OnInitialUpdate is called twice.
 */
#include "controls/CameraSplitterView.h"

#include <gtest/gtest.h>

#include <QSplitter>
#include <QTreeWidget>

namespace {

TEST(CameraSplitterViewTest, TwoHalvesPastTheEdgesAndOneInitialUpdate)
{
    QStringList updated;
    CameraSplitterView view([](QWidget* parent) { return new QTreeWidget(parent); },
        [](QWidget* parent) {
            auto* live = new QWidget(parent);
            live->setObjectName(QStringLiteral("live"));
            return live;
        },
        [&](QWidget* pane) { updated << QString::fromLatin1(pane->metaObject()->className()); });
    EXPECT_EQ(view.Splitter()->objectName(), QStringLiteral("59656"));
    EXPECT_EQ(view.Splitter()->count(), 2);
    EXPECT_NE(qobject_cast<QTreeWidget*>(view.DeviceView()), nullptr) << "devices on the left";
    EXPECT_EQ(view.LiveView()->objectName(), QStringLiteral("live"));

    view.resize(400, 300);
    view.show();
    // The splitter starts 2 pixels outside the left and top edges and is 2 larger than the view,
    // so it ends exactly at 400 and 300.
    EXPECT_EQ(view.Splitter()->geometry(), QRect(-2, -2, 402, 302));
    const QList<int> sizes = view.Splitter()->sizes();
    ASSERT_EQ(sizes.size(), 2);
    EXPECT_LE(std::abs(sizes[0] - sizes[1]), view.Splitter()->handleWidth() + 1) << "halves";

    view.OnInitialUpdate();
    view.OnInitialUpdate();
    EXPECT_EQ(updated, (QStringList { "QTreeWidget", "QWidget" })) << "only the first time";
    EXPECT_TRUE(view.IsInitialised());
}

} // namespace
