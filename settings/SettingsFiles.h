#pragma once

#include "xml/EnXMLDOMElement.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <type_traits>
#include <utility>

namespace vyra {

class CXmlDocument;

// The frames of the document's settings files in the data folder:
//
//   "setting.xml"         root "Vyra_Client_Setting", ten sections in a fixed order
//   "ConnectionInfo.xml"  root "DeviceConnectionMap"
//   "MatrixSetting.xml"   root "Client_Matrix_Setting" holding "MatrixsNode"
//
// The subsystems that own a section register its reader and writer here; this class decides the
// file names, roots, section order, the reading rule (decipher, else plain XML) and the writing
// (built in memory, enciphered in memory, written atomically: the plain text never reaches the
// disk).
//
// A save never drops what it did not understand: the frame keeps a copy of every section it
// read (attributes, children, text and CDATA, in order; XML comments are not kept). At the next
// write a section with a writer is written by it; a section with none, or whose reader refused
// it, is written back exactly as read; only a section the file never had and nobody writes is
// written as an empty element. The same holds for the root of ConnectionInfo.xml and for
// "MatrixsNode" of MatrixSetting.xml. The old "Servers" section of setting.xml is never written
// back; while nobody writes the servers, the servers read from it go to "MatrixsNode" instead.
//
// User-interface thread only.
class CSettingsFiles {
public:
    // The reader gets the section element as found in the file and answers whether it took
    // it; false keeps the section as read at the next write (a trace line says so). Readers
    // that cannot refuse may return nothing (void): they count as having taken it.
    using SectionReader = std::function<bool(CXmlDocument& doc, const IEnXMLDOMElement& section)>;
    // The writer fills the section element the frame has appended (attributes and children).
    using SectionWriter = std::function<void(CXmlDocument& doc, IEnXMLDOMElement& section)>;

    static const QString kSettingFileName; // "setting.xml"
    static const QString kConnectionInfoFileName; // "ConnectionInfo.xml"
    static const QString kMatrixSettingFileName; // "MatrixSetting.xml"
    static const QString kSettingRoot; // "Vyra_Client_Setting"
    static const QString kConnectionInfoRoot; // "DeviceConnectionMap"
    static const QString kMatrixSettingRoot; // "Client_Matrix_Setting"
    static const QString kMatrixServersNode; // "MatrixsNode"
    static const QString kLegacyServersSection; // "Servers": read only, never written
    // The rule of every stored file (StoredFile): a file that is there but cannot be read is
    // copied to "<name>.unreadable" before its first replacement, and a write that fails is
    // told to the operator once per run.
    static const QString kUnreadableSuffix;

    // The sections of setting.xml in the order they are written: "Devices", "GoogleMaps",
    // "EMaps", "JoystickSettings", "BasicSettings", "HotKeySettings", "SeqManagerSetting",
    // "DockPanelSetting", "AdvEvent_Current", "AdvEvent_History".
    static const QStringList& SettingSections();

    // `dataFolder`: the folder holding the files (the document's data folder).
    explicit CSettingsFiles(QString dataFolder);
    ~CSettingsFiles();
    CSettingsFiles(const CSettingsFiles&) = delete;
    CSettingsFiles& operator=(const CSettingsFiles&) = delete;

    QString DataFolder() const { return m_dataFolder; }
    QString FilePath(const QString& fileName) const;

    // Registers (or replaces, or with an empty function removes) the reader / writer of one
    // section of setting.xml. Only the names of SettingSections() are accepted, and for a reader
    // also "Servers" (the old place of the video-wall servers, read only while
    // MatrixSetting.xml does not exist). False for any other name.
    template <typename F> bool SetSectionReader(const QString& section, F&& reader)
    {
        return SetReader(section, MakeReader(std::forward<F>(reader)));
    }
    bool SetSectionWriter(const QString& section, SectionWriter writer);

    // ConnectionInfo.xml: the reader gets the root element, the writer fills the root.
    template <typename F> void SetConnectionMapReader(F&& reader)
    {
        m_connectionReader = MakeReader(std::forward<F>(reader));
    }
    void SetConnectionMapWriter(SectionWriter writer) { m_connectionWriter = std::move(writer); }
    // MatrixSetting.xml: the reader gets the root's "MatrixsNode" (not called when there is
    // none), the writer fills the "MatrixsNode" the frame appends to the root.
    template <typename F> void SetMatrixServersReader(F&& reader)
    {
        m_matrixReader = MakeReader(std::forward<F>(reader));
    }
    void SetMatrixServersWriter(SectionWriter writer) { m_matrixWriter = std::move(writer); }

    // A reader from a callable returning bool or nothing; empty for an empty function or null.
    template <typename F> static SectionReader MakeReader(F&& reader)
    {
        using Fn = std::decay_t<F>;
        if constexpr (std::is_same_v<Fn, std::nullptr_t>) {
            return SectionReader();
        } else {
            if constexpr (std::is_constructible_v<bool, const Fn&>) {
                if (!static_cast<bool>(reader))
                    return SectionReader();
            }
            using Result = std::invoke_result_t<Fn&, CXmlDocument&, const IEnXMLDOMElement&>;
            if constexpr (std::is_void_v<Result>) {
                return [f = Fn(std::forward<F>(reader))](
                           CXmlDocument& doc, const IEnXMLDOMElement& section) mutable {
                    f(doc, section);
                    return true;
                };
            } else {
                return SectionReader(std::forward<F>(reader));
            }
        }
    }

    // Whether the last read kept a copy of the section (of setting.xml, or "MatrixsNode" /
    // "DeviceConnectionMap" for the other two files), and whether its reader refused it.
    bool HasKeptSection(const QString& section) const;
    bool IsSectionRefused(const QString& section) const;

    // Removes what interrupted writes of the four files of the data folder (these three and
    // "LastProfileInfo.xml") left behind; nothing else is touched. Returns how many.
    int RemoveStaleTemporaryFiles() const;

    // Reading, by the rule of all settings files (missing file: nothing read; deciphered text
    // when the file deciphers, else the file as plain XML; neither: nothing read). True when a
    // document was read and handed to the registered readers.
    bool ReadSettings();
    bool ReadConnectionInfo();
    bool ReadMatrixSettings();

    // The same, from a deciphered text or a plain file.
    bool ReadSettingsFromText(const QString& text);
    bool ReadSettingsFromFile(const QString& path);
    bool ReadConnectionInfoFromText(const QString& text);
    bool ReadConnectionInfoFromFile(const QString& path);
    bool ReadMatrixSettingFromText(const QString& text);
    bool ReadMatrixSettingFromFile(const QString& path);

    // Writing: the whole file rebuilt from the registered writers, enciphered, replaced
    // atomically. False (the old file untouched) when it could not be written.
    bool WriteSettings(QString* error = nullptr) const;
    bool WriteConnectionInfo(QString* error = nullptr) const;
    bool WriteMatrixSettings(QString* error = nullptr) const;
    bool WriteSettingsFile(const QString& path, QString* error = nullptr) const;
    bool WriteConnectionInfoFile(const QString& path, QString* error = nullptr) const;
    bool WriteMatrixSettingFile(const QString& path, QString* error = nullptr) const;

    // The frame shared by every enciphered XML file (also the live-view profile file):
    // loads `path` by the reading rule into `doc`. False when the file is missing or neither
    // deciphers to well-formed XML nor is well-formed XML itself, or has no root element.
    static bool LoadSettingsDocument(const QString& path, CXmlDocument& doc);
    // Builds <?xml version="1.0"?> and the root element `rootName`, lets `fill` fill the root,
    // then enciphers and writes the file atomically.
    static bool SaveSettingsDocument(const QString& path, const QString& rootName,
        const SectionWriter& fill, QString* error = nullptr);
    // The plain text of such a document; empty when it could not be built.
    static QByteArray BuildSettingsDocument(
        const QString& rootName, const SectionWriter& fill, QString* error = nullptr);
    // The plain text of setting.xml as the next write would write it.
    QByteArray SettingsXml() const;

private:
    struct KeptSections;

    using TextReader = bool (CSettingsFiles::*)(const QString&);
    using FileReader = bool (CSettingsFiles::*)(const QString&);

    bool SetReader(const QString& section, SectionReader reader);
    bool ReadStored(const QString& fileName, TextReader fromText, FileReader fromFile);
    void NoteUnreadable(const QString& fileName);
    void FillSettingsRoot(CXmlDocument& doc, IEnXMLDOMElement& root) const;
    bool WriteStored(const QString& fileName, QString* error,
        bool (CSettingsFiles::*write)(const QString&, QString*) const) const;
    void ReadSettingsRoot(CXmlDocument& doc);
    void ReadConnectionRoot(CXmlDocument& doc);
    void ReadMatrixRoot(CXmlDocument& doc);

    QString m_dataFolder;
    std::map<QString, SectionReader> m_readers;
    std::map<QString, SectionWriter> m_writers;
    SectionReader m_connectionReader;
    SectionWriter m_connectionWriter;
    SectionReader m_matrixReader;
    SectionWriter m_matrixWriter;
    std::unique_ptr<KeptSections> m_kept;
};

} // namespace vyra
