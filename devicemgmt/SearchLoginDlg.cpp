/*
 * Asks for the user name and password of a camera or an NVR and, when accepted, keeps the pair in
 * m_user and m_password. SetKind picks the wording and empties the boxes, while ReloadString
 * renews the texts alone, so a language change does not lose what was typed. The OK button follows
 * the user name only; OnLogin checks both boxes before it accepts.
 */
#include "devicemgmt/SearchLoginDlg.h"

#include "devicemgmt/search/LoginFieldValidator.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/StringTable.h"
#include "runtime/SystemHelpers.h"

#include <QFont>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

CSearchLoginDlg::CSearchLoginDlg(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QString::number(kTemplateId));
    auto* grid = new QGridLayout(this);
    m_prompt = new QLabel(this);
    m_prompt->setObjectName(QStringLiteral("1089"));
    m_userLabel = new QLabel(this);
    m_userLabel->setObjectName(QStringLiteral("1085"));
    m_passwordLabel = new QLabel(this);
    m_passwordLabel->setObjectName(QStringLiteral("1086"));
    m_userEdit = new QLineEdit(this);
    m_userEdit->setObjectName(QStringLiteral("1087"));
    m_passwordEdit = new QLineEdit(this);
    m_passwordEdit->setObjectName(QStringLiteral("1088"));
    m_passwordEdit->setEchoMode(QLineEdit::Password);
    // The record holds 29 bytes of UTF-8; a longer text could not be stored.
    CLoginFieldValidator::Install(m_userEdit);
    CLoginFieldValidator::Install(m_passwordEdit);
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(9);
    font.setStyleHint(QFont::TypeWriter);
    m_userEdit->setFont(font);
    m_passwordEdit->setFont(font);
    m_ok = new QPushButton(this);
    m_ok->setObjectName(QStringLiteral("1090"));
    // Buttons in a QDialog are auto-default, so Enter could click one of them. Switched off, the
    // key is left to keyPressEvent.
    m_ok->setAutoDefault(false);
    m_cancel = new QPushButton(this);
    m_cancel->setObjectName(QStringLiteral("1091"));
    m_cancel->setAutoDefault(false);
    grid->addWidget(m_prompt, 0, 0, 1, 2);
    grid->addWidget(m_userLabel, 1, 0);
    grid->addWidget(m_userEdit, 1, 1);
    grid->addWidget(m_passwordLabel, 2, 0);
    grid->addWidget(m_passwordEdit, 2, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    // The button row is made without a parent; adding it here hands it to the grid.
    grid->addLayout(buttons, 3, 0, 1, 2);
    connect(m_ok, &QPushButton::clicked, this, &CSearchLoginDlg::OnLogin);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    // textChanged, unlike textEdited, also reports changes made by code, so clearing the box in
    // LoadTexts disables the button again.
    connect(m_userEdit, &QLineEdit::textChanged, this,
        [this](const QString& text) { m_ok->setEnabled(!text.isEmpty()); });
    LoadTexts();
    // Needed although LoadTexts clears the boxes: clearing an empty box changes nothing and emits
    // no signal, so the button would start enabled.
    m_ok->setEnabled(false);
}

// Discards anything typed, since LoadTexts empties the boxes. It has to be called before the user
// starts typing.
void CSearchLoginDlg::SetKind(int kind)
{
    m_kind = kind;
    LoadTexts();
}

void CSearchLoginDlg::LoadTexts()
{
    ReloadString();
    m_userEdit->clear();
    m_passwordEdit->clear();
    m_userEdit->setFocus();
}

// Leaves the input alone, because it also runs while the prompt is open, from the search dialog's
// own ReloadString. The kind chosen last decides the prompt text: 1 gives 9635, any other value
// 9636.
void CSearchLoginDlg::ReloadString()
{
    using vyra::StringTable;
    setWindowTitle(StringTable::Load(9634));
    m_ok->setText(StringTable::Load(204));
    m_cancel->setText(StringTable::Load(205));
    // "... of the camera" for a camera, "... of the NVR" otherwise.
    m_prompt->setText(StringTable::Load(m_kind == 1 ? 9635 : 9636));
    m_userLabel->setText(vyra::WithColon(StringTable::Load(208)));
    m_passwordLabel->setText(vyra::WithColon(StringTable::Load(209)));
}

void CSearchLoginDlg::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        reject();
        return;
    }
    QDialog::keyPressEvent(event);
}

// The pair is stored before accept() closes the dialog, so it is complete by the time the dialog
// reports success. If either box is empty, a message appears and the prompt stays open with its
// input, and the stored pair is not changed.
void CSearchLoginDlg::OnLogin()
{
    if (!m_userEdit->text().isEmpty() && !m_passwordEdit->text().isEmpty()) {
        m_user = m_userEdit->text();
        m_password = m_passwordEdit->text();
        accept();
        return;
    }
    vyra::MessageBox::Show(this, vyra::StringTable::Load(210), vyra::MB_OK);
}
