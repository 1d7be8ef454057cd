#pragma once

#include "sdk/vyrasite/VyraSite.h"

#include <cstdint>
#include <string>

// NVR operations: keep-alive, stream choice, reports, record search and playback.
// Texts returned through char** stay owned by the engine and valid until the next call of
// the same operation on the same connection, or until De_Si.
class VyraSite_RMS : public VyraSite {
public:
    // --- Keep-alive ---
    // One exchange; buffer must hold VYRA_ALIVE_BUFFER_SIZE bytes (the answer is written).
    bool SendAliveMessage(char* buffer);
    bool KeepAlive(); // playback connections of the second family

    // --- Live channels ---
    bool SetReceiveChannels(const char* channels);
    bool EnableStreamFromRecord(const char* channel);
    bool SetStreamChg(const char* channel, int stream); // 0 first stream, 1 second
    bool GetPanoramaInfo(int channel, bool* present, int* sdkType, int* cameraPosition,
        int* displayType, int* lensType);
    bool SetEnableDiagnose(bool enable, unsigned long value);

    // --- Record search (record-information XML, UTF-8) ---
    bool GetMonthRecordInfo(int year, int month, char** text, int* length);
    bool GetRecordInfo(const char* day, char** text, int* length); // day "%d/%d/%d"
    // One decoded picture (24-bit bottom-up rows) of a recording near the time.
    bool GetPreRowImage(int reserved, const char* siteName, const char* mac, const char* typeText,
        int64_t time, unsigned char** pixels, BITMAPINFO* bmi, const char* siteText);
    bool GetRecordFile(char** text, int* length);
    bool GetExportRecordFile(char** text, int* length, int kind);

    // --- Playback (connections of site type 20 or 28) ---
    // Asks for the recording of one camera in [start, end] (seconds) under a playback slot.
    // The camera is found by its site ID when one is given, else by its site name.
    bool SetTimeStamp(const char* slot, const char* siteName, const char* mac,
        const char* recordType, int64_t start, int64_t end, const std::string& siteId,
        int reserved);
    bool SetGUID(const char* guid);
    int MaxChannels(); // number of playback channels opened by Play
    // Name (UTF-8, at most 511 bytes) of playback channel "j" into a 512-byte buffer; the
    // 64-byte second buffer receives the site ID, value the slot number.
    bool GetPlayChInfo(const char* channel, char* name, char* second, int* value);
    bool ChangePlayRate(const char* channel, int rate); // 1..6 forward, -1..-6 backward
    bool Pause(const char* channel); // toggles paused and playing
    bool Seek(const char* channels, uint64_t offsetSeconds); // from the requested start
    bool GetImageStep(const char* step); // "1" one image forward, "-1" one back (paused)
    int64_t GetCurrentTime(unsigned channel); // playback position, seconds since 1970
    bool GetPlayPeriod(const char* channel, int* seconds); // length of the requested period
    bool SetSNVRTimeZome(int bias);
};
