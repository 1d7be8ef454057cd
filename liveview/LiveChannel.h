#pragma once

// The picture work of one shown channel, between the live image pump and a decode worker. The
// pump copies each new image (JPEG data or 24-bit rows) into the channel's input slot while it
// holds the engine's lock; a worker decodes or converts it; the pump takes the newest finished
// picture in a later step and draws it. Three picture buffers change hands without copying: the
// one the worker writes, the finished one, and the one the tiles are drawn from. A newer input
// replaces one that no worker took yet, so nothing queues; a finished picture the pump has not
// taken holds the next decode back until it is taken, so no picture is decoded for nothing.
//
// Threads: Offer, Take, the picture and the counters on the user-interface thread; Work on one
// worker at a time (a channel is handed out again only after its job has ended).

#include "liveview/FrameDecoder.h"
#include "liveview/ViewerInfo.h"

#include <cstdint>
#include <mutex>
#include <vector>

class CLiveChannel {
public:
    enum Kind { Jpeg, Rows };
    struct Input {
        Kind kind = Jpeg;
        int width = 0; // rows: their size
        int height = 0;
        int outWidth = 0; // the size the picture is made at; 0: its decoded size
        int outHeight = 0;
        int lowres = 0; // JPEG: the reduction to decode at
        CHANNEL_OSD_INFO info; // the texts and marks that belong to this picture
    };

    CLiveChannel() = default;
    CLiveChannel(const CLiveChannel&) = delete;
    CLiveChannel& operator=(const CLiveChannel&) = delete;

    // Copies bytes of the image into the input slot with the input's fields (info is moved
    // out). True when the channel must be handed to a worker (no job of it is queued or
    // running, and no finished picture waits); the job then takes the newest input.
    bool Offer(const uint8_t* bytes, size_t size, Input& input);
    // After Take: true when an input waits and the channel must be handed to a worker again.
    bool Resume();
    // The worker's job: decodes or converts the newest input, again while newer ones come.
    void Work();
    static void WorkJob(void* channel, int) { static_cast<CLiveChannel*>(channel)->Work(); }

    // Makes the newest finished picture the one to draw. False when none came since the last.
    bool Take();
    // The picture to draw (null before the first) and what belongs to it.
    const QImage* Picture() const { return m_hasPicture ? &m_front.image : nullptr; }
    int FullWidth() const { return m_front.fullWidth; }
    int FullHeight() const { return m_front.fullHeight; }
    Kind PictureKind() const { return m_frontKind; }
    const CHANNEL_OSD_INFO& Info() const { return m_frontInfo; }
    // Decodes that failed since the last call (a picture too large to show is not a failure).
    int TakeErrors();
    // A job of the channel is queued or running.
    bool Busy();
    // The reduction the decoder works at; -1 while it is closed.
    int Lowres();
    // Inputs replaced before a worker took them, since the last call.
    int TakeDropped();

private:
    bool StartLocked();

    // Written and read by the worker while its job runs.
    CFrameDecoder m_decoder;
    CRowConverter m_rows;
    std::vector<uint8_t> m_work; // the input being decoded, with the decoder's padding
    Input m_workInput;

    std::mutex m_mutex; // guards the members down to m_dropped
    bool m_busy = false;
    bool m_inputNew = false;
    std::vector<uint8_t> m_input;
    size_t m_inputSize = 0;
    Input m_in;
    bool m_readyNew = false;
    PictureBuffer m_ready;
    Kind m_readyKind = Jpeg;
    CHANNEL_OSD_INFO m_readyInfo;
    int m_errors = 0;
    int m_lowres = -1;
    int m_dropped = 0;

    // User-interface thread only.
    PictureBuffer m_front;
    bool m_hasPicture = false;
    Kind m_frontKind = Jpeg;
    CHANNEL_OSD_INFO m_frontInfo;
};
