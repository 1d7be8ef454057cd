#pragma once
// Message boxes, the stand-in of MessageBox/AfxMessageBox. Texts are always shown as plain
// text (device-supplied names never become markup). Button and answer values are the Windows
// ones (IDOK, IDYES …), so callers compare with the same numbers.
//
// Tests switch on the auto-answer mode: nothing is shown, the texts are recorded and the
// given answer is returned. Setting the environment variable VYRA_MESSAGEBOX_AUTOANSWER to an
// answer (for example 1) does the same for a whole process and also prints each text to
// stderr as "MessageBox: <text>".

#include <QString>
#include <QStringList>

class QWidget;

namespace vyra {

// Buttons.
constexpr int MB_OK = 0x0;
constexpr int MB_OKCANCEL = 0x1;
constexpr int MB_ABORTRETRYIGNORE = 0x2;
constexpr int MB_YESNOCANCEL = 0x3;
constexpr int MB_YESNO = 0x4;
constexpr int MB_RETRYCANCEL = 0x5;
// Icons.
constexpr int MB_ICONERROR = 0x10;
constexpr int MB_ICONQUESTION = 0x20;
constexpr int MB_ICONWARNING = 0x30;
constexpr int MB_ICONINFORMATION = 0x40;
// Default button.
constexpr int MB_DEFBUTTON1 = 0x000;
constexpr int MB_DEFBUTTON2 = 0x100;
constexpr int MB_DEFBUTTON3 = 0x200;
// Answers.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

class MessageBox {
public:
    // Shows text modally and returns the answer (IDOK ...). Closing the box counts as Cancel
    // (or No/OK when there is no Cancel button). caption empty: the application's display
    // name. Any thread: from a worker the box is shown by the UI thread while the worker waits.
    static int Show(
        QWidget* parent, const QString& text, int type = MB_OK, const QString& caption = QString());
    // The text of string-table id.
    static int ShowId(QWidget* parent, int stringId, int type = MB_OK);

    // Test mode: answer (IDOK ...) is returned at once and the text recorded; 0 switches off.
    static void SetAutoAnswer(int answer);
    static int AutoAnswer();
    static QStringList ShownTexts();
    static void ClearShownTexts();
};

} // namespace vyra
