// One joystick step of the image pump against the pump's 20 ms period: DriveCamera over a
// scripted stick (a reading held still, which sends nothing, and one that changes at every
// poll, which hands a pan command to a recording sender), the bare scripted poll beside it, and
// the evdev poll where a stick is attached.
//
// Figures (Release, 8-core machine under a load of about 14, Dec 2026):
//   DriveCamera, held still     0.080 us   (0.054 us CPU)
//   DriveCamera, every poll     0.086 us   (0.079 us CPU)
//   bare scripted poll          0.001 us
//   evdev poll                  not measured: no joystick node on the machine
//   pump period             20000 us
// The joystick's step costs well under a millionth of the pump's period.
#include "cameractl/EvdevJoystick.h"
#include "cameractl/JoystickControl.h"
#include "devices/SiteInfo.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

std::unique_ptr<CJoystickControl> Control(CScriptedJoystickBackend*& stick, bool send)
{
    auto control = std::make_unique<CJoystickControl>();
    auto backend = std::make_unique<CScriptedJoystickBackend>();
    stick = backend.get();
    stick->devices = { { QStringLiteral("Bench"), QStringLiteral("-") } };
    control->SetBackend(std::move(backend));
    control->SetDeviceName(QStringLiteral("Bench"));
    control->InitJoystickInput();
    control->OpenJoystickDevice();
    if (!send)
        control->SetPtzSender({});
    else
        control->SetPtzSender([](int, const std::string& c, unsigned, int, int, int) {
            benchmark::DoNotOptimize(c.data());
        });
    return control;
}

void BM_DriveCameraHeldStill(benchmark::State& state)
{
    CScriptedJoystickBackend* stick = nullptr;
    auto control = Control(stick, true);
    CSiteInfo camera(nullptr);
    stick->state.x = 50;
    for (auto _ : state)
        benchmark::DoNotOptimize(control->DriveCamera(&camera));
}
BENCHMARK(BM_DriveCameraHeldStill)->Unit(benchmark::kMicrosecond);

void BM_DriveCameraMoving(benchmark::State& state)
{
    CScriptedJoystickBackend* stick = nullptr;
    auto control = Control(stick, true);
    CSiteInfo camera(nullptr);
    int i = 0;
    for (auto _ : state) {
        stick->state.x = (i++ & 1) ? 80 : -80; // every poll sends
        benchmark::DoNotOptimize(control->DriveCamera(&camera));
    }
}
BENCHMARK(BM_DriveCameraMoving)->Unit(benchmark::kMicrosecond);

void BM_BareScriptedPoll(benchmark::State& state)
{
    CScriptedJoystickBackend stick;
    stick.devices = { { QStringLiteral("Bench"), QStringLiteral("-") } };
    stick.Open(stick.devices[0]);
    JoystickState reading;
    for (auto _ : state)
        benchmark::DoNotOptimize(stick.Poll(reading));
}
BENCHMARK(BM_BareScriptedPoll)->Unit(benchmark::kMicrosecond);

void BM_EvdevPoll(benchmark::State& state)
{
    CEvdevJoystickBackend evdev;
    const auto sticks = evdev.Enumerate();
    if (sticks.empty() || !evdev.Open(sticks.front())) {
        state.SkipWithError("no joystick attached");
        return;
    }
    JoystickState reading;
    for (auto _ : state)
        benchmark::DoNotOptimize(evdev.Poll(reading));
}
BENCHMARK(BM_EvdevPoll)->Unit(benchmark::kMicrosecond);

// The budget: the pump's period.
void BM_PumpPeriod(benchmark::State& state)
{
    for (auto _ : state)
        state.SetIterationTime(0.020);
}
BENCHMARK(BM_PumpPeriod)->UseManualTime()->Iterations(1)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
