#pragma once

#include "accounts/BaseAuthority.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

namespace pugi {
class xml_node;
}

// Grades by index; a lower index is a more privileged grade.
inline constexpr int kGradeAdministrator = 0;
inline constexpr int kGradePowerUser = 1;
inline constexpr int kGradeUser = 2;
inline constexpr int kGradeOperator = 3;
inline constexpr int kGradeGuest = 4;
inline constexpr int kGradeCount = 5;

// The grade identifiers (index = grade), compared case-sensitively. They appear in no file.
extern const char* const g_GradeIDs[kGradeCount];

// String-table ids of the grade captions.
int GradeCaptionId(int grade);

// Replaces the text in place by the 32 lower-case hex characters of the MD5 of its UTF-8 bytes.
void HashPassword(QString& text);

// A new 32-character ID (upper case, third group lower case); empty when no UUID can be made.
QString MakeGuidString();

// One user account: name, password digest, in-memory ID, grade, one permission object per kind
// and four lists of what the account may NOT see (device keys, NVR ids, layout keys, group keys);
// a key absent from its list is allowed.
class CAccount {
public:
    CAccount();
    CAccount(const QString& name, const QString& plainPassword, int grade);
    ~CAccount();
    CAccount(const CAccount&) = delete;
    CAccount& operator=(const CAccount&) = delete;

    void Init(const QString& name, const QString& plainPassword, int grade);
    // Fresh permissions, empty name and password, Guest; the four lists are kept.
    void Reset();
    void DeleteAuthorities();

    QString GetName() const { return m_name; }
    QString GetPassword() const { return m_password; } // the digest
    QString GetID() const { return m_id; }
    QString GetGradeString() const { return m_grade; }

    void SetName(const QString& name) { m_name = name; }
    void SetPassword(const QString& plain);
    void SetPasswordDigest(const QString& digest) { m_password = digest; }
    void SetID(const QString& id) { m_id = id; }

    // Index 0 to 4 of the grade identifier; -1 when it is none of the five.
    int GetGrade() const;
    // An index outside 0 to 4 gives Guest.
    void SetGrade(int index);
    // Taken only when it is one of the five identifiers.
    void SetGradeString(const QString& identifier);

    void SetDeviceList(const QStringList& list);
    void SetNVRList(const QStringList& list) { m_nvrList = list; }
    void SetLayoutList(const QStringList& list);
    void SetGroupList(const QStringList& list) { m_groupList = list; }
    void GetDeviceList(QStringList& out) const { out = m_deviceList; }
    void GetNVRList(QStringList& out) const { out = m_nvrList; }
    void GetLayoutList(QStringList& out) const { out = m_layoutList; }
    void GetGroupList(QStringList& out) const { out = m_groupList; }

    // True unless the Device list denies the key (DeviceListDenies). No grade test. An account
    // without a name (the checking pattern's temporary account when nobody is logged in) and one
    // marked to refuse every key answer false.
    bool IsDeviceAllowed(const QString& deviceKey) const;
    // The Device list names the key, or the key of an NVR it lies under that the NVR list names
    // too: a channel's key is its NVR's key, "/" and the channel's ID, and an NVR unticked as a
    // whole stands on both lists, whether or not it listed its channels when they were written
    // (an NVR without channels saved ticked stands on the Device list alone).
    bool DeviceListDenies(const QString& deviceKey) const;
    // True unless the layout key is in the Layout list (the NVR list is not consulted). No
    // grade test; refused as IsDeviceAllowed.
    bool IsNVRAllowed(const QString& layoutKey) const;
    // Refuses every key, listed or not, keys that appear later included (the logged-out guest).
    void SetRefuseEveryKey(bool on) { m_refuseEveryKey = on; }
    bool RefusesEveryKey() const { return m_refuseEveryKey; }

    // The grade rule for kind `index` (0 to 41); false when the account holds no such object.
    bool HasAuthority(int index) const;
    // The raw flag of the first object with that ID (no grade rule); 0 when none.
    uint8_t GetAuthorityFlag(const QString& permissionId) const;
    // Sets the flag of every object with that ID.
    void SetAuthority(const QString& permissionId, uint8_t allowed);
    void SetAuthorityByIndex(int index, uint8_t allowed);
    // Grade 0 sets every flag; other grades change nothing.
    void ApplyGradeDefaults(int grade);
    const std::vector<std::unique_ptr<CBaseAuthority>>& Authorities() const
    {
        return m_authorities;
    }

    bool CheckPassword(const QString& plain) const;
    bool CheckPasswordDigest(const QString& digest) const { return digest == m_password; }

    // Deep copy: name, digest, ID, grade, the four lists and clones of the permissions.
    void CopyFrom(const CAccount& source);

    // Appends this account's "Account" element to the "AccountList" element.
    void WriteXml(pugi::xml_node& accountList) const;

    // One check per permission kind.
    bool HasAuthority_DeviceSetting() const { return HasAuthority(0); }
    bool HasAuthority_DeviceSetting_Add() const { return HasAuthority(1); }
    bool HasAuthority_DeviceSetting_Delete() const { return HasAuthority(2); }
    bool HasAuthority_DeviceSetting_Modify() const { return HasAuthority(3); }
    bool HasAuthority_DeviceSetting_Search() const { return HasAuthority(4); }
    bool HasAuthority_DeviceSetting_Reconnect() const { return HasAuthority(5); }
    bool HasAuthority_AccountManager() const { return HasAuthority(6); }
    bool HasAuthority_FindDevice() const { return HasAuthority(7); }
    bool HasAuthority_Setting() const { return HasAuthority(8); }
    bool HasAuthority_LiveviewSetting() const { return HasAuthority(9); }
    bool HasAuthority_LiveviewSetting_OSDName() const { return HasAuthority(10); }
    bool HasAuthority_LiveviewSetting_OSDTime() const { return HasAuthority(11); }
    bool HasAuthority_LiveviewSetting_RecordState() const { return HasAuthority(12); }
    bool HasAuthority_SeqManager() const { return HasAuthority(13); }
    bool HasAuthority_SeqManager_SeqSetting() const { return HasAuthority(14); }
    bool HasAuthority_SeqManager_GroupSetting() const { return HasAuthority(15); }
    bool HasAuthority_SeqManager_LayoutSetting() const { return HasAuthority(16); }
    bool HasAuthority_SeqManager_GroupSetting_Add() const { return HasAuthority(17); }
    bool HasAuthority_SeqManager_GroupSetting_Rename() const { return HasAuthority(18); }
    bool HasAuthority_SeqManager_GroupSetting_Del() const { return HasAuthority(19); }
    bool HasAuthority_SeqManager_LayoutSetting_Add() const { return HasAuthority(20); }
    bool HasAuthority_SeqManager_LayoutSetting_Rename() const { return HasAuthority(21); }
    bool HasAuthority_SeqManager_LayoutSetting_Del() const { return HasAuthority(22); }
    bool HasAuthority_ShowHide() const { return HasAuthority(23); }
    bool HasAuthority_SplitterSetting() const { return HasAuthority(24); }
    bool HasAuthority_SplitterSetting_Normal() const { return HasAuthority(25); }
    bool HasAuthority_SplitterSetting_FullScreen() const { return HasAuthority(26); }
    bool HasAuthority_SplitterSetting_CustomLayout() const { return HasAuthority(27); }
    bool HasAuthority_Liveview() const { return HasAuthority(28); }
    bool HasAuthority_Liveview_ImageRatio() const { return HasAuthority(29); }
    bool HasAuthority_Liveview_DisableLiveview() const { return HasAuthority(30); }
    bool HasAuthority_Liveview_ImageEffect() const { return HasAuthority(31); }
    bool HasAuthority_Liveview_Snapshot() const { return HasAuthority(32); }
    bool HasAuthority_Liveview_StreamType() const { return HasAuthority(33); }
    bool HasAuthority_TaskPanel_PTZ() const { return HasAuthority(34); }
    bool HasAuthority_TaskPanel_DeviceInfo() const { return HasAuthority(35); }
    bool HasAuthority_EventTaskPanel_Adv() const { return HasAuthority(36); }
    bool HasAuthority_Import() const { return HasAuthority(37); }
    bool HasAuthority_Export() const { return HasAuthority(38); }
    bool HasAuthority_EMap() const { return HasAuthority(39); }
    bool HasAuthority_Playback() const { return HasAuthority(40); }
    bool HasAuthority_Matrix() const { return HasAuthority(41); }

private:
    QString m_name;
    QString m_password;
    QString m_id;
    QString m_grade;
    std::vector<std::unique_ptr<CBaseAuthority>> m_authorities;
    QStringList m_deviceList;
    QStringList m_nvrList;
    QStringList m_layoutList;
    QStringList m_groupList;
    // The device and layout lists again for the checks: a rights refresh asks once per tile and
    // tree item, and a deny list may hold thousands of keys. The lists keep the stored order.
    QSet<QString> m_deviceSet;
    QSet<QString> m_layoutSet;
    bool m_refuseEveryKey = false;
};
