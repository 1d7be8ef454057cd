/*
 * Checks MessageBox in its two modes: answering by itself from a preset value, and showing a real
 * QMessageBox. The preset answer and the list of shown texts are static, so each test sets the
 * mode it needs first. For real boxes a Clicker is armed before Show blocks; it finds the box from
 * inside the modal event loop, notes what it displays and answers it.
 */
#include "platform/ui/MessageBox.h"
#include "platform/core/Waits.h"
#include "platform/ui/StringTable.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>

#include <thread>
#include <vector>

using namespace vyra;

TEST(MessageBox, AutoAnswerRecordsTexts)
{
    MessageBox::SetAutoAnswer(IDNO);
    // The list is shared by the whole process, so texts from earlier tests would upset the exact
    // comparison below.
    MessageBox::ClearShownTexts();
    EXPECT_EQ(MessageBox::Show(
                  nullptr, QStringLiteral("Do you want to exit?"), MB_YESNO | MB_ICONQUESTION),
        IDNO);
    // ShowId takes a string number in place of a text. What gets recorded is the text behind it,
    // here "Loading Now" for 291.
    EXPECT_EQ(MessageBox::ShowId(nullptr, 291), IDNO);
    int fromWorker = 0;
    std::vector<std::thread> worker;
    worker.emplace_back(
        [&] { fromWorker = MessageBox::Show(nullptr, QStringLiteral("from a worker")); });
    // fromWorker is a plain int, so the worker must have finished before it is read.
    WaitForThreads(worker);
    EXPECT_EQ(fromWorker, IDNO);
    EXPECT_EQ(MessageBox::ShownTexts(),
        (QStringList { QStringLiteral("Do you want to exit?"), QStringLiteral("Loading Now"),
            QStringLiteral("from a worker") }));
    // 0 switches the preset answer off, so that later tests get real boxes again.
    MessageBox::SetAutoAnswer(0);
    MessageBox::ClearShownTexts();
}

namespace {

// Answers the next message box by clicking the given button, and reports what it showed.
struct Clicker {
    // NoButton stands for closing the box without pressing anything.
    QMessageBox::StandardButton button;
    QString text {};
    Qt::TextFormat format = Qt::AutoText;
    QString title {};
    int width = 0;
    // The timer fires once an event loop runs, which is the one inside Show. It captures this, so
    // the Clicker must outlive the box.
    void Arm()
    {
        QTimer::singleShot(0, [this] {
            // Show hands out no pointer to its box, so the box is searched for among the top-level
            // windows.
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QMessageBox*>(w);
                if (box && box->isVisible()) {
                    // Everything is copied before the click, since answering ends the box.
                    text = box->text();
                    format = box->textFormat();
                    title = box->windowTitle();
                    width = box->width();
                    if (button == QMessageBox::NoButton)
                        box->reject();
                    else
                        box->button(button)->click();
                    return;
                }
            }
            Arm(); // not shown yet
        });
    }
};

} // namespace

TEST(MessageBox, ShowsPlainTextAndMapsAnswers)
{
    MessageBox::SetAutoAnswer(0);
    const struct {
        int type;
        QMessageBox::StandardButton click;
        int expected;
    } cases[] = {
        { MB_OK, QMessageBox::Ok, IDOK },
        { MB_YESNO, QMessageBox::No, IDNO },
        { MB_YESNOCANCEL, QMessageBox::Yes, IDYES },
        { MB_OKCANCEL, QMessageBox::NoButton, IDCANCEL }, // closed: Cancel
        { MB_RETRYCANCEL, QMessageBox::Retry, IDRETRY },
    };
    for (const auto& c : cases) {
        Clicker clicker { c.click };
        // Arming has to come first, because Show does not return until the box is answered.
        clicker.Arm();
        // The tags and the ampersand must come through untouched, so that a name containing them
        // is shown literally and not rendered as rich text.
        const QString markup = QStringLiteral("<b>Camera</b> & <i>name</i>");
        EXPECT_EQ(MessageBox::Show(nullptr, markup, c.type), c.expected) << c.type;
        EXPECT_EQ(clicker.text, markup);
        EXPECT_EQ(clicker.format, Qt::PlainText);
    }
}

// A short text still gets a box wide enough for its title (the program's name), so that the
// window manager does not cut the title down to "…".
TEST(MessageBox, ShortTextKeepsTheTitleReadable)
{
    MessageBox::SetAutoAnswer(0);
    // The display name is global to the application, so it is saved here and restored at the end.
    const QString before = QGuiApplication::applicationDisplayName();
    QGuiApplication::setApplicationDisplayName(QStringLiteral("KEST-Client"));
    Clicker clicker { QMessageBox::Ok };
    clicker.Arm();
    EXPECT_EQ(MessageBox::Show(nullptr, QStringLiteral("Invalid url")), IDOK);
    EXPECT_EQ(clicker.title, "KEST-Client");
    QFont bold = QApplication::font();
    bold.setBold(true);
    // The 100 pixels are room beyond the title itself: a title 90 pixels wide in bold needs a box
    // of at least 190.
    EXPECT_GE(clicker.width, QFontMetrics(bold).horizontalAdvance(clicker.title) + 100);
    QGuiApplication::setApplicationDisplayName(before);
}
