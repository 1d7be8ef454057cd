#include "settings/SettingsFiles.h"

#include "settings/SettingsCipher.h"
#include "xml/XmlDocument.h"

#include <QFileInfo>

namespace vyra {

const QString CSettingsFiles::kSettingFileName = QStringLiteral("setting.xml");
const QString CSettingsFiles::kConnectionInfoFileName = QStringLiteral("ConnectionInfo.xml");
const QString CSettingsFiles::kMatrixSettingFileName = QStringLiteral("MatrixSetting.xml");
const QString CSettingsFiles::kSettingRoot = QStringLiteral("Vyra_Client_Setting");
const QString CSettingsFiles::kConnectionInfoRoot = QStringLiteral("DeviceConnectionMap");
const QString CSettingsFiles::kMatrixSettingRoot = QStringLiteral("Client_Matrix_Setting");
const QString CSettingsFiles::kMatrixServersNode = QStringLiteral("MatrixsNode");
const QString CSettingsFiles::kLegacyServersSection = QStringLiteral("Servers");

const QStringList& CSettingsFiles::SettingSections()
{
    static const QStringList sections = {
        QStringLiteral("Devices"),
        QStringLiteral("GoogleMaps"),
        QStringLiteral("EMaps"),
        QStringLiteral("JoystickSettings"),
        QStringLiteral("BasicSettings"),
        QStringLiteral("HotKeySettings"),
        QStringLiteral("SeqManagerSetting"),
        QStringLiteral("DockPanelSetting"),
        QStringLiteral("AdvEvent_Current"),
        QStringLiteral("AdvEvent_History"),
    };
    return sections;
}

CSettingsFiles::CSettingsFiles(QString dataFolder)
    : m_dataFolder(std::move(dataFolder))
{
    while (m_dataFolder.size() > 1 && m_dataFolder.endsWith(QLatin1Char('/')))
        m_dataFolder.chop(1);
}

QString CSettingsFiles::FilePath(const QString& fileName) const
{
    return m_dataFolder + QLatin1Char('/') + fileName;
}

bool CSettingsFiles::SetSectionReader(const QString& section, SectionReader reader)
{
    if (!SettingSections().contains(section) && section != kLegacyServersSection)
        return false;
    if (reader)
        m_readers[section] = std::move(reader);
    else
        m_readers.erase(section);
    return true;
}

bool CSettingsFiles::SetSectionWriter(const QString& section, SectionWriter writer)
{
    if (!SettingSections().contains(section))
        return false;
    if (writer)
        m_writers[section] = std::move(writer);
    else
        m_writers.erase(section);
    return true;
}

// ---- the shared frame

bool CSettingsFiles::LoadSettingsDocument(const QString& path, CXmlDocument& doc)
{
    if (!QFileInfo(path).isFile())
        return false;
    QString text;
    const bool parsed = DecryptSettingsFile(path, text) ? doc.LoadXml(text) : doc.Load(path);
    return parsed && doc.DocumentElement();
}

bool CSettingsFiles::SaveSettingsDocument(
    const QString& path, const QString& rootName, const SectionWriter& fill, QString* error)
{
    CXmlDocument doc;
    if (!doc.AppendDeclaration()) {
        if (error)
            *error = QStringLiteral("cannot create the XML declaration");
        return false;
    }
    IEnXMLDOMElement root = doc.AppendRootElement(rootName);
    if (!root) {
        if (error)
            *error = QStringLiteral("cannot create the root element");
        return false;
    }
    if (fill)
        fill(doc, root);
    return WriteEncipheredSettingsFile(path, doc.SaveToBytes(true), error);
}

// ---- setting.xml

void CSettingsFiles::ReadSettingsRoot(CXmlDocument& doc) const
{
    // The root's own name does not matter. Sections are read in the order of the table, with
    // the old server list between the maps and the joystick.
    const IEnXMLDOMElement root = doc.DocumentElement();
    QStringList order = SettingSections();
    order.insert(order.indexOf(QStringLiteral("EMaps")) + 1, kLegacyServersSection);
    for (const QString& name : order) {
        const auto reader = m_readers.find(name);
        if (reader == m_readers.end())
            continue;
        if (name == kLegacyServersSection && QFileInfo::exists(FilePath(kMatrixSettingFileName)))
            continue;
        const IEnXMLDOMElement section = root.SelectSingleElement(name);
        if (section)
            reader->second(doc, section);
    }
}

bool CSettingsFiles::ReadSettings()
{
    CXmlDocument doc;
    if (!LoadSettingsDocument(FilePath(kSettingFileName), doc))
        return false;
    ReadSettingsRoot(doc);
    return true;
}

bool CSettingsFiles::ReadSettingsFromText(const QString& text)
{
    CXmlDocument doc;
    if (!doc.LoadXml(text) || !doc.DocumentElement())
        return false;
    ReadSettingsRoot(doc);
    return true;
}

bool CSettingsFiles::ReadSettingsFromFile(const QString& path)
{
    CXmlDocument doc;
    if (!doc.Load(path) || !doc.DocumentElement())
        return false;
    ReadSettingsRoot(doc);
    return true;
}

bool CSettingsFiles::WriteSettingsFile(const QString& path, QString* error) const
{
    return SaveSettingsDocument(
        path, kSettingRoot,
        [this](CXmlDocument& doc, IEnXMLDOMElement& root) {
            for (const QString& name : SettingSections()) {
                IEnXMLDOMElement section = root.AppendChildElement(doc, name);
                const auto writer = m_writers.find(name);
                if (section && writer != m_writers.end())
                    writer->second(doc, section);
            }
        },
        error);
}

bool CSettingsFiles::WriteSettings(QString* error) const
{
    return WriteSettingsFile(FilePath(kSettingFileName), error);
}

// ---- ConnectionInfo.xml

void CSettingsFiles::ReadConnectionRoot(CXmlDocument& doc) const
{
    if (m_connectionReader)
        m_connectionReader(doc, doc.DocumentElement());
}

bool CSettingsFiles::ReadConnectionInfo()
{
    CXmlDocument doc;
    if (!LoadSettingsDocument(FilePath(kConnectionInfoFileName), doc))
        return false;
    ReadConnectionRoot(doc);
    return true;
}

bool CSettingsFiles::ReadConnectionInfoFromText(const QString& text)
{
    CXmlDocument doc;
    if (!doc.LoadXml(text) || !doc.DocumentElement())
        return false;
    ReadConnectionRoot(doc);
    return true;
}

bool CSettingsFiles::ReadConnectionInfoFromFile(const QString& path)
{
    CXmlDocument doc;
    if (!doc.Load(path) || !doc.DocumentElement())
        return false;
    ReadConnectionRoot(doc);
    return true;
}

bool CSettingsFiles::WriteConnectionInfoFile(const QString& path, QString* error) const
{
    return SaveSettingsDocument(
        path, kConnectionInfoRoot,
        [this](CXmlDocument& doc, IEnXMLDOMElement& root) {
            if (m_connectionWriter)
                m_connectionWriter(doc, root);
        },
        error);
}

bool CSettingsFiles::WriteConnectionInfo(QString* error) const
{
    return WriteConnectionInfoFile(FilePath(kConnectionInfoFileName), error);
}

// ---- MatrixSetting.xml

void CSettingsFiles::ReadMatrixRoot(CXmlDocument& doc) const
{
    const IEnXMLDOMElement node = doc.DocumentElement().SelectSingleElement(kMatrixServersNode);
    if (node && m_matrixReader)
        m_matrixReader(doc, node);
}

bool CSettingsFiles::ReadMatrixSettings()
{
    CXmlDocument doc;
    if (!LoadSettingsDocument(FilePath(kMatrixSettingFileName), doc))
        return false;
    ReadMatrixRoot(doc);
    return true;
}

bool CSettingsFiles::ReadMatrixSettingFromText(const QString& text)
{
    CXmlDocument doc;
    if (!doc.LoadXml(text) || !doc.DocumentElement())
        return false;
    ReadMatrixRoot(doc);
    return true;
}

bool CSettingsFiles::ReadMatrixSettingFromFile(const QString& path)
{
    CXmlDocument doc;
    if (!doc.Load(path) || !doc.DocumentElement())
        return false;
    ReadMatrixRoot(doc);
    return true;
}

bool CSettingsFiles::WriteMatrixSettingFile(const QString& path, QString* error) const
{
    return SaveSettingsDocument(
        path, kMatrixSettingRoot,
        [this](CXmlDocument& doc, IEnXMLDOMElement& root) {
            IEnXMLDOMElement node = root.AppendChildElement(doc, kMatrixServersNode);
            if (node && m_matrixWriter)
                m_matrixWriter(doc, node);
        },
        error);
}

bool CSettingsFiles::WriteMatrixSettings(QString* error) const
{
    return WriteMatrixSettingFile(FilePath(kMatrixSettingFileName), error);
}

} // namespace vyra
