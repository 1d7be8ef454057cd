/*
 * Holds the basic settings in one record that is read and replaced field by field or as a whole.
 */
#include "mainframe/BasicSettingControl.h"

namespace vyra {

CBasicSettingControl::~CBasicSettingControl() = default;

void CBasicSettingControl::GetLoginInfo(QString& account, QString& password) const
{
    account = m_values.account;
    password = m_values.password;
}

void CBasicSettingControl::SetBmpFormat(const QString& text)
{
    m_values.bmpFormat = CBasicSettingsSection::FlagFromText(text);
}

void CBasicSettingControl::SetJpgFormat(const QString& text)
{
    m_values.jpgFormat = CBasicSettingsSection::FlagFromText(text);
}

void CBasicSettingControl::SetPngFormat(const QString& text)
{
    m_values.pngFormat = CBasicSettingsSection::FlagFromText(text);
}

// The flags are stored as given; it is the settings page that makes sure at least one is set.
void CBasicSettingControl::SetFormats(int bmp, int jpg, int png)
{
    m_values.bmpFormat = bmp;
    m_values.jpgFormat = jpg;
    m_values.pngFormat = png;
}

void CBasicSettingControl::SetLoginInfo(const QString& account, const QString& password)
{
    m_values.account = account;
    m_values.password = password;
    // This text belongs to the login being replaced; left in place, Values() would hand it on
    // beside the new password.
    m_values.undecodedPassword.clear();
}

} // namespace vyra
