// The XML form of the store: the exact layout, the round trip and hostile input.
#include "tests/events/EventTestSupport.h"

#include "tests/common/TestEnv.h"

#include "events/AlarmEventList.h"
#include "events/DeviceDispatch.h"
#include "events/EventConfigXml.h"
#include "events/EventListDispatch.h"
#include "events/ListDispatch.h"

#include <QFile>

using namespace vyra;
using eventtest::EngineFixture;

namespace {

// A store with fixed GUIDs: one alarm bound in one profile, two event types, a list dispatch
// with a type of its own, an event-list dispatch and a device dispatch.
void StoreFixedConfig(CEventConfig& store)
{
    auto alarm = std::make_shared<CAlarmEventList>();
    alarm->m_strGuid = QStringLiteral("A1");
    store.SetEventAlarm(alarm);
    auto motion = std::make_shared<CMotionEventType>();
    motion->m_strGuid = QStringLiteral("T1");
    store.SetEventType(motion);
    auto di = std::make_shared<CDIEventType>();
    di->m_strGuid = QStringLiteral("T2");
    store.SetEventType(di);
    auto profile = std::make_shared<CProfile>();
    profile->m_strGuid = QStringLiteral("P1");
    profile->AddEventType(motion.get());
    profile->AddAlarm(motion->m_strGuid, alarm);
    store.SetEventProfile(profile);
    auto list = std::make_shared<CListDispatch>();
    list->m_strGuid = QStringLiteral("D1");
    list->m_eventTypes.emplace(di->m_strGuid, di->Clone());
    store.SetEventDispatch(list);
    auto events = std::make_shared<CEventListDispatch>();
    events->m_strGuid = QStringLiteral("D2");
    events->m_pProfile = profile;
    events->m_subscriptions[QStringLiteral("N")] = -1;
    store.SetEventDispatch(events);
    auto device = std::make_shared<CDeviceDispatch>();
    device->m_strGuid = QStringLiteral("D3");
    store.SetEventDispatch(device);
}

QString Golden()
{
    QFile file(test::DataDir() + QStringLiteral("/events/config_golden.xml"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return QString::fromUtf8(file.readAll());
}

} // namespace

TEST_F(EngineFixture, WriterMatchesTheGoldenTextByteForByte)
{
    StoreFixedConfig(*store);
    EXPECT_EQ(EventConfigToXml().toUtf8(), Golden().toUtf8());
}

TEST_F(EngineFixture, RoundTripKeepsWhatTheFormatCarries)
{
    StoreFixedConfig(*store);
    const QString text = EventConfigToXml();
    CEventConfig::ClearEventConfig();
    ASSERT_TRUE(LoadEventConfigXml(text));

    // Alarms write no element: none comes back, and the profile's type has no alarms.
    EXPECT_TRUE(g_eventAlarms.empty());
    EXPECT_EQ(g_eventTypes.size(), 2u);
    ASSERT_EQ(g_eventProfiles.count(QStringLiteral("P1")), 1u);
    const auto& types = g_eventProfiles.at(QStringLiteral("P1"))->m_eventTypes;
    ASSERT_EQ(types.size(), 1u);
    EXPECT_TRUE(types.at(QStringLiteral("T1"))->m_alarms.empty());
    EXPECT_NE(dynamic_cast<CMotionEventType*>(types.at(QStringLiteral("T1")).get()), nullptr);

    // The event-list dispatch comes back as a plain list dispatch; the device dispatch not.
    ASSERT_EQ(g_eventDispatches.size(), 2u);
    auto* d1 = dynamic_cast<CListDispatch*>(g_eventDispatches.at(QStringLiteral("D1")).get());
    ASSERT_NE(d1, nullptr);
    EXPECT_EQ(d1->m_eventTypes.count(QStringLiteral("T2")), 1u);
    const CDispatch* d2 = g_eventDispatches.at(QStringLiteral("D2")).get();
    EXPECT_EQ(dynamic_cast<const CEventListDispatch*>(d2), nullptr);
    EXPECT_NE(dynamic_cast<const CListDispatch*>(d2), nullptr);
}

TEST_F(EngineFixture, AlarmListBindsOnlyStoredAlarms)
{
    auto alarm = std::make_shared<CAlarmEventList>();
    alarm->m_strGuid = QStringLiteral("known");
    store->SetEventAlarm(alarm);
    const QString text = QStringLiteral(
        "<VYRA_SERVER><ProfileList>"
        "<Profile Type=\"BB064DBA-832F-40d4-84F3-03FDD82729DE\" Guid=\"P\">"
        "<EventAlarmlist Type=\"2743A963-0D6E-4d5b-AF31-8F7D477FB9C5\" Guid=\"T\">"
        "<Alarm Guid=\"known\"/><Alarm Guid=\"missing\"/></EventAlarmlist></Profile>"
        "<Profile Type=\"unknown\" Guid=\"Q\"><Profile Type=\"BB064DBA-832F-40d4-84F3-"
        "03FDD82729DE\" Guid=\"inner\"/></Profile>"
        "</ProfileList></VYRA_SERVER>");
    ASSERT_TRUE(LoadEventConfigXml(text));
    ASSERT_EQ(g_eventProfiles.size(), 1u); // the unknown profile and its child are skipped
    const auto& alarms
        = g_eventProfiles.at(QStringLiteral("P"))->m_eventTypes.begin()->second->m_alarms;
    ASSERT_EQ(alarms.size(), 1u);
    EXPECT_EQ(alarms.begin()->second, alarm);
}

TEST_F(EngineFixture, HostileOrBrokenTextIsRefusedOrSkipped)
{
    // Attribute text is escaped on the way out; such a GUID is refused on the way in.
    auto profile = std::make_shared<CProfile>();
    profile->m_strGuid = QStringLiteral("x\"/><Injected a=\"<");
    store->SetEventProfile(profile);
    const QString text = EventConfigToXml();
    EXPECT_FALSE(text.contains(QStringLiteral("<Injected")));
    EXPECT_FALSE(text.contains(profile->m_strGuid));
    CEventConfig::ClearEventConfig();
    ASSERT_TRUE(LoadEventConfigXml(text));
    EXPECT_TRUE(g_eventProfiles.empty());

    EXPECT_FALSE(LoadEventConfigXml(QString()));
    const QString big = QStringLiteral("<VYRA_SERVER>%1</VYRA_SERVER>")
                            .arg(QString(int(kEventConfigXmlMaxChars), QLatin1Char(' ')));
    const QString many = QStringLiteral("<VYRA_SERVER>%1</VYRA_SERVER>")
                             .arg(QStringLiteral("<x/>").repeated(kEventConfigXmlMaxElements));
    const struct {
        QString text;
        bool ok;
    } cases[] = {
        { QStringLiteral("<VYRA_SERVER"), false },
        { QStringLiteral("<?xml version=\"1.0\"?>"), false }, // no root element
        { big, false }, { many, false },
        { QStringLiteral("<VYRA_SERVER/>"), true }, // every list missing: nothing read
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseEventConfigXml(c.text) == kEventXmlOk, c.ok)
            << c.text.left(60).toStdString();
    EXPECT_TRUE(g_eventProfiles.empty());
    EXPECT_TRUE(g_eventDispatches.empty());

    // Without a store nothing is read.
    g_eventConfig = nullptr;
    EXPECT_FALSE(LoadEventConfigXml(QStringLiteral("<VYRA_SERVER/>")));
}
