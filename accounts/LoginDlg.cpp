/*
 * Shows the login window and runs each attempt through a fresh CLoginCheck. The constructor
 * settles the account file's path, places and connects the controls, then calls OnInitDialog for
 * texts, fonts and the empty starting state. OnLogin either closes the dialog with accept() or
 * shows a message and hands the controls back through EnableControls, so the user can try again
 * without limit.
 */
#include "accounts/LoginDlg.h"

#include "accounts/LoginCheck.h"
#include "platform/ui/DialogUnits.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/StringTable.h"
#include "runtime/Globals.h"
#include "runtime/SystemHelpers.h"

#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

using vyra::DialogUnits;

using vyra::PlaceControl;
using vyra::WithColon;

} // namespace

CLoginDlg::CLoginDlg(QWidget* parent)
    : QDialog(parent)
{
    // The folder is made when the first account file is written, so a cancelled start
    // leaves nothing behind.
    m_dataFolder = CLoginCheck::AccountDataFolder();
    // The same path goes to CLoginCheck in OnLogin and into the damaged-file message, so the
    // operator is shown the file that was really tried.
    m_accountFile = CLoginCheck::AccountFilePath(m_dataFolder);

    setWindowTitle(QStringLiteral("Login Dialog"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
        | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFixedSize(DialogUnits::Rect(0, 0, 227, 118).size());

    m_prompt = PlaceControl<QLabel>(this, IDC_PROMPT, DialogUnits::Rect(37, 14, 159, 17));
    m_prompt->setWordWrap(true);
    m_userLabel = PlaceControl<QLabel>(this, IDC_USERNAME_LABEL, DialogUnits::Rect(37, 38, 68, 11));
    m_user = PlaceControl<QLineEdit>(this, IDC_USERNAME, DialogUnits::Rect(105, 36, 80, 13));
    m_passwordLabel = PlaceControl<QLabel>(this, IDC_PASSWORD_LABEL, DialogUnits::Rect(37, 57, 67, 11));
    m_password = PlaceControl<QLineEdit>(this, IDC_PASSWORD, DialogUnits::Rect(105, 56, 80, 13));
    m_password->setEchoMode(QLineEdit::Password);
    m_login = PlaceControl<QPushButton>(this, IDC_LOGIN, DialogUnits::Rect(59, 90, 50, 14));
    m_login->setDefault(true);
    m_cancel = PlaceControl<QPushButton>(this, IDC_CANCEL, DialogUnits::Rect(121, 90, 50, 14));
    // Without this, Cancel would become the default button while it has the focus, and Enter there
    // would cancel instead of logging in.
    m_cancel->setAutoDefault(false);

    connect(m_login, &QPushButton::clicked, this, &CLoginDlg::OnLogin);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_user, &QLineEdit::textChanged, this, &CLoginDlg::OnUserNameChanged);

    // Runs last because it writes to the controls made above.
    OnInitDialog();
}

void CLoginDlg::SetUserAndPassword(const QString& user, const QString& password)
{
    m_rememberedUser = user;
    m_rememberedPassword = password;
}

void CLoginDlg::OnInitDialog()
{
    const QString product = vyra::g_szProduct;
    setWindowTitle(product + QLatin1Char(' ') + vyra::StringTable::Load(211));

    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(12);
    font.setWeight(QFont::Normal);
    // The fixed pitch and the style hint steer Qt's choice of a substitute where Arial is not
    // installed.
    font.setFixedPitch(true);
    font.setStyleHint(QFont::TypeWriter, QFont::PreferAntialias);
    m_user->setFont(font);
    m_password->setFont(font);

    m_login->setText(vyra::StringTable::Load(204));
    m_cancel->setText(vyra::StringTable::Load(205));
    m_prompt->setText(vyra::StringTable::Load(325).arg(product));
    m_userLabel->setText(WithColon(vyra::StringTable::Load(208)));
    m_passwordLabel->setText(WithColon(vyra::StringTable::Load(209)));

    m_user->clear();
    m_password->clear();
    m_user->setFocus();
    // Set by hand, since clearing an edit that is already empty sends no textChanged and
    // OnUserNameChanged would not run.
    m_login->setEnabled(false);
}

void CLoginDlg::OnUserNameChanged(const QString& text)
{
    m_login->setEnabled(!text.isEmpty());
}

void CLoginDlg::EnableControls()
{
    // Only the name decides whether Login can be pressed. A name with an empty password still
    // reaches CLoginCheck, which answers EmptyInput.
    m_login->setEnabled(!m_user->text().isEmpty());
    m_cancel->setEnabled(true);
    m_user->setEnabled(true);
    m_password->setEnabled(true);
    m_user->setFocus();
}

void CLoginDlg::OnLogin()
{
    // Both buttons stay off during the check and while a message is up; EnableControls turns them
    // on again after a failure.
    m_login->setEnabled(false);
    m_cancel->setEnabled(false);

    CLoginCheck check(m_accountFile);
    switch (check.Login(m_user->text(), m_password->text())) {
    case CLoginCheck::Result::Ok:
        // Returns without EnableControls, as the dialog is closing and the account is already
        // current.
        accept();
        return;
    case CLoginCheck::Result::EmptyInput:
        // Same text as for a wrong name or password; only the warning icon differs.
        vyra::MessageBox::Show(
            this, vyra::StringTable::Load(210), vyra::MB_OK | vyra::MB_ICONWARNING);
        break;
    case CLoginCheck::Result::NoMatch:
        vyra::MessageBox::Show(this, vyra::StringTable::Load(210), vyra::MB_OK);
        break;
    case CLoginCheck::Result::AccountFileDamaged:
        vyra::MessageBox::Show(this,
            vyra::StringTable::Load(CLoginCheck::kDamagedFileMessageId).arg(m_accountFile),
            vyra::MB_OK | vyra::MB_ICONERROR);
        break;
    }
    EnableControls();
}
