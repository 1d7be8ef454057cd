#include "cameractl/PTZControl.h"

#include "cameractl/PtzCalls.h"
#include "liveview/LiveviewView.h"
#include "platform/core/Waits.h"
#include "tests/cameractl/PtzTestWorld.h"
#include "tests/common/RecordingLiveviewHost.h"
#include "tests/common/UserSwitch.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QWheelEvent>

namespace {

class PTZControlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        vyrasim::SimControl::Reset();
        ASSERT_TRUE(vyrasim::SimControl::LoadWorldText(ptztest::World()));
    }
    void TearDown() override { vyrasim::SimControl::Reset(); }
};

TEST_F(PTZControlTest, PresetNamesAreBoundedAndAnIndexPastTheEndChangesNothing)
{
    auto camera = ptztest::Dome(2);
    CPTZControl control(camera->GetConnectionID(), 0);
    ASSERT_TRUE(control.LoadPresetNames());
    ASSERT_EQ(control.GetPresetCount(), 2);
    QString name = QStringLiteral("unchanged");
    EXPECT_FALSE(control.GetPresetName(control.GetPresetCount(), name));
    EXPECT_FALSE(control.GetPresetName(-1, name));
    EXPECT_EQ(name, QStringLiteral("unchanged"));
    ASSERT_TRUE(control.GetPresetName(1, name));
    EXPECT_EQ(name, QString(511, QLatin1Char('p')));

    // Set, go, remove reach the engine with the name in UTF-8 and report its answer.
    vyrasim::SimControl::ClearPtzLog();
    EXPECT_TRUE(control.SetPreset(QStringLiteral("Tür")));
    EXPECT_TRUE(control.GoPreset(QStringLiteral("Tür")));
    EXPECT_TRUE(control.RemovePreset(QStringLiteral("Tür")));
    EXPECT_FALSE(control.GoPreset(QStringLiteral("Tür")));
    EXPECT_TRUE(control.Right());
    EXPECT_TRUE(control.Stop());
    EXPECT_EQ(ptztest::Words(),
        (std::vector<std::string> { "SET_PRESET:T\xc3\xbcr", "GO_PRESET:T\xc3\xbcr",
            "REMOVE_PRESET:T\xc3\xbcr", "GO_PRESET:T\xc3\xbcr", "RIGHT", "STOP" }));
    CPTZControl nowhere; // id -1
    EXPECT_FALSE(nowhere.Home());
}

TEST_F(PTZControlTest, ControlObjectOnlyForTheCapabilitiesTheCameraHas)
{
    struct Row {
        int dome; // capability bits 8, 4, 12
        int kind;
        bool given;
    };
    const Row rows[] = {
        { 0, 2, true },
        { 0, 3, false },
        { 1, 2, false },
        { 1, 3, true },
        { 2, 2, true },
        { 2, 3, true },
        { 2, 0, false },
        { 2, 1, false },
        { 2, 4, false },
    };
    for (const Row& row : rows) {
        auto camera = ptztest::Dome(row.dome);
        CPTZControl* control = nullptr;
        EXPECT_EQ(camera->GetControlObject(row.kind, control), row.given)
            << row.dome << " kind " << row.kind;
        EXPECT_EQ(control != nullptr, row.given);
        if (!control)
            continue;
        EXPECT_EQ(control->GetConnectionID(), camera->GetConnectionID());
        EXPECT_EQ(control->GetChannel(), camera->GetChannelIndex());
        EXPECT_EQ(control->GetPresetCount(), row.dome == 2 ? 2 : 0) << "names read anew";
        CPTZControl* again = nullptr;
        ASSERT_TRUE(camera->GetControlObject(row.kind, again));
        EXPECT_EQ(again, control) << "the camera's one object";
        EXPECT_EQ(again->GetPresetCount(), control->GetPresetCount());
    }
    // Kind 0 and 1 are about the parent NVR, not PTZ: a direct camera is kind 0.
    EXPECT_TRUE(ptztest::Dome(0)->HasPTZCapability(0));
    EXPECT_FALSE(ptztest::Dome(0)->HasPTZCapability(1));
}

// A wheel notch over a zooming dome's cell zooms and stops 50 ms later, even when the cell is
// let go at once (a double click, a layout switch or a tour step rebuilds the grid).
TEST_F(PTZControlTest, AWheelZoomStopsEvenWhenItsCellGoesAtOnce)
{
    vyra::test::SignedInAdministrator admin; // the lens moves for a user with the PTZ right
    vyra::test::RecordingLiveviewHost host;
    auto camera = ptztest::Dome(1); // zoom only
    host.devices.AddDevice(camera);
    auto* cell = new CLiveviewView(&host);
    cell->resize(160, 90);
    cell->SetCellIndex(0);
    cell->OnInitialUpdate();
    cell->AssignDevice(camera->GetID(), true);
    CViewerInfo* tile = nullptr;
    ASSERT_TRUE(host.viewers.FindByCellIndex(0, &tile));
    tile->SetConnecting(false); // its picture has come
    vyrasim::SimControl::ClearPtzLog();
    const QPointF at(80, 45);
    QWheelEvent notch(at, cell->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
        Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(cell, &notch);
    delete cell;
    EXPECT_EQ(ptztest::Words(), std::vector<std::string> { "ZOOM_IN" });
    ASSERT_TRUE(vyra::WaitPumping([] { return ptztest::Words().size() >= 2; }, 5000));
    EXPECT_EQ(ptztest::Words(), (std::vector<std::string> { "ZOOM_IN", "ZOOM_STOP" }));
}

TEST(PresetNameText, CutsAtCharacterBoundaries)
{
    // A name cut by the engine's buffer in the middle of a character loses that character.
    EXPECT_EQ(ptz::PresetNameFromUtf8("ab\xc3"), QStringLiteral("ab"));
    EXPECT_EQ(ptz::PresetNameFromUtf8("ab\xe2\x82"), QStringLiteral("ab"));
    EXPECT_EQ(ptz::PresetNameFromUtf8("ab\xe2\x82\xac"), QStringLiteral("ab\u20ac"));
    EXPECT_EQ(ptz::PresetNameFromUtf8(""), QString());
    // 600 characters of two bytes each: 511 characters.
    std::string two;
    for (int i = 0; i < 600; ++i)
        two += "\xc3\xa9";
    EXPECT_EQ(ptz::PresetNameFromUtf8(two).size(), 511);
    // A character outside the basic plane is never split at the limit.
    std::string astral(510, 'a');
    astral += "\xf0\x9f\x98\x80";
    const QString cut = ptz::PresetNameFromUtf8(astral);
    EXPECT_EQ(cut.size(), 510);
}

} // namespace
