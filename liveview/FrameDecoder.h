#pragma once

// One JPEG decoder of a shown channel. The decoder stays open while a tile shows the channel
// and decodes at a reduced size (lowres 0..3) when every tile of the channel is small enough;
// the picture it keeps is 32-bit RGB, top-down, ready to draw into a tile. Asked for an output
// size, the colour conversion scales into it in the same step, so a tile that shows the whole
// picture draws it without scaling again. The decoded picture is kept until the next decode,
// so the output can be made again at another size without decoding.
//
// Threads: one decoder serves one decode at a time, on any one thread. The live image pump's
// decoders are opened and used by its decode workers (CLiveChannel); opening and closing take
// the process-wide codec mutex "FFMPEG_CODEC_CLOSE".

#include <QImage>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace vyra {
class Clock;
}

// A picture's bytes and the QImage over them. Two buffers swap without copying or allocating:
// a decoder hands its newest picture to a reader and takes the reader's old buffer to write
// the next one into.
struct PictureBuffer {
    std::vector<uint8_t> bytes; // only grows
    QImage image; // over bytes; made again only when the bytes moved or the size changed
    int fullWidth = 0; // the size the picture stands for (before any reduction)
    int fullHeight = 0;

    // Room for rows of stride bytes; the caller writes them, then calls Wrap.
    uint8_t* Reserve(size_t size)
    {
        if (bytes.size() < size)
            bytes.resize(size);
        return bytes.data();
    }
    void Wrap(int width, int height, int stride)
    {
        if (image.constBits() != bytes.data() || image.width() != width || image.height() != height
            || image.bytesPerLine() != stride)
            image = QImage(bytes.data(), width, height, stride, QImage::Format_RGB32);
    }
    void Swap(PictureBuffer& other) noexcept
    {
        bytes.swap(other.bytes);
        image.swap(other.image);
        std::swap(fullWidth, other.fullWidth);
        std::swap(fullHeight, other.fullHeight);
    }
};

// The picture a decoder keeps: rows of Stride bytes, 4 bytes a pixel (blue, green, red, 255).
struct DecodedFrame {
    int Width = 0; // the picture's size: the decoded size, or the output size asked for
    int Height = 0;
    int FullWidth = 0; // the JPEG's own size
    int FullHeight = 0;
    int Lowres = 0;
    int Stride = 0;
    const uint8_t* Pixels = nullptr;
    // A QImage over Pixels; made again only when the buffer or the size changed.
    const QImage* Image = nullptr;
};

class CFrameDecoder {
public:
    // JPEG data opens a closed decoder only when longer than 800 and shorter than 600000 bytes.
    static constexpr int kMinOpenSize = 800;
    static constexpr int kMaxOpenSize = 600000;
    static constexpr int kOpenAttempts = 10;
    static constexpr int kOpenPauseMs = 30;
    // Pictures wider or taller than this are refused before conversion.
    static constexpr int kMaxSide = 5000;

    CFrameDecoder();
    ~CFrameDecoder();
    CFrameDecoder(const CFrameDecoder&) = delete;
    CFrameDecoder& operator=(const CFrameDecoder&) = delete;

    // Tests replace the codec open (its result as avcodec_open2's) and the clock of the pauses.
    using OpenHook = std::function<int()>;
    static void SetOpenHook(OpenHook hook);
    static void SetClock(vyra::Clock* clock);

    bool IsOpen() const;
    // Opens the decoder at the reduction k when it is closed (and the size qualifies) or open
    // at another k. False when it is not open afterwards.
    bool Open(int dataSize, int lowres);
    void Close();

    // Decodes one JPEG image: one send, at most three receives. False on any failure; the
    // picture kept from before stays. outWidth x outHeight (both above 0, at most 5000): the
    // picture is scaled to that size while it is converted. Any one thread at a time.
    bool Decode(const uint8_t* data, int size, int outWidth = 0, int outHeight = 0);
    // Bytes FFmpeg may read past the end of its input.
    static constexpr int kInputPadding = 64;
    // Decode for data followed by kInputPadding zero bytes: FFmpeg reads it in place.
    bool DecodePadded(const uint8_t* data, int size, int outWidth = 0, int outHeight = 0);
    // Hands the kept picture over: other gets it (its full size set), the decoder keeps other's
    // old buffer for the next picture. Frame() is empty afterwards.
    void SwapPicture(PictureBuffer& other);
    // Converts the last decoded image again at another output size (0 x 0: its decoded size).
    // False when no decoded image is kept.
    bool Rescale(int outWidth, int outHeight);
    // The last Decode failed only because a side of the picture was above kMaxSide.
    bool TooLarge() const { return m_tooLarge; }
    // Decode also refuses pictures of more pixels than this (0: no limit).
    void SetPixelLimit(int64_t pixels) { m_pixelLimit = pixels; }
    const DecodedFrame& Frame() const { return m_frame; }
    int Lowres() const { return m_lowres; }

    // Decodes at full size into out as bottom-up 24-bit rows (blue, green, red), as snapshots
    // keep them: 0 with width and height set, -1 on any failure (out too small included).
    int DecodeBgr24BottomUp(
        const uint8_t* data, int size, uint8_t* out, int capacity, int* width, int* height);

    // The reduction for a picture of frameWidth x frameHeight drawn at most needWidth x
    // needHeight: the largest k in 0..3 with frame / 2^k still at least the need.
    static int ChooseLowres(int frameWidth, int frameHeight, int needWidth, int needHeight);

private:
    // Sends one packet and takes its picture into the decoded frame; on failure the frame
    // holds nothing.
    bool DecodePacket(const uint8_t* data, int size, bool padded = false);
    bool DecodeFrom(const uint8_t* data, int size, int outWidth, int outHeight, bool padded);
    bool ReceivePicture();
    bool ConvertDecoded(int outWidth, int outHeight);

    struct Private;
    std::unique_ptr<Private> d;
    int m_lowres = 0;
    bool m_tooLarge = false;
    int64_t m_pixelLimit = 0;
    DecodedFrame m_frame;
};

// Bottom-up 24-bit rows (width x 3 bytes each, the bottom row first) into top-down 32-bit
// pixels (B, G, R, 255 in memory). Reads exactly width x 3 x height bytes, so the rows may end
// anywhere: swscale's packed converters read past a row's end.
void BottomUpBgrToBgra(const uint8_t* rows, int width, int height, uint8_t* out);

// Turns bottom-up 24-bit rows (as the engine hands decoded video over) into the same 32-bit
// top-down picture a decoder keeps, at the rows' own size or scaled (bilinear) straight into an
// output size. One converter per channel; any one thread at a time.
class CRowConverter {
public:
    CRowConverter();
    ~CRowConverter();
    CRowConverter(const CRowConverter&) = delete;
    CRowConverter& operator=(const CRowConverter&) = delete;

    // rows holds width x 3 x height bytes, the bottom row first. outWidth x outHeight (both
    // above 0, at most 5000): the picture is made at that size.
    bool Convert(const uint8_t* rows, int width, int height, int outWidth = 0, int outHeight = 0);
    const QImage& Image() const { return m_picture.image; }
    // Hands the picture over as the decoder's SwapPicture does (full size: the rows' size).
    void SwapPicture(PictureBuffer& other);

private:
    bool ConvertScaled(const uint8_t* rows, int width, int height, int outWidth, int outHeight);

    struct Private;
    std::unique_ptr<Private> d;
    PictureBuffer m_picture;
    int m_scaledFrom = 0; // the source width the column tables were made for
};
