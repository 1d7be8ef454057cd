/*
 * Converts the basic settings between a values structure and their XML section, and fetches just
 * the saved login for the start-up. Read and Write handle the whole section, with the password
 * passing through the saved-password cipher. The start-up path goes from a file path to deciphered
 * or plain XML, then to the section and its login element. Whatever is not found on the way leaves
 * the caller's values untouched.
 */
#include "settings/BasicSettingsSection.h"

#include "platform/core/Text.h"
#include "settings/SavedPasswordCipher.h"
#include "settings/SettingsCipher.h"
#include "settings/SettingsFiles.h"
#include "xml/XmlDocument.h"

#include <QFileInfo>

namespace vyra {

const QString CBasicSettingsSection::kSectionName = QStringLiteral("BasicSettings");

namespace {

const QString kSnapshotFormat = QStringLiteral("SnapshotFormat");
const QString kSnapshotPath = QStringLiteral("SnapshotPath");
const QString kLoginInfo = QStringLiteral("LoginInfo");

void ReadFlag(const IEnXMLDOMElement& e, const QString& name, int& flag)
{
    // The flag is assigned only when the attribute exists, so a default such as bmpFormat = 1
    // survives an older or shorter file.
    QString text;
    if (e.GetAttribute(name, text))
        flag = CBasicSettingsSection::FlagFromText(text);
}

void ReadLogin(
    const IEnXMLDOMElement& e, QString& account, QString& password, QString* undecoded = nullptr)
{
    e.GetAttribute(QStringLiteral("Account"), account);
    QString stored;
    if (e.GetAttribute(QStringLiteral("Password"), stored)) {
        // A stored text that does not decipher still replaces the password, with an empty one.
        // Callers that pass undecoded get the raw text back for the next save; a success clears
        // it, so an outdated text cannot linger.
        bool deciphered = false;
        password = DecodeSavedPassword(stored, &deciphered);
        if (undecoded)
            *undecoded = deciphered ? QString() : stored;
    }
}

void ReadLoginOfDocument(CXmlDocument& doc, QString& account, QString& password)
{
    const IEnXMLDOMElement section
        = doc.DocumentElement().SelectSingleElement(CBasicSettingsSection::kSectionName);
    if (section)
        CBasicSettingsSection::ReadLoginInfo(section, account, password);
}

} // namespace

int CBasicSettingsSection::FlagFromText(const QString& text)
{
    return text.isEmpty() ? 0 : AtoI(text);
}

void CBasicSettingsSection::Write(
    CXmlDocument& doc, IEnXMLDOMElement& section, const BasicSettingValues& values)
{
    IEnXMLDOMElement format = section.AppendChildElement(doc, kSnapshotFormat);
    format.SetAttributeInt(doc, QStringLiteral("Bmp"), values.bmpFormat);
    format.SetAttributeInt(doc, QStringLiteral("Jpg"), values.jpgFormat);
    format.SetAttributeInt(doc, QStringLiteral("Png"), values.pngFormat);

    IEnXMLDOMElement path = section.AppendChildElement(doc, kSnapshotPath);
    path.SetAttribute(doc, QStringLiteral("Path"), values.snapshotPath);

    IEnXMLDOMElement login = section.AppendChildElement(doc, kLoginInfo);
    login.SetAttribute(doc, QStringLiteral("Account"), values.account);
    // The undecoded text wins over the password, so code that sets a new password must also clear
    // undecodedPassword, or the old text is written again.
    login.SetAttribute(doc, QStringLiteral("Password"),
        values.undecodedPassword.isEmpty() ? EncodeSavedPassword(values.password)
                                           : values.undecodedPassword);
}

void CBasicSettingsSection::Read(const IEnXMLDOMElement& section, BasicSettingValues& values)
{
    // Children may come in any order; if one is repeated, attributes of the later one overwrite
    // those of the earlier.
    for (const IEnXMLDOMElement& child : section.ChildElements()) {
        const QString name = child.TagName();
        if (name == kSnapshotFormat) {
            ReadFlag(child, QStringLiteral("Bmp"), values.bmpFormat);
            ReadFlag(child, QStringLiteral("Jpg"), values.jpgFormat);
            ReadFlag(child, QStringLiteral("Png"), values.pngFormat);
        } else if (name == kSnapshotPath) {
            child.GetAttribute(QStringLiteral("Path"), values.snapshotPath);
        } else if (name == kLoginInfo) {
            ReadLogin(child, values.account, values.password, &values.undecodedPassword);
        }
    }
}

void CBasicSettingsSection::ReadLoginInfo(
    const IEnXMLDOMElement& section, QString& account, QString& password)
{
    for (const IEnXMLDOMElement& child : section.ChildElements()) {
        if (child.TagName() == kLoginInfo)
            ReadLogin(child, account, password);
    }
}

void CBasicSettingsSection::ReadSavedLoginFromText(
    const QString& text, QString& account, QString& password)
{
    CXmlDocument doc;
    if (doc.LoadXml(text))
        ReadLoginOfDocument(doc, account, password);
}

void CBasicSettingsSection::ReadSavedLoginFromFile(
    const QString& path, QString& account, QString& password)
{
    CXmlDocument doc;
    if (doc.Load(path))
        ReadLoginOfDocument(doc, account, password);
}

void CBasicSettingsSection::ReadSavedLogin(
    const QString& settingFilePath, QString& account, QString& password)
{
    // A folder of that name counts as missing too.
    if (!QFileInfo(settingFilePath).isFile())
        return;
    QString text;
    // Failure to decipher is taken to mean a plain file, which is then loaded from the path
    // itself. A text that deciphers but does not load as XML gets no second try as plain.
    if (DecryptSettingsFile(settingFilePath, text))
        ReadSavedLoginFromText(text, account, password);
    else
        ReadSavedLoginFromFile(settingFilePath, account, password);
}

} // namespace vyra
