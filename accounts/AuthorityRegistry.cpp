/*
 * Holds the fixed tables behind the permission kinds and answers lookups on them by index, ID or
 * class name. One index ties together a row of the ID table, a row of the kind table and the class
 * CAuthorityKind<index>, so the three must keep the same order. The registry creates kind objects,
 * and their constructors call back into the free functions here for ID, parent and caption. Grade
 * checks of those objects also end here, in a rule that reads the account's grade. The tables
 * never change after start; the ID texts are converted once, on first use.
 */
#include "accounts/AuthorityRegistry.h"

#include "accounts/Account.h"

#include <array>
#include <utility>

// The position is the meaning: CAccount's HasAuthority_ methods pass fixed indexes, so moving or
// inserting an ID makes them check another kind. The texts are lower case and are compared
// case-sensitively.
const char* const g_AuthorityIDs[kAuthorityCount] = {
    "342ad14f-a565-4d6b-bb7a-07c2571d1276",
    "4fc591c9-1015-4104-8c7e-e18a02336d2c",
    "ffdacfec-f1cf-4c60-a230-326a3450ccef",
    "5d25f3d4-8e41-4180-96c8-1d719106cf9e",
    "238ca824-d6fc-4fca-8d9c-4c4ba3412475",
    "74621d5a-6cc9-4dcd-be25-fa5dcd3fbb9c",
    "ba45064c-f3c7-4eb8-8c26-66e6cfdb237b",
    "74deff53-462c-420d-9570-081d46dc5394",
    "2134e979-9627-4974-b346-27078f0d6f02",
    "fbb3f62b-38a7-405f-9bc1-a9f55dec4d4c",
    "b55654c0-5667-48fe-a441-059a1ab21528",
    "e928d407-ebbb-49eb-901b-f85beb36a622",
    "342900b7-1fe5-4d9a-abd4-988e34163641",
    "46c8ddda-19ae-4cbf-8642-4321ebd7f0ca",
    "e5174d01-9acc-400a-9667-99b7bdad0349",
    "bd0e0da1-7c36-42ab-ac93-591a10c9599d",
    "d22467a3-ba0c-42e2-82fe-cd3a583c2d9a",
    "4bc503b1-4073-4091-ac48-2ffd5de53427",
    "b31ddbcb-0fd2-4b53-b6c4-9e76d9aa9f3a",
    "524b9b2e-3e15-4827-800b-9c021e7aa20e",
    "10a00deb-ed00-44be-989d-130ea28b3158",
    "d121c378-0284-40e9-8c2f-e34adde13844",
    "a2d093f2-64b7-435c-90ba-4e64b6a60501",
    "c8cb8348-959f-4864-92a0-0e057b1e6459",
    "a53e8f70-393a-45ea-81ee-96f0cf6b4736",
    "5dcbd18c-3da7-44cc-b646-56db23af7f62",
    "9d4a4a01-9fec-4309-a977-4ea600c6da77",
    "d3dc49ec-1069-48f1-8e38-9acc2d36527e",
    "0e0cff85-9334-4bf8-8368-d854af8dd3e3",
    "46cd525f-eaaa-4d78-b599-2e5feffe3855",
    "0484c11c-3249-4e73-9a3e-4903dcf68318",
    "33604272-d4ad-493f-845a-cb2c49672e9c",
    "5ab552c9-3d77-47ff-8521-4f9f494dcbfa",
    "011ba848-4b1e-4253-83e5-6fa275ff0f1f",
    "f8a2fc0e-1d97-42c0-be2f-df81c423e5b3",
    "5ba636df-751f-48ec-8ec9-71b320fceb06",
    "1c13383c-17ed-439e-bb77-14e0cd4864d0",
    "616d7332-7986-4c4d-9155-f41912396439",
    "31b77ad3-bf17-44b4-bf60-f1be2451e0e7",
    "608cc9e4-0fec-4a6d-903f-50727707a2ec",
    "312dd676-d87d-4c42-ae74-ce5c7fcf874a",
    "7d37aa58-1d78-43c2-a939-816f5697c255",
};

// Has no data members; its methods read only the constant tables, so it needs no set-up at run
// time.
const CAuthorityRegistry g_AuthorityRegistry;

namespace {

// What sets one kind apart from another, besides its ID; the template classes hold none of it
// themselves.
struct KindInfo {
    const char* className;
    const char* key;
    int captionId;
    // Index of the parent's row in the same table, not a caption or an ID.
    int parent; // -1 at the top level
    bool allGrades; // open to grades 1 to 4, else to grades 1 and 2
};

// Rows follow g_AuthorityIDs. Parents chain: row 17 has parent 15, whose parent is 13, which is at
// the top. A row left out at the end would still compile, zero-filled, with parent 0 instead of
// -1.
constexpr KindInfo kKinds[kAuthorityCount] = {
    { "CDeviceSetting_Authority", "bDeviceSetting", 127, -1, false },
    { "CDeviceSetting_Add_Authority", "bDeviceSetting_Add", 124, 0, false },
    { "CDeviceSetting_Delete_Authority", "bDeviceSetting_Delete", 125, 0, false },
    { "CDeviceSetting_Modify_Authority", "bDeviceSetting_Modify", 126, 0, false },
    { "CDeviceSetting_Search_Authority", "bDeviceSetting_Search", 311, 0, false },
    { "CDeviceSetting_Reconnect_Authority", "bDeviceSetting_Reconnect", 421, 0, false },
    { "CAccountManager_Authority", "bAccountManager", 326, -1, false },
    { "CFindDevice_Authority", "bFindDevice", 364, -1, true },
    { "CSetting_Authority", "bSetting", 129, -1, false },
    { "CLiveviewSetting_Authority", "bLiveviewSetting", 561, -1, false },
    { "CLiveviewSetting_OSDName_Authority", "bLiveviewSetting_OSDName", 341, 9, false },
    { "CLiveviewSetting_OSDTime_Authority", "bLiveviewSetting_OSDTime", 342, 9, false },
    { "CLiveviewSetting_RecordState_Authority", "bLiveviewSetting_RecordState", 343, 9, false },
    { "CSeqManager_Authority", "bSeqManager", 344, -1, false },
    { "CSeqManager_SeqSetting_Authority", "bSeqManager_SeqSetting", 350, 13, false },
    { "CSeqManager_GroupSetting_Authority", "bSeqManager_GroupSetting", 346, 13, false },
    { "CSeqManager_LayoutSetting_Authority", "bSeqManager_LayoutSetting", 732, 13, false },
    { "CSeqManager_GroupSetting_Add_Authority", "bSeqManager_GroupSetting_Add", 345, 15, false },
    { "CSeqManager_GroupSetting_Rename_Authority", "bSeqManager_GroupSetting_Rename", 360, 15,
        false },
    { "CSeqManager_GroupSetting_Del_Authority", "bSeqManager_GroupSetting_Del", 356, 15, false },
    { "CSeqManager_LayoutSetting_Add_Authority", "bSeqManager_LayoutSetting_Add", 347, 16, false },
    { "CSeqManager_LayoutSetting_Rename_Authority", "bSeqManager_LayoutSetting_Rename", 361, 16,
        false },
    { "CSeqManager_LayoutSetting_Del_Authority", "bSeqManager_LayoutSetting_Del", 358, 16, false },
    { "CShowHide_Authority", "bShowHide", 549, -1, false },
    { "CSplitterSetting_Authority", "bSplitterSetting", 120, -1, true },
    { "CSplitterSetting_Normal_Authority", "bSplitterSetting_NormalLayout", 557, 24, false },
    { "CSplitterSetting_FullScreen_Authority", "bSplitterSetting_FullScreen", 151, 24, true },
    { "CSplitterSetting_CustomLayout_Authority", "bSplitterSetting_CustomLayout", 163, 24, false },
    { "CLiveview_Authority", "bLiveview", 106, -1, false },
    { "CLiveview_ImageRatio_Authority", "bLiveview_ImageRatio", 379, 28, false },
    { "CLiveview_DisableLiveview_Authority", "bLiveview_DisableLiveview", 228, 28, false },
    { "CLiveview_ImageEffect_Authority", "bLiveview_ImageEffect", 394, 28, false },
    { "CLiveview_Snapshot_Authority", "bLiveview_Snapshot", 152, 28, false },
    { "CLiveview_StreamType_Authority", "bLiveview_StreamType", 334, 28, false },
    { "CTaskPanel_PTZ_Authority", "bTaskPanel_PTZ", 150, -1, false },
    { "CTaskPanel_DeviceInfo_Authority", "bTaskPanel_DeviceInfo", 143, -1, true },
    { "CEventTaskPanel_Adv_Authority", "bEventTaskPanel_Adv", 455, -1, false },
    { "CImport_Authority", "bImport", 569, -1, false },
    { "CExport_Authority", "bExport", 570, -1, false },
    { "CEMap_Authority", "bEMap", 102, -1, false },
    { "CPlayback_Authority", "bPlayback", 137, -1, false },
    { "CMatrix_Authority", "bMatrix", 294, -1, false },
};

template <size_t... I>
std::unique_ptr<CBaseAuthority> CreateKind(int index, std::index_sequence<I...>)
{
    std::unique_ptr<CBaseAuthority> made;
    ((index == int(I) ? (made = std::make_unique<CAuthorityKind<int(I)>>(), 0) : 0), ...);
    return made;
}

// Guards the table reads below, since a negative or too large index would read outside the arrays.
bool ValidIndex(int index)
{
    return index >= 0 && index < kAuthorityCount;
}

} // namespace

QString CAuthorityRegistry::GetClassName(int index) const
{
    return ValidIndex(index) ? QString::fromLatin1(kKinds[index].className) : QString();
}

// A linear search for an exact match.
int CAuthorityRegistry::IndexOfID(const QString& permissionId) const
{
    for (int i = 0; i < kAuthorityCount; ++i) {
        if (permissionId == QLatin1String(g_AuthorityIDs[i]))
            return i;
    }
    return -1;
}

// The key comes from the table because it can't be derived from the class name: row 25 is
// CSplitterSetting_Normal_Authority but has the key bSplitterSetting_NormalLayout.
QString CAuthorityRegistry::GetKey(const QString& permissionId) const
{
    const int index = IndexOfID(permissionId);
    return index < 0 ? QString() : QString::fromLatin1(kKinds[index].key);
}

std::unique_ptr<CBaseAuthority> CAuthorityRegistry::CreateByName(const QString& className) const
{
    // The base class has no row and no index, so it is matched before the table search.
    if (className == QLatin1String("CBaseAuthority"))
        return std::make_unique<CBaseAuthority>();
    for (int i = 0; i < kAuthorityCount; ++i) {
        // The row's position, not its name, picks the class, so a name in the wrong row would
        // create another kind.
        if (className == QLatin1String(kKinds[i].className))
            return CreateKind(i, std::make_index_sequence<kAuthorityCount>());
    }
    return nullptr;
}

std::unique_ptr<CBaseAuthority> CAuthorityRegistry::CreateByIndex(int index) const
{
    return ValidIndex(index) ? CreateKind(index, std::make_index_sequence<kAuthorityCount>())
                             : nullptr;
}

const QString& AuthorityIdText(int index)
{
    // Built on the first call, which may come before main(); it needs only the constant ID table.
    // Kind constructors copy these strings, and QString copies share their data, so a new object
    // converts no text.
    static const std::array<QString, kAuthorityCount> texts = [] {
        std::array<QString, kAuthorityCount> made;
        for (int i = 0; i < kAuthorityCount; ++i)
            made[size_t(i)] = QString::fromLatin1(g_AuthorityIDs[i]);
        return made;
    }();
    // Static because the function returns a reference, which must outlive the call.
    static const QString none;
    return ValidIndex(index) ? texts[size_t(index)] : none;
}

// Gives -1 both for a top-level kind and for an invalid index; the kind constructor then leaves
// the parent ID unset.
int AuthorityParentIndex(int index)
{
    return ValidIndex(index) ? kKinds[index].parent : -1;
}

int AuthorityCaptionId(int index)
{
    return ValidIndex(index) ? kKinds[index].captionId : 0;
}

// Looks at the grade alone, not at the object's flag or its parent: grade 3 passes for kind 24 but
// not for its child 25.
bool AuthorityAppliesTo(int index, const CAccount* account)
{
    if (!ValidIndex(index) || !account)
        return false;
    const int grade = account->GetGrade();
    // Grades 1 and 2 pass for every kind, so allGrades matters only to the line below.
    if (grade == kGradePowerUser || grade == kGradeUser)
        return true;
    // Grade 4 gets true for kind 7 and false for kind 0. Grade 0 and the -1 of an unknown grade
    // match neither test and give false.
    return kKinds[index].allGrades && (grade == kGradeOperator || grade == kGradeGuest);
}
