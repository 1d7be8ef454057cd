// A language change reaches the windows the frame makes on demand: the "User Defined..." layout
// editor and the people-counting window.
#include "mainframe/FrameControllers.h"
#include "mainframe/MainFrame.h"

#include "events/IVADialog.h"
#include "liveview/ViewLayoutDlg.h"
#include "mainframe/IIDialog.h"
#include "mainframe/eventpanes/EventsController.h"
#include "mainframe/layouts/SequenceController.h"
#include "platform/ui/StringTable.h"
#include "tests/common/ClientFrameFixture.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTabWidget>

using namespace vyra;

namespace {

class WindowTextsTest : public test::ClientFrameFixture {
protected:
    WindowTextsTest()
        : ClientFrameFixture(QStringLiteral("window-texts"))
    {
    }
    void TearDown() override
    {
        ClientFrameFixture::TearDown();
        // The language pack is set on the string table, not on the frame, so it would outlast this
        // test and change the texts later tests in the process read.
        StringTable::SetLanguagePack(QString());
    }
};

} // namespace

TEST_F(WindowTextsTest, LanguageChangeReachesTheLayoutEditorAndThePeopleCountingWindow)
{
    StartDemo(QSize(1280, 800));
    // Both windows are made before the pack is loaded, so the new texts can only come from a
    // refresh, not from their creation.
    CViewLayoutDlg* editor = m_frame->Controllers().sequences->LayoutEditor();
    ASSERT_TRUE(editor);
    m_frame->Controllers().events->OpenPeopleCounting();
    CIVADialog* people = m_frame->findChild<CIVADialog*>();
    ASSERT_TRUE(people);
    // Closed but still used below: the refresh has to reach a window that is no longer on screen.
    people->reject();

    const QString pack = m_root + QStringLiteral("/VyraClient_UItest.strings");
    QFile file(pack);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // One text per line, as id, tab, text: 610 becomes the editor's title, 715 the first tab's
    // label.
    file.write("610\tEigene Raster\n715\tPersonenzaehlung\n");
    // Closing flushes the buffered lines to disk before the pack is loaded by its path.
    file.close();
    ASSERT_TRUE(StringTable::SetLanguagePack(pack));
    m_frame->DialogRegistry().UpdateAll();
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("Eigene Raster"));
    auto* tabs = people->findChild<QTabWidget*>();
    ASSERT_TRUE(tabs);
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("Personenzaehlung"));
}
