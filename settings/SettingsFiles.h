#pragma once

#include "xml/EnXMLDOMElement.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <map>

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
// disk). Sections nobody registered are skipped when reading and written as empty elements.
//
// User-interface thread only.
class CSettingsFiles {
public:
    // The reader gets the section element as found in the file.
    using SectionReader = std::function<void(CXmlDocument& doc, const IEnXMLDOMElement& section)>;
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

    // The sections of setting.xml in the order they are written: "Devices", "GoogleMaps",
    // "EMaps", "JoystickSettings", "BasicSettings", "HotKeySettings", "SeqManagerSetting",
    // "DockPanelSetting", "AdvEvent_Current", "AdvEvent_History".
    static const QStringList& SettingSections();

    // `dataFolder`: the folder holding the files (the document's data folder).
    explicit CSettingsFiles(QString dataFolder);

    QString DataFolder() const { return m_dataFolder; }
    QString FilePath(const QString& fileName) const;

    // Registers (or replaces, or with an empty function removes) the reader / writer of one
    // section of setting.xml. Only the names of SettingSections() are accepted, and for a reader
    // also "Servers" (the old place of the video-wall servers, read only while
    // MatrixSetting.xml does not exist). False for any other name.
    bool SetSectionReader(const QString& section, SectionReader reader);
    bool SetSectionWriter(const QString& section, SectionWriter writer);

    // ConnectionInfo.xml: the reader gets the root element, the writer fills the root.
    void SetConnectionMapReader(SectionReader reader) { m_connectionReader = std::move(reader); }
    void SetConnectionMapWriter(SectionWriter writer) { m_connectionWriter = std::move(writer); }
    // MatrixSetting.xml: the reader gets the root's "MatrixsNode" (not called when there is
    // none), the writer fills the "MatrixsNode" the frame appends to the root.
    void SetMatrixServersReader(SectionReader reader) { m_matrixReader = std::move(reader); }
    void SetMatrixServersWriter(SectionWriter writer) { m_matrixWriter = std::move(writer); }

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

private:
    void ReadSettingsRoot(CXmlDocument& doc) const;
    void ReadConnectionRoot(CXmlDocument& doc) const;
    void ReadMatrixRoot(CXmlDocument& doc) const;

    QString m_dataFolder;
    std::map<QString, SectionReader> m_readers;
    std::map<QString, SectionWriter> m_writers;
    SectionReader m_connectionReader;
    SectionWriter m_connectionWriter;
    SectionReader m_matrixReader;
    SectionWriter m_matrixWriter;
};

} // namespace vyra
