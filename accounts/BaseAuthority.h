#pragma once

#include <QString>

#include <cstdint>
#include <memory>

class CAccount;

namespace pugi {
class xml_node;
}

// One permission of one account. Each permission kind is a class of its own derived from this
// one (see AuthorityRegistry.h); every account holds one object of every kind.
class CBaseAuthority {
public:
    CBaseAuthority() = default;
    virtual ~CBaseAuthority();

    // The class name the object was created under ("CBaseAuthority",
    // "CDeviceSetting_Authority"...).
    virtual QString GetRuntimeClassName() const;
    // Whether the flag counts for the account's grade. The base answers false.
    virtual bool IsGradeApplicable(const CAccount* account) const;
    // A new object of the same kind. The base does not copy the allowed flag; every kind does.
    virtual std::unique_ptr<CBaseAuthority> Clone() const;

    // The grade rule: an Administrator may do everything; other grades get the flag only where
    // the kind applies to their grade.
    bool IsAllowed(const CAccount* account) const;

    void SetAllowed(uint8_t allowed) { m_allowed = allowed; }
    uint8_t GetAllowed() const { return m_allowed; }
    QString GetID() const { return m_id; }
    QString GetParentID() const { return m_parentId; }
    int GetCaptionId() const { return m_captionId; }

    // Sets this kind's attribute ("1" or "0") on an "Account" element of the account file.
    void WriteXmlAttribute(pugi::xml_node& accountElement) const;

protected:
    uint8_t m_allowed = 0;
    QString m_id;
    QString m_parentId;
    int m_captionId = 0;
};
