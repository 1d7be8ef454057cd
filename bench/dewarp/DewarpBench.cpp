// The fisheye core beside OpenCV, single-threaded: the per-frame gather against cv::remap with
// 16-bit fixed-point maps of the very same table and against a memcpy of the output, and the
// table build of a PTZ view against cv::fisheye::initUndistortRectifyMap with zero distortion.
// Input 1920 x 1920; outputs 640 x 480, 1280 x 720, 1920 x 1080. After the benchmark output a
// table gives the CPU times (a loaded machine stretches wall time), their ratios and what a
// drag's rebuild costs against the 20 ms pump.
#include "sdk/dewarp/DewarpView.h"

#include <benchmark/benchmark.h>

#ifdef VYRA_BENCH_OPENCV
#include <opencv2/calib3d.hpp>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

using namespace dewarp;

namespace {

constexpr int kIn = 1920;
struct Size {
    int w, h;
    std::string Name() const { return std::to_string(w) + "x" + std::to_string(h); }
};
const Size kOut[] = { { 640, 480 }, { 1280, 720 }, { 1920, 1080 } };

std::vector<uint8_t> Fisheye()
{
    std::vector<uint8_t> f(size_t(kIn) * kIn * 3);
    std::mt19937 rng(3);
    for (int y = 0; y < kIn; ++y)
        for (int x = 0; x < kIn; ++x) {
            uint8_t* p = &f[(size_t(y) * kIn + size_t(x)) * 3];
            p[0] = uint8_t(x / 8 + (rng() & 7));
            p[1] = uint8_t(y / 8);
            p[2] = uint8_t(((x / 64) ^ (y / 64)) & 1 ? 200 : 40);
        }
    return f;
}

const std::vector<uint8_t>& Input()
{
    static const std::vector<uint8_t> in = Fisheye();
    return in;
}

DewarpView QuadView(const Size& s)
{
    DewarpView v;
    v.SetMount(Mount::Ceiling);
    v.SetLayout(Layout::Quad);
    v.SetInputSize(kIn, kIn);
    v.SetOutputSize(s.w, s.h);
    const double pans[4] = { 0, 90, 179, 270 };
    for (int i = 0; i < 4; ++i)
        v.SetPosition(i, pans[i], 45, 90);
    v.Prepare();
    return v;
}

std::map<std::string, double>& Times()
{
    static std::map<std::string, double> t;
    return t;
}

void BM_Gather(benchmark::State& state, Size s)
{
    DewarpView v = QuadView(s);
    std::vector<uint8_t> out(size_t(s.w) * s.h * 3);
    for (auto _ : state) {
        Gather(v.Table(), Input().data(), out.data());
        benchmark::DoNotOptimize(out.data());
    }
}

void BM_Memcpy(benchmark::State& state, Size s)
{
    std::vector<uint8_t> src(size_t(s.w) * s.h * 3, 1), out(src.size());
    for (auto _ : state) {
        std::memcpy(out.data(), src.data(), out.size());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}

void BM_BuildPTZ(benchmark::State& state, Size s)
{
    DewarpView v;
    v.SetMount(Mount::Ceiling);
    v.SetInputSize(kIn, kIn);
    v.SetOutputSize(s.w, s.h);
    double pan = 0;
    for (auto _ : state) {
        v.SetPosition(0, pan += 0.5, 45, 90); // a drag moves the view every frame
        v.Prepare();
        benchmark::DoNotOptimize(v.Table().taps.data());
    }
}

#ifdef VYRA_BENCH_OPENCV
// The same table as OpenCV's fixed-point maps (CV_16SC2 with the 5-bit interpolation table).
void ToCvMaps(const RemapTable& t, cv::Mat& xy, cv::Mat& a)
{
    xy.create(t.outHeight, t.outWidth, CV_16SC2);
    a.create(t.outHeight, t.outWidth, CV_16UC1);
    const int stride = t.inWidth * 3;
    for (int y = 0; y < t.outHeight; ++y)
        for (int x = 0; x < t.outWidth; ++x) {
            const Tap& tap = t.taps[size_t(y) * t.outWidth + size_t(x)];
            short* m = xy.ptr<short>(y) + 2 * x;
            if (tap.offset < 0) {
                m[0] = m[1] = -10;
                a.at<uint16_t>(y, x) = 0;
                continue;
            }
            const int row = t.inHeight - 1 - tap.offset / stride; // top-down
            const int col = (tap.offset % stride) / 3;
            // The input handed to OpenCV is bottom-up, as ours: the row in memory.
            const int memRow = t.inHeight - 1 - row;
            m[0] = short(col);
            m[1] = short(memRow - 1); // the block's lower row lies one row earlier in memory
            const int fx = std::min(31, int(tap.fx) / 8);
            const int fy = std::min(31, 32 - int(tap.fy) / 8);
            a.at<uint16_t>(y, x) = uint16_t((fy & 31) * 32 + fx);
        }
}

void BM_CvRemap(benchmark::State& state, Size s)
{
    cv::setNumThreads(1);
    DewarpView v = QuadView(s);
    cv::Mat xy, a;
    ToCvMaps(v.Table(), xy, a);
    const cv::Mat in(kIn, kIn, CV_8UC3, const_cast<uint8_t*>(Input().data()));
    cv::Mat out(s.h, s.w, CV_8UC3);
    for (auto _ : state) {
        cv::remap(in, out, xy, a, cv::INTER_LINEAR, cv::BORDER_CONSTANT);
        benchmark::DoNotOptimize(out.data);
    }
}

void BM_CvFisheyeMap(benchmark::State& state, Size s)
{
    cv::setNumThreads(1);
    const double f = (kIn / 2.0) / (3.14159265358979 / 2); // equidistant: r = f theta
    const cv::Matx33d K(f, 0, kIn / 2.0, 0, f, kIn / 2.0, 0, 0, 1);
    const cv::Vec4d D(0, 0, 0, 0);
    const double pf = (s.w / 2.0) / std::tan(3.14159265358979 / 4);
    const cv::Matx33d P(pf, 0, s.w / 2.0, 0, pf, s.h / 2.0, 0, 0, 1);
    cv::Mat m1, m2;
    double angle = 0;
    for (auto _ : state) {
        angle += 0.01;
        const cv::Matx33d R(
            std::cos(angle), -std::sin(angle), 0, std::sin(angle), std::cos(angle), 0, 0, 0, 1);
        cv::fisheye::initUndistortRectifyMap(K, D, R, P, cv::Size(s.w, s.h), CV_16SC2, m1, m2);
        benchmark::DoNotOptimize(m1.data);
    }
}
#endif

void Register()
{
    for (const Size& s : kOut) {
        benchmark::RegisterBenchmark(("Gather/" + s.Name()).c_str(), BM_Gather, s)
            ->Unit(benchmark::kMillisecond);
#ifdef VYRA_BENCH_OPENCV
        benchmark::RegisterBenchmark(("CvRemap/" + s.Name()).c_str(), BM_CvRemap, s)
            ->Unit(benchmark::kMillisecond);
#endif
        benchmark::RegisterBenchmark(("Memcpy/" + s.Name()).c_str(), BM_Memcpy, s)
            ->Unit(benchmark::kMillisecond);
        // The build splits a pane into row bands on up to four threads: its CPU time is the
        // work of all of them (what one core would take), its wall time on idle cores less.
        benchmark::RegisterBenchmark(("BuildPTZ/" + s.Name()).c_str(), BM_BuildPTZ, s)
            ->MeasureProcessCPUTime()
            ->Unit(benchmark::kMillisecond);
#ifdef VYRA_BENCH_OPENCV
        benchmark::RegisterBenchmark(("CvFisheyeMap/" + s.Name()).c_str(), BM_CvFisheyeMap, s)
            ->Unit(benchmark::kMillisecond);
#endif
    }
}

class TableReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            std::string name = r.benchmark_name();
            const std::string suffix = "/process_time";
            if (name.size() > suffix.size()
                && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
                name.resize(name.size() - suffix.size());
            Times()[name] = r.GetAdjustedCPUTime();
        }
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("\n%-10s %10s %10s %8s %10s %10s %10s %8s %12s\n", "output", "gather",
            "cv::remap", "ratio", "memcpy", "build", "cv::map", "ratio", "build/20ms");
        for (const Size& s : kOut) {
            auto t = [&](const char* what) {
                auto it = Times().find(std::string(what) + "/" + s.Name());
                return it == Times().end() ? NAN : it->second;
            };
            std::printf("%-10s %9.2fms %9.2fms %8.2f %9.2fms %9.2fms %9.2fms %8.2f %11.0f%%\n",
                s.Name().c_str(), t("Gather"), t("CvRemap"), t("Gather") / t("CvRemap"),
                t("Memcpy"), t("BuildPTZ"), t("CvFisheyeMap"), t("BuildPTZ") / t("CvFisheyeMap"),
                100 * t("BuildPTZ") / 20.0);
        }
    }
};

} // namespace

int main(int argc, char** argv)
{
    Register();
    benchmark::Initialize(&argc, argv);
    TableReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
