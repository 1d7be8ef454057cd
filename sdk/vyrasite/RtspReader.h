#pragma once

// One live RTSP stream of a real camera, read on a thread of its own with libavformat (RTP
// interleaved in the RTSP TCP connection). H.264, H.265 and MPEG-4 are decoded on that thread;
// the pictures become 24-bit BGR rows on that thread too while a client takes the stream's
// pictures, otherwise only when asked for (see Picture). MJPEG pictures are kept as the JPEG
// data they arrive as. Only the newest picture is kept. A stream that fails, stalls or
// ends is opened again with a growing pause. The address may hold credentials: it is never traced
// as it is.

#include "sdk/vyrasite/RtspPicture.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vyraonvif {

// A process-wide picture number for Picture::seq. Any thread.
int64_t NextPictureSeq();
// Width and height from a JPEG's frame header; false when there is none in the data.
bool JpegSize(const uint8_t* data, size_t size, int& width, int& height);

enum class StreamCodec { None = 0, Jpeg = 1, Mpeg4 = 2, H264 = 3, H265 = 4 };

class RtspReader {
public:
    enum class State { Connecting, Streaming, Lost };

    struct Options {
        int openTimeoutMs = 10000; // the RTSP exchange up to the first packet
        int readTimeoutMs = 5000; // silence that counts as a lost stream
        int firstRetryMs = 500; // pause before the first new attempt; doubled up to maxRetryMs
        int maxRetryMs = 4000;
        // Optional: after each attempt that brought no picture, with the number of such
        // attempts in a row; on the reader's thread, which it must not hold long.
        std::function<void(int failedInARow)> onFailed;
    };

    struct Stats {
        int64_t packets = 0;
        int64_t pictures = 0; // decoded or JPEG pictures published
        int64_t decodeErrors = 0;
        int64_t opens = 0; // successful opens (the first one and every reconnection)
        int64_t decodeNs = 0; // time spent decoding and handing pictures over
        // Conversions into rows (on this thread for shown streams, else on the asking one),
        // and the decoded pictures clients took.
        int64_t conversions = 0;
        int64_t convertNs = 0;
        int64_t taken = 0;
        int64_t threadCpuNs = 0; // the reader thread's processor time: reading, decoding, all
        // The stream's own time of the newest picture (microseconds, from the camera's clock):
        // beside the wall clock it shows whether decoding falls behind the stream.
        int64_t lastStreamUs = 0;
    };

    // Starts reading at once. onState runs on the reader's thread whenever the state changes;
    // it must not call back into this reader.
    RtspReader(std::string url, Options options, std::function<void(State)> onState = {});
    // Stops the thread: a blocked read ends within about 100 ms.
    ~RtspReader();
    RtspReader(const RtspReader&) = delete;
    RtspReader& operator=(const RtspReader&) = delete;

    // The address for the next attempts (the camera moved its stream). Any thread.
    void SetUrl(std::string url);

    // Any thread; never blocks on the network.
    std::shared_ptr<const Picture> Latest() const;
    State GetState() const;
    StreamCodec Codec() const;
    Stats GetStats() const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace vyraonvif
