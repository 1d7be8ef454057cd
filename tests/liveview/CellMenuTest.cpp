/*
 * Checks the menu that CCellMenu::Shape builds from a CellMenuInput. The item tree is flattened to
 * a short string, so one comparison covers order, nesting, greying and check marks together.
 * Inputs start from AllRights or Camera and have a few fields changed; Top and Stream then narrow
 * the text to the top level or to pop-up 334.
 */
#include "liveview/CellMenu.h"

#include "liveview/LiveviewHost.h"

#include <gtest/gtest.h>

#include <string>

using namespace cellcmd;

namespace {

// The menu as text: pop-ups by text id with children in brackets, commands by id, "-" for a
// separator, "!" after a disabled item and "*" after a checked one.
std::string Dump(const std::vector<CellMenuItem>& items)
{
    std::string s;
    for (const CellMenuItem& item : items) {
        // The space goes in front of an item, so a nested list has none next to its brackets.
        if (!s.empty())
            s += ' ';
        if (item.kind == CellMenuItem::Separator) {
            s += '-';
            continue;
        }
        s += std::to_string(item.id);
        // The order of the marks is fixed: an item both greyed and checked reads 32811!*.
        if (!item.enabled)
            s += '!';
        if (item.checked)
            s += '*';
        if (item.kind == CellMenuItem::Popup)
            s += '[' + Dump(item.children) + ']';
    }
    return s;
}

// Tile and camera are not set here, so by itself this input stands for an empty cell with full
// rights.
CellMenuInput AllRights(int tab)
{
    CellMenuInput in;
    in.tab = tab;
    in.rightRatio = in.rightDisable = in.rightEffect = in.rightSnapshot = in.rightStream = true;
    return in;
}

CellMenuInput Camera(int tab)
{
    CellMenuInput in = AllRights(tab);
    in.hasTile = in.hasCamera = true;
    return in;
}

// The top-level items only (pop-ups without their children).
std::string Top(const std::vector<CellMenuItem>& items)
{
    std::vector<CellMenuItem> top = items;
    for (CellMenuItem& i : top)
        i.children.clear();
    std::string s = Dump(top);
    std::string out;
    // A pop-up stripped of its children dumps as 379[]. At the opening bracket the else branch
    // steps over one character and the loop over the other, which leaves 379.
    for (size_t i = 0; i < s.size(); ++i)
        if (!(s[i] == '[' && i + 1 < s.size() && s[i + 1] == ']'))
            out += s[i];
        else
            ++i;
    return out;
}

std::string Stream(const std::vector<CellMenuItem>& items)
{
    // A menu without pop-up 334, as on the playback tab, gives "none" instead of a null access.
    const CellMenuItem* p = CCellMenu::Find(items, 334);
    return p ? Dump({ *p }) : std::string("none");
}

} // namespace

TEST(CellMenuTest, ShapesByTabAndTile)
{
    // An empty cell greys the top-level commands but keeps the shape of the menu. The wall tab
    // offers just 323 and 334, and playback leaves out 228 and 334.
    struct Case {
        const char* name;
        CellMenuInput in;
        const char* top;
    } cases[] = {
        { "empty live", AllRights(kTabLiveview), "379! 228! 394! 335! - 334!" },
        { "empty wall", AllRights(kTabVideoWall), "323! - 334!" },
        { "empty playback", AllRights(kTabPlayback), "379! 394! 335!" },
        { "tile live", Camera(kTabLiveview), "379 228 394 335 - 334" },
        { "tile wall", Camera(kTabVideoWall), "323 - 334" },
        { "tile playback", Camera(kTabPlayback), "379 394 335" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(Top(CCellMenu::Shape(c.in)), c.top) << c.name;

    // An empty cell greys the snapshot commands.
    EXPECT_EQ(Dump({ *CCellMenu::Find(CCellMenu::Shape(AllRights(kTabLiveview)), 335) }),
        "335![32793! 32795! 32794!]");

    // A selected sequence layout: effect and snapshots off, stream off, "Remove".
    CellMenuInput seq = Camera(kTabLiveview);
    // 323 takes the place of 228, and 379 stays usable.
    seq.sequenceLayoutSelected = true;
    EXPECT_EQ(Top(CCellMenu::Shape(seq)), "379 323 394! 335! - 334!");

    // Playback while the tile waits for its picture: all three off.
    CellMenuInput waiting = Camera(kTabPlayback);
    waiting.tileWaiting = true;
    EXPECT_EQ(Top(CCellMenu::Shape(waiting)), "379! 394! 335!");

    // Rights switch their pop-ups.
    CellMenuInput noRights = Camera(kTabLiveview);
    // 379 hangs on the ratio right and 334 on the stream right; 228, 394 and 335 stay usable.
    noRights.rightRatio = noRights.rightStream = false;
    EXPECT_EQ(Top(CCellMenu::Shape(noRights)), "379! 228 394 335 - 334!");
}

TEST(CellMenuTest, StreamMarksFollowTheCamera)
{
    // The star on 32811 or 32812 follows streamIndex, the one on 32886 autoSwitch and the one on
    // 32905 fromRecord.
    struct Case {
        const char* name;
        CellMenuInput in;
        const char* stream;
    } cases[] = {
        { "plain", Camera(kTabLiveview), "334[32811* 32812 - 32886 32880 32881 32905]" },
        { "second stream chosen",
            [] {
                auto in = Camera(kTabLiveview);
                in.streamIndex = 1;
                return in;
            }(),
            "334[32811 32812* - 32886 32880 32881 32905]" },
        { "auto switch",
            [] {
                auto in = Camera(kTabLiveview);
                // While this is on, 32880 and 32881 are greyed and both stream commands stay open.
                in.autoSwitch = true;
                return in;
            }(),
            "334[32811* 32812 - 32886* 32880! 32881! 32905]" },
        // The optimisation leaves the operator's own choice open, but never a missing stream.
        { "auto switch, no second stream",
            [] {
                auto in = Camera(kTabLiveview);
                in.autoSwitch = true;
                // Without a second stream 32886 is normally greyed, but while checked it stays
                // usable, so it can be switched off.
                in.hasSecondStream = false;
                return in;
            }(),
            "334[32811* 32812! - 32886* 32880! 32881! 32905]" },
        { "no second stream",
            [] {
                auto in = Camera(kTabLiveview);
                in.hasSecondStream = false;
                return in;
            }(),
            "334[32811* 32812! - 32886! 32880! 32881! 32905]" },
        { "from record",
            [] {
                auto in = Camera(kTabLiveview);
                // 32905 is the one command left usable; 32811 keeps its star though greyed.
                in.fromRecord = true;
                return in;
            }(),
            "334[32811!* 32812! - 32886! 32880! 32881! 32905*]" },
        { "connection lost",
            [] {
                auto in = Camera(kTabLiveview);
                // Greys the pop-up itself, while the children keep their marks.
                in.connectionLost = true;
                return in;
            }(),
            "334![32811* 32812 - 32886 32880 32881 32905]" },
        { "no camera",
            [] {
                auto in = Camera(kTabLiveview);
                // With no camera neither stream command carries a star.
                in.hasCamera = false;
                return in;
            }(),
            "334![32811 32812 - 32886 32880 32881 32905]" },
        // On the wall the optimisation and from-record commands are not there, and AutoSwitch
        // counts as off.
        { "wall",
            [] {
                auto in = Camera(kTabVideoWall);
                in.autoSwitch = true;
                // 32812 stays usable: on the wall a missing second stream greys nothing.
                in.hasSecondStream = false;
                return in;
            }(),
            "334[32811* 32812 - 32880 32881]" },
        { "wall sequence",
            [] {
                auto in = Camera(kTabVideoWall);
                // Unlike a lost connection, this greys the children along with the pop-up.
                in.wallSequenceSelected = true;
                return in;
            }(),
            "334![32811!* 32812! - 32880! 32881!]" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(Stream(CCellMenu::Shape(c.in)), c.stream) << c.name;

    CellMenuInput turned = Camera(kTabLiveview);
    turned.rotation = 270;
    const auto menu = CCellMenu::Shape(turned);
    EXPECT_TRUE(CCellMenu::Find(menu, kRotate270)->checked);
    EXPECT_FALSE(CCellMenu::Find(menu, kRotate0)->checked);
}
