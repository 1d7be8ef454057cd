#pragma once

#include "emap/EMapSiteInfo.h"

#include <QString>

#include <optional>
#include <vector>

namespace vyra {

// The cameras placed on one map, in list order: the one site list of picture maps and
// geographic maps. "First" means the first site in list order with the ID; out values are
// written only when the result is true. Plain data, UI thread.
class CEMapSiteList {
public:
    // Every site with the ID takes the position (its camera identity stays; its style too unless
    // one is given); a new ID is appended, with the style given or 1.
    void Place(const QString& id, double x, double y, int rotate, std::optional<int> style);
    void RemoveFirst(const QString& id);
    void RemoveAll(const QString& id);
    // Erases every site whose ID contains the text (case-sensitive), consecutive ones too.
    // Every site of the device or of one of its channels.
    void RemoveOfDevice(const QString& deviceId);

    int Count() const { return int(m_sites.size()); }
    bool IdAt(int index, QString& id) const;
    bool Has(const QString& id) const { return First(id) != nullptr; }
    bool HasSiteIP(const QString& siteIP) const;
    bool HasCamera(const QString& siteIP, int cameraIndex) const;
    bool SetCamera(const QString& id, const QString& siteIP, const QString& mac, int cameraIndex);
    bool GetCamera(const QString& id, QString& siteIP, QString& mac, int& cameraIndex) const;
    // Every site with the old ID takes the new ID and identity; positions stay.
    void UpdateIdentity(const QString& oldID, const QString& newID, const QString& siteIP,
        const QString& mac, int cameraIndex);

    CEMapSiteInfo* First(const QString& id);
    const CEMapSiteInfo* First(const QString& id) const;
    std::vector<CEMapSiteInfo>::const_iterator begin() const { return m_sites.begin(); }
    std::vector<CEMapSiteInfo>::const_iterator end() const { return m_sites.end(); }

private:
    std::vector<CEMapSiteInfo> m_sites;
};

} // namespace vyra
