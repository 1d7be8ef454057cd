#pragma once
// The rules of the Playback tab's time line: which playback device it drives, the searched span,
// and the operator's play, pause, stop, speed and seek steps turned into adapter calls and the
// shared playback state record. The pane (CPBTimeLineDlg) only lays out and forwards.
//
// UI thread only (the adapter calls run on their caller's thread).

#include "devices/NVRPlayback.h"

#include <QString>

#include <cstdint>

class CDeviceManager;
class CNVSInfo;

class CPlaybackTimeLine {
public:
    explicit CPlaybackTimeLine(CDeviceManager* devices = nullptr);

    void SetDeviceManager(CDeviceManager* devices) { m_devices = devices; }
    // The playback device (its ID in the device list) and the span its time search asked for,
    // in seconds since 1970. An empty key forgets the device.
    void SetDevice(const QString& key, int64_t start, int64_t end);
    QString DeviceKey() const { return m_key; }
    int64_t SpanStart() const { return m_start; }
    int64_t SpanEnd() const { return m_end; }
    int64_t SpanSeconds() const { return m_end > m_start ? m_end - m_start : 0; }

    // Binds the adapter to the device when it is still listed; false (and unbound) otherwise.
    bool Prepare();
    bool IsReady() const { return m_ready; }
    bool IsStopped() const { return m_stopped; }
    // 1 for the second NVR family (its cells show local time), else 0.
    int Family() const { return m_adapter.GetFamily(); }

    // Play at normal speed: from a stop, from the span's start; after a pause, where it paused.
    bool Play();
    // Pause; a second press resumes.
    bool Pause();
    // Back to the span's start and held there; the state record reads "none".
    bool Stop();
    // One speed step up or down the ladder -6..-1, 1..6 (x1 after a pause or a stop).
    bool Faster() { return StepRate(+1); }
    bool Slower() { return StepRate(-1); }
    // Plays on from that time (seconds since 1970, clamped into the span).
    bool SeekTo(int64_t time);
    // The time the first playing cell shows, 0 when nothing plays.
    int64_t CurrentTime();

    // The next rate code of the ladder from rate, step +1 or -1; the ends stay.
    static int NextRate(int rate, int step);
    // The channel text of the calls: the slots of the playing cells, "0&1…" ("0" for none).
    QString ChannelText() const;

private:
    CNVSInfo* Device() const;
    bool StepRate(int step);
    void SetState(int state, int rate, int speed);

    CDeviceManager* m_devices = nullptr;
    QString m_key;
    int64_t m_start = 0;
    int64_t m_end = 0;
    CNVRPlayback m_adapter;
    bool m_ready = false;
    bool m_stopped = false;
};
