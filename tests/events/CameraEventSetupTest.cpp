// The main window's event set-up.
#include "tests/events/EventTestSupport.h"

#include "events/CameraEventSetup.h"
#include "events/EventListDispatch.h"

using namespace vyra;
using eventtest::EngineFixture;
using eventtest::MakeCamera;
using eventtest::MakeNVR;

// The steps build on each other in one store: no device, one camera, then an NVR added, then a set
// from elsewhere.
TEST_F(EngineFixture, SetupSubscribesEveryNvrAndChannelAndReplacesItsOwnSet)
{
    CCameraEventSetup setup;
    // No devices: nothing stored.
    EXPECT_FALSE(setup.Build(store.get(), manager.GetDeviceCopies()));
    EXPECT_TRUE(g_eventDispatches.empty());

    // Cameras only: a full set whose dispatch subscribes nothing.
    AddDevice(MakeCamera(QStringLiteral("cam")));
    // A camera without an NVR still yields a stored dispatch, so success here does not mean that
    // anything is subscribed.
    ASSERT_TRUE(setup.Build(store.get(), manager.GetDeviceCopies()));
    ASSERT_EQ(g_eventDispatches.size(), 1u);
    EXPECT_TRUE(static_cast<CEventListDispatch*>(g_eventDispatches.begin()->second.get())
                    ->m_subscriptions.empty());

    // 16 channels: 17 entries; a second call leaves one set, with new GUIDs.
    AddDevice(MakeNVR(QStringLiteral("N"), 16));
    // Saved before the rebuild, since the set-up object then reports the GUIDs of the new set.
    const QString firstDispatch = setup.DispatchGuid();
    ASSERT_TRUE(setup.Build(store.get(), manager.GetDeviceCopies()));
    EXPECT_NE(setup.DispatchGuid(), firstDispatch);
    EXPECT_EQ(g_eventAlarms.size(), 1u);
    EXPECT_EQ(g_eventTypes.size(), 1u);
    EXPECT_EQ(g_eventProfiles.size(), 1u);
    ASSERT_EQ(g_eventDispatches.size(), 1u);
    const auto* dispatch
        = static_cast<CEventListDispatch*>(g_eventDispatches.at(setup.DispatchGuid()).get());
    EXPECT_EQ(dispatch->m_subscriptions.size(), 17u);
    // The value is the zero-based channel, with -1 for the NVR itself: 1 + 16 = 17 entries, the
    // last channel being 15. The camera adds none.
    EXPECT_EQ(dispatch->m_subscriptions.at(QStringLiteral("N")), -1);
    EXPECT_EQ(dispatch->m_subscriptions.at(QStringLiteral("N/Nc15")), 15);
    // These compare pointers, not contents: the dispatch, its profile and the event type must lead
    // to the very objects held in the store.
    EXPECT_EQ(dispatch->m_pProfile, g_eventProfiles.at(setup.ProfileGuid()));
    const auto& type = dispatch->m_pProfile->m_eventTypes.at(setup.EventTypeGuid());
    EXPECT_EQ(type->m_alarms.at(setup.AlarmGuid()), g_eventAlarms.at(setup.AlarmGuid()));

    // Other sets in the store (a map's) are left alone.
    auto foreign = std::make_shared<CEventListDispatch>();
    store->SetEventDispatch(foreign);
    setup.Build(store.get(), manager.GetDeviceCopies());
    // One foreign dispatch plus the rebuilt one; the set-up's previous dispatch must be gone.
    EXPECT_EQ(g_eventDispatches.size(), 2u);
    EXPECT_EQ(g_eventDispatches.count(foreign->m_strGuid), 1u);
}
