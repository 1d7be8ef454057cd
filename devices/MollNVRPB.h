#pragma once

#include "devices/NVSInfo.h"
#include "devices/PlaybackState.h"

#include "sdk/vyrasite/VyraCallback.h"

#include <QStringList>

#include <cstdint>

// Playback of the maker's NVRs (engine site type 20, port 1095). Created, connected, fed with
// SetTimeStamp and played once, then stopped, disconnected and deleted by its owner.
class CMollNVRPB : public CNVSInfo, public CPNVRCallback {
public:
    explicit CMollNVRPB(CDevice* parent);
    // Stops the keep-alive and releases a connection still open.
    ~CMollNVRPB() override;

    bool ConnectVia(CDevice*) override { return false; }
    bool Connect(int id) override;
    bool DisconnectFor(CDevice*) override { return Disconnect(true); }
    // Releases the connection; also stops and joins the keep-alive thread.
    bool Disconnect(bool wait) override;
    // Opens the play list and adds one channel object per playback channel.
    bool Play() override;
    bool StopChannel(CDevice*) override { return Stop(); }
    bool Stop() override;
    bool SetReceiveChannels() override { return false; }

    bool KeepAlive(const QString& unused) override;
    bool LoadXml(vyra::IEnXMLDOMElement, int, int) override { return false; }
    bool ParseChannelList(const QString&, int) override { return false; }
    bool StopChannelByID(const QString&) override { return false; }
    bool ResetChannels() override { return true; }

    // Playback operations (caller's thread); false when not connected unless said otherwise.
    bool SetTimeStamp(const QString& slot, const QString& name, const QString& mac,
        const QString& recordType, int64_t start, int64_t end);
    bool ChangePlayRate(const QString& channel, int rate);
    bool Pause(const QString& channel);
    bool PlayChannel(const QString& channel);
    bool Seek(const QString& channel, int time);
    void SelectAudioChannel(int, const QString&, int);
    // These three call the engine without looking at the connection id.
    bool GetRecordFile(char** out, int* size);
    int64_t GetCurrentTime(unsigned channel);
    bool GetPlayPeriod(const char* channel, int* out);
    void ClearPlayList();
    QStringList GetPlayList() const;
    // Where this driver's play state goes (the process-wide record unless told otherwise).
    CPlayStateRecord& PlayStateRecord() { return m_playState; }

    // The bodies the second family shares (on the given connection).
    static bool ChangePlayRateOn(
        int connectionId, const QString& channel, int rate, CPlayStateRecord& record);
    static bool GetRecordFileOn(int connectionId, char** out, int* size);
    static int64_t GetCurrentTimeOn(int connectionId, unsigned channel);
    static bool GetPlayPeriodOn(int connectionId, const char* channel, int* out);
    // Opens the play list on the engine and adds one channel per playback channel. fail
    // receives 1 (no connection), 2 (Play refused) or 3 (no channels) on failure.
    static bool OpenPlayList(
        CNVSInfo* nvr, const QStringList& playList, bool addChannels, int* fail = nullptr);

    void OnEvent(const char*) override { }
    void OnCameraConnectionChanged(const char*) override { }
    void OnSystemInfo(const char*) override { }
    void OnDiskInfo(const char*) override { }
    void OnDiagnose(const char*) override { }
    void OnNVSDisconnected() override { }

private:
    mutable std::mutex m_playListLock;
    QStringList m_playList;
    CPlayStateRecord m_playState;
};
