// The account file: "AccountData.xml", enciphered with the settings-file cipher.
#include "accounts/UACManager.h"

#include "accounts/AuthorityRegistry.h"

#include "platform/core/Text.h"
#include "platform/ui/StoredFile.h"
#include "settings/SettingsCipher.h"

#include <QFile>

#include <pugixml.hpp>

#include <cstring>
#include <sstream>

namespace {

// pugixml hands back an empty value for an attribute that is absent, so a missing attribute and an
// empty one read the same here and callers need no separate check.
QString Attribute(const pugi::xml_node& element, const char* name)
{
    return vyra::FromUtf8(element.attribute(name).value());
}

// The "Grade" attribute as a grade index. A text that holds no number (absent, empty, "x")
// reads as Guest: an unreadable grade must never grant Administrator rights.
int ParseGrade(const QString& text)
{
    // The scan only finds out whether a number begins here: blanks, then at most one sign, then a
    // digit. "x", "" and "+" all stop it and give Guest.
    int i = 0;
    // strchr also matches the terminating zero of its string, so without the last test a null
    // character in the text would pass for a blank.
    while (i < text.size() && text[i].unicode() < 0x80
        && std::strchr(" \t\n\v\f\r", static_cast<char>(text[i].unicode())) && text[i] != u'\0')
        ++i;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        ++i;
    // isDigit also accepts digits of other scripts, hence the additional limit to ASCII.
    if (i >= text.size() || !text[i].isDigit() || text[i].unicode() > 0x7f)
        return kGradeGuest;
    // A minus sign passes the scan above, so a negative number gets this far; the range check
    // turns it, like a number that is too large, into Guest.
    const int grade = vyra::AtoI(text);
    return grade >= 0 && grade < kGradeCount ? grade : kGradeGuest;
}

// Sorts the ID attributes of two kinds of child element into two lists in a single pass. Document
// order is kept, duplicates are kept too, and elements without an ID are dropped.
void CollectIds(const pugi::xml_node& account, const char* first, QStringList& firstList,
    const char* second, QStringList& secondList)
{
    for (pugi::xml_node child = account.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element)
            continue;
        QStringList* list = nullptr;
        if (std::strcmp(child.name(), first) == 0)
            list = &firstList;
        else if (std::strcmp(child.name(), second) == 0)
            list = &secondList;
        if (!list)
            continue;
        const QString id = Attribute(child, "ID");
        if (!id.isEmpty())
            list->append(id);
    }
}

std::unique_ptr<CAccount> ReadAccount(const pugi::xml_node& element)
{
    auto account = std::make_unique<CAccount>();
    account->SetName(Attribute(element, "Name"));
    account->SetPasswordDigest(Attribute(element, "PSW"));
    account->SetGrade(ParseGrade(Attribute(element, "Grade")));
    // The grade has to be read before the rights, because an Administrator gets every flag
    // whatever the attributes say.
    const bool administrator = account->GetGrade() == kGradeAdministrator;
    for (int index = 0; index < kAuthorityCount; ++index) {
        const QString id = QString::fromLatin1(g_AuthorityIDs[index]);
        const std::string key = g_AuthorityRegistry.GetKey(id).toStdString();
        // For the other grades a right needs the exact text "1". A missing attribute, "true" or
        // "01" gives 0, so a right added to the registry later is refused to accounts from an
        // older file.
        const bool allowed
            = administrator || std::strcmp(element.attribute(key.c_str()).value(), "1") == 0;
        account->SetAuthority(id, allowed ? 1 : 0);
    }
    QStringList devices, nvrs, layouts, groups;
    CollectIds(element, "Device", devices, "NVR", nvrs);
    CollectIds(element, "Layout", layouts, "Group", groups);
    account->SetDeviceList(devices);
    account->SetNVRList(nvrs);
    account->SetLayoutList(layouts);
    account->SetGroupList(groups);
    return account;
}

} // namespace

QByteArray CUACManager::WriteAccountsXml() const
{
    pugi::xml_document document;
    pugi::xml_node declaration = document.append_child(pugi::node_declaration);
    declaration.append_attribute("version").set_value("1.0");
    pugi::xml_node root = document.append_child("VYRA_SERVER");
    root.append_attribute("version").set_value("1.0.0.0");
    pugi::xml_node list = root.append_child("AccountList");
    // Held until the return, so the text shows the list at one moment, with no account half
    // changed.
    vyra::CsLock lock(g_csAccounts);
    for (const auto& account : g_AccountList)
        account->WriteXml(list);
    std::ostringstream out;
    // The declaration in the output is the node appended above; the flag stops pugixml from adding
    // a default one of its own.
    document.save(
        out, "\t", pugi::format_default | pugi::format_no_declaration, pugi::encoding_utf8);
    const std::string text = out.str();
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

// The lock is taken and released inside WriteAccountsXml, so no thread waits for the disk. A
// change made while the file is being written is not in that file.
bool CUACManager::SaveAccounts(const QString& path, QString* error) const
{
    // Enciphered in memory and written through a temporary file: the plain text never reaches
    // the disk, and a failed write leaves the previous file in place. A file that could not be
    // read is kept aside first; the callers tell the operator of a failure.
    const QByteArray plain = WriteAccountsXml();
    return vyra::StoredFile::Write(
        path, [&](QString* why) { return vyra::WriteEncipheredSettingsFile(path, plain, why); },
        error, vyra::StoredFile::Tell::Caller);
}

bool CUACManager::ReadTextFile(QString& out, const QString& path) const
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    if (file.size() <= 3)
        return false;
    QByteArray bytes = file.readAll();
    // Checked again because the read may return less than the size announced. Past this point
    // there are at least 4 bytes, which the test of b(3) below relies on.
    if (bytes.size() <= 3)
        return false;
    const auto b = [&](int i) { return static_cast<uint8_t>(bytes[i]); };
    int skip = 0;
    if (b(0) == 0xFF && b(1) == 0xFE)
        skip = 2;
    else if (b(0) == 0xFE && b(1) == 0xFF)
        skip = 2;
    else if (b(0) == 0x00 && b(1) == 0x00 && b(2) == 0xFE && b(3) == 0xFF)
        skip = 4;
    else if (b(0) == 0xEF && b(1) == 0xBB && b(2) == 0xBF)
        skip = 3;
    out = QString::fromUtf8(bytes.constData() + skip, bytes.size() - skip);
    return true;
}

long CUACManager::LoadAccountsFromXml(const QString& text)
{
    pugi::xml_document document;
    const QByteArray utf8 = text.toUtf8();
    if (!document.load_buffer(utf8.constData(), static_cast<size_t>(utf8.size()),
            pugi::parse_default, pugi::encoding_utf8))
        return kAccountsNoDocument;
    const pugi::xml_node root = document.document_element();
    if (!root)
        return kAccountsNoDocument;
    // The name of the root element is not checked; what counts is that it has this child.
    const pugi::xml_node list = root.child("AccountList");
    if (!list)
        return kAccountsNoList;
    // The accounts are built in a local list without the lock, so readers keep working on the old
    // list while the text is parsed.
    AccountList loaded;
    for (pugi::xml_node node = list.first_child(); node; node = node.next_sibling()) {
        if (node.type() == pugi::node_element && std::strcmp(node.name(), "Account") == 0)
            loaded.push_back(ReadAccount(node));
    }
    vyra::CsLock lock(g_csAccounts);
    // This destroys the old accounts, so a pointer into the old list must not outlive the lock
    // under which it was obtained. A text whose list has no accounts still replaces the old list,
    // and the code returned below reports that.
    g_AccountList = std::move(loaded);
    return g_AccountList.empty() ? kAccountsEmpty : kAccountsOk;
}
