#pragma once

#include "xml/EnXMLDOMElement.h"

#include <QString>

namespace vyra {

class CXmlDocument;

// The values the "BasicSettings" section of setting.xml stores (held at run time by the main
// window's basic-settings object). The password is kept as typed in memory only; the file holds
// its saved-password form.
struct BasicSettingValues {
    int bmpFormat = 1;
    int jpgFormat = 0;
    int pngFormat = 0;
    QString snapshotPath;
    QString account;
    QString password;
    // The "Password" text as read when it held no password (garbled, or written by another
    // key): written back as it stands until a password is set, so a save never empties it.
    QString undecodedPassword;
};

// Reader and writer of "BasicSettings":
//
//   <BasicSettings>
//     <SnapshotFormat Bmp="1" Jpg="0" Png="0"/>
//     <SnapshotPath Path="..."/>
//     <LoginInfo Account="..." Password="640 hexadecimal characters"/>
//   </BasicSettings>
//
// and the start-up readers of the saved login, which need no document or window.
// User-interface thread (the start-up readers: any thread, they touch only their arguments).
class CBasicSettingsSection {
public:
    static const QString kSectionName; // "BasicSettings"

    // Fills the "BasicSettings" element with its three children.
    static void Write(
        CXmlDocument& doc, IEnXMLDOMElement& section, const BasicSettingValues& values);

    // Reads the children by name (others skipped). A format flag's text sets 0 when empty, else
    // its decimal value; an absent attribute leaves the value as it was. The password is
    // deciphered from its saved form; a form that does not decipher is kept as read.
    static void Read(const IEnXMLDOMElement& section, BasicSettingValues& values);

    // Only the "LoginInfo" children of a "BasicSettings" element: account and deciphered
    // password (an absent attribute leaves its text as it was).
    static void ReadLoginInfo(const IEnXMLDOMElement& section, QString& account, QString& password);

    // The start-up readers: from a deciphered text, from a plain file, and by the settings
    // files' rule from the path of setting.xml (missing file: nothing; deciphered when it
    // deciphers, else plain). Without "BasicSettings" or "LoginInfo" both texts stay as given.
    static void ReadSavedLoginFromText(const QString& text, QString& account, QString& password);
    static void ReadSavedLoginFromFile(const QString& path, QString& account, QString& password);
    static void ReadSavedLogin(const QString& settingFilePath, QString& account, QString& password);

    // A format flag from its attribute text: 0 for an empty text, else the decimal value.
    static int FlagFromText(const QString& text);
};

} // namespace vyra
