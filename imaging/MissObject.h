#pragma once

#include "imaging/FileManager.h"
#include "imaging/MissRegionRect.h"
#include "imaging/MissingObject.h"

#include <QString>

#include <memory>
#include <vector>

// The missing-object detectors of the watched cameras, one per site and camera, and their
// settings file "Player_missobjsetting.xml" in the user's documents folder.
class CMissObject {
public:
    using Group = std::vector<std::unique_ptr<NIQ_MEM2::CMissingObject>>;

    // folder: where the settings file lives; empty means the user's documents folder.
    explicit CMissObject(const QString& folder = QString());
    virtual ~CMissObject();
    CMissObject(const CMissObject&) = delete;
    CMissObject& operator=(const CMissObject&) = delete;

    static QString FileName() { return QStringLiteral("Player_missobjsetting.xml"); }
    QString FilePath() const;
    void SetFolder(const QString& folder) { m_folder = folder; }

    // Takes ownership; replaces (and deletes) a detector with the same site index and camera.
    bool AddSite(std::unique_ptr<NIQ_MEM2::CMissingObject> detector);
    int FindSite(int siteIndex, int camera) const;
    int FindSiteInGroup(int group, int siteIndex, int camera) const;
    bool IsSiteEnabled(int siteIndex, int camera) const;
    bool RemoveSite(int group, int siteIndex);
    void ClearGroup(int group);
    void ClearAll();

    bool Save() const;
    bool Load();
    // Load's reading of the file's text (also what the fuzz target drives).
    bool LoadText(const QString& text);

    int GroupCount() const { return static_cast<int>(m_groups.size()); }
    const Group* GetGroup(int group) const;
    NIQ_MEM2::CMissingObject* GetSite(int position) const;
    NIQ_MEM2::CMissingObject* Last() const { return m_last; }

private:
    QString m_folder;
    std::vector<Group> m_groups;
    NIQ_MEM2::CMissingObject* m_last = nullptr;
    std::vector<NIQ_MEM2::MissRegionRect> m_regions;
    CFileManager m_reader;
};
