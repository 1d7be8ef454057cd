/*
 * Answers what one account may do through one permission: IsAllowed weighs the account's grade,
 * IsGradeApplicable and the stored flag in that order, and WriteXmlAttribute saves the flag under
 * its registry key.
 */
#include "accounts/BaseAuthority.h"

#include "accounts/Account.h"
#include "accounts/AuthorityRegistry.h"

#include <pugixml.hpp>

CBaseAuthority::~CBaseAuthority() = default;

QString CBaseAuthority::GetRuntimeClassName() const
{
    return QStringLiteral("CBaseAuthority");
}

bool CBaseAuthority::IsGradeApplicable(const CAccount*) const
{
    return false;
}

std::unique_ptr<CBaseAuthority> CBaseAuthority::Clone() const
{
    return std::make_unique<CBaseAuthority>();
}

bool CBaseAuthority::IsAllowed(const CAccount* account) const
{
    if (!account)
        return false;
    // Comes before the grade test, so an Administrator is allowed even where the kind does not
    // apply or its flag is 0.
    if (account->GetGrade() == kGradeAdministrator)
        return true;
    if (IsGradeApplicable(account))
        return m_allowed != 0;
    return false;
}

void CBaseAuthority::WriteXmlAttribute(pugi::xml_node& accountElement) const
{
    const std::string key = g_AuthorityRegistry.GetKey(m_id).toStdString();
    accountElement.append_attribute(key.c_str()).set_value(m_allowed == 1 ? "1" : "0");
}
