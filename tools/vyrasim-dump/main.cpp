// vyrasim-dump: writes N frames of one simulated channel to a folder.
//
//   vyrasim-dump --device HOST:PORT [--channel C] [--stream S] [--frames N] [--first F]
//                [--time SECONDS] [--world FILE] [--png FILE] OUTDIR
//
// JPEG channels give frame_NNNNN.jpg exactly as the engine hands them over; other channels
// give frame_NNNNN.bmp (the engine's bottom-up BGR rows under a bitmap header). The frames
// depend only on device, channel, stream and frame number, so two runs write the same bytes.
// Without --first the frames start at the live frame of --time (seconds since 1970, default
// 2026-01-15 10:00:00 UTC).
// --png also saves the first frame as a PNG picture for review.

#include "sdk/vyrasite/SimControl.h"

#include <QGuiApplication>
#include <QImage>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

int Usage()
{
    std::fprintf(stderr,
        "usage: vyrasim-dump --device HOST:PORT [--channel C] [--stream S] [--frames N]\n"
        "                    [--first F | --time SECONDS] [--world FILE] [--png FILE] OUTDIR\n");
    return 2;
}

bool ParseInt(const char* text, long long lo, long long hi, long long& out)
{
    char* end = nullptr;
    const long long v = std::strtoll(text, &end, 10);
    if (!*text || *end || v < lo || v > hi)
        return false;
    out = v;
    return true;
}

void Put16(std::vector<uint8_t>& b, uint32_t v)
{
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}

void Put32(std::vector<uint8_t>& b, uint32_t v)
{
    Put16(b, v & 0xffff);
    Put16(b, v >> 16);
}

// A 24-bit bottom-up bitmap file around the engine's rows (rows padded to 4 bytes).
std::vector<uint8_t> BmpFile(const vyrasim::SimFrame& f)
{
    const uint32_t row = uint32_t(f.width) * 3, padded = (row + 3) & ~3u;
    const uint32_t image = padded * uint32_t(f.height);
    std::vector<uint8_t> b;
    b.reserve(54 + image);
    b.push_back('B');
    b.push_back('M');
    Put32(b, 54 + image);
    Put32(b, 0);
    Put32(b, 54);
    Put32(b, 40);
    Put32(b, uint32_t(f.width));
    Put32(b, uint32_t(f.height));
    Put16(b, 1);
    Put16(b, 24);
    Put32(b, 0);
    Put32(b, image);
    Put32(b, 2835);
    Put32(b, 2835);
    Put32(b, 0);
    Put32(b, 0);
    for (int y = 0; y < f.height; ++y) {
        const uint8_t* src = f.bytes.data() + size_t(y) * row;
        b.insert(b.end(), src, src + row);
        b.insert(b.end(), padded - row, 0);
    }
    return b;
}

bool WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}

QImage ToImage(const vyrasim::SimFrame& f)
{
    if (f.jpeg)
        return QImage::fromData(f.bytes.data(), int(f.bytes.size()), "JPG");
    QImage img(f.bytes.data(), f.width, f.height, f.width * 3, QImage::Format_BGR888);
    return img.mirrored(false, true); // rows come bottom-up
}

} // namespace

int main(int argc, char** argv)
{
    std::string device, world, png, outDir;
    long long channel = 0, stream = 0, frames = 10, first = -1, time = 1768471200;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "--device" && hasValue)
            device = argv[++i];
        else if (a == "--world" && hasValue)
            world = argv[++i];
        else if (a == "--png" && hasValue)
            png = argv[++i];
        else if (a == "--channel" && hasValue) {
            if (!ParseInt(argv[++i], 0, 255, channel))
                return Usage();
        } else if (a == "--stream" && hasValue) {
            if (!ParseInt(argv[++i], 0, 1, stream))
                return Usage();
        } else if (a == "--frames" && hasValue) {
            if (!ParseInt(argv[++i], 1, 100000, frames))
                return Usage();
        } else if (a == "--first" && hasValue) {
            if (!ParseInt(argv[++i], 0, 1LL << 50, first))
                return Usage();
        } else if (a == "--time" && hasValue) {
            if (!ParseInt(argv[++i], 0, 1LL << 40, time))
                return Usage();
        } else if (!a.empty() && a[0] != '-' && outDir.empty())
            outDir = a;
        else
            return Usage();
    }
    if (device.empty() || outDir.empty())
        return Usage();

    // Qt is only needed for the PNG; no window is ever shown.
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);

    std::string error;
    if (!world.empty() && !vyrasim::SimControl::LoadWorldFile(world, &error)) {
        std::fprintf(stderr, "vyrasim-dump: %s\n", error.c_str());
        return 1;
    }
    if (first < 0)
        first = vyrasim::SimControl::FrameNumberAt(device, int(channel), int(stream), time * 1000);
    if (first < 0) {
        std::fprintf(stderr, "vyrasim-dump: no channel %lld stream %lld on %s\n", channel, stream,
            device.c_str());
        return 1;
    }
    std::error_code ec;
    std::filesystem::create_directories(outDir, ec);
    if (ec) {
        std::fprintf(stderr, "vyrasim-dump: cannot create %s\n", outDir.c_str());
        return 1;
    }
    for (long long n = 0; n < frames; ++n) {
        vyrasim::SimFrame f;
        if (!vyrasim::SimControl::RenderFrame(device, int(channel), int(stream), first + n, f)) {
            std::fprintf(stderr, "vyrasim-dump: no channel %lld stream %lld on %s\n", channel,
                stream, device.c_str());
            return 1;
        }
        char name[32];
        std::snprintf(name, sizeof name, "frame_%05lld.%s", n, f.jpeg ? "jpg" : "bmp");
        if (!WriteFile(std::filesystem::path(outDir) / name, f.jpeg ? f.bytes : BmpFile(f))) {
            std::fprintf(stderr, "vyrasim-dump: cannot write %s\n", name);
            return 1;
        }
        if (n == 0 && !png.empty()) {
            QImage img = ToImage(f);
            if (img.isNull() || !img.save(QString::fromStdString(png), "PNG")) {
                std::fprintf(stderr, "vyrasim-dump: cannot save %s\n", png.c_str());
                return 1;
            }
        }
    }
    std::printf("%lld frames of %s channel %lld stream %lld in %s\n", frames, device.c_str(),
        channel, stream, outDir.c_str());
    return 0;
}
