// Image-analysis operations beside their OpenCV counterparts, single-threaded, in one run.
// After the usual benchmark output a table gives our time, OpenCV's time and their ratio.
#include "imaging/Deinterlace.h"
#include "imaging/ImageToolbox.h"
#include "imaging/MotionDetect.h"

#include <benchmark/benchmark.h>

#ifdef VYRA_BENCH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

using namespace NIQ_MEM2;

namespace {

// Builds synthetic camera frames, registers the timed operations under names of the form
// side/operation/size, and prints a comparison after the run. RegisterAll wraps the shared inputs
// in closures that hold them by shared pointer, so they outlive registration. While the benchmarks
// run, TableReporter files their times in g_times under the full name; PrintTable then walks
// g_order and looks up the "ours/" and "opencv/" times for the same key. The order in main
// therefore matters: register, run, then print.
struct Size {
    int w, h;
    std::string Name() const { return std::to_string(w) + "x" + std::to_string(h); }
};

const Size kSizes[] = { { 320, 240 }, { 1280, 1024 } };

// A frame with smooth gradients, a few shapes and mild noise, like a camera picture.
std::vector<uint8_t> SceneFrame(int w, int h, int shift = 0, uint32_t seed = 5)
{
    // Three interleaved bytes per pixel, rows packed without padding. The noise comes from a fixed
    // seed, so two frames of equal size and seed differ only where the shifted rectangles cover
    // different pixels.
    std::vector<uint8_t> f(static_cast<size_t>(w) * h * 3);
    std::mt19937 rng(seed);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &f[(static_cast<size_t>(y) * w + x) * 3];
            // The largest base is 199 + 49 = 248, and the noise adds at most 7, so the brightest
            // channel reaches 255 and never wraps round in the cast to a byte.
            const int base = (x * 200 / w + y * 50 / h);
            p[0] = static_cast<uint8_t>(base / 2 + rng() % 8);
            p[1] = static_cast<uint8_t>(base * 3 / 4 + rng() % 8);
            p[2] = static_cast<uint8_t>(base + rng() % 8);
        }
    // Moving rectangles (shift moves them) and a static disc.
    auto rect = [&](int x0, int y0, int rw, int rh, uint8_t v) {
        // The rectangle is clipped to the frame on all four sides, so a large or negative shift
        // cuts it off instead of writing outside the buffer.
        for (int y = std::max(0, y0); y < std::min(h, y0 + rh); ++y)
            for (int x = std::max(0, x0); x < std::min(w, x0 + rw); ++x)
                for (int c = 0; c < 3; ++c)
                    f[(static_cast<size_t>(y) * w + x) * 3 + c] = v;
    };
    // At 320x240 with no shift this is a bright block 32 wide and 40 high with its corner at (40,
    // 60); a shift of 11 moves the corner to (51, 60).
    rect(w / 8 + shift, h / 4, w / 10, h / 6, 240);
    rect(w / 2 + shift, h / 2, w / 12, h / 5, 20);
    // The disc is drawn without clipping. It stays inside as long as h / 10 is smaller than w / 4,
    // as with the sizes used here: at 320x240 the centre is (240, 60) and the radius 24, giving
    // columns 216 to 264 and rows 36 to 84.
    const int cx = w * 3 / 4, cy = h / 4, r = h / 10;
    for (int y = cy - r; y <= cy + r; ++y)
        for (int x = cx - r; x <= cx + r; ++x)
            if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r)
                for (int c = 0; c < 3; ++c)
                    f[(static_cast<size_t>(y) * w + x) * 3 + c] = 180;
    return f;
}

// Weights the bytes as blue, green, red in memory order. The weights add up to 1000, so equal
// channels keep their value (255 stays 255), and the integer division rounds down.
std::vector<uint8_t> GreyOf(const std::vector<uint8_t>& f, int w, int h)
{
    std::vector<uint8_t> g(static_cast<size_t>(w) * h);
    for (size_t i = 0; i < g.size(); ++i)
        g[i] = static_cast<uint8_t>(
            (299 * f[3 * i + 2] + 587 * f[3 * i + 1] + 114 * f[3 * i]) / 1000);
    return g;
}

// Copies one row at a time, because the target is reached through a row pointer for each y. The
// caller must supply w * h source bytes and an image of at least that size.
void ToRows(const std::vector<uint8_t>& g, int w, int h, RowImage& rows)
{
    for (int y = 0; y < h; ++y)
        std::copy_n(g.data() + static_cast<size_t>(y) * w, w, rows[y]);
}

// A mask of about 150 separate blobs (well below the 245-label limit), some touching diagonally.
std::vector<uint8_t> BlobMask(int w, int h)
{
    std::vector<uint8_t> m(static_cast<size_t>(w) * h, 0);
    std::mt19937 rng(11);
    for (int i = 0; i < 150; ++i) {
        // Blob sizes are kept below the grid pitch so that neighbours cannot merge. At 320x240 the
        // width is 4 to 17 against a column pitch of 21, and the height 4 to 14 against a row
        // pitch of 24.
        const int bw = 4 + static_cast<int>(rng() % (w / 24 + 1));
        const int bh = 4 + static_cast<int>(rng() % (h / 24 + 1));
        // Fifteen columns by ten rows give each of the 150 blobs its own cell. The + 1 leaves the
        // first row and column of the mask empty.
        const int col = (i % 15) * (w / 15) + 1;
        const int row = (i / 15) * (h / 10) + 1;
        // Blobs at least 6 wide lose the pixels where x + y is a multiple of 7, which cuts
        // one-pixel diagonal gaps through them. Pixels on either side of a gap, such as (3, 3) and
        // (4, 4), touch only at a corner, so the pieces form one blob with 8-connectivity but
        // would fall apart with 4-connectivity. Narrower blobs stay solid.
        for (int y = row; y < std::min(h, row + bh); ++y)
            for (int x = col; x < std::min(w, col + bw); ++x)
                if ((x + y) % 7 != 0 || bw < 6)
                    m[static_cast<size_t>(y) * w + x] = 255;
    }
    return m;
}

std::map<std::string, double> g_times; // time per iteration by benchmark name
std::set<std::string> g_median; // names whose time is a median of repetitions

// Collects times on the way to the normal console output: each batch of runs is filed in g_times
// and then passed to the base class, which prints it as usual.
class TableReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        // With repetitions the median is kept (the machine may be shared, and the median
        // shrugs off a disturbed run); a single run is kept as it is. Every operation here is
        // single-threaded, so its CPU time is its time, and on a shared machine CPU time is not
        // inflated by other programs as the wall-clock time is.
        for (const Run& r : runs) {
            // A failed run leaves no time behind, so the table either skips the row or shows a
            // dash for OpenCV.
            if (r.error_occurred)
                continue;
            // The run name lacks the aggregate suffix, so the single repetitions and their median
            // share one key.
            const std::string key = r.run_name.str();
            if (r.run_type == Run::RT_Aggregate) {
                if (r.aggregate_name == "median")
                    g_times[key] = r.GetAdjustedCPUTime();
            } else if (r.iterations > 0 && !g_median.count(key)) {
                // Without a median yet, a later single run replaces an earlier one. Once a median
                // is recorded, the g_median test keeps single runs from overwriting it.
                g_times[key] = r.GetAdjustedCPUTime();
            }
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
                g_median.insert(key);
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

// Table rows as operation/size, in order of registration; g_times is sorted by name and could not
// supply that order.
std::vector<std::string> g_order;
std::map<std::string, std::string> g_notes; // what is compared, by operation

// A second note for the same operation replaces the first. Notes that depend on the size therefore
// put the size into the operation text, as SameResizeMode does.
void Note(const std::string& op, const std::string& text)
{
    g_notes[op] = text;
}

void Add(const std::string& op, const std::string& size, const std::string& side,
    std::function<void(benchmark::State&)> f)
{
    const std::string key = op + "/" + size;
    // Only our side opens a table row; the OpenCV side is found later through the same key. The
    // duplicate test looks at the last key alone, so it catches only consecutive repeats.
    if (side == "ours" && (g_order.empty() || g_order.back() != key))
        g_order.push_back(key);
    // The closure holds its own copy of f, and with it the shared pointers to the inputs, until
    // the benchmark has run.
    benchmark::RegisterBenchmark((side + "/" + key).c_str(), [f](benchmark::State& s) {
        f(s);
    })->Unit(benchmark::kMicrosecond);
}

#ifdef VYRA_BENCH_OPENCV
// The OpenCV resize mode whose output equals our averaging resize byte for byte on this
// reduction; INTER_AREA (the block mean) when none does, which the table's note then says.
int SameResizeMode(CImageToolbox& tb, const std::vector<uint8_t>& frame, const cv::Mat& cFrame,
    int w, int h, int dw, int dh)
{
    std::vector<uint8_t> ours(static_cast<size_t>(dw) * dh * 3);
    tb.ResizeAverage(frame, w, h, 3, ours, dw, dh);
    // This is a view of the bytes in ours, not a copy, so ours must stay alive and unresized while
    // the modes are compared.
    const cv::Mat mine(dh, dw, CV_8UC3, ours.data());
    const std::pair<int, const char*> modes[] = { { cv::INTER_AREA, "INTER_AREA" },
        { cv::INTER_NEAREST, "INTER_NEAREST" }, { cv::INTER_LINEAR, "INTER_LINEAR" } };
    // The first match wins, so the order of this list decides which mode is named and timed if
    // several give identical pixels.
    for (const auto& [mode, name] : modes) {
        cv::Mat out;
        cv::resize(cFrame, out, cv::Size(dw, dh), 0, 0, mode);
        // NORM_INF is the largest absolute difference of any channel, so zero means that all bytes
        // agree.
        if (cv::norm(out, mine, cv::NORM_INF) == 0) {
            Note("resize-average " + Size { w, h }.Name(),
                std::string("exact ") + std::to_string(w / dw) + "x reduction; OpenCV " + name
                    + " gives the same pixels (checked)");
            return mode;
        }
    }
    Note("resize-average " + Size { w, h }.Name(),
        "no OpenCV mode gives the same pixels; compared with INTER_AREA");
    return cv::INTER_AREA;
}

// Turns the table of offsets around a centre into a 5x5 OpenCV kernel. Adding 2 maps offsets -2 to
// 2 onto indices 0 to 4, so an offset outside that range would miss the matrix.
cv::Mat DiskKernel()
{
    cv::Mat k = cv::Mat::zeros(5, 5, CV_8U);
    for (const Offset& o : NeighbourOffsets::DiskTable())
        k.at<uint8_t>(o.row + 2, o.col + 2) = 1;
    return k;
}
#endif

void RegisterAll()
{
    for (const Size sz : kSizes) {
        const int w = sz.w, h = sz.h;
        const std::string n = sz.Name();
        // Shared pointers are used because the closures below capture by value and run long after
        // this loop body has ended.
        auto frame = std::make_shared<std::vector<uint8_t>>(SceneFrame(w, h));
        // The shift is 11 pixels at width 320 and 35 at width 1280. The seed is the same as for
        // the first frame, so the noise cancels in the difference.
        auto frame2 = std::make_shared<std::vector<uint8_t>>(SceneFrame(w, h, w / 40 + 3));
        auto grey = std::make_shared<std::vector<uint8_t>>(GreyOf(*frame, w, h));
        auto grey2 = std::make_shared<std::vector<uint8_t>>(GreyOf(*frame2, w, h));
        auto mask = std::make_shared<std::vector<uint8_t>>(BlobMask(w, h));
        auto tb = std::make_shared<CImageToolbox>();
        auto greyRows = std::make_shared<RowImage>(w, h);
        auto maskRows = std::make_shared<RowImage>(w, h);
        // One output image serves all the row-based operations of this size; each overwrites it,
        // so no benchmark may rely on what an earlier one left there.
        auto outRows = std::make_shared<RowImage>(w, h);
        ToRows(*grey, w, h, *greyRows);
        ToRows(*mask, w, h, *maskRows);
        // An exact whole-number reduction (2x at 320x240, 4x at 1280x1024): the averaging
        // resize then takes every source pixel at the step, with no blend.
        const int dw = std::min(320, w / 2), dh = dw * h / w;

        Add("grey", n, "ours", [=](benchmark::State& s) {
            // The output is allocated before the timed loop, so the allocation is not part of the
            // measurement. The same holds for the two resizes below.
            std::vector<uint8_t> out(static_cast<size_t>(w) * h);
            for (auto _ : s)
                benchmark::DoNotOptimize(tb->RgbToGrey(*frame, w, h, 3, out));
        });
        Add("resize-nearest", n, "ours", [=](benchmark::State& s) {
            std::vector<uint8_t> out(static_cast<size_t>(dw) * dh * 3);
            for (auto _ : s)
                benchmark::DoNotOptimize(tb->ResizeNearest(*frame, w, h, 3, out, dw, dh));
        });
        Add("resize-average", n, "ours", [=](benchmark::State& s) {
            std::vector<uint8_t> out(static_cast<size_t>(dw) * dh * 3);
            for (auto _ : s)
                benchmark::DoNotOptimize(tb->ResizeAverage(*frame, w, h, 3, out, dw, dh));
        });
        Add("difference", n, "ours", [=](benchmark::State& s) {
            for (auto _ : s)
                benchmark::DoNotOptimize(
                    tb->DifferenceStretched(*grey, w, h, *grey2, *outRows, 0.1f));
        });
        Add("threshold+dilate", n, "ours", [=](benchmark::State& s) {
            for (auto _ : s)
                benchmark::DoNotOptimize(
                    tb->ThresholdAndDilate(*greyRows, w, h, *outRows, 128, tb->Disk21()));
        });
        Add("median3x3", n, "ours", [=](benchmark::State& s) {
            for (auto _ : s)
                benchmark::DoNotOptimize(tb->Median3x3(*greyRows, w, h, *outRows));
        });
        Add("sobel", n, "ours", [=](benchmark::State& s) {
            for (auto _ : s)
                benchmark::DoNotOptimize(tb->SobelRows(*greyRows, w, h, *outRows, 1.0f));
        });
        Add("erode", n, "ours", [=](benchmark::State& s) {
            for (auto _ : s)
                benchmark::DoNotOptimize(tb->ErodeGrey(*greyRows, w, h, *outRows, tb->Disk21()));
        });
        Add("dilate", n, "ours", [=](benchmark::State& s) {
            for (auto _ : s)
                benchmark::DoNotOptimize(tb->DilateGrey(*greyRows, w, h, *outRows, tb->Disk21()));
        });
        Add("otsu", n, "ours", [=](benchmark::State& s) {
            for (auto _ : s)
                benchmark::DoNotOptimize(tb->OtsuThreshold(*greyRows, w, h));
        });
        Add("label-two-pass", n, "ours", [=](benchmark::State& s) {
            int count = 0;
            QString message;
            for (auto _ : s)
                benchmark::DoNotOptimize(
                    tb->LabelTwoPass(*maskRows, w, h, *outRows, count, message));
        });
        Add("label-region-growing", n, "ours", [=](benchmark::State& s) {
            int count = 0;
            QString message;
            for (auto _ : s)
                benchmark::DoNotOptimize(
                    tb->LabelRegions(*maskRows, w, h, *outRows, count, message));
        });
        Add("watershed", n, "ours", [=](benchmark::State& s) {
            RowImage markers(w, h);
            for (auto _ : s) {
                // The markers are restored to the same start before each iteration, with the clock
                // stopped so that only the watershed itself is measured.
                s.PauseTiming();
                tb->FillRows(markers, w, h, 0);
                // Eight seeds in two rows of four. At 320x240 they lie at rows 60 and 180 and at
                // columns 40, 120, 200 and 280; the OpenCV side uses the same points.
                for (int i = 0; i < 8; ++i)
                    markers[h / 4 + (i / 4) * h / 2][w / 8 + (i % 4) * w / 4] = 255;
                s.ResumeTiming();
                // The height comes before the width here, unlike in the calls above.
                benchmark::DoNotOptimize(tb->Watershed(*greyRows, markers, *outRows, h, w));
            }
        });

#ifdef VYRA_BENCH_OPENCV
        // The inner Mat only points into the vector; clone gives the OpenCV side its own pixels.
        auto cFrame = std::make_shared<cv::Mat>(cv::Mat(h, w, CV_8UC3, frame->data()).clone());
        auto cGrey = std::make_shared<cv::Mat>(cv::Mat(h, w, CV_8UC1, grey->data()).clone());
        auto cGrey2 = std::make_shared<cv::Mat>(cv::Mat(h, w, CV_8UC1, grey2->data()).clone());
        auto cMask = std::make_shared<cv::Mat>(cv::Mat(h, w, CV_8UC1, mask->data()).clone());
        auto disk = std::make_shared<cv::Mat>(DiskKernel());
        Add("grey", n, "opencv", [=](benchmark::State& s) {
            cv::Mat out;
            for (auto _ : s)
                cv::cvtColor(*cFrame, out, cv::COLOR_BGR2GRAY);
        });
        Add("resize-nearest", n, "opencv", [=](benchmark::State& s) {
            cv::Mat out;
            for (auto _ : s)
                cv::resize(*cFrame, out, cv::Size(dw, dh), 0, 0, cv::INTER_NEAREST);
        });
        // Compared with the OpenCV mode that gives the very same pixels on this reduction,
        // checked here rather than assumed.
        const int sameMode = SameResizeMode(*tb, *frame, *cFrame, w, h, dw, dh);
        Add("resize-average", n, "opencv", [=](benchmark::State& s) {
            cv::Mat out;
            for (auto _ : s)
                cv::resize(*cFrame, out, cv::Size(dw, dh), 0, 0, sameMode);
        });
        Add("difference", n, "opencv", [=](benchmark::State& s) {
            cv::Mat d, t, out;
            for (auto _ : s) {
                cv::absdiff(*cGrey, *cGrey2, d);
                // THRESH_TOZERO clears differences up to and including 24 and leaves larger ones
                // unchanged; the 0 passed as maximum is not used in this mode.
                cv::threshold(d, t, 24, 0, cv::THRESH_TOZERO);
                cv::normalize(t, out, 0, 255, cv::NORM_MINMAX);
            }
        });
        Add("threshold+dilate", n, "opencv", [=](benchmark::State& s) {
            cv::Mat t, out;
            for (auto _ : s) {
                // OpenCV tests for strictly greater, so 127 selects the values from 128 upwards.
                cv::threshold(*cGrey, t, 127, 255, cv::THRESH_BINARY);
                cv::dilate(t, out, *disk);
            }
        });
        Add("median3x3", n, "opencv", [=](benchmark::State& s) {
            cv::Mat out;
            for (auto _ : s)
                cv::medianBlur(*cGrey, out, 3);
        });
        Add("sobel", n, "opencv", [=](benchmark::State& s) {
            cv::Mat d, out;
            for (auto _ : s) {
                // The orders 0 and 1 ask for the vertical derivative only. With a 3x3 kernel it
                // can reach 1020 in either direction, so it needs signed 16-bit output; the next
                // step takes the absolute value and caps it at 255.
                cv::Sobel(*cGrey, d, CV_16S, 0, 1, 3);
                cv::convertScaleAbs(d, out);
            }
        });
        Add("erode", n, "opencv", [=](benchmark::State& s) {
            cv::Mat out;
            for (auto _ : s)
                cv::erode(*cGrey, out, *disk);
        });
        Add("dilate", n, "opencv", [=](benchmark::State& s) {
            cv::Mat out;
            for (auto _ : s)
                cv::dilate(*cGrey, out, *disk);
        });
        Add("otsu", n, "opencv", [=](benchmark::State& s) {
            cv::Mat out;
            // With THRESH_OTSU the given threshold of 0 is ignored and the computed one is
            // returned. The call also writes the binary image, so that work is part of the OpenCV
            // time.
            for (auto _ : s)
                benchmark::DoNotOptimize(
                    cv::threshold(*cGrey, out, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU));
        });
        // Our labels are bytes; 16-bit labels are the narrowest OpenCV writes, so that is the
        // closest like-for-like output (32-bit labels would cost OpenCV twice the writes).
        Note("label-two-pass", "ours writes 8-bit labels, OpenCV 16-bit (CV_16U, its narrowest)");
        Note("label-region-growing",
            "ours writes 8-bit labels, OpenCV 16-bit (CV_16U, its narrowest)");
        Add("label-two-pass", n, "opencv", [=](benchmark::State& s) {
            cv::Mat out;
            // The 8 asks for 8-connectivity, which keeps the blobs with diagonal gaps in one
            // piece.
            for (auto _ : s)
                benchmark::DoNotOptimize(cv::connectedComponents(*cMask, out, 8, CV_16U));
        });
        // Both of our labelling methods are set against the same OpenCV call, registered again so
        // that each table row finds its own partner.
        Add("label-region-growing", n, "opencv", [=](benchmark::State& s) {
            cv::Mat out;
            for (auto _ : s)
                benchmark::DoNotOptimize(cv::connectedComponents(*cMask, out, 8, CV_16U));
        });
        Add("watershed", n, "opencv", [=](benchmark::State& s) {
            cv::Mat markers(h, w, CV_32S);
            for (auto _ : s) {
                s.PauseTiming();
                // cv::watershed writes its result into the marker image, so the seeds must be set
                // again each time. It needs a distinct positive label per seed, hence i + 1, with
                // 0 for undecided pixels.
                markers.setTo(0);
                for (int i = 0; i < 8; ++i)
                    markers.at<int>(h / 4 + (i / 4) * h / 2, w / 8 + (i % 4) * w / 4) = i + 1;
                s.ResumeTiming();
                cv::watershed(*cFrame, markers);
            }
        });
#endif
    }

    // Motion detection per 1280 x 720 frame and deinterlacing per 768 x 576 frame.
    {
        const int w = 1280, h = 720;
        const std::string n = "1280x720";
        auto a = std::make_shared<std::vector<uint8_t>>(SceneFrame(w, h));
        auto b = std::make_shared<std::vector<uint8_t>>(SceneFrame(w, h, 24));
        Add("motion-toolbox", n, "ours", [=](benchmark::State& s) {
            // Created once per run and kept across iterations, so successive frames go to the same
            // object. The flip alternates two frames whose rectangles lie 24 pixels apart, so each
            // call gets a different picture from the one before.
            CImageToolbox tb;
            RegionList out;
            bool flip = false;
            for (auto _ : s) {
                benchmark::DoNotOptimize(tb.DetectMotion(flip ? *a : *b, w, h, out));
                flip = !flip;
            }
        });
        Add("motion-detector", n, "ours", [=](benchmark::State& s) {
            CMotionDetect md;
            RegionList out;
            bool flip = false;
            for (auto _ : s) {
                md.Detect(flip ? *a : *b, w, h, 0.0f, out, 1);
                flip = !flip;
            }
        });
#ifdef VYRA_BENCH_OPENCV
        // One closure serves both motion rows, because the two detectors are compared with the
        // same OpenCV chain.
        auto motionCv = [=](benchmark::State& s) {
            cv::Mat fa(h, w, CV_8UC3, a->data()), fb(h, w, CV_8UC3, b->data());
            // Declared outside the loop so that OpenCV can reuse the buffers from one iteration to
            // the next.
            cv::Mat small, grey, prev, d, t, dil, labels, stats, centroids;
            auto disk = DiskKernel();
            bool flip = false;
            for (auto _ : s) {
                cv::resize(flip ? fa : fb, small, cv::Size(320, 240), 0, 0, cv::INTER_LINEAR);
                cv::cvtColor(small, grey, cv::COLOR_BGR2GRAY);
                // The first frame is compared with itself. It has to be a clone: a plain
                // assignment would share the pixels with grey, and the next conversion would
                // overwrite the previous frame too.
                if (prev.empty())
                    prev = grey.clone();
                cv::absdiff(grey, prev, d);
                // The previous frame may be replaced only after the difference has been taken.
                grey.copyTo(prev);
                cv::threshold(d, t, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU);
                cv::dilate(t, dil, disk);
                benchmark::DoNotOptimize(
                    cv::connectedComponentsWithStats(dil, labels, stats, centroids, 8, CV_16U));
                flip = !flip;
            }
        };
        Add("motion-toolbox", n, "opencv", motionCv);
        Add("motion-detector", n, "opencv", motionCv);
#endif
    }
    {
        const int w = 768, h = 576;
        const std::string n = "768x576";
        auto a = std::make_shared<std::vector<uint8_t>>(SceneFrame(w, h));
        auto b = std::make_shared<std::vector<uint8_t>>(SceneFrame(w, h, 16));
        Add("deinterlace", n, "ours", [=](benchmark::State& s) {
            CDeinterlace d;
            std::vector<uint8_t> work(a->size());
            bool flip = false;
            for (auto _ : s) {
                // The picture is copied in anew with the clock stopped, so each call starts from a
                // full input frame and the copy is not counted.
                s.PauseTiming();
                work = flip ? *a : *b;
                s.ResumeTiming();
                benchmark::DoNotOptimize(d.Deinterlace(h, work, 0, 0));
                flip = !flip;
            }
        });
#ifdef VYRA_BENCH_OPENCV
        // The same steps in OpenCV: field line-doubled by linear interpolation, motion mask from
        // the reduced frame difference, doubled rows only where it moves.
        Add("deinterlace", n, "opencv", [=](benchmark::State& s) {
            cv::Mat fa(h, w, CV_8UC3, a->data()), fb(h, w, CV_8UC3, b->data());
            cv::Mat work, field, doubled, small, grey, prev, d, t, dil, maskSmall, mask;
            auto disk = DiskKernel();
            bool flip = false;
            for (auto _ : s) {
                s.PauseTiming();
                (flip ? fa : fb).copyTo(work);
                s.ResumeTiming();
                // A view of rows 0, 2, 4 and so on, made by doubling the step: 288 rows of the
                // 576, without copying. The next line packs them into a separate image.
                cv::Mat evenRows(h / 2, w, CV_8UC3, work.data, work.step * 2);
                evenRows.copyTo(field);
                cv::resize(field, doubled, cv::Size(w, h), 0, 0, cv::INTER_LINEAR);
                // The reduced picture must be taken before work is partly overwritten at the end
                // of the loop, or the motion test would see the doubled rows.
                cv::resize(work, small, cv::Size(320, 240), 0, 0, cv::INTER_LINEAR);
                cv::cvtColor(small, grey, cv::COLOR_BGR2GRAY);
                if (prev.empty())
                    prev = grey.clone();
                cv::absdiff(grey, prev, d);
                grey.copyTo(prev);
                cv::threshold(d, t, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU);
                cv::dilate(t, dil, disk);
                // Nearest-neighbour scaling keeps the mask at 0 or 255; interpolated values in
                // between would count as set and widen the moving area.
                cv::resize(dil, mask, cv::Size(w, h), 0, 0, cv::INTER_NEAREST);
                doubled.copyTo(work, mask);
                flip = !flip;
            }
        });
#endif
    }
}

void PrintTable()
{
    std::printf(
        "\n%-24s %-10s %14s %14s %8s\n", "operation", "size", "ours (us)", "OpenCV (us)", "ratio");
    for (const std::string& key : g_order) {
        const auto ours = g_times.find("ours/" + key);
        // This local name hides the cv namespace for the rest of the loop body.
        const auto cv = g_times.find("opencv/" + key);
        // A benchmark that was filtered out on the command line or failed has no time, so its row
        // is left out.
        if (ours == g_times.end())
            continue;
        // The key is split at its first slash, so operation names must not contain one:
        // "grey/320x240" becomes "grey" and "320x240".
        const auto slash = key.find('/');
        const std::string op = key.substr(0, slash), size = key.substr(slash + 1);
        // Google Benchmark reports in the unit set on the benchmark (microseconds here).
        if (cv == g_times.end())
            std::printf(
                "%-24s %-10s %14.1f %14s %8s\n", op.c_str(), size.c_str(), ours->second, "-", "-");
        else
            std::printf("%-24s %-10s %14.1f %14.1f %8.2f\n", op.c_str(), size.c_str(), ours->second,
                cv->second, ours->second / cv->second);
    }
    std::printf("ratio = ours / OpenCV (below 1: ours is faster); single-threaded, CPU time.\n");
    for (const auto& [op, text] : g_notes)
        std::printf("%s: %s\n", op.c_str(), text.c_str());
}

} // namespace

int main(int argc, char** argv)
{
#ifdef VYRA_BENCH_OPENCV
    // Zero makes OpenCV run its work sequentially, which the single-threaded comparison of CPU
    // times depends on.
    cv::setNumThreads(0);
#endif
    // Registration also runs the resize comparison, so some image work happens here before the
    // command line is read.
    RegisterAll();
    benchmark::Initialize(&argc, argv);
    // An unknown option ends the program before anything is timed.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    TableReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    PrintTable();
    return 0;
}
