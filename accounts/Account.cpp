#include "accounts/Account.h"

#include "accounts/AuthorityRegistry.h"
#include "platform/core/Uuid.h"
#include "settings/Md5.h"

#include <pugixml.hpp>

#include <algorithm>
#include <typeinfo>

const char* const g_GradeIDs[kGradeCount] = {
    "1280F160579783C24e00E572178f3196",
    "60D5A17eDE3Ba3b4f54E47d44Dccc5eb",
    "D66195EC9BEe7F794114aEe3429Fa86e",
    "bB04dbFB3fc3242d3f3246efCc59b5eC",
    "cA478E8085cB0dDFA5639F57A4B147F8",
};

int GradeCaptionId(int grade)
{
    return grade >= 0 && grade < kGradeCount ? 457 + grade : 0;
}

void HashPassword(QString& text)
{
    vyra::ToMd5Hex(text);
}

QString MakeGuidString()
{
    return vyra::NewGuid32();
}

namespace {

using AuthoritySet = std::vector<std::unique_ptr<CBaseAuthority>>;

// The permission objects of accounts that went, for the next accounts of the same thread:
// every rights check makes a temporary account and drops it a moment later, and a set is 42
// objects. Only whole sets of fresh kinds in the registry's order are kept, a few at most.
// The list itself has no destructor, so an account that goes while the program ends (after
// the thread's own objects went) finds it closed and frees its objects as before.
struct SpareAuthoritySets {
    static constexpr size_t kMax = 4;
    AuthoritySet* sets[kMax];
    size_t count;
    bool open;
    bool closed;
};

thread_local SpareAuthoritySets t_spareSets; // zero-initialised

// Frees the kept sets when the thread ends and closes the list.
struct SpareAuthoritySetsCloser {
    SpareAuthoritySetsCloser() { t_spareSets.open = true; }
    ~SpareAuthoritySetsCloser()
    {
        for (size_t i = 0; i < t_spareSets.count; ++i)
            delete t_spareSets.sets[i];
        t_spareSets.count = 0;
        t_spareSets.open = false;
        t_spareSets.closed = true;
    }
};

thread_local SpareAuthoritySetsCloser t_spareSetsCloser;

// Opens the list on its first use in a thread (not once closed).
bool SpareSetsOpen()
{
    if (!t_spareSets.open && !t_spareSets.closed)
        (void)&t_spareSetsCloser;
    return t_spareSets.open;
}

// The class of each kind, by index, as the registry makes them (kept to the end: accounts may
// go during the program's own end).
const std::vector<const std::type_info*>& KindTypes()
{
    static const auto* types = [] {
        auto* made = new std::vector<const std::type_info*>;
        for (int i = 0; i < g_AuthorityRegistry.GetCount(); ++i) {
            const auto kind = g_AuthorityRegistry.CreateByIndex(i);
            made->push_back(kind ? &typeid(*kind) : nullptr);
        }
        return made;
    }();
    return *types;
}

// Whether the set is one object of every kind in the registry's order, as Init makes it.
bool IsWholeKindSet(const AuthoritySet& set)
{
    const auto& types = KindTypes();
    if (set.size() != types.size())
        return false;
    for (size_t i = 0; i < set.size(); ++i) {
        if (!set[i] || !types[i] || typeid(*set[i]) != *types[i])
            return false;
    }
    return true;
}

} // namespace

CAccount::CAccount()
{
    Init(QString(), QString(), kGradeGuest);
}

CAccount::CAccount(const QString& name, const QString& plainPassword, int grade)
{
    Init(name, plainPassword, grade);
}

CAccount::~CAccount()
{
    SpareAuthoritySets& spare = t_spareSets;
    if (spare.open && spare.count < SpareAuthoritySets::kMax && IsWholeKindSet(m_authorities))
        spare.sets[spare.count++] = new AuthoritySet(std::move(m_authorities));
}

void CAccount::Init(const QString& name, const QString& plainPassword, int grade)
{
    if (m_authorities.empty() && SpareSetsOpen() && t_spareSets.count > 0) {
        // A kept set is as the registry makes it but for the flags, which start cleared.
        std::unique_ptr<AuthoritySet> kept(t_spareSets.sets[--t_spareSets.count]);
        m_authorities = std::move(*kept);
        for (const auto& authority : m_authorities)
            authority->SetAllowed(0);
    } else {
        m_authorities.reserve(size_t(g_AuthorityRegistry.GetCount()));
        for (int i = 0; i < g_AuthorityRegistry.GetCount(); ++i) {
            if (auto kind = g_AuthorityRegistry.CreateByIndex(i))
                m_authorities.push_back(std::move(kind));
        }
    }
    m_name = name;
    SetPassword(plainPassword);
    m_id = MakeGuidString();
    SetGrade(grade);
}

void CAccount::Reset()
{
    DeleteAuthorities();
    Init(QString(), QString(), kGradeGuest);
}

void CAccount::DeleteAuthorities()
{
    m_authorities.clear();
}

void CAccount::SetPassword(const QString& plain)
{
    // Every temporary account starts with the empty password: its digest is made once.
    static const QString emptyDigest = [] {
        QString digest;
        HashPassword(digest);
        return digest;
    }();
    if (plain.isEmpty()) {
        m_password = emptyDigest;
        return;
    }
    QString digest = plain;
    HashPassword(digest);
    m_password = digest;
}

int CAccount::GetGrade() const
{
    for (int i = 0; i < kGradeCount; ++i) {
        if (m_grade == QLatin1String(g_GradeIDs[i]))
            return i;
    }
    return -1;
}

void CAccount::SetGrade(int index)
{
    if (index < 0 || index >= kGradeCount)
        index = kGradeGuest;
    m_grade = QString::fromLatin1(g_GradeIDs[index]);
}

void CAccount::SetGradeString(const QString& identifier)
{
    for (int i = 0; i < kGradeCount; ++i) {
        if (identifier == QLatin1String(g_GradeIDs[i])) {
            m_grade = identifier;
            return;
        }
    }
}

void CAccount::SetDeviceList(const QStringList& list)
{
    m_deviceList = list;
    m_deviceSet = QSet<QString>(list.begin(), list.end());
}

void CAccount::SetLayoutList(const QStringList& list)
{
    m_layoutList = list;
    m_layoutSet = QSet<QString>(list.begin(), list.end());
}

bool CAccount::IsDeviceAllowed(const QString& deviceKey) const
{
    if (m_name.isEmpty() || m_refuseEveryKey)
        return false;
    return !DeviceListDenies(deviceKey);
}

bool CAccount::DeviceListDenies(const QString& deviceKey) const
{
    if (m_deviceSet.contains(deviceKey))
        return true;
    for (qsizetype slash = deviceKey.indexOf(QLatin1Char('/')); slash > 0;
        slash = deviceKey.indexOf(QLatin1Char('/'), slash + 1)) {
        // An NVR denied as a whole is on both lists (the Device list alone also holds an NVR
        // that listed no channels when its box was saved ticked).
        const QString nvr = deviceKey.left(slash);
        if (m_deviceSet.contains(nvr) && m_nvrList.contains(nvr))
            return true;
    }
    return false;
}

bool CAccount::IsNVRAllowed(const QString& layoutKey) const
{
    if (m_name.isEmpty() || m_refuseEveryKey)
        return false;
    return !m_layoutSet.contains(layoutKey);
}

bool CAccount::HasAuthority(int index) const
{
    if (index < 0 || index >= kAuthorityCount)
        return false;
    const QLatin1String id(g_AuthorityIDs[index]);
    for (const auto& authority : m_authorities) {
        if (authority->GetID() == id)
            return authority->IsAllowed(this);
    }
    return false;
}

uint8_t CAccount::GetAuthorityFlag(const QString& permissionId) const
{
    for (const auto& authority : m_authorities) {
        if (authority->GetID() == permissionId)
            return authority->GetAllowed();
    }
    return 0;
}

void CAccount::SetAuthority(const QString& permissionId, uint8_t allowed)
{
    for (const auto& authority : m_authorities) {
        if (authority->GetID() == permissionId)
            authority->SetAllowed(allowed);
    }
}

void CAccount::SetAuthorityByIndex(int index, uint8_t allowed)
{
    if (index >= 0 && index < kAuthorityCount)
        SetAuthority(QString::fromLatin1(g_AuthorityIDs[index]), allowed);
}

void CAccount::ApplyGradeDefaults(int grade)
{
    if (grade != kGradeAdministrator)
        return;
    for (const auto& authority : m_authorities)
        authority->SetAllowed(1);
}

bool CAccount::CheckPassword(const QString& plain) const
{
    QString digest = plain;
    HashPassword(digest);
    return digest == m_password;
}

void CAccount::CopyFrom(const CAccount& source)
{
    if (&source == this)
        return;
    m_name = source.m_name;
    m_password = source.m_password;
    m_id = source.m_id;
    SetGradeString(source.m_grade);
    m_deviceList = source.m_deviceList;
    m_deviceSet = source.m_deviceSet;
    m_nvrList = source.m_nvrList;
    m_layoutList = source.m_layoutList;
    m_layoutSet = source.m_layoutSet;
    m_groupList = source.m_groupList;
    m_refuseEveryKey = source.m_refuseEveryKey;
    // Most copies land in a fresh account that already holds one object of every kind in the
    // same order (every rights check copies the current user's account): those objects take
    // the flags, the rest are cloned. The base kind's clone carries nothing, so it is cloned.
    const size_t kept = std::min(m_authorities.size(), source.m_authorities.size());
    size_t same = 0;
    while (same < kept) {
        const CBaseAuthority& mine = *m_authorities[same];
        const CBaseAuthority& theirs = *source.m_authorities[same];
        if (typeid(mine) != typeid(theirs) || typeid(theirs) == typeid(CBaseAuthority))
            break;
        ++same;
    }
    m_authorities.resize(same);
    for (size_t i = 0; i < source.m_authorities.size(); ++i) {
        if (i < same)
            m_authorities[i]->SetAllowed(source.m_authorities[i]->GetAllowed());
        else
            m_authorities.push_back(source.m_authorities[i]->Clone());
    }
}

namespace {

void AppendIdElements(pugi::xml_node& account, const char* name, const QStringList& list)
{
    for (const QString& id : list)
        account.append_child(name).append_attribute("ID").set_value(id.toStdString().c_str());
}

} // namespace

void CAccount::WriteXml(pugi::xml_node& accountList) const
{
    pugi::xml_node account = accountList.append_child("Account");
    account.append_attribute("Name").set_value(m_name.toStdString().c_str());
    account.append_attribute("PSW").set_value(m_password.toStdString().c_str());
    account.append_attribute("Grade").set_value(std::to_string(GetGrade()).c_str());
    for (const auto& authority : m_authorities)
        authority->WriteXmlAttribute(account);
    AppendIdElements(account, "Device", m_deviceList);
    AppendIdElements(account, "NVR", m_nvrList);
    AppendIdElements(account, "Layout", m_layoutList);
    AppendIdElements(account, "Group", m_groupList);
}
