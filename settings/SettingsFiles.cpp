/*
 * Reads and writes three XML settings files whose sections belong to other code, which registers a
 * reader and a writer per section. A read goes through ReadStored, which picks deciphered text or
 * plain XML, and ends in a Read...Root method that copies each section it finds into m_kept before
 * handing it to its reader. A write goes through WriteStored to SaveSettingsDocument, where a fill
 * function chooses, section by section, between the registered writer and the kept copy. m_kept
 * thus links the two halves: saving before a file was read leaves sections without a writer empty.
 * Readers must be registered before the read they are to take part in, writers before the save.
 */
#include "settings/SettingsFiles.h"

#include "platform/core/AtomicFile.h"
#include "platform/core/Trace.h"
#include "platform/ui/StoredFile.h"
#include "settings/SettingsCipher.h"
#include "xml/XmlDocument.h"

#include <QFileInfo>

#include <pugixml.hpp>

namespace vyra {

// Copies of what the last reads found, in a document of their own so that they outlive the
// documents they were read from.
struct CSettingsFiles::KeptSections {
    // A null `node` means nothing is kept. The node is only a handle into `doc`, so copying an
    // Entry does not copy any XML. `refused` is set from the reader's answer and stays false when
    // no reader ran.
    struct Entry {
        pugi::xml_node node;
        bool refused = false;
    };

    // Owns the nodes that the entries below point to. Copies from all three files sit side by side
    // as top-level children, which pugixml allows in a document that is never parsed back.
    pugi::xml_document doc;
    std::map<QString, Entry> sections; // setting.xml, by section name ("Servers" included)
    Entry connectionRoot;
    Entry matrixNode;

    // Replaces what the entry held. The reset also clears `refused`, so the reader has to run
    // after this call or its answer is lost.
    void Keep(Entry& entry, const IEnXMLDOMElement& source)
    {
        Drop(entry);
        entry.node = doc.append_copy(pugi::xml_node(source.Handle()));
        DropLayoutWhiteSpace(entry.node);
    }
    // White space between child elements is the old file's line layout, not content; the
    // writer lays the copy out afresh, so it does not grow with every save.
    static void DropLayoutWhiteSpace(pugi::xml_node node)
    {
        // The children are scanned once before anything is removed, because blank text counts as
        // layout only beside an element. In <A> <B> </B> </A> the two blanks directly in A go,
        // while the blank inside B stays, since B has no child element. Blank CDATA is another
        // node type and is kept too.
        bool hasElement = false;
        for (const pugi::xml_node& child : node.children())
            hasElement = hasElement || child.type() == pugi::node_element;
        for (pugi::xml_node child = node.first_child(); child;) {
            // Taken before the child may be removed, since a removed node can no longer lead to
            // its sibling.
            const pugi::xml_node next = child.next_sibling();
            if (child.type() == pugi::node_element)
                DropLayoutWhiteSpace(child);
            else if (hasElement && child.type() == pugi::node_pcdata
                && QByteArray(child.value()).trimmed().isEmpty())
                node.remove_child(child);
            child = next;
        }
    }
    // Works on an empty entry as well. The node is removed from `doc` first, because resetting the
    // handle alone would leave the copy there with nothing pointing to it.
    void Drop(Entry& entry)
    {
        if (entry.node)
            doc.remove_child(entry.node);
        entry = Entry();
    }
    // One lookup for the copies of all three files: two names are answered from their own members
    // and the others from the map. The pointer is good until the next read of the same file
    // replaces the entry.
    const Entry* Find(const QString& name) const
    {
        if (name == CSettingsFiles::kMatrixServersNode)
            return matrixNode.node ? &matrixNode : nullptr;
        if (name == CSettingsFiles::kConnectionInfoRoot)
            return connectionRoot.node ? &connectionRoot : nullptr;
        const auto it = sections.find(name);
        return it != sections.end() && it->second.node ? &it->second : nullptr;
    }
};

namespace {

// Gives a second handle to the same node, not a copy: what is appended through it lands in the
// element's own document.
pugi::xml_node Native(const IEnXMLDOMElement& element)
{
    return pugi::xml_node(element.Handle());
}

// Appends copies of the attributes and child nodes of `from` to `to`.
void CopyContent(pugi::xml_node to, const pugi::xml_node& from)
{
    // The name of `from` is not carried over, so `to` keeps its own. Attributes are appended
    // without looking for duplicates, which is why `to` should be a fresh element.
    for (const pugi::xml_attribute& a : from.attributes())
        to.append_copy(a);
    for (const pugi::xml_node& child : from.children())
        to.append_copy(child);
}

// Runs a reader and remembers a refusal.
void RunReader(const CSettingsFiles::SectionReader& reader, CXmlDocument& doc,
    const IEnXMLDOMElement& element, bool& refused, const QString& fileName)
{
    // With no reader, `refused` keeps the false that Keep gave it. A registered writer then
    // replaces the kept copy at the next save.
    if (!reader)
        return;
    refused = !reader(doc, element);
    if (refused) {
        Trace(QStringLiteral("%1: the \"%2\" section was not understood; it is kept as read")
                  .arg(fileName, element.TagName()));
    }
}

void TraceKeptRefused(const QString& fileName, const QString& section)
{
    Trace(QStringLiteral("%1: \"%2\" written back as read, its reader refused it")
              .arg(fileName, section));
}

} // namespace

// These are set up during program start, in no fixed order relative to statics of other source
// files, so the initialiser of such a static must not use them.
const QString CSettingsFiles::kSettingFileName = QStringLiteral("setting.xml");
const QString CSettingsFiles::kConnectionInfoFileName = QStringLiteral("ConnectionInfo.xml");
const QString CSettingsFiles::kMatrixSettingFileName = QStringLiteral("MatrixSetting.xml");
const QString CSettingsFiles::kSettingRoot = QStringLiteral("Vyra_Client_Setting");
const QString CSettingsFiles::kConnectionInfoRoot = QStringLiteral("DeviceConnectionMap");
const QString CSettingsFiles::kMatrixSettingRoot = QStringLiteral("Client_Matrix_Setting");
const QString CSettingsFiles::kMatrixServersNode = QStringLiteral("MatrixsNode");
const QString CSettingsFiles::kLegacyServersSection = QStringLiteral("Servers");
const QString CSettingsFiles::kUnreadableSuffix = QStringLiteral(".unreadable");

// The list sets the reading order as well as the writing order, and it is the set of names the
// registration methods accept. ReadSettingsRoot finds the place of the old server list by looking
// up "EMaps" here, so renaming that entry moves the place.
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
    , m_kept(std::make_unique<KeptSections>())
{
    // FilePath adds its own slash, so trailing ones are cut: "/data//" becomes "/data". A lone "/"
    // is left alone by the size check, as an empty folder name would mean something else.
    while (m_dataFolder.size() > 1 && m_dataFolder.endsWith(QLatin1Char('/')))
        m_dataFolder.chop(1);
}

// Defined here because the unique_ptr can delete KeptSections only where that type is complete;
// the header merely declares it.
CSettingsFiles::~CSettingsFiles() = default;

bool CSettingsFiles::HasKeptSection(const QString& section) const
{
    return m_kept->Find(section) != nullptr;
}

// False also covers a section that was absent from the file or had no reader, so it does not prove
// that a reader accepted anything.
bool CSettingsFiles::IsSectionRefused(const QString& section) const
{
    const KeptSections::Entry* entry = m_kept->Find(section);
    return entry && entry->refused;
}

void CSettingsFiles::NoteUnreadable(const QString& fileName)
{
    StoredFile::NoteUnreadable(FilePath(fileName));
}

// `write` is one of the Write...File methods, called on this object with the full path. The lambda
// refers to local variables and so is usable only during this call.
bool CSettingsFiles::WriteStored(const QString& fileName, QString* error,
    bool (CSettingsFiles::*write)(const QString&, QString*) const) const
{
    const QString path = FilePath(fileName);
    return StoredFile::Write(
        path, [&](QString* why) { return (this->*write)(path, why); }, error);
}

// The inner call needs its vyra:: prefix: this member has the same name and would otherwise hide
// the free function that takes a path.
int CSettingsFiles::RemoveStaleTemporaryFiles() const
{
    int removed = 0;
    // Layout.db is built aside under a temporary name on a first start.
    for (const QString& name : { kSettingFileName, kConnectionInfoFileName, kMatrixSettingFileName,
             QStringLiteral("LastProfileInfo.xml"), QStringLiteral("Layout.db") })
        removed += vyra::RemoveStaleTemporaryFiles(FilePath(name));
    return removed;
}

QString CSettingsFiles::FilePath(const QString& fileName) const
{
    return m_dataFolder + QLatin1Char('/') + fileName;
}

// An empty function removes the entry instead of being stored. A change takes effect at the next
// read; sections already read are not handed out again.
bool CSettingsFiles::SetReader(const QString& section, SectionReader reader)
{
    if (!SettingSections().contains(section) && section != kLegacyServersSection)
        return false;
    if (reader)
        m_readers[section] = std::move(reader);
    else
        m_readers.erase(section);
    return true;
}

// "Servers" is not accepted, since FillSettingsRoot looks up writers only by the names in
// SettingSections().
bool CSettingsFiles::SetSectionWriter(const QString& section, SectionWriter writer)
{
    if (!SettingSections().contains(section))
        return false;
    // Being in the map is what counts as having a writer: FillSettingsRoot calls what it finds
    // without testing it, and calling an empty std::function throws.
    if (writer)
        m_writers[section] = std::move(writer);
    else
        m_writers.erase(section);
    return true;
}

// ---- the shared frame

bool CSettingsFiles::ReadStored(const QString& fileName, TextReader fromText, FileReader fromFile)
{
    // The reading rule: the deciphered text when the file deciphers, else the file as plain
    // XML; no second fallback.
    const QString path = FilePath(fileName);
    bool read = false;
    if (QFileInfo(path).isFile()) {
        QString text;
        read = DecryptSettingsFile(path, text) ? (this->*fromText)(text) : (this->*fromFile)(path);
    }
    // Reached for a missing file as well as for one that did not parse, because `read` is false in
    // both cases.
    if (!read)
        NoteUnreadable(fileName);
    return read;
}

// Makes the same choice between deciphered and plain text as ReadStored, but is static: it keeps
// no copies, runs no readers and does not call NoteUnreadable.
bool CSettingsFiles::LoadSettingsDocument(const QString& path, CXmlDocument& doc)
{
    if (!QFileInfo(path).isFile())
        return false;
    QString text;
    const bool parsed = DecryptSettingsFile(path, text) ? doc.LoadXml(text) : doc.Load(path);
    return parsed && doc.DocumentElement();
}

QByteArray CSettingsFiles::BuildSettingsDocument(
    const QString& rootName, const SectionWriter& fill, QString* error)
{
    CXmlDocument doc;
    if (!doc.AppendDeclaration()) {
        if (error)
            *error = QStringLiteral("cannot create the XML declaration");
        return QByteArray();
    }
    IEnXMLDOMElement root = doc.AppendRootElement(rootName);
    if (!root) {
        if (error)
            *error = QStringLiteral("cannot create the root element");
        return QByteArray();
    }
    // An empty `fill` is allowed and gives a document with a bare root element.
    if (fill)
        fill(doc, root);
    return doc.SaveToBytes(true);
}

bool CSettingsFiles::SaveSettingsDocument(
    const QString& path, const QString& rootName, const SectionWriter& fill, QString* error)
{
    const QByteArray plain = BuildSettingsDocument(rootName, fill, error);
    // An empty result means the document could not be built, and it must not go on to the cipher:
    // zero bytes encipher without error into a 36-byte file (header only, no blocks), which would
    // replace the old settings with nothing.
    return !plain.isEmpty() && WriteEncipheredSettingsFile(path, plain, error);
}

// ---- setting.xml

void CSettingsFiles::ReadSettingsRoot(CXmlDocument& doc)
{
    // The root's own name does not matter. Sections are read in the order of the table, with
    // the old server list between the maps and the joystick. Every section found is kept, read
    // or not, so that a save can write back what nobody took.
    for (auto& [name, entry] : m_kept->sections)
        m_kept->Drop(entry);
    // The entries are dropped one by one first, since clearing the map alone would leave their
    // nodes in the shared document. Starting from nothing also keeps a section of an earlier read
    // from returning when the new file lacks it.
    m_kept->sections.clear();

    const IEnXMLDOMElement root = doc.DocumentElement();
    QStringList order = SettingSections();
    // "EMaps" has index 2, so "Servers" goes in at 3 and "JoystickSettings" moves to 4. `order` is
    // a copy; the shared list stays at ten names.
    order.insert(order.indexOf(QStringLiteral("EMaps")) + 1, kLegacyServersSection);
    for (const QString& name : order) {
        // The file's existence alone decides. A skipped "Servers" is not kept either, so the next
        // save of setting.xml leaves it out.
        if (name == kLegacyServersSection && QFileInfo::exists(FilePath(kMatrixSettingFileName)))
            continue;
        const IEnXMLDOMElement section = root.SelectSingleElement(name);
        if (!section)
            continue;
        KeptSections::Entry& entry = m_kept->sections[name];
        // Copied before the reader runs, so the copy shows the section as it was in the file even
        // if the reader changes the document it is given.
        m_kept->Keep(entry, section);
        const auto reader = m_readers.find(name);
        if (reader != m_readers.end())
            RunReader(reader->second, doc, section, entry.refused, kSettingFileName);
    }
}

bool CSettingsFiles::ReadSettings()
{
    return ReadStored(kSettingFileName, &CSettingsFiles::ReadSettingsFromText,
        &CSettingsFiles::ReadSettingsFromFile);
}

bool CSettingsFiles::ReadSettingsFromText(const QString& text)
{
    CXmlDocument doc;
    // Tested before ReadSettingsRoot, which discards the earlier copies: text that does not parse
    // or has no root leaves them in place and calls no reader.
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

void CSettingsFiles::FillSettingsRoot(CXmlDocument& doc, IEnXMLDOMElement& root) const
{
    for (const QString& name : SettingSections()) {
        const auto writer = m_writers.find(name);
        const bool hasWriter = writer != m_writers.end();
        const KeptSections::Entry* kept = m_kept->Find(name);
        // A kept copy wins over a registered writer only after a refusal. The writer's owner never
        // took that data in, so its output would overwrite settings it does not know.
        if (kept && (!hasWriter || kept->refused)) {
            if (hasWriter)
                TraceKeptRefused(kSettingFileName, name);
            Native(root).append_copy(kept->node);
            continue;
        }
        IEnXMLDOMElement section = root.AppendChildElement(doc, name);
        if (section && hasWriter)
            writer->second(doc, section);
        // The old server list stays where it was read until MatrixSetting.xml holds its servers:
        // dropped before, a program ended without its close would lose them.
        const KeptSections::Entry* legacy = nullptr;
        if (name == QLatin1String("EMaps") && (legacy = m_kept->Find(kLegacyServersSection))
            && !QFileInfo::exists(FilePath(kMatrixSettingFileName)))
            Native(root).append_copy(legacy->node);
    }
}

// Runs the same fill as a real save, so it calls the registered writers and traces refused
// sections too. An empty result means the document could not be built.
QByteArray CSettingsFiles::SettingsXml() const
{
    return BuildSettingsDocument(kSettingRoot,
        [this](CXmlDocument& doc, IEnXMLDOMElement& root) { FillSettingsRoot(doc, root); });
}

// Writes straight to `path`, without the StoredFile handling that WriteSettings adds for the file
// in the data folder.
bool CSettingsFiles::WriteSettingsFile(const QString& path, QString* error) const
{
    return SaveSettingsDocument(
        path, kSettingRoot,
        [this](CXmlDocument& doc, IEnXMLDOMElement& root) { FillSettingsRoot(doc, root); }, error);
}

bool CSettingsFiles::WriteSettings(QString* error) const
{
    return WriteStored(kSettingFileName, error, &CSettingsFiles::WriteSettingsFile);
}

// ---- ConnectionInfo.xml

void CSettingsFiles::ReadConnectionRoot(CXmlDocument& doc)
{
    // Not null here, as both callers have checked it. The root's name is not compared with
    // kConnectionInfoRoot, so a file with another root name is read as well.
    const IEnXMLDOMElement root = doc.DocumentElement();
    m_kept->Keep(m_kept->connectionRoot, root);
    RunReader(
        m_connectionReader, doc, root, m_kept->connectionRoot.refused, kConnectionInfoFileName);
}

bool CSettingsFiles::ReadConnectionInfo()
{
    return ReadStored(kConnectionInfoFileName, &CSettingsFiles::ReadConnectionInfoFromText,
        &CSettingsFiles::ReadConnectionInfoFromFile);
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
            const KeptSections::Entry* kept = m_kept->Find(kConnectionInfoRoot);
            if (kept && (!m_connectionWriter || kept->refused)) {
                if (m_connectionWriter)
                    TraceKeptRefused(kConnectionInfoFileName, kConnectionInfoRoot);
                // BuildSettingsDocument has already made the root, so only attributes and children
                // are copied. Appending the kept node itself would nest one "DeviceConnectionMap"
                // inside another.
                CopyContent(Native(root), kept->node);
            } else if (m_connectionWriter) {
                m_connectionWriter(doc, root);
            }
        },
        error);
}

bool CSettingsFiles::WriteConnectionInfo(QString* error) const
{
    return WriteStored(kConnectionInfoFileName, error, &CSettingsFiles::WriteConnectionInfoFile);
}

// ---- MatrixSetting.xml

void CSettingsFiles::ReadMatrixRoot(CXmlDocument& doc)
{
    // Keep would drop the old copy too, but it is not reached when the file has no such node.
    // Without this line the copy of an earlier read would survive and be written back.
    m_kept->Drop(m_kept->matrixNode);
    const IEnXMLDOMElement node = doc.DocumentElement().SelectSingleElement(kMatrixServersNode);
    if (!node)
        return;
    m_kept->Keep(m_kept->matrixNode, node);
    RunReader(m_matrixReader, doc, node, m_kept->matrixNode.refused, kMatrixSettingFileName);
}

bool CSettingsFiles::ReadMatrixSettings()
{
    return ReadStored(kMatrixSettingFileName, &CSettingsFiles::ReadMatrixSettingFromText,
        &CSettingsFiles::ReadMatrixSettingFromFile);
}

bool CSettingsFiles::ReadMatrixSettingFromText(const QString& text)
{
    CXmlDocument doc;
    if (!doc.LoadXml(text) || !doc.DocumentElement())
        return false;
    // The result is true even when the root holds no "MatrixsNode": it says that a document was
    // read, not that the reader was called.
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
            const KeptSections::Entry* kept = m_kept->Find(kMatrixServersNode);
            if (kept && (!m_matrixWriter || kept->refused)) {
                if (m_matrixWriter)
                    TraceKeptRefused(kMatrixSettingFileName, kMatrixServersNode);
                // Here the kept node is a child of the root, so it is appended whole, unlike the
                // root of ConnectionInfo.xml. The return keeps a second "MatrixsNode" from being
                // added below.
                Native(root).append_copy(kept->node);
                return;
            }
            // Appended even when there are no servers to put in it.
            IEnXMLDOMElement node = root.AppendChildElement(doc, kMatrixServersNode);
            if (!node)
                return;
            // With a writer, the kept "Servers" copy is not used: old servers get into this file
            // only if their owner took them in through its "Servers" reader.
            if (m_matrixWriter) {
                m_matrixWriter(doc, node);
            } else if (const KeptSections::Entry* legacy = m_kept->Find(kLegacyServersSection)) {
                // Servers of an old setting.xml move here, as their owner would write them.
                for (const pugi::xml_node& child : legacy->node.children())
                    Native(node).append_copy(child);
            }
        },
        error);
}

// Once this has created the file, "Servers" is neither read from setting.xml nor written to it.
// Saving this file before setting.xml therefore completes the move in one round; in the other
// order the old list can remain until the following save.
bool CSettingsFiles::WriteMatrixSettings(QString* error) const
{
    return WriteStored(kMatrixSettingFileName, error, &CSettingsFiles::WriteMatrixSettingFile);
}

} // namespace vyra
