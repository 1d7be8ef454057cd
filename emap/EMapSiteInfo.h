#pragma once

#include <QString>

namespace vyra {

// One camera placed on a map: its device key, where it stands and the identity that finds it
// again when its key changes. On a picture map X and Y are picture pixels; on a geographic map
// they are longitude and latitude and Rotate stays 0. Plain data, no lock.
class CEMapSiteInfo {
public:
    CEMapSiteInfo() = default;

    const QString& GetID() const { return m_id; }
    void SetPlacement(const QString& id, double x, double y, int rotate)
    {
        m_id = id;
        m_x = x;
        m_y = y;
        m_rotate = rotate;
    }
    void SetCamera(const QString& siteIP, const QString& mac, int cameraIndex)
    {
        m_siteIP = siteIP;
        m_mac = mac;
        m_cameraIndex = cameraIndex;
    }
    void SetIdentity(const QString& id, const QString& siteIP, const QString& mac, int cameraIndex)
    {
        m_id = id;
        SetCamera(siteIP, mac, cameraIndex);
    }
    void GetCamera(QString& siteIP, QString& mac, int& cameraIndex) const
    {
        siteIP = m_siteIP;
        mac = m_mac;
        cameraIndex = m_cameraIndex;
    }
    void GetPosition(double& x, double& y, int& rotate) const
    {
        x = m_x;
        y = m_y;
        rotate = m_rotate;
    }
    int GetIPCamStyle() const { return m_ipCamStyle; }
    void SetIPCamStyle(int style) { m_ipCamStyle = style; }
    void SetRotate(int rotate) { m_rotate = rotate; }
    const QString& GetMAC() const { return m_mac; }
    const QString& GetSiteIP() const { return m_siteIP; }
    int GetCameraIndex() const { return m_cameraIndex; }

private:
    QString m_id;
    double m_x = 0;
    double m_y = 0;
    int m_rotate = 0;
    int m_ipCamStyle = 1;
    QString m_siteIP;
    // Never read before the caller sets the identity; 0 keeps it defined.
    int m_cameraIndex = 0;
    QString m_mac;
};

} // namespace vyra
