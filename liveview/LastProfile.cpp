/*
 * Turns the last shown layout and its tiles into XML and back. Writing builds the whole document
 * in memory before StoredFile is asked to replace the file. Reading settles first whether the
 * bytes are enciphered or plain, and touches the viewers and the layout only once a root element
 * is there.
 */
#include "liveview/LastProfile.h"

#include "liveview/ViewerManager.h"
#include "platform/core/Text.h"
#include "platform/ui/StoredFile.h"
#include "settings/SettingsCipher.h"
#include "xml/XmlDocument.h"

#include <QFileInfo>

using vyra::CXmlDocument;
using vyra::IEnXMLDOMElement;

QByteArray BuildLastProfileXml(
    int mode, const QString& customLayoutKey, const CViewerManager& viewers, bool fromStore)
{
    CXmlDocument doc;
    doc.AppendDeclaration();
    IEnXMLDOMElement root = doc.AppendRootElement(QStringLiteral("ClientLayoutMode"));
    IEnXMLDOMElement last = root.AppendChildElement(doc, QStringLiteral("LastLayout"));
    last.SetAttributeInt(doc, QStringLiteral("mode"), mode);
    // The key counts only for mode 0. A grid mode writes an empty id even when the caller passes a
    // key, and ParseLastProfile applies the same rule when reading.
    last.SetAttribute(doc, QStringLiteral("id"), mode == 0 ? customLayoutKey : QString());
    const QString key = QStringLiteral("Liveview");
    if (!fromStore || viewers.HasStoredLayout(key)) {
        IEnXMLDOMElement info = root.AppendChildElement(doc, QStringLiteral("LiveviewInfo"));
        viewers.WriteViewers(doc, info, key, fromStore);
    }
    return doc.SaveToBytes(true);
}

bool WriteLastProfileFile(const QString& path, int mode, const QString& customLayoutKey,
    const CViewerManager& viewers, bool fromStore)
{
    // A profile the start could not read is kept aside before this replaces it.
    const QByteArray plain = BuildLastProfileXml(mode, customLayoutKey, viewers, fromStore);
    return vyra::StoredFile::Write(path,
        [&](QString* error) { return vyra::WriteEncipheredSettingsFile(path, plain, error); });
}

void ParseLastProfile(const IEnXMLDOMElement& root, CViewerManager& viewers, LastLayoutInfo& layout,
    const VolumeOfDevice& volumeOfDevice)
{
    // Children are taken in file order and unknown names are skipped. If "LastLayout" occurs
    // twice, the later one wins.
    for (const IEnXMLDOMElement& child : root.ChildElements()) {
        const QString name = child.TagName();
        if (name == QLatin1String("LastLayout")) {
            QString mode, id;
            child.GetAttribute(QStringLiteral("mode"), mode);
            child.GetAttribute(QStringLiteral("id"), id);
            layout.present = true;
            layout.mode = vyra::AtoI(mode);
            layout.id = layout.mode == 0 ? id : QString();
        } else if (name == QLatin1String("LiveviewInfo")) {
            viewers.ReadViewers(child, volumeOfDevice);
        }
    }
}

bool ReadLastProfileFile(const QString& path, CViewerManager& viewers, LastLayoutInfo& layout,
    const VolumeOfDevice& volumeOfDevice)
{
    if (!QFileInfo::exists(path))
        return false;
    CXmlDocument doc;
    QByteArray plain;
    // Plain XML is tried only when deciphering fails. Bytes that decipher but do not parse count
    // as unreadable, with no second attempt.
    const bool loaded
        = vyra::DecryptSettingsFileBytes(path, plain) ? doc.LoadXmlBytes(plain) : doc.Load(path);
    const IEnXMLDOMElement root = doc.DocumentElement();
    // A missing file has already returned above without being noted, so only a file that exists is
    // marked here.
    if (!loaded || root.IsNull()) {
        vyra::StoredFile::NoteUnreadable(path);
        return false;
    }
    ParseLastProfile(root, viewers, layout, volumeOfDevice);
    return true;
}
