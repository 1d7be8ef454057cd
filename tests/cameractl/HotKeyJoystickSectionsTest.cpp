/*
 * Checks that the hot-key table and the joystick settings survive a trip through their XML
 * sections. Two templates drive either control alike: one writes it under a root named after the
 * section and returns the bytes, the other parses bytes and hands the root to the control. The
 * tests then compare rows and search the bytes for exact attributes.
 */
#include "cameractl/HotKeySettingControl.h"
#include "cameractl/JoystickControl.h"

#include "xml/XmlDocument.h"

#include <gtest/gtest.h>

namespace {

template <typename T> QByteArray Write(const T& control, const char* section)
{
    vyra::CXmlDocument doc;
    auto root = doc.AppendRootElement(QString::fromLatin1(section));
    control.WriteXml(doc, root);
    return doc.SaveToBytes();
}

// Returns void because ASSERT_TRUE needs that. A parse failure leaves only this helper, so the
// calling test goes on with a control that was never read.
template <typename T> void Read(T& control, const QByteArray& xml)
{
    vyra::CXmlDocument doc;
    ASSERT_TRUE(doc.LoadXmlBytes(xml));
    control.ReadXml(doc.DocumentElement());
}

} // namespace

TEST(HotKeySettings, DefaultsRoundTripAndUpdates)
{
    CHotKeySettingControl table;
    table.AddDefault();
    ASSERT_EQ(table.Rows().size(), 4u);
    // Modifier 4 is Alt and 2 is Ctrl; 0x53 is S and 0x74 is F5.
    EXPECT_EQ(table.Rows()[0], (HOTKEY_SET { "Single Channel", 229, 4, 0x53, 4, 0x53, true, 0 }));
    EXPECT_EQ(table.Rows()[3], (HOTKEY_SET { "Full Screen", 151, 2, 0x74, 2, 0x74, true, 0 }));
    const QByteArray xml = Write(table, "HotKeySettings");
    // Index counts from 0, so 2 is the third row, with 65 for 'A'. The name goes out empty.
    EXPECT_TRUE(xml.contains("<HotKeySet Index=\"2\" Name=\"\" ID=\"230\" Modifies=\"4\" VK=\"65\" "
                             "NewModifies=\"4\" NewVK=\"65\" Enable=\"1\" Result=\"0\""))
        << xml.toStdString();
    CHotKeySettingControl empty;
    Read(empty, xml);
    EXPECT_EQ(empty.Rows(), table.Rows()); // names from the string table

    // A row with the same name and ID is updated; Enable 2 is not enabled.
    Read(table,
        "<HotKeySettings><HotKeySet Name=\"Matrix\" ID=\"237\" Modifies=\"1\" VK=\"77\" "
        "NewModifies=\"1\" NewVK=\"77\" Enable=\"2\" Result=\"-1\"/><Other/></HotKeySettings>");
    ASSERT_EQ(table.Rows().size(), 4u);
    EXPECT_EQ(table.Rows()[1], (HOTKEY_SET { "Matrix", 237, 1, 77, 1, 77, false, -1 }));
}

TEST(JoystickSettings, StoredRowsApplyByPositionAndSurviveWithoutJoystick)
{
    const QByteArray xml = "<JoystickSettings><CurrentSet ID=\"Pad 1\"/>"
                           "<JoyBtnSet JoyBtnIndex=\"7\" JoyAction=\"3\" JoyParameter=\"1\"/>"
                           "<JoyBtnSet JoyBtnIndex=\"0\" JoyAction=\"4\" JoyParameter=\"2\"/>"
                           "<JoyBtnSet JoyBtnIndex=\"5\" JoyAction=\"5\" JoyParameter=\"3\"/>"
                           "</JoystickSettings>";
    CJoystickControl joystick;
    Read(joystick, xml);
    EXPECT_EQ(joystick.GetDeviceName(), QStringLiteral("Pad 1"));
    // No joystick open: the stored rows are written back as read.
    EXPECT_TRUE(Write(joystick, "JoystickSettings")
                    .contains("<JoyBtnSet JoyBtnIndex=\"7\" JoyAction=\"3\" JoyParameter=\"1\""));
    // Four live rows against three stored ones, so the last must keep Action -1.
    joystick.LiveRows().resize(4);
    joystick.ApplyStoredButtonRows();
    const std::vector<CJoyButtonSet> live = joystick.LiveRows();
    // The row stored with index 7 lands in live row 0: order in the file decides, not JoyBtnIndex.
    EXPECT_EQ(live[0].Action, 3);
    EXPECT_EQ(live[1].Action, 4);
    EXPECT_EQ(live[2].Parameter, 3);
    EXPECT_EQ(live[3].Action, -1);
    // With live rows present, the index written is the row's position: the entry read with 0 goes
    // out as 1.
    EXPECT_TRUE(Write(joystick, "JoystickSettings")
                    .contains("<JoyBtnSet JoyBtnIndex=\"1\" JoyAction=\"4\" JoyParameter=\"2\""));
}
