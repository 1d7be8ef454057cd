#pragma once

#include "sdk/vyrasite/VyraFunctionObj.h"
#include "sdk/vyrasite/VyraTypes.h"

#include <cstdint>

class CBaseCallback;

// Operations on one connection (bind to its connection id). Every call returns promptly and
// may be made from any thread, also from inside an engine callback.
//
// Channels: a single camera has channel 0. On an NVR connection a channel is its channel
// index; the text forms take the engine channel text ("3", or "child/3": the number after
// the last "/" counts). Channel lists are numbers joined by "&".
//
// Images: the newest image of a channel is read under the channel's image lock:
//   CurImageLock(ch, cookie) -> CurImageGet / Get*RowImage(..., cookie) -> CurImageUnLock.
// The lock is shared among readers and never blocks; while any reader holds it the image
// does not change. Pixel and JPEG pointers stay valid until the matching unlock.
class VyraSite : public VyraFunctionObj {
public:
    // --- Callbacks ---
    // Registers the callback object of an NVR driver; the engine calls it on its own thread
    // until De_Si. Which slots are called depends on the object's kind tag.
    bool RegisterCallback(CBaseCallback* callback);
    // Maker's NVR family: switches delivery of events on or off (off after connecting).
    bool EventProcessing(bool enable);

    // --- Connection ---
    bool ConnectionStatus(); // the link to the device is up
    bool S_ON_DDCH_ONE(int reserved, int on); // opens (1) or closes (0) the media session
    unsigned GetPTZBitSet(); // bit 8 pan/tilt, bit 4 zoom (single camera)
    bool IsPTZ_Dome(int channel);
    bool IsRecord(int channelIndex); // second NVR family: the channel is recording

    // Site texts of a live NVR. With a null buffer: the size needed (terminator included).
    // Otherwise copies at most size - 1 bytes and a NUL; returns the bytes copied, 0 when none.
    int GetSiteInfo(char* buffer, int size);
    int GetSiteConnectState(char* buffer, int size);

    // --- Streams ---
    bool Play(const char* channels, void* reserved1 = nullptr, void* reserved2 = nullptr);
    bool Stop(const char* channels);

    // --- Images ---
    int CurImageID(int channel); // 0: no image newer than the last one handed over
    int CurImageID(const char* channel);
    bool CurImageLock(int channel, int& cookie);
    bool CurImageLock(const char* channel, int& cookie);
    bool CurImageUnLock(int channel, int cookie);
    bool CurImageUnLock(const char* channel, int cookie);
    // Describes the current image: header (BI_RGB rows or BI_JPEG data), data pointer and
    // rectangle; every out argument may be null. Returns 0 (no image), VYRA_IMAGE_NEW or
    // VYRA_IMAGE_SAME. Best called under the lock.
    int CurImageGet(int channel, BITMAPINFO* bmi, unsigned char** data, RECT* rect);
    int CurImageGet(const char* channel, BITMAPINFO* bmi, unsigned char** data, RECT* rect);
    int GetChFrameState(int channel); // bit 0: the image time is in daylight saving time
    int GetChFrameState(const char* channel);
    int64_t CurTimeGet(int channel); // image time, seconds since 1970 (UTC); 0 when none
    int64_t CurTimeGet(const char* channel);
    bool IsMPEG(int channel); // MPEG-4 or H.264: handed over as decoded rows
    bool IsMPEG(const char* channel);
    bool IsH264(int channel);
    bool IsH264(const char* channel);
    // Decoded 24-bit BGR rows, bottom-up, width x 3 bytes per row. Needs the held cookie.
    bool GetRowImage(int channel, unsigned char** pixels, BITMAPINFO* bmi, int cookie);
    bool GetRowImage(const char* channel, unsigned char** pixels, BITMAPINFO* bmi, int cookie);
    bool GetH264RowImage(int channel, unsigned char** pixels, BITMAPINFO* bmi, int cookie);
    bool GetH264RowImage(const char* channel, unsigned char** pixels, BITMAPINFO* bmi, int cookie);
    // A baseline JPEG image (JPEG channels only). Needs the held cookie.
    bool GetJPEGRowImage(int channel, unsigned char** data, int* size, int cookie);
    bool GetJPEGRowImage(const char* channel, unsigned char** data, int* size, int cookie);

    // --- Audio ---
    bool SetChAudioState(int channel, int state);
    bool SetChAudioState(const char* channel, int state);
    bool SetChAudioVolume(const char* channel, int volume);

    // --- PTZ --- (results: nonzero success)
    int DOME_CONTROL(const char* command, unsigned channel, unsigned speed1, unsigned speed2, int x,
        int y, int z);
    int DOME_CONTROL_REFRESH_PRESET(unsigned channel, unsigned reserved);
    int DOME_CONTROL_GET_PRESET_COUNT(unsigned channel, unsigned reserved);
    // UTF-8 name of preset index; null buffer and size 0: the size needed with terminator.
    int DOME_CONTROL_GET_PRESET_NAME(
        unsigned channel, unsigned reserved, unsigned index, char* buffer, int size);
    int DOME_CONTROL_GO_PRESET(unsigned channel, unsigned reserved, const char* name);
    int DOME_CONTROL_SET_PRESET(unsigned channel, unsigned reserved, const char* name);
    int DOME_CONTROL_REMOVE_PRESET(unsigned channel, unsigned reserved, const char* name);
};
