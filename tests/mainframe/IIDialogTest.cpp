/*
 * Checks that the dialog registry calls ReloadString on its dialogs in order of registration, once
 * even for a dialog registered twice, and that it takes no null entry. A recorder that appends its
 * id to a shared log plays the dialog, and its onReload hook lets one dialog remove another while
 * UpdateAll is still running.
 */
#include "mainframe/IIDialog.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

struct DialogRecorder : IDialog {
    std::vector<int>* log;
    int id;
    std::function<void()> onReload;
    DialogRecorder(std::vector<int>* l, int i)
        : log(l)
        , id(i)
    {
    }
    void ReloadString() override
    {
        log->push_back(id);
        if (onReload)
            onReload();
    }
};

} // namespace

TEST(IIDialogTest, RegistersOnceAndReloadsInOrder)
{
    std::vector<int> log;
    DialogRecorder a(&log, 1), b(&log, 2);
    CIIDialog registry;
    registry.UpdateAll(); // empty: nothing
    registry.Register(&a);
    registry.Register(&b);
    registry.Register(&a);
    registry.Register(nullptr);
    EXPECT_EQ(registry.Dialogs().size(), 2u);
    registry.UpdateAll();
    EXPECT_EQ(log, (std::vector<int> { 1, 2 }));
    registry.Unregister(&a);
    log.clear();
    registry.UpdateAll();
    EXPECT_EQ(log, (std::vector<int> { 2 }));
}

TEST(IIDialogTest, ADialogThatClosesAnotherDuringTheReloadIsSafe)
{
    std::vector<int> log;
    CIIDialog registry;
    auto first = std::make_unique<DialogRecorder>(&log, 1);
    auto second = std::make_unique<DialogRecorder>(&log, 2);
    first->onReload = [&] {
        // The reload closes the second window, which leaves the registry first.
        registry.Unregister(second.get());
        second.reset();
    };
    registry.Register(first.get());
    registry.Register(second.get());
    registry.UpdateAll();
    // Only 1 is logged: a pass that still went on to the second entry would call a destroyed
    // object.
    EXPECT_EQ(log, (std::vector<int> { 1 }));
}
