// The search dialog, its login prompt and the download dialog follow a language switch made
// through the main window's language registry (a test language pack, German).
#include "controls/BasicListCtrl.h"
#include "devicemgmt/DeviceDlg.h"
#include "devicemgmt/SearchDevicesDlg.h"
#include "devicemgmt/SearchLoginDlg.h"
#include "platform/core/Waits.h"
#include "platform/ui/StringTable.h"
#include "playback/HttpDownloadDlg.h"
#include "tests/common/ClientFrameFixture.h"
#include "tests/devicemgmt/LanResponder.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace vyra;

namespace {

// The texts of the test pack, by string id.
const std::pair<int, const char*> kGerman[] = {
    { 311, "Geraete suchen" },
    { 9620, "Erneut suchen" },
    { 9621, "Auswahl uebernehmen" },
    { 116, "Hinzufuegen" },
    { 208, "Benutzername" },
    { 209, "Kennwort" },
    { 9622, "Nr." },
    { 9623, "Geraetename" },
    { 108, "IP-Adresse" },
    { 9624, "MAC-Adresse" },
    { 9625, "Modell" },
    { 9626, "Status" },
    { 9627, "Bereits in der Liste" },
    { 9629, "Ungueltige Adresse" },
    { 9634, "Anmeldung" },
    { 9636, "Bitte Benutzername und Kennwort des NVR eingeben" },
    { 204, "OK" },
    { 205, "Abbrechen" },
    { 9640, "Herunterladen" },
    { 9641, "Restzeit:" },
    { 9642, "Uebertragungsrate:" },
    { 9652, "KB/s" },
};

// Adds a temporary German string pack to the client frame fixture. UseGerman writes and activates
// it, while German and Titles supply expected and actual texts for the comparisons.
class SearchDialogLanguageTest : public test::ClientFrameFixture {
protected:
    SearchDialogLanguageTest()
        : ClientFrameFixture(QStringLiteral("searchlang"))
    {
    }
    void TearDown() override
    {
        // The language pack is static state of StringTable, so it is dropped here; otherwise a
        // later test in the same process would start in German.
        StringTable::SetLanguagePack(QString());
        ClientFrameFixture::TearDown();
    }
    // Writes the pack and makes it the language in force.
    void UseGerman()
    {
        // One entry per line, as id, tab, text, newline, so 204 becomes "204", a tab and "OK". The
        // asserts need this helper to return void, and a failed one leaves only the helper, not
        // the calling test.
        const QString pack = m_root + QStringLiteral("/VyraClient_UIdeu.strings");
        QFile file(pack);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        for (const auto& [id, text] : kGerman)
            file.write(QByteArray::number(id) + '\t' + text + '\n');
        // Closing flushes QFile's buffer, so the whole pack is on disk before SetLanguagePack is
        // given its path.
        file.close();
        ASSERT_TRUE(StringTable::SetLanguagePack(pack));
    }
    // Looks the text up in kGerman itself, not through StringTable, so expectations stay
    // independent of the code under test. An id that is not in the table gives a null string.
    static QString German(int id)
    {
        for (const auto& [key, text] : kGerman) {
            if (key == id)
                return QString::fromUtf8(text);
        }
        return QString();
    }
    static QStringList Titles(CSearchDevicesDlg* d)
    {
        QStringList titles;
        // Starts at 1 because column 0 is not among the compared titles; the six expected names
        // belong to columns 1 to 6.
        for (int c = 1; c < d->List()->columnCount(); ++c)
            titles << d->List()->headerItem()->text(c);
        return titles;
    }
};

} // namespace

// Checks the English texts first, then switches to German and back on the same open windows, so
// both directions are covered without rebuilding a dialog.
TEST_F(SearchDialogLanguageTest, TextsFollowTheLanguageRegistry)
{
    LanResponder responder({ { "S-NVR East", "00:1B:FE:40:00:01", "127.0.0.1", "QV100", "18000" },
        { "Far", "00:1B:FE:40:00:02", "10.0.0.5@x", "QV100", "80" } });
    StartFrameAndDocument();
    // Must come before the search command, so that the round it starts already goes to the
    // responder on the loopback.
    m_frame->GetClientControl().SetSearchNet(LoopbackNet(responder.Port(), 500));
    ASSERT_TRUE(m_frame->OnCommand(cmd::kSearchDevice, {}));
    CSearchDevicesDlg* d = m_frame->Links().DeviceTab().DeviceTab()->SearchDialog();
    ASSERT_TRUE(d && d->isVisible());
    WaitPumping([&] { return m_frame->GetClientControl().IsSearchDone(); }, 10000);
    QApplication::processEvents();
    ASSERT_EQ(d->List()->RowCount(), 2);
    // The row is found by its MAC address, so the test does not depend on the order in which the
    // answers arrive. The index is reused after each switch, which relies on the rows staying in
    // place.
    const int far = d->List()->FindRow(CSearchDevicesDlg::CellMAC, "00:1B:FE:40:00:02");
    const QStringList english
        = { "No.", "Device Name", "IP Address", "MAC Address", "Model Name", "Status" };
    EXPECT_EQ(Titles(d), english);
    EXPECT_EQ(d->List()->GetCellText(far, CSearchDevicesDlg::CellStatus), "Invalid url");

    CSearchLoginDlg prompt;
    prompt.SetKind(SEARCH_DEVICE_INFO::KindNVR2);
    prompt.findChild<QLineEdit*>("1087")->setText("typed");
    CHttpDownloadDlg download;
    EXPECT_EQ(download.windowTitle(), "Download");

    struct Step {
        bool german;
        QString caption, searchAgain, userLabel, status, downloadCaption, rateLabel;
        QStringList titles;
    };
    // User label and password label carry a colon that the pack's own texts lack, so
    // "Benutzername:" is spelled out instead of taken from German(208).
    const Step steps[] = {
        { true, German(311), German(9620), "Benutzername:", German(9629), German(9640),
            German(9642),
            { "Nr.", "Geraetename", "IP-Adresse", "MAC-Adresse", "Modell", "Status" } },
        { false, "Search device", "Search again", "Username:", "Invalid url", "Download",
            "Transfer rate:", english },
    };
    for (const Step& s : steps) {
        if (s.german)
            UseGerman();
        else
            StringTable::SetLanguagePack(QString());
        // This is the only refresh the search and download dialogs get after the pack changes, so
        // their checks below show that the registry reaches them. The prompt is reloaded directly.
        m_frame->DialogRegistry().UpdateAll();
        prompt.ReloadString();
        EXPECT_EQ(d->windowTitle(), s.caption);
        EXPECT_EQ(d->findChild<QPushButton*>("61499")->text(), s.searchAgain);
        EXPECT_EQ(d->findChild<QLabel*>("1085")->text(), s.userLabel);
        EXPECT_EQ(Titles(d), s.titles);
        EXPECT_EQ(d->List()->GetCellText(far, CSearchDevicesDlg::CellStatus), s.status);
        EXPECT_EQ(download.windowTitle(), s.downloadCaption);
        EXPECT_EQ(download.findChild<QLabel*>("1248")->text(), s.rateLabel);
        EXPECT_EQ(prompt.findChild<QLabel*>("1086")->text(),
            s.german ? QStringLiteral("Kennwort:") : QStringLiteral("Password:"));
        // The prompt keeps what was typed.
        EXPECT_EQ(prompt.findChild<QLineEdit*>("1087")->text(), "typed");
        if (s.german) {
            // The value is scaled by 1024 for display: 0.5 gives 512, followed by the unit text.
            EXPECT_EQ(CHttpDownloadDlg::RateText(0.5), "512 KB/s");
            EXPECT_EQ(prompt.windowTitle(), German(9634));
            // Resizes and pumps events so the new layout is applied before the picture is grabbed.
            d->resize(760, 380);
            QApplication::processEvents();
            EXPECT_TRUE(
                d->grab().save(test::ShotsDir() + QStringLiteral("/search-devices-de.png")));
        }
    }
    d->hide();
}
