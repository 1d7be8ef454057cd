#pragma once

#include "devices/NVSInfo.h"

#include "sdk/vyrasite/VyraCallback.h"

// Live view of the second NVR family (engine site type 22, the record's port). Its site and
// state descriptions are "key=value" texts.
class CKestNVRLV : public CNVSInfo, public CSNVRCallback {
public:
    explicit CKestNVRLV(CDevice* parent);
    ~CKestNVRLV() override;

    bool ConnectVia(CDevice*) override { return Connect(-1); }
    // Opens the NVR's own connection, builds the channels, applies the connection states and
    // starts the keep-alive; true also when the NVR has no channel. Blocks while connecting.
    bool Connect(int id) override;
    bool DisconnectFor(CDevice* task) override;
    bool Disconnect(bool wait) override;
    bool Play() override { return false; }
    bool StopChannel(CDevice* task) override;
    bool Stop() override { return false; }
    bool SetReceiveChannels() override { return false; }

    bool KeepAlive(const QString&) override { return true; }
    bool LoadXml(vyra::IEnXMLDOMElement, int, int) override { return false; }
    bool ParseChannelList(const QString& siteText, int connectionId) override;
    bool StopChannelByID(const QString& key) override;
    bool ResetChannels() override;
    // Applies a connection-state text ("camera.cameraNN.streamstatus.*" lines).
    bool ApplyConnectState(const QString& text);

    // Engine callbacks (engine threads).
    void OnEvent(const char* text) override { CNVSInfo::OnEvent(text); }
    void OnCameraConnectionChanged(const char* text) override
    {
        CNVSInfo::OnCameraConnectionChanged(text);
    }
    void OnSystemInfo(const char* text) override;
    void OnDiskInfo(const char* text) override;
    void OnDiagnose(const char* text) override;

private:
    void Release(bool wait);
};
