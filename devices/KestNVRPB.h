#pragma once

#include "devices/NVSInfo.h"
#include "devices/PlaybackState.h"

#include "sdk/vyrasite/VyraCallback.h"

#include <QStringList>

#include <cstdint>

// Playback of the second NVR family (engine site type 28, the record's port).
class CKestNVRPB : public CNVSInfo, public CSNVRCallback {
public:
    explicit CKestNVRPB(CDevice* parent);
    // Stops the keep-alive and releases a connection still open.
    ~CKestNVRPB() override;

    bool ConnectVia(CDevice*) override { return false; }
    bool Connect(int id) override;
    // Both release the connection after stopping and joining the keep-alive thread.
    bool DisconnectFor(CDevice* task) override;
    bool Disconnect(bool wait) override;
    bool Play() override;
    bool StopChannel(CDevice*) override { return Stop(); }
    bool Stop() override;
    bool SetReceiveChannels() override { return Pause(QStringLiteral("0")); }

    bool KeepAlive(const QString&) override;
    bool LoadXml(vyra::IEnXMLDOMElement, int, int) override { return false; }
    bool ParseChannelList(const QString&, int) override { return false; }
    bool StopChannelByID(const QString&) override { return false; }
    bool ResetChannels() override { return true; }

    // Playback operations (caller's thread); false when not connected unless said otherwise.
    bool SetTimeStamp(const QString& slot, const QString& name, const QString& mac,
        const QString& recordType, int64_t start, int64_t end, const QString& siteId);
    bool Open();
    bool Pause(const QString& channel);
    bool Resume(const QString& channel);
    bool PlayChannel(const QString& channel);
    bool Seek(const QString& channel, int time);
    bool StepFrame(const QString& channel);
    // These two call the engine without looking at the connection id.
    bool GetExportRecordFile(char** out, int* size, int kind);
    void SetTimeZone(int bias);
    QStringList GetPlayList() const;
    // The connection's GUID text (empty before the first connect).
    QString GetGUID() const;
    // Where this driver's play state goes (the process-wide record unless told otherwise).
    CPlayStateRecord& PlayStateRecord() { return m_playState; }

    void OnEvent(const char*) override { }
    void OnCameraConnectionChanged(const char*) override { }
    void OnSystemInfo(const char*) override { }
    void OnDiskInfo(const char*) override { }
    void OnDiagnose(const char*) override { }

private:
    void Release();

    mutable std::mutex m_playListLock;
    QStringList m_playList;
    QString m_guid;
    CPlayStateRecord m_playState;
};
