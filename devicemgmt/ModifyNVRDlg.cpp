/*
 * Builds a form with one row per Field value; labels, edits and stored values share that index.
 * SetValues only stores the device's data, and showEvent copies it into the edits, so the values
 * must be set before the dialog is shown. OK checks address and port against the site list, reads
 * the edits back and calls the owner's ModifyDevice; Cancel calls CancelModify with the same key.
 */
#include "devicemgmt/ModifyNVRDlg.h"

#include "devicemgmt/AddNVRDlg.h"
#include "devicemgmt/DeviceDlg.h"
#include "devicemgmt/DeviceTabHost.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/StringTable.h"
#include "runtime/SystemHelpers.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QShowEvent>

using vyra::StringTable;
using vyra::WithColon;

namespace {

// The arrays here run parallel in Field order (Name, Address, Port, Username, Password): index 2
// gives label 1033, edit 1034, text 109 and 5 characters, enough for port 65535. A new field needs
// an entry in each.
constexpr int kModifyLabelIds[] = { 1028, 1029, 1033, 1030, 1036 };
constexpr int kModifyEditIds[] = { 1031, 1032, 1034, 1035, 1037 };
constexpr int kModifyLabelTexts[] = { 107, 108, 109, 208, 209 };
constexpr int kAlreadyInSiteList = 9627;
// Names and addresses as long as the add dialog takes them.
constexpr int kModifyMaxLength[] = { 64, 64, 5, 64, 64 };

} // namespace

CModifyNVRDlg::CModifyNVRDlg(CDeviceDlg* owner, QWidget* parent)
    : QDialog(parent)
    , m_owner(owner)
{
    setObjectName(QString::number(kTemplateId));
    // Showing the dialog returns at once, so its outcome reaches the owner through accept and
    // reject, not through a return value.
    setModal(false);
    auto* grid = new QGridLayout(this);
    for (int i = 0; i < FieldCount; ++i) {
        m_labels[i] = new QLabel(this);
        m_labels[i]->setObjectName(QString::number(kModifyLabelIds[i]));
        m_edits[i] = new QLineEdit(this);
        m_edits[i]->setObjectName(QString::number(kModifyEditIds[i]));
        m_edits[i]->setMinimumWidth(240);
        grid->addWidget(m_labels[i], i, 0);
        grid->addWidget(m_edits[i], i, 1);
    }
    m_edits[Password]->setEchoMode(QLineEdit::Password);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QDialogButtonBox::Ok);
    ok->setObjectName(QStringLiteral("1"));
    ok->setDefault(true);
    buttons->addButton(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("2"));
    connect(buttons, &QDialogButtonBox::accepted, this, &CModifyNVRDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CModifyNVRDlg::reject);
    grid->addWidget(buttons, FieldCount, 0, 1, 2);
    LoadTexts();
}

void CModifyNVRDlg::LoadTexts()
{
    setWindowTitle(StringTable::Load(309));
    m_nameLabel = StringTable::Load(107);
    for (int i = 0; i < FieldCount; ++i) {
        m_labels[i]->setText(
            i == Name ? m_nameLabel : WithColon(StringTable::Load(kModifyLabelTexts[i])));
        // The limit also cuts text set by code, so a longer stored value is shortened when
        // showEvent fills the edit.
        m_edits[i]->setMaxLength(kModifyMaxLength[i]);
    }
    if (auto* box = findChild<QDialogButtonBox*>()) {
        box->button(QDialogButtonBox::Ok)->setText(StringTable::Load(204));
        box->button(QDialogButtonBox::Cancel)->setText(StringTable::Load(205));
    }
}

void CModifyNVRDlg::ReloadString()
{
    LoadTexts();
    update();
}

void CModifyNVRDlg::SetValues(const QString& key, const QString& name, const QString& address,
    const QString& port, const QString& username, const QString& password, const QString& nameLabel)
{
    m_key = key;
    m_values[Name] = name;
    m_values[Address] = address;
    m_values[Port] = port;
    m_values[Username] = username;
    m_values[Password] = password;
    m_nameLabel = nameLabel;
}

void CModifyNVRDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A spontaneous show comes from the window system, such as a restore after minimizing;
    // refilling then would overwrite what the user has typed.
    if (event->spontaneous())
        return;
    m_labels[Name]->setText(m_nameLabel);
    for (int i = 0; i < FieldCount; ++i)
        m_edits[i]->setText(m_values[i]);
}

void CModifyNVRDlg::accept()
{
    // One device per address and port, as adding a device has it: another listed device's
    // would connect that device twice. The device's own stay allowed. The dialog stays open
    // for a correction or Cancel.
    IDeviceTabHost* host = m_owner ? m_owner->Host() : nullptr;
    // Passing m_key exempts the edited device from the check, so changing just its name or
    // password is not refused. Without an owner or host the check is skipped.
    if (host
        && CAddNVRDlg::IsListed(
            host->Devices(), m_edits[Address]->text(), m_edits[Port]->text(), m_key)) {
        const QPointer<CModifyNVRDlg> self(this); // the box waits: the tab may go with it
        vyra::MessageBox::ShowId(this, kAlreadyInSiteList, vyra::MB_OK | vyra::MB_ICONWARNING);
        if (self)
            m_edits[Address]->setFocus();
        return;
    }
    for (int i = 0; i < FieldCount; ++i)
        m_values[i] = m_edits[i]->text();
    hide();
    QDialog::accept();
    if (m_owner) {
        MODIFY_DEVICE_PARAM param { m_key, m_values[Name], m_values[Address], m_values[Port],
            m_values[Username], m_values[Password] };
        m_owner->ModifyDevice(param);
    }
}

void CModifyNVRDlg::reject()
{
    // Closing the window by its title bar also ends here, as QDialog turns a close into a reject.
    QDialog::reject();
    if (m_owner)
        m_owner->CancelModify(m_key);
}
