#pragma once

#include "emap/EMapSiteList.h"

#include <QString>

namespace vyra {

// One geographic map: its centre and zoom as the page shows it, and the cameras placed on it by
// longitude (X) and latitude (Y). Owned by the map store. Plain data, UI thread.
class CGoogleMapInfo {
public:
    static constexpr int kDefaultZoom = 16;
    static constexpr double kDefaultLongitude = 121.00925;
    static constexpr double kDefaultLatitude = 24.87212;

    // A new map gets a new UUID text as its ID.
    CGoogleMapInfo();

    void GetID(QString& id) const { id = m_id; }
    const QString& GetID() const { return m_id; }
    void SetID(const QString& id) { m_id = id; }
    void GetName(QString& name) const { name = m_name; }
    const QString& GetName() const { return m_name; }
    void SetName(const QString& name) { m_name = name; }
    void GetZoom(int& zoom) const { zoom = m_zoom; }
    int GetZoom() const { return m_zoom; }
    void SetZoom(int zoom) { m_zoom = zoom; }
    void GetLongitude(double& value) const { value = m_longitude; }
    double GetLongitude() const { return m_longitude; }
    void SetLongitude(double value) { m_longitude = value; }
    void GetLatitude(double& value) const { value = m_latitude; }
    double GetLatitude() const { return m_latitude; }
    void SetLatitude(double value) { m_latitude = value; }

    // Every site with the ID moves there (Rotate 0, style and identity kept); a new ID is
    // appended with style 1.
    void AddSite(const QString& id, double longitude, double latitude);
    // Erases every site with the ID.
    void RemoveSite(const QString& id) { m_sites.RemoveAll(id); }
    // Erases every site whose ID contains the text (case-sensitive).
    void RemoveSitesOfDevice(const QString& deviceId) { m_sites.RemoveOfDevice(deviceId); }
    int GetSiteCount() const { return m_sites.Count(); }
    bool GetSiteID(int index, QString& id) const { return m_sites.IdAt(index, id); }
    bool HasSite(const QString& id) const { return m_sites.Has(id); }
    bool HasCamera(const QString& siteIP, int cameraIndex) const
    {
        return m_sites.HasCamera(siteIP, cameraIndex);
    }
    // The first site with the ID; false (outs untouched) when none.
    bool SetSiteCamera(
        const QString& id, const QString& siteIP, const QString& mac, int cameraIndex)
    {
        return m_sites.SetCamera(id, siteIP, mac, cameraIndex);
    }
    bool GetSiteCamera(const QString& id, QString& siteIP, QString& mac, int& cameraIndex) const
    {
        return m_sites.GetCamera(id, siteIP, mac, cameraIndex);
    }
    // Every site with the old ID takes the new ID and camera identity; positions stay.
    void UpdateSiteIdentity(const QString& oldID, const QString& newID, const QString& siteIP,
        const QString& mac, int cameraIndex)
    {
        m_sites.UpdateIdentity(oldID, newID, siteIP, mac, cameraIndex);
    }
    const CEMapSiteList& Sites() const { return m_sites; }
    bool SetSitePosition(const QString& id, double longitude, double latitude);
    bool GetSitePosition(const QString& id, double& longitude, double& latitude, int& rotate) const;

private:
    QString m_id;
    QString m_name;
    int m_zoom = kDefaultZoom;
    double m_longitude = kDefaultLongitude;
    double m_latitude = kDefaultLatitude;
    CEMapSiteList m_sites;
};

} // namespace vyra
