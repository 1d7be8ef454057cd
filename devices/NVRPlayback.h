#pragma once

#include <QString>

#include <cstdint>

class CDevice;
class CDeviceManager;
class CKestNVRPB;
class CMollNVRPB;
class CSiteInfo;

// Forwards playback calls to the playback NVR of either family and answers for the family that
// cannot do a call. Does not own the NVR. Used on its caller's thread.
class CNVRPlayback {
public:
    CNVRPlayback() = default;

    // family 1 for an NVR whose device family is 4 (second family), else 0. An NVR object of
    // another class than the family's playback class is not bound (the calls then answer false).
    void SetNVR(int family, CDevice* nvr);
    int GetFamily() const { return m_nFamily; }

    bool SetTimeStamp(const QString& slot, const QString& name, const QString& mac,
        const QString& recordType, int64_t start, int64_t end, const QString& siteId);
    bool Open();
    void ClearPlayList();
    bool Play(const QString& channel);
    bool Pause(const QString& channel);
    bool Resume(const QString& channel);
    bool Seek(const QString& channel, int time);
    bool ChangePlayRate(const QString& channel, int rate);
    bool StepFrame(const QString& channel);
    int64_t GetCurrentTime(unsigned channel);
    bool GetPlayPeriod(const char* channel, int* out);
    int GetChannelCount() const;
    bool GetChannelID(int index, QString& out) const;
    bool FindChannel(const QString& siteId, CSiteInfo*& out) const;
    void SelectAudioChannel(int a, const QString& b, int c);
    bool GetRecordFile(char** out, int* size);
    bool GetExportRecordFile(char** out, int* size, int kind);
    void SetTimeZone(int bias);

private:
    int m_nFamily = 0;
    CMollNVRPB* m_pMoll = nullptr;
    CKestNVRPB* m_pKest = nullptr;
};

// Playback state and speed texts of the time-line panel.
// State: 0 " ", 1 "Play", 2 "Pause", 3 "Fastward", 4 "Rewind", other " ".
// Speed: 0 " ", 1 and -1 "x1", 2 "x2", -2 "x1/2", 3 "x4", 4 "x8", 5 "x16", 6 "x32" (the
// negative codes 3..6 alike), other " ".
void GetPlayStateText(int state, int speed, QString& stateText, QString& speedText);
// The speed index of a rate code: 0 -> 0; +-2..+-6 -> 2..6; anything else 1.
int SpeedCodeToIndex(int rateCode);
// Plays the recording of the playback NVR with this device key from its start (Seek "0" to 0,
// then Play "0"). Nothing for keys of 3 characters or fewer or when no device matches.
bool SeekToStartAndPlay(const QString& nvrKey);
// The key the device deny-list is asked with for what a tile or tree item shows. A channel of a
// playback device shows the recording of a channel of the NVR it plays back from: that channel's
// key answers for it, since the playback device and its channels have IDs of their own that no
// deny-list entry names. Any other key answers for itself. UI thread.
QString RightsKeyOf(const CDeviceManager& devices, const QString& key);
