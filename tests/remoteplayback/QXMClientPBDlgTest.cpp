/*
 * Checks how a list of recorders is parsed and how the playback window acts on it. Each window
 * test writes an ini list to a temporary folder and builds the window over a fake control that
 * logs the calls it gets. The test then picks menu entries by id or closes the window, and
 * compares the log text, so both the calls and their order are fixed. The log keeps growing
 * through a test, so the checks either read it from an offset or clear it first.
 */
#include "remoteplayback/QXMClientPBDlg.h"
#include "remoteplayback/PlaybackNvrList.h"
#include "remoteplayback/PlaybackStrings.h"

#include "platform/core/Trace.h"
#include "platform/ui/DialogUnits.h"
#include "platform/ui/MessageBox.h"
#include "tests/common/TestEnv.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

// Records every call as "<id>(<args>)"; passwords as "<secret:N>".
class RecordingControl : public INvrPlaybackDispatch {
public:
    QVariant Invoke(int id, const QVariantList& args) override
    {
        QStringList parts;
        for (int i = 0; i < args.size(); ++i) {
            const QString text = args[i].toString();
            // Only the fourth argument of call 1 is hidden. Its length stays in the log, so a test
            // can still tell passwords apart: "storepw" is logged as <secret:7>.
            parts << (id == 1 && i == 3 ? QStringLiteral("<secret:%1>").arg(text.size()) : text);
        }
        log << (parts.isEmpty() ? QString::number(id)
                                : QStringLiteral("%1(%2)").arg(id).arg(parts.join(',')));
        // Call 28 gives the busy count a test has set; every other call gives 0. The cast is there
        // because QVariant has no constructor for long.
        return id == 28 ? QVariant(qlonglong(busy)) : QVariant(0);
    }
    QWidget* Widget() override { return nullptr; }

    QStringList log;
    long busy = 0;
};

// The file name matters: the window removes a list called playback_info.ini once it has read it.
// The file is opened without text mode, so the \r\n in the text reaches the disk unchanged, and it
// is flushed and closed when f goes out of scope, before the caller uses the path.
QString WriteList(const QByteArray& text)
{
    const QString path = vyra::test::MakeTempDir(QStringLiteral("pblist")) + "/playback_info.ini";
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
    return path;
}

QStringList MenuTexts(const CQXMClientPBDlg& w)
{
    QStringList texts;
    for (QAction* a : w.NvrMenu()->actions())
        texts << a->text();
    return texts;
}

// Holds the automatic OK answer for the length of a test. The destructor sets it back to 0 on
// every way out, so the answer does not leak into later tests.
class MessageBoxScope {
public:
    MessageBoxScope() { vyra::MessageBox::SetAutoAnswer(vyra::IDOK); }
    ~MessageBoxScope() { vyra::MessageBox::SetAutoAnswer(0); }
};

} // namespace

TEST(PlaybackNvrList, ReaderTable)
{
    struct Case {
        const char* name;
        QByteArray text;
        QStringList names;
    };
    // Count is an upper limit on the key numbers, not the number of entries: with Count=3 a lone
    // NVR2 is listed, while with Count=1 it is not. Section and key names match in any case, but
    // NVR07 does not stand for NVR7. The order of equal names follows the key number, not the
    // line, so h1 comes before h3.
    const Case cases[] = {
        { "gaps", "[PlaybackInfo]\r\nCount=3\r\nNVR2=A,1.2.3.4,80,u,p\r\n", { "A" } },
        { "count 0", "[PlaybackInfo]\r\nCount=0\r\nNVR1=A,h,80,u,p\r\n", {} },
        { "count -1", "[PlaybackInfo]\r\nCount=-1\r\nNVR1=A,h,80,u,p\r\n", {} },
        { "no count", "[PlaybackInfo]\r\nNVR1=A,h,80,u,p\r\n", {} },
        { "huge count uses only present keys",
            "[playbackinfo]\r\ncount=2147483647\r\nnvr7=B,h,80,u,p\r\nNVR07=C,h,80,u,p\r\n",
            { "B" } },
        { "key beyond count", "[PlaybackInfo]\r\nCount=1\r\nNVR2=A,h,80,u,p\r\n", {} },
        { "other section ignored", "[Other]\r\nCount=1\r\nNVR1=A,h,80,u,p\r\n", {} },
        { "same name twice keeps both, in list order",
            "[PlaybackInfo]\r\nCount=3\r\nNVR3=NVR,h3,80,u,p\r\nNVR1=NVR,h1,80,u,p\r\n",
            { "NVR@h1", "NVR@h3" } },
    };
    for (const Case& c : cases) {
        PlaybackNvrMap map;
        vyra::playback::ParsePlaybackNvrList(c.text, map);
        QStringList names;
        // The address is added only to names that occur more than once, to show which of the equal
        // entries comes first.
        for (const auto& [name, info] : map)
            names << (map.count(name) > 1 ? name + '@' + info.address : name);
        EXPECT_EQ(names, c.names) << c.name;
    }
}

TEST(PlaybackNvrList, FieldsByPosition)
{
    PlaybackNvrMap map;
    vyra::playback::ParsePlaybackNvrList("[PlaybackInfo]\nCount=5\n"
                                         "NVR1=One,h1,80,,secret\n"
                                         "NVR2=Two,h2,8080\n"
                                         "NVR3=Three,h3,81,acc,pw,x,y\n"
                                         "NVR4=Four,h4,70000,acc,pw\n"
                                         "NVR5=Five,h5,abc,acc,pw\n",
        map);
    ASSERT_EQ(map.size(), 5u);
    // Dereferences what find returns, so it may only be asked for names that are in the map.
    const auto at
        = [&map](const char* name) { return map.find(QString::fromLatin1(name))->second; };
    EXPECT_EQ(at("One").account, "");
    EXPECT_EQ(at("One").password, "secret"); // an empty account keeps the positions
    EXPECT_EQ(at("Two").port, 8080);
    EXPECT_EQ(at("Two").password, "");
    EXPECT_EQ(at("Three").password, "pw");
    EXPECT_FALSE(at("Four").enabled); // never wrapped to 4464
    EXPECT_EQ(at("Five").port, 0);
    EXPECT_FALSE(at("Five").enabled);
    EXPECT_TRUE(at("Three").enabled);

    // Codes match by exact case: "ZH-TW" is not "zh-tw" and gets 9, the same id as the unknown
    // "xx".
    for (const auto& [code, id] : std::vector<std::pair<QString, int>> {
             { "zh-tw", 1028 }, { "zh-ch", 2052 }, { "ZH-TW", 9 }, { "pt", 2070 }, { "xx", 9 } })
        EXPECT_EQ(LanguageCodeToId(code), id) << code.toStdString();
}

TEST(QXMClientPBDlg, MenuOrderLanguageAndPlacement)
{
    // The names sort by character code, capitals first, and ids count up from 4249 in that order:
    // A 4249, R&D 4250, the two a 4251 and 4252, b 4253.
    const QString path = WriteList("[PlaybackInfo]\r\nCount=5\r\nNVR1=b,hb,80,u,p\r\n"
                                   "NVR2=A,ha,80,u,p\r\nNVR3=a,h1,80,u,p\r\nNVR4=a,h2,81,u,p\r\n"
                                   "NVR5=R&D,hr,80,u,p\r\n");
    RecordingControl control;
    CQXMClientPBDlg w(
        &control, path, QStringLiteral("zh-tw"), QStringLiteral("Vyra"), QRect(0, 0, 1920, 1080));
    // "&" shown as it is, not taken as a shortcut mark.
    // Two NVRs of one name are both listed, each logging in to its own address.
    EXPECT_EQ(MenuTexts(w), (QStringList { "A", "R&&D", "a", "a", "b" }));
    EXPECT_EQ(w.NvrMenu()->title(), QStringLiteral("選擇NVR"));
    // The window takes 90% of the width and 85% of the height, centred: 1920 x 1080 gives 1728 x
    // 918, leaving 192 / 2 = 96 at the left and 81 at the top.
    EXPECT_EQ(w.geometry(), QRect(96, 81, 1728, 918));
    EXPECT_EQ(w.windowTitle(), "Vyra");
    // A list without the export line allows no export.
    EXPECT_EQ(control.log, (QStringList { "22(zh-tw)", "29(false)" }));

    w.OnSelectNvr(4251); // the first "a"
    // The first two log entries come from the constructor. Each choice adds four more, hence the
    // offsets 2, 6 and 10. The busy question 28 has to come before the login.
    EXPECT_EQ(control.log.mid(2), (QStringList { "28", "10", "1(h1,80,u,<secret:1>)", "7" }));
    w.OnSelectNvr(4252); // the second "a"
    EXPECT_EQ(control.log.mid(6), (QStringList { "28", "10", "1(h2,81,u,<secret:1>)", "7" }));
    w.OnSelectNvr(4250); // "R&D", chosen by what it stands for, not by its shown text
    EXPECT_EQ(control.log.mid(10), (QStringList { "28", "10", "1(hr,80,u,<secret:1>)", "7" }));

    for (const auto& [code, title] : std::vector<std::pair<QString, QString>> {
             { "zh-ch", QStringLiteral("选取NVR") }, { "ZH-TW", QStringLiteral("Select NVR") } }) {
        RecordingControl other;
        CQXMClientPBDlg w2(&other, path, code, "P", QRect(0, 0, 1366, 768));
        EXPECT_EQ(w2.NvrMenu()->title(), title);
        // Sizes are cut, not rounded: 85% of 768 is 652.8 and gives 652, then (768 - 652) / 2 =
        // 58.
        EXPECT_EQ(w2.geometry(), QRect(68, 58, 1229, 652));
    }
}

// The client's list holds the NVRs' passwords: the program's start reads it and removes it, and
// the NVRs stay listed and usable. A list of another name, given by hand, is left alone.
TEST(QXMClientPBDlg, StartReadsTheClientsListAndRemovesIt)
{
    const QByteArray text = "[PlaybackInfo]\r\nCount=1\r\nNVR1=Store,h1,80,u,storepw\r\n";
    const QString path = WriteList(text);
    RecordingControl control;
    CQXMClientPBDlg w(&control, path, QStringLiteral("en-us"), "P", QRect(0, 0, 1366, 768));
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(MenuTexts(w), (QStringList { "Store" }));
    w.OnSelectNvr(CQXMClientPBDlg::kFirstNvrId);
    EXPECT_TRUE(control.log.contains(QStringLiteral("1(h1,80,u,<secret:7>)")))
        << control.log.join(' ').toStdString();

    const QString other = path + QStringLiteral(".mine.ini");
    QFile f(other);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
    // Closed here so that the text is on disk before the second window reads it.
    f.close();
    RecordingControl control2;
    CQXMClientPBDlg w2(&control2, other, QStringLiteral("en-us"), "P", QRect(0, 0, 1366, 768));
    EXPECT_EQ(MenuTexts(w2), (QStringList { "Store" }));
    EXPECT_TRUE(QFile::exists(other));
}

TEST(QXMClientPBDlg, BusyRefusesChoiceAndClose)
{
    const QString path = WriteList("[PlaybackInfo]\r\nCount=1\r\nNVR1=A,h,80,u,p\r\n");
    RecordingControl control;
    control.busy = 1;
    MessageBoxScope boxes;
    QStringList traces;
    vyra::SetTraceSink([&traces](const QString& line) { traces << line; });
    {
        // The inner block destroys the window before the last check of the log, so calls made by
        // its destructor would show up there.
        CQXMClientPBDlg w(&control, path, QStringLiteral("en-us"), "P", QRect(0, 0, 800, 600));
        w.show();
        // Drops the calls the constructor made, so that the log holds just what the choice causes.
        control.log.clear();
        w.OnSelectNvr(4249);
        // A busy control gets only the question; 10, the login and 7 are not sent.
        EXPECT_EQ(control.log, (QStringList { "28" }));
        EXPECT_TRUE(traces.join("").contains("RemotePB Detect: 1"));
        EXPECT_EQ(vyra::MessageBox::ShownTexts().last(), vyra::playback::PlaybackString(103, 9));

        QTest::keyClick(&w, Qt::Key_Escape);
        QTest::keyClick(&w, Qt::Key_Return);
        EXPECT_TRUE(w.isVisible());
        EXPECT_FALSE(w.close()); // busy: stays open
        EXPECT_TRUE(w.isVisible());
        control.busy = 0;
        control.log.clear();
        EXPECT_TRUE(w.close());
        EXPECT_EQ(control.log, (QStringList { "28", "10" }));
        w.OnSelectNvr(4248); // outside the menu's ids: nothing
        w.OnSelectNvr(4506);
    }
    // The sink holds a reference to the local list, so it must be taken off before the test
    // returns.
    vyra::SetTraceSink({});
    EXPECT_EQ(control.log, (QStringList { "28", "10" })); // destruction after close adds nothing
}

TEST(QXMClientPBDlg, ItemsPastTheLastIdAreDisabled)
{
    QByteArray text = "[PlaybackInfo]\r\nCount=300\r\n";
    // The number in the name is padded to three digits, so sorting by name keeps the number order;
    // unpadded, N10 would come before N2.
    for (int k = 1; k <= 300; ++k)
        text += QStringLiteral("NVR%1=N%2,h,80,u,p\r\n").arg(k).arg(k, 3, 10, QChar('0')).toUtf8();
    RecordingControl control;
    CQXMClientPBDlg w(&control, WriteList(text), "en-us", "P", QRect(0, 0, 800, 600));
    const auto items = w.NvrMenu()->actions();
    ASSERT_EQ(items.size(), 300);
    // Ids run from 4249 to 4505, which is 257 entries. Index 256 has the last id, 4505; index 257
    // would need 4506 and is listed but disabled.
    EXPECT_TRUE(items[256]->isEnabled());
    EXPECT_FALSE(items[257]->isEnabled());
}

TEST(QXMClientPBDlg, AboutBoxAndProgramIcon)
{
    RecordingControl control;
    CQXMClientPBDlg w(&control, WriteList("[PlaybackInfo]\r\nCount=0\r\n"), "en-us", "Vyra",
        QRect(0, 0, 800, 600));

    // The program icon (picture 130, drawn 32 and 16 pixels wide) is the window's.
    const QIcon icon = w.windowIcon();
    EXPECT_FALSE(icon.isNull());
    for (const auto& [size, picture] : std::vector<std::pair<int, QString>> {
             { 32, ":/bitmaps/130.png" }, { 16, ":/bitmaps/130_16.png" } }) {
        // Both sides are converted to one format because images are compared together with their
        // format. The size check also catches a picture that failed to load, as a null image is 0
        // x 0.
        const QImage program = QImage(picture).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        EXPECT_EQ(program.size(), QSize(size, size)) << size;
        EXPECT_EQ(
            icon.pixmap(size, size).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied),
            program)
            << size;
    }

    QAction* about = w.findChild<QAction*>(QString::number(CQXMClientPBDlg::kAboutId));
    ASSERT_NE(about, nullptr);
    QString caption, text, okText;
    QSize size;
    // The about box is modal and trigger() returns only once it is closed, so the timer is set
    // beforehand and fires inside the box's own event loop. The ASSERT in it leaves just the
    // lambda, not the test.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        caption = dialog->windowTitle();
        size = dialog->size();
        for (QLabel* label : dialog->findChildren<QLabel*>())
            text += label->text();
        auto* ok = dialog->findChild<QPushButton*>(QStringLiteral("1"));
        if (!ok) {
            // Without the button the box must still be closed, or trigger() would never return;
            // okText then stays empty and the check below fails.
            dialog->reject();
            return;
        }
        okText = ok->text();
        dialog->grab().save(vyra::test::ShotsDir() + QStringLiteral("/qxm-about.png"));
        ok->click();
    });
    about->trigger();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(caption, QStringLiteral("About QXM-ClientPB"));
    EXPECT_EQ(text, QStringLiteral("QXM-ClientPB, Version 1.0"));
    EXPECT_EQ(okText, QStringLiteral("OK"));
    // The expected size is given in dialog units, which Size converts to pixels.
    EXPECT_EQ(size, vyra::DialogUnits::Size(170, 62));
}
