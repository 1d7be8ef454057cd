/*
 * Lets the user change account or log out while the program runs, in one dialog object that is
 * hidden and shown again rather than rebuilt. OnSwitchUser and OnLogout change the current user
 * through CSwitchUserCheck, then call m_applyUserRights so the program follows, and only then hide
 * the dialog. m_busy is set around that callback, because it processes events and could otherwise
 * let a second switch or logout start inside the first. showEvent resets the input each time the
 * dialog opens.
 */
#include "accounts/SwitchUserDlg.h"

#include "accounts/SwitchUserCheck.h"
#include "accounts/UACManager.h"
#include "platform/ui/DialogUnits.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/StringTable.h"
#include "runtime/Globals.h"
#include "runtime/SystemHelpers.h"

#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>

namespace {

using vyra::DialogUnits;

using vyra::PlaceControl;
using vyra::WithColon;

} // namespace

CSwitchUserDlg::CSwitchUserDlg(QWidget* parent)
    : QDialog(parent)
{
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
        | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    // Application-modal while shown, so the frame takes no input meanwhile.
    setWindowModality(Qt::ApplicationModal);
    setFixedSize(DialogUnits::Size(197, 95));

    m_prompt = PlaceControl<QLabel>(this, IDC_PROMPT, DialogUnits::Rect(25, 11, 159, 21));
    m_prompt->setWordWrap(true);
    m_userLabel = PlaceControl<QLabel>(this, IDC_USERNAME_LABEL, DialogUnits::Rect(25, 37, 70, 11));
    m_user = PlaceControl<QLineEdit>(this, IDC_USERNAME, DialogUnits::Rect(95, 35, 80, 13));
    m_passwordLabel
        = PlaceControl<QLabel>(this, IDC_PASSWORD_LABEL, DialogUnits::Rect(25, 56, 70, 11));
    m_password = PlaceControl<QLineEdit>(this, IDC_PASSWORD, DialogUnits::Rect(95, 55, 80, 13));
    m_password->setEchoMode(QLineEdit::Password);
    m_ok = PlaceControl<QPushButton>(this, IDC_OK, DialogUnits::Rect(24, 76, 50, 14));
    m_ok->setDefault(true);
    m_cancel = PlaceControl<QPushButton>(this, IDC_CANCEL, DialogUnits::Rect(81, 76, 50, 14));
    // Cancel and Logout must not become the default button when they get the focus, or Enter would
    // press them instead of OK.
    m_cancel->setAutoDefault(false);
    m_logout = PlaceControl<QPushButton>(this, IDC_LOGOUT, DialogUnits::Rect(138, 76, 50, 14));
    m_logout->setAutoDefault(false);

    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(12);
    font.setWeight(QFont::Normal);
    font.setFixedPitch(true);
    font.setStyleHint(QFont::TypeWriter, QFont::PreferAntialias);
    m_user->setFont(font);
    m_password->setFont(font);

    connect(m_ok, &QPushButton::clicked, this, &CSwitchUserDlg::OnSwitchUser);
    connect(m_cancel, &QPushButton::clicked, this, &CSwitchUserDlg::reject);
    connect(m_logout, &QPushButton::clicked, this, &CSwitchUserDlg::OnLogout);
    // Text may still be typed while the rights refresh handles events; the m_busy test keeps OK
    // off until it has ended.
    connect(m_user, &QLineEdit::textChanged, this,
        [this](const QString& text) { m_ok->setEnabled(!m_busy && !text.isEmpty()); });

    // Gives the controls their first texts as well, so the constructor and a language change share
    // one path.
    OnLanguageChanged();
}

void CSwitchUserDlg::OnLanguageChanged()
{
    setWindowTitle(vyra::g_szProduct + QLatin1Char(' ') + vyra::StringTable::Load(554));
    m_ok->setText(vyra::StringTable::Load(204));
    m_cancel->setText(vyra::StringTable::Load(205));
    m_logout->setText(vyra::StringTable::Load(720));
    m_prompt->setText(vyra::StringTable::Load(555));
    m_userLabel->setText(WithColon(vyra::StringTable::Load(208)));
    m_passwordLabel->setText(WithColon(vyra::StringTable::Load(209)));
    // A language change also drops whatever was typed. OK is then disabled by hand, because
    // clearing an empty edit sends no textChanged.
    m_user->clear();
    m_password->clear();
    m_user->setFocus();
    m_ok->setEnabled(false);
}

void CSwitchUserDlg::ShowDialog()
{
    show();
    raise();
    activateWindow();
}

void CSwitchUserDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, such as a restore after minimizing.
    // They must not wipe a half-typed login.
    if (event->spontaneous())
        return;
    // A successful switch or logout hides the dialog with its buttons still disabled, so they are
    // set again here. OK stays off until a name is typed.
    m_cancel->setEnabled(true);
    m_user->clear();
    m_password->clear();
    m_user->setFocus();
    // Logout is offered only while someone is logged in, that is while g_bLoggedOut is 0.
    m_logout->setEnabled(g_bLoggedOut == 0);
}

void CSwitchUserDlg::EnableControls()
{
    m_ok->setEnabled(!m_user->text().isEmpty());
    m_cancel->setEnabled(true);
    m_logout->setEnabled(g_bLoggedOut == 0);
    m_user->setEnabled(true);
    m_password->setEnabled(true);
    m_user->setFocus();
}

void CSwitchUserDlg::accept()
{
    // Enter presses OK (the default button); the dialog closes only on a match.
    OnSwitchUser();
}

void CSwitchUserDlg::reject()
{
    // Hides and sets the result directly instead of calling QDialog::reject, so QDialog's finished
    // and rejected signals are not sent.
    hide();
    setResult(QDialog::Rejected);
}

void CSwitchUserDlg::OnSwitchUser()
{
    // Enter can arrive here through accept() even while the OK button is disabled, so the button
    // state alone would not stop a nested call.
    if (m_busy)
        return;
    m_ok->setEnabled(false);
    m_cancel->setEnabled(false);
    m_logout->setEnabled(false);

    const CSwitchUserCheck::Result result
        = CSwitchUserCheck::Switch(m_user->text(), m_password->text());
    switch (result) {
    case CSwitchUserCheck::Result::Ok:
        // Set only once the switch has succeeded: the new user is already current when the
        // callback applies the rights.
        m_busy = true;
        if (m_applyUserRights)
            m_applyUserRights();
        m_busy = false;
        // Calling accept() here would come straight back into OnSwitchUser, as this class
        // overrides it; hence hide() and setResult().
        hide();
        setResult(QDialog::Accepted);
        return;
    case CSwitchUserCheck::Result::EmptyInput:
        vyra::MessageBox::Show(
            this, vyra::StringTable::Load(210), vyra::MB_OK | vyra::MB_ICONWARNING);
        break;
    case CSwitchUserCheck::Result::NoMatch:
        vyra::MessageBox::Show(this, vyra::StringTable::Load(210), vyra::MB_OK);
        break;
    }
    EnableControls();
}

void CSwitchUserDlg::OnLogout()
{
    if (m_busy)
        return;
    // The rights refresh waits pumping: no switch may run inside it and be overwritten by it.
    m_busy = true;
    m_ok->setEnabled(false);
    m_cancel->setEnabled(false);
    m_logout->setEnabled(false);
    // Has no failure result, so unlike OnSwitchUser there is no path back to EnableControls.
    CSwitchUserCheck::Logout();
    if (m_applyUserRights)
        m_applyUserRights();
    m_busy = false;
    hide();
    // A logout also counts as Accepted, since the current user has changed.
    setResult(QDialog::Accepted);
}
