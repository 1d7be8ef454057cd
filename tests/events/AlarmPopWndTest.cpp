// The map pop-up alarm: what it records in which canvas, with a fake canvas.
#include "tests/events/EventTestSupport.h"

#include "events/AlarmMapCanvas.h"
#include "events/AlarmPopWnd.h"
#include "events/CameraEvent.h"

#include "platform/core/Waits.h"

#include <map>
#include <thread>

using namespace vyra;
using eventtest::EngineFixture;
using eventtest::MakeNVR;

namespace {

class FakeCanvas : public IAlarmMapCanvas {
public:
    explicit FakeCanvas(QStringList ids)
        : items(std::move(ids))
    {
        RegisterAlarmMapCanvas(this);
    }
    ~FakeCanvas() override { UnregisterAlarmMapCanvas(this); }
    int GetItemCount() const override { return int(items.size()); }
    bool GetItemID(int index, QString& id) const override
    {
        if (index < 0 || index >= items.size())
            return false;
        id = items[index];
        return true;
    }
    void RecordAlarm(const QString& key, int index) override
    {
        popups[key] = index;
        marks[key] = index;
    }
    QStringList items;
    std::map<QString, int> popups;
    std::map<QString, int> marks;
};

} // namespace

TEST_F(EngineFixture, MapAlarmRecordsTheWatchedCameraInEveryCanvasShowingIt)
{
    AddDevice(MakeNVR(QStringLiteral("N"), 2));
    const QString key = QStringLiteral("N/Nc1");
    FakeCanvas first({ QStringLiteral("N/Nc0"), key, key });
    FakeCanvas second({ key });
    FakeCanvas empty({});

    const struct {
        const char* key;
        int recorded;
    } cases[] = {
        { "N/Nc1", 2 }, // both canvases, the first icon of the key
        { "N", 0 }, // no "/"
        { "M/Nc1", 0 }, // an NVR missing from the copies
        { "N/Nc9", 0 }, // a channel the NVR does not have
    };
    for (const auto& c : cases)
        EXPECT_EQ(CAlarmPopWnd::RecordMapAlarm(QString::fromLatin1(c.key)), c.recorded) << c.key;
    EXPECT_EQ(first.popups, (std::map<QString, int> { { key, 1 } }));
    EXPECT_EQ(first.marks, first.popups);
    EXPECT_EQ(second.popups.at(key), 0);
    EXPECT_TRUE(empty.popups.empty());

    // The icons moved: one entry per map with the latest index.
    first.items = QStringList { key };
    CAlarmPopWnd::RecordMapAlarm(key);
    EXPECT_EQ(first.popups, (std::map<QString, int> { { key, 0 } }));
}

TEST_F(EngineFixture, MapAlarmExecuteActsOnlyForItsCameraAndPostsToTheUiThread)
{
    AddDevice(MakeNVR(QStringLiteral("N"), 2));
    FakeCanvas canvas({ QStringLiteral("N/Nc0"), QStringLiteral("N/Nc1") });
    CAlarmPopWnd alarm;
    alarm.SetSource(QStringLiteral("N/Nc1"));
    const auto clone = alarm.Clone();
    EXPECT_EQ(clone->m_strGuid, alarm.m_strGuid);
    EXPECT_EQ(static_cast<CAlarmPopWnd*>(clone.get())->GetSource(), alarm.GetSource());

    // Run from another thread, as the dispatch thread does.
    std::thread dispatcher([&] {
        CCameraEvent other(QStringLiteral("N/Nc0"), 1);
        clone->Execute(&other);
        clone->Execute(nullptr);
        CCameraEvent mine(QStringLiteral("N/Nc1"), 1);
        clone->Execute(&mine);
    });
    dispatcher.join();
    ASSERT_TRUE(WaitPumping([&] { return !canvas.popups.empty(); }, 20000));
    PumpMessages(0);
    EXPECT_EQ(canvas.popups, (std::map<QString, int> { { QStringLiteral("N/Nc1"), 1 } }));
}
