/*
 * Checks how key events become chords, how a chord is tied to one id, and when a press fires.
 * ChordOf turns a Qt event into registration bits (Alt 1, Ctrl 2, Shift 4) and a virtual key, the
 * pair under which Register stores an id and IdOf finds it. The last test drives real windows, so
 * it needs a platform where windows can become active. Its steps build on each other, as the list
 * of fired ids grows from one to the next.
 */
#include "platform/ui/HotKeyRegistry.h"
#include "platform/ui/VirtualKeys.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

namespace {

using namespace vyra;

// Qt reports a letter of a non-Latin layout by its code point: "Ы" sits where S is.
constexpr int kCyrillicYeru = 0x042B;

// A key event as the window system hands it over (X keycodes in the scan code).
QKeyEvent Key(
    int key, Qt::KeyboardModifiers mods, quint32 scanCode = 0, QEvent::Type type = QEvent::KeyPress)
{
    // The two zeros are the native virtual key and the native modifiers, so the scan code is the
    // one native hint ChordOf gets.
    return QKeyEvent(type, key, mods, scanCode, 0, 0);
}

TEST(HotKeyRegistry, ChordsOfKeyEvents)
{
    struct Case {
        const char* name;
        int key;
        Qt::KeyboardModifiers mods;
        quint32 scan;
        int regMods;
        int vk;
    };
    // Code point 0x042B is no Latin letter, so scan code 39 decides and gives 0x53, 'S'. In the
    // AZERTY case the key is already a Latin letter and wins over scan code 24.
    const Case cases[] = {
        { "Alt+S", Qt::Key_S, Qt::AltModifier, 39, 1, 0x53 },
        { "Ctrl+F5", Qt::Key_F5, Qt::ControlModifier, 71, 2, 0x74 },
        { "Ctrl+Shift+S", Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier, 39, 6, 0x53 },
        { "Alt+S on a Cyrillic layout", kCyrillicYeru, Qt::AltModifier, 39, 1, 0x53 },
        { "Shift+1 gives '!'", Qt::Key_Exclam, Qt::ShiftModifier, 10, 4, 0x31 },
        { "AZERTY A stays A", Qt::Key_A, Qt::AltModifier, 24, 1, 0x41 },
        { "keypad 5", Qt::Key_5, Qt::KeypadModifier, 84, 0, 0x65 },
        { "Alt+Left", Qt::Key_Left, Qt::AltModifier, 113, 1, 0x25 },
        { "semicolon", Qt::Key_Semicolon, Qt::NoModifier, 47, 0, 0xBA },
        { "F24", Qt::Key_F24, Qt::NoModifier, 0, 0, 0x87 },
        { "a lone Alt (Qt drops its own bit)", Qt::Key_Alt, Qt::AltModifier, 64, 0, 0 },
        { "Meta is no modifier", Qt::Key_M, Qt::MetaModifier, 58, 0, 0x4D },
    };
    for (const Case& c : cases) {
        const QKeyEvent e = Key(c.key, c.mods, c.scan);
        EXPECT_EQ(HotKeyRegistry::ChordOf(e), std::make_pair(c.regMods, c.vk)) << c.name;
    }
    // The stored modifier bits (Shift 1, Ctrl 2, Alt 4, 8 extended) to registration bits.
    EXPECT_EQ(HotKeyFlagsToMod(5), 5); // Shift+Alt
    // Shift 1 + Ctrl 2 = 3 becomes Shift 4 + Ctrl 2 = 6.
    EXPECT_EQ(HotKeyFlagsToMod(3), 6); // Shift+Ctrl
    EXPECT_EQ(HotKeyFlagsToMod(8), 0);
    EXPECT_EQ(HotKeyFlagsToMod(4 | 8), 1);
}

TEST(HotKeyRegistry, AChordBelongsToOneIdAndARefusedIdHoldsNothing)
{
    QWidget owner;
    // The callback can stay empty, as no key event is sent in this test.
    HotKeyRegistry keys(&owner, {});
    EXPECT_TRUE(keys.Register(229, 1, 'S'));
    EXPECT_FALSE(keys.Register(230, 1, 'S'));
    EXPECT_EQ(keys.IdOf(1, 'S'), 229);
    // Gives 230 a chord of its own, so that the refusal below can show it is lost.
    EXPECT_TRUE(keys.Register(230, 1, 'A'));
    EXPECT_FALSE(keys.Register(230, 1, 'S')) << "the chord is 229's";
    EXPECT_FALSE(keys.IsRegistered(230)) << "a refused id keeps no older key";
    EXPECT_FALSE(keys.Register(237, 0, 0));
    EXPECT_TRUE(keys.Register(229, 2 | 8, 'S')) << "the same id takes a new chord";
    EXPECT_EQ(keys.IdOf(1, 'S'), -1);
    // Registered as 2 | 8 and found under 2: bit 8 takes no part in the match.
    EXPECT_EQ(keys.IdOf(2, 'S'), 229);
    keys.Unregister(229);
    EXPECT_TRUE(keys.Register(230, 2, 'S'));
}

TEST(HotKeyRegistry, FiresOnlyWhileTheOwnerOrItsPopUpIsActiveAndNoModalIsOpen)
{
    QWidget owner;
    auto* edit = new QLineEdit(&owner);
    new QVBoxLayout(&owner);
    owner.layout()->addWidget(edit);
    std::vector<int> fired;
    HotKeyRegistry keys(&owner, [&fired](int id) { fired.push_back(id); });
    ASSERT_TRUE(keys.Register(230, 1, 'A'));
    owner.show();
    owner.activateWindow();
    // Activation is asynchronous; without this wait the first key could arrive while the owner is
    // not yet active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&owner));
    edit->setFocus();

    QTest::keyClick(edit, Qt::Key_A, Qt::AltModifier);
    // keyClick sends a press and a release, yet the id is listed once.
    EXPECT_EQ(fired, std::vector<int> { 230 });
    EXPECT_TRUE(edit->text().isEmpty()) << "a hot key is consumed";
    QTest::keyClick(edit, Qt::Key_B, Qt::AltModifier);
    QTest::keyClick(edit, Qt::Key_A);
    EXPECT_EQ(fired.size(), 1u) << "other chords pass";
    EXPECT_TRUE(edit->text().endsWith(QLatin1Char('a')));

    // A non-modal pop-up of the owner keeps the keys live.
    QDialog popup(&owner);
    popup.show();
    popup.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&popup));
    EXPECT_TRUE(keys.IsLive());
    QTest::keyClick(&popup, Qt::Key_A, Qt::AltModifier);
    EXPECT_EQ(fired.size(), 2u);
    popup.hide();

    // A modal dialog: the key is the dialog's.
    QDialog modal(&owner);
    auto* typed = new QLineEdit(&modal);
    // Must come before show(): Qt does not apply a change of modality to a window that is already
    // visible.
    modal.setModal(true);
    modal.show();
    modal.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&modal));
    EXPECT_FALSE(keys.IsLive());
    typed->setFocus();
    QTest::keyClick(typed, Qt::Key_A, Qt::AltModifier);
    EXPECT_EQ(fired.size(), 2u);
    modal.hide();

    // Another window of the program in front.
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    EXPECT_FALSE(keys.IsLive());
    QTest::keyClick(&other, Qt::Key_A, Qt::AltModifier);
    EXPECT_EQ(fired.size(), 2u);

    // A Cyrillic layout: the key in the S place.
    ASSERT_TRUE(keys.Register(229, 1, 'S'));
    owner.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&owner));
    // Built by hand because QTest::keyClick passes no scan code, and the match rests on 39.
    QKeyEvent press = Key(kCyrillicYeru, Qt::AltModifier, 39);
    QApplication::sendEvent(edit, &press);
    EXPECT_EQ(fired.back(), 229);
}

} // namespace
