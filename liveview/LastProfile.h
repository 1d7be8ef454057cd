#pragma once

// "LastProfileInfo.xml": which layout the live view showed last and which device was in which
// cell with which display settings. The document writes it after every change of the live view
// and reads it once at start-up.

#include <QByteArray>
#include <QString>

#include <functional>

class CViewerManager;
namespace vyra {
class IEnXMLDOMElement;
}

struct LastLayoutInfo {
    bool present = false; // the file had a "LastLayout" element
    int mode = 0; // 1..9 for an n x n grid, 0 for a user-defined layout
    QString id; // the user-defined layout's key when mode is 0
};

// Told each "Viewer"'s device key and stored volume; false when no device has the key any more:
// that tile is not restored.
using VolumeOfDevice = std::function<bool(const QString& deviceId, int volume)>;

// The file's XML: root "ClientLayoutMode" with "LastLayout" and "LiveviewInfo". With fromStore
// the tiles stored under "Liveview" are written in their stored form (and no "LiveviewInfo" when
// nothing is stored); otherwise the current tiles in the current form.
QByteArray BuildLastProfileXml(int mode, const QString& customLayoutKey,
    const CViewerManager& viewers, bool fromStore = false);
// Writes the file enciphered (atomically), by the rule of every stored file (StoredFile): a
// profile the start could not read is kept aside first, a failed write is told to the operator
// once per run. False when it could not be written; the old file then stays as it was.
bool WriteLastProfileFile(const QString& path, int mode, const QString& customLayoutKey,
    const CViewerManager& viewers, bool fromStore = false);

// Reads the file, enciphered or plain, adding a tile per "Viewer". False when there is no file
// or it neither deciphers nor parses; nothing is restored then, and a file that is there is
// noted as unreadable (kept aside before the next write).
bool ReadLastProfileFile(const QString& path, CViewerManager& viewers, LastLayoutInfo& layout,
    const VolumeOfDevice& volumeOfDevice = {});
void ParseLastProfile(const vyra::IEnXMLDOMElement& root, CViewerManager& viewers,
    LastLayoutInfo& layout, const VolumeOfDevice& volumeOfDevice = {});
