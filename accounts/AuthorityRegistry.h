#pragma once

#include "accounts/BaseAuthority.h"

#include <QString>

#include <memory>

// The catalogue of permission kinds: 42 kinds in a fixed order, arranged as a tree of up to
// three levels by their parent IDs. A kind's position in the registry is its index, the argument
// of CAccount::HasAuthority. The registry is a constant table, so it is usable before main().

inline constexpr int kAuthorityCount = 42;

// The kind IDs in index order: fixed UUID texts that tie a permission object to its kind, its
// parent and its file key. They appear in no file.
extern const char* const g_AuthorityIDs[kAuthorityCount];

class CAuthorityRegistry {
public:
    int GetCount() const { return kAuthorityCount; }
    // The class name at that index; empty outside 0 .. count - 1.
    QString GetClassName(int index) const;
    // The account-file attribute key of the kind with that ID; empty for an unknown ID.
    QString GetKey(const QString& permissionId) const;
    // The index of the kind with that ID, -1 when none.
    int IndexOfID(const QString& permissionId) const;
    // Creation by class name: a new default object of that kind ("CBaseAuthority" included);
    // null for a name that is not registered.
    std::unique_ptr<CBaseAuthority> CreateByName(const QString& className) const;
    // The same by index; null outside 0 .. count - 1.
    std::unique_ptr<CBaseAuthority> CreateByIndex(int index) const;
};

extern const CAuthorityRegistry g_AuthorityRegistry;

// One permission kind; each index is a class of its own (the aliases below).
template <int Index> class CAuthorityKind final : public CBaseAuthority {
    static_assert(Index >= 0 && Index < kAuthorityCount);

public:
    CAuthorityKind();
    QString GetRuntimeClassName() const override;
    bool IsGradeApplicable(const CAccount* account) const override;
    std::unique_ptr<CBaseAuthority> Clone() const override;
};

using CDeviceSetting_Authority = CAuthorityKind<0>;
using CDeviceSetting_Add_Authority = CAuthorityKind<1>;
using CDeviceSetting_Delete_Authority = CAuthorityKind<2>;
using CDeviceSetting_Modify_Authority = CAuthorityKind<3>;
using CDeviceSetting_Search_Authority = CAuthorityKind<4>;
using CDeviceSetting_Reconnect_Authority = CAuthorityKind<5>;
using CAccountManager_Authority = CAuthorityKind<6>;
using CFindDevice_Authority = CAuthorityKind<7>;
using CSetting_Authority = CAuthorityKind<8>;
using CLiveviewSetting_Authority = CAuthorityKind<9>;
using CLiveviewSetting_OSDName_Authority = CAuthorityKind<10>;
using CLiveviewSetting_OSDTime_Authority = CAuthorityKind<11>;
using CLiveviewSetting_RecordState_Authority = CAuthorityKind<12>;
using CSeqManager_Authority = CAuthorityKind<13>;
using CSeqManager_SeqSetting_Authority = CAuthorityKind<14>;
using CSeqManager_GroupSetting_Authority = CAuthorityKind<15>;
using CSeqManager_LayoutSetting_Authority = CAuthorityKind<16>;
using CSeqManager_GroupSetting_Add_Authority = CAuthorityKind<17>;
using CSeqManager_GroupSetting_Rename_Authority = CAuthorityKind<18>;
using CSeqManager_GroupSetting_Del_Authority = CAuthorityKind<19>;
using CSeqManager_LayoutSetting_Add_Authority = CAuthorityKind<20>;
using CSeqManager_LayoutSetting_Rename_Authority = CAuthorityKind<21>;
using CSeqManager_LayoutSetting_Del_Authority = CAuthorityKind<22>;
using CShowHide_Authority = CAuthorityKind<23>;
using CSplitterSetting_Authority = CAuthorityKind<24>;
using CSplitterSetting_Normal_Authority = CAuthorityKind<25>;
using CSplitterSetting_FullScreen_Authority = CAuthorityKind<26>;
using CSplitterSetting_CustomLayout_Authority = CAuthorityKind<27>;
using CLiveview_Authority = CAuthorityKind<28>;
using CLiveview_ImageRatio_Authority = CAuthorityKind<29>;
using CLiveview_DisableLiveview_Authority = CAuthorityKind<30>;
using CLiveview_ImageEffect_Authority = CAuthorityKind<31>;
using CLiveview_Snapshot_Authority = CAuthorityKind<32>;
using CLiveview_StreamType_Authority = CAuthorityKind<33>;
using CTaskPanel_PTZ_Authority = CAuthorityKind<34>;
using CTaskPanel_DeviceInfo_Authority = CAuthorityKind<35>;
using CEventTaskPanel_Adv_Authority = CAuthorityKind<36>;
using CImport_Authority = CAuthorityKind<37>;
using CExport_Authority = CAuthorityKind<38>;
using CEMap_Authority = CAuthorityKind<39>;
using CPlayback_Authority = CAuthorityKind<40>;
using CMatrix_Authority = CAuthorityKind<41>;

// Table lookups behind the kind classes.
// The kind ID at that index as text, made once: every account holds one object per kind, and
// a rights check makes a temporary account.
const QString& AuthorityIdText(int index);
int AuthorityParentIndex(int index);
int AuthorityCaptionId(int index);
bool AuthorityAppliesTo(int index, const CAccount* account);

template <int Index> CAuthorityKind<Index>::CAuthorityKind()
{
    m_id = AuthorityIdText(Index);
    const int parent = AuthorityParentIndex(Index);
    if (parent >= 0)
        m_parentId = AuthorityIdText(parent);
    m_captionId = AuthorityCaptionId(Index);
}

template <int Index> QString CAuthorityKind<Index>::GetRuntimeClassName() const
{
    return g_AuthorityRegistry.GetClassName(Index);
}

template <int Index> bool CAuthorityKind<Index>::IsGradeApplicable(const CAccount* account) const
{
    return AuthorityAppliesTo(Index, account);
}

template <int Index> std::unique_ptr<CBaseAuthority> CAuthorityKind<Index>::Clone() const
{
    auto copy = std::make_unique<CAuthorityKind<Index>>();
    copy->SetAllowed(GetAllowed());
    return copy;
}
