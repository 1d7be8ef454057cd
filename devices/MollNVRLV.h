#pragma once

#include "devices/NVSInfo.h"

#include "sdk/vyrasite/VyraCallback.h"

// Live view of the maker's NVRs (engine site type 18, port 1095).
class CMollNVRLV : public CNVSInfo, public CPNVRCallback {
public:
    explicit CMollNVRLV(CDevice* parent);
    ~CMollNVRLV() override;

    bool ConnectVia(CDevice* task) override;
    // Opens the NVR's own connection (the argument is not used), builds the channels from the
    // site description and starts the keep-alive. Blocks for as long as the engine connects.
    bool Connect(int id) override;
    bool DisconnectFor(CDevice* task) override;
    bool Disconnect(bool wait) override;
    bool Play() override { return false; }
    bool StopChannel(CDevice* task) override;
    bool Stop() override { return false; }
    bool SetReceiveChannels() override;

    bool KeepAlive(const QString& unused) override;
    bool LoadXml(vyra::IEnXMLDOMElement nvs, int flag, int connectionId) override;
    bool ParseChannelList(const QString& siteText, int connectionId) override;
    bool StopChannelByID(const QString& key) override;
    bool ResetChannels() override;

    // Engine callbacks (engine threads).
    void OnEvent(const char* text) override { CNVSInfo::OnEvent(text); }
    void OnCameraConnectionChanged(const char* text) override
    {
        CNVSInfo::OnCameraConnectionChanged(text);
    }
    void OnSystemInfo(const char*) override { }
    void OnDiskInfo(const char*) override { }
    void OnDiagnose(const char*) override { }
    void OnNVSDisconnected() override { CNVSInfo::OnNVSDisconnected(); }

private:
    void Release(bool wait);
};
