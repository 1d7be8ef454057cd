// Events, the queue and its producer, event types, profiles, the store, the dispatches and the
// alarmed-site lists, driven without a thread.
#include "tests/events/EventTestSupport.h"

#include "events/AlarmPopWnd.h"
#include "events/CameraEvent.h"
#include "events/DeviceDispatch.h"
#include "events/EventListDispatch.h"
#include "events/ListDispatch.h"
#include "events/SystemEvent.h"

#include <vector>

using namespace vyra;
using eventtest::EngineFixture;
using eventtest::MakeCamera;
using eventtest::MakeNVR;

namespace {

// An alarm that records the sources it ran for.
class EngineRecordingAlarm : public CAlarm {
public:
    void Execute(CEventObject* event) override { runs->push_back(event->GetSource()); }
    std::shared_ptr<CAlarm> Clone() const override
    {
        auto clone = std::make_shared<EngineRecordingAlarm>();
        clone->CopyFrom(*this);
        clone->runs = runs;
        return clone;
    }
    std::shared_ptr<QStringList> runs = std::make_shared<QStringList>();
};

} // namespace

TEST_F(EngineFixture, ProducerQueuesOnePassPerEmptyQueue)
{
    // Nothing without NVRs.
    AddDevice(MakeCamera(QStringLiteral("cam")));
    EXPECT_EQ(ProduceCameraEvents(), 0);
    EXPECT_EQ(QueuedEventCount(), 0u);

    AddDevice(MakeNVR(QStringLiteral("B"), 0));
    AddDevice(MakeNVR(QStringLiteral("A"), 3));
    EXPECT_EQ(ProduceCameraEvents(), 5);
    // Key order of the copies; the NVR before its channels, channels in order.
    EXPECT_EQ(Sources(), (QStringList { "A:2", "A/Ac0:1", "A/Ac1:1", "A/Ac2:1", "B:2" }));

    // One event still waiting: the next tick adds nothing.
    while (QueuedEventCount() > 1)
        TakeFrontEvent();
    EXPECT_EQ(ProduceCameraEvents(), 0);
    EXPECT_EQ(Sources(), QStringList { "B:2" });
    // Taken in the order they were appended; once drained a full pass comes again.
    EXPECT_EQ(TakeFrontEvent()->GetSource(), "B");
    EXPECT_EQ(TakeFrontEvent(), nullptr);
    EXPECT_EQ(ProduceCameraEvents(), 5);

    // Closing the window deletes what is still queued.
    CEventConfig::ClearEventConfig();
    EXPECT_EQ(QueuedEventCount(), 0u);
}

TEST(EventObjects, ClassNamesClonesAndMatching)
{
    CCameraEvent camera(QStringLiteral("N/s"), 1);
    camera.m_strText = QStringLiteral("t");
    const auto clone = camera.Clone();
    EXPECT_EQ(clone->ClassName(), "CCameraEvent");
    EXPECT_EQ(clone->GetSource(), "N/s");
    EXPECT_EQ(clone->GetKind(), 1);
    EXPECT_EQ(clone->m_strText, "t");
    CSystemEvent system;
    EXPECT_EQ(system.GetSource(), "");
    EXPECT_EQ(system.GetKind(), 1);
    EXPECT_EQ(system.Clone()->ClassName(), "CSystemEvent");

    CMotionEventType motion;
    EXPECT_TRUE(motion.IsEventClassAccepted(camera.ClassName()));
    EXPECT_FALSE(motion.IsEventClassAccepted(system.ClassName()));
    CEventType any;
    any.AddEventClass(QString());
    EXPECT_TRUE(any.IsEventClassAccepted(system.ClassName()));
    EXPECT_FALSE(CEventType().IsEventClassAccepted(camera.ClassName()));
}

TEST(EventConfigFactory, MakesOnlyTheKnownTypeGuids)
{
    const struct {
        const char* guid;
        const char* kind;
    } cases[] = {
        { "BB064DBA-832F-40d4-84F3-03FDD82729DE", "profile" },
        { "1E99E36D-7FB7-4efd-9635-4CB50B8F7558", "dispatch" },
        { "D002DD65-41D0-4341-A99F-CF31D3832F9F", "dispatch" },
        { "82D21F41-FBE0-4FA9-82D0-88A4FA2BA335", "alarm" },
        { "2743A963-0D6E-4d5b-AF31-8F7D477FB9C5", "type" },
        { "026C8D61-805A-4977-9160-FD6B7E0F2F6B", "type" },
        { "FC75731D_2843_4697_9A5D_82FC245EDFB9", "" }, // the alarm event list is never made
        { "", "" },
        { "2743a963-0d6e-4d5b-af31-8f7d477fb9c5", "" }, // other letter case
        { "BB064DBA-832F-40d4-84F3-03FDD82729DE ", "" },
    };
    for (const auto& c : cases) {
        const EventConfigObject made = CreateEventConfigObject(QString::fromLatin1(c.guid));
        const QString kind = made.profile ? "profile"
            : made.dispatch               ? "dispatch"
            : made.alarm                  ? "alarm"
            : made.eventType              ? "type"
                                          : "";
        EXPECT_EQ(kind, QString::fromLatin1(c.kind)) << c.guid;
    }
    EXPECT_NE(
        dynamic_cast<CDeviceDispatch*>(
            CreateEventConfigObject(QString::fromLatin1(kDeviceDispatchTypeGuid)).dispatch.get()),
        nullptr);
}

TEST(Profiles, AddCloneAndAlarmBinding)
{
    CMotionEventType type;
    auto alarm = std::make_shared<EngineRecordingAlarm>();
    CProfile profile;
    profile.AddAlarm(type.m_strGuid, alarm); // the type is not held yet: nothing
    profile.AddEventType(&type);
    profile.AddEventType(&type);
    ASSERT_EQ(profile.m_eventTypes.size(), 1u);
    EXPECT_NE(profile.m_eventTypes.begin()->second.get(), &type); // a clone
    EXPECT_TRUE(profile.m_eventTypes.begin()->second->m_alarms.empty());
    profile.AddAlarm(type.m_strGuid, alarm);
    profile.AddAlarm(QStringLiteral("other"), alarm);

    const std::shared_ptr<CProfile> clone = profile.Clone();
    EXPECT_EQ(clone->m_strGuid, profile.m_strGuid);
    const CEventType* sourceType = profile.m_eventTypes.begin()->second.get();
    const CEventType* cloneType = clone->m_eventTypes.begin()->second.get();
    EXPECT_NE(cloneType, sourceType);
    EXPECT_EQ(cloneType->m_strGuid, sourceType->m_strGuid);
    EXPECT_EQ(cloneType->m_alarms.at(alarm->m_strGuid), alarm); // the same alarm object

    CCameraEvent event(QStringLiteral("k"), 1);
    clone->Execute(&event);
    CSystemEvent system;
    clone->Execute(&system); // refused by the motion type
    EXPECT_EQ(*alarm->runs, QStringList { "k" });

    // Rebinding points the entries at the other object of the same GUID.
    auto replacement = std::static_pointer_cast<EngineRecordingAlarm>(alarm->Clone());
    replacement->runs = std::make_shared<QStringList>();
    clone->RebindAlarm(replacement);
    clone->Execute(&event);
    EXPECT_EQ(replacement->runs->size(), 1);
    clone->RemoveAlarm(alarm->m_strGuid);
    EXPECT_TRUE(clone->m_eventTypes.begin()->second->m_alarms.empty());
}

TEST_F(EngineFixture, StoreReplacesRebindsAndClears)
{
    auto profile = std::make_shared<CProfile>();
    auto dispatch = std::make_shared<CDeviceDispatch>();
    dispatch->m_pProfile = profile;
    store->SetEventProfile(profile);
    store->SetEventDispatch(dispatch);

    // The same object again: nothing changes.
    store->SetEventProfile(profile);
    EXPECT_EQ(dispatch->m_pProfile, profile);

    // Another object under the same GUID: the dispatch points at it before the old one goes.
    auto replacement = profile->Clone();
    std::weak_ptr<CProfile> old = profile;
    profile.reset();
    store->SetEventProfile(replacement);
    EXPECT_EQ(dispatch->m_pProfile, replacement);
    EXPECT_TRUE(old.expired());
    EXPECT_EQ(store->FindEventProfile(replacement->m_strGuid), replacement);

    // A profile removed: the device dispatch forgets it; another GUID keeps it.
    auto other = std::make_shared<CDeviceDispatch>();
    store->SetEventDispatch(other);
    store->RemoveEventProfile(QStringLiteral("unknown"));
    EXPECT_EQ(dispatch->m_pProfile, replacement);
    store->RemoveEventProfile(replacement->m_strGuid);
    EXPECT_EQ(dispatch->m_pProfile, nullptr);
    EXPECT_EQ(other->m_pProfile, nullptr);

    store->SetEventAlarm(std::make_shared<CAlarmEventList>());
    store->SetEventType(std::make_shared<CMotionEventType>());
    QueueEvent(std::make_unique<CCameraEvent>(QStringLiteral("x"), 2));
    CEventConfig::ClearEventConfig();
    EXPECT_TRUE(g_eventProfiles.empty());
    EXPECT_TRUE(g_eventAlarms.empty());
    EXPECT_TRUE(g_eventTypes.empty());
    EXPECT_TRUE(g_eventDispatches.empty());
    EXPECT_EQ(QueuedEventCount(), 0u);
}

TEST_F(EngineFixture, DispatchAcceptTable)
{
    AddDevice(MakeNVR(QStringLiteral("N"), 2));
    AddDevice(MakeCamera(QStringLiteral("cam")));

    CEventListDispatch list;
    list.m_subscriptions = { { QStringLiteral("N"), -1 }, { QStringLiteral("N/Nc0"), 0 } };
    CDeviceDispatch device;
    CListDispatch plain;

    const struct {
        const char* source; // null: a system event
        bool list;
        bool device;
    } cases[] = {
        { "N", true, false }, // an NVR's own event
        { "N/Nc0", true, true },
        { "N/Nc1", false, true }, // not subscribed, but a known channel
        { "N/gone", false, false }, // a site the NVR does not have
        { "X/Nc0", false, false }, // an unknown NVR
        { "cam", false, true }, // a camera known by ID
        { "", false, false },
        { nullptr, false, false },
    };
    for (const auto& c : cases) {
        std::unique_ptr<CEventObject> event;
        if (c.source)
            event = std::make_unique<CCameraEvent>(QString::fromLatin1(c.source), 1);
        else
            event = std::make_unique<CSystemEvent>();
        EXPECT_EQ(list.Accept(event.get()), c.list) << (c.source ? c.source : "system");
        EXPECT_EQ(device.Accept(event.get()), c.device) << (c.source ? c.source : "system");
        EXPECT_TRUE(plain.Accept(event.get()));
    }
    EXPECT_FALSE(device.Accept(nullptr));
    EXPECT_FALSE(list.Accept(nullptr));
}

TEST(Dispatches, DeviceDispatchRefusesEverythingWithoutADocument)
{
    ASSERT_EQ(CDeviceManager::Current(), nullptr);
    CDeviceDispatch device;
    CCameraEvent event(QStringLiteral("cam"), 1);
    EXPECT_FALSE(device.Accept(&event));
}

TEST(Dispatches, ClonesAndProfileLinks)
{
    CListDispatch list;
    auto type = std::make_unique<CMotionEventType>();
    const QString typeGuid = type->m_strGuid;
    list.m_eventTypes.emplace(typeGuid, std::move(type));
    const auto clone = list.Clone();
    auto* listClone = dynamic_cast<CListDispatch*>(clone.get());
    ASSERT_NE(listClone, nullptr);
    EXPECT_EQ(listClone->m_strGuid, list.m_strGuid);
    EXPECT_NE(listClone->m_eventTypes.at(typeGuid).get(), list.m_eventTypes.at(typeGuid).get());

    // An event-list dispatch without a profile accepts but runs nothing; its clone keeps the
    // profile it was given whatever it is rebound to.
    CEventListDispatch events;
    events.m_subscriptions[QStringLiteral("k")] = 1;
    CCameraEvent event(QStringLiteral("k"), 1);
    EXPECT_TRUE(events.Accept(&event));
    events.Dispatch(&event);
    auto profile = std::make_shared<CProfile>();
    events.m_pProfile = profile;
    auto eventsClone = events.Clone();
    eventsClone->RebindProfile(profile->Clone());
    EXPECT_EQ(static_cast<CEventListDispatch*>(eventsClone.get())->m_pProfile, profile);

    // A device dispatch without a profile, or told of another profile, keeps what it has.
    CDeviceDispatch device;
    device.OnProfileRemoved(profile->m_strGuid);
    EXPECT_EQ(device.m_pProfile, nullptr);
    device.m_pProfile = profile;
    device.OnProfileRemoved(QStringLiteral("other"));
    EXPECT_EQ(device.m_pProfile, profile);
    auto copy = profile->Clone();
    auto deviceClone = device.Clone();
    deviceClone->RebindProfile(copy);
    EXPECT_EQ(static_cast<CDeviceDispatch*>(deviceClone.get())->m_pProfile, copy);
}

TEST(AlarmedSiteLists, PanelListHoldsAKeyOnceTheTreesListMayHoldItTwice)
{
    TakeAlarmedSitesForPanel();
    TakeAlarmedSitesForTrees();
    CAlarmEventList alarm;
    CCameraEvent a(QStringLiteral("N/a"), 1);
    CCameraEvent b(QStringLiteral("N/b"), 1);
    alarm.Execute(&a);
    alarm.Execute(&a); // a second set-up's alarm, or the next second
    alarm.Execute(&b);
    alarm.Execute(nullptr);
    EXPECT_EQ(g_alarmedSitesForPanel, (std::vector<QString> { "N/a", "N/b" }));
    EXPECT_EQ(g_alarmedSitesForTrees, (std::vector<QString> { "N/a", "N/b" }));

    // The panel took its entries, the trees did not: the key goes into both again.
    EXPECT_EQ(TakeAlarmedSitesForPanel().size(), 2u);
    alarm.Execute(&a);
    EXPECT_EQ(g_alarmedSitesForPanel, (std::vector<QString> { "N/a" }));
    EXPECT_EQ(g_alarmedSitesForTrees, (std::vector<QString> { "N/a", "N/b", "N/a" }));
    ClearAlarmedSitesForTrees();
    EXPECT_TRUE(g_alarmedSitesForTrees.empty());
    TakeAlarmedSitesForPanel();

    // Clones keep the GUID and the type id.
    const auto clone = alarm.Clone();
    EXPECT_EQ(clone->m_strGuid, alarm.m_strGuid);
    EXPECT_EQ(clone->m_strTypeId, "FC75731D_2843_4697_9A5D_82FC245EDFB9");
}

TEST_F(EngineFixture, MatchingChainFromQueueToTheLists)
{
    AddDevice(MakeNVR(QStringLiteral("N"), 1));
    auto alarm = std::make_shared<CAlarmEventList>();
    auto type = std::make_shared<CMotionEventType>();
    auto profile = std::make_shared<CProfile>();
    profile->AddEventType(type.get());
    profile->AddAlarm(type->m_strGuid, alarm);
    auto dispatch = std::make_shared<CEventListDispatch>();
    dispatch->m_pProfile = profile;
    dispatch->m_subscriptions = { { QStringLiteral("N/Nc0"), 0 } };
    ProduceCameraEvents();
    while (auto event = TakeFrontEvent())
        dispatch->Dispatch(event.get());
    EXPECT_EQ(g_alarmedSitesForPanel, std::vector<QString> { "N/Nc0" });
}
