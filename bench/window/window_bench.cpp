// SPDX-License-Identifier: GPL-2.0-or-later
// The window's costs under a private Xvfb, each beside its floor: the reader's process CPU per
// presented frame while pages turn and while the pointer moves, start to first frame, memory,
// and idle CPU on the main screen. The floor is window_floor (SDL alone presenting the same
// texture); the peer for idle CPU is DOSBox at its prompt, when it is installed. Frames are
// counted by the X server (DAMAGE), CPU time from /proc. Runs build/jqreader from beside this
// executable (build/bench/jqbench_window), in build/issue/.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "bench/window/host_process.h"
#include "bench/window/x_display.h"
#include "tests/support/files.h"

namespace {

namespace fs = std::filesystem;

enum class Subject { Reader, Floor, Dosbox };

constexpr double kSettleSeconds = 3;    // start-up, setup screen and main screen behind
constexpr double kMeasureSeconds = 5;
constexpr double kIdleSeconds = 10;

fs::path BuildDir() { return fs::read_symlink("/proc/self/exe").parent_path().parent_path(); }

XDisplay& Display() {
    static XDisplay display;
    return display;
}

testsupport::ScratchFolder& Scratch() {
    static testsupport::ScratchFolder folder("jqbench-window-");
    return folder;
}

// Setup screen passed after half a second, then `rest`.
std::string ReaderScript(const std::string& rest) {
    const std::string path = Scratch().File("run" + std::to_string(std::hash<std::string>()(rest)) + ".script");
    std::ofstream(path) << "wait 30\nkey Return Return\n" << rest;
    return path;
}

std::unique_ptr<HostProcess> Start(Subject subject, const std::string& scriptOrRows) {
    const std::string display = "DISPLAY=" + Display().Name();
    switch (subject) {
        case Subject::Reader:
            return std::make_unique<HostProcess>(
                std::vector<std::string>{(BuildDir() / "jqreader").string(), "nointro"}, (BuildDir() / "issue").string(),
                std::vector<std::string>{display, "JQ_DISPLAY=window", "JQ_SCALE=1", "JQ_SCRIPT=" + scriptOrRows,
                                         "JQ_CLOCK", "JQ_VBE", "JQ_MOUSE", "JQ_WAV", "IMSSETUP"});
        case Subject::Floor:
            return std::make_unique<HostProcess>(
                std::vector<std::string>{(BuildDir() / "bench" / "window_floor").string(), scriptOrRows}, ".",
                std::vector<std::string>{display});
        case Subject::Dosbox:
            return std::make_unique<HostProcess>(std::vector<std::string>{"dosbox"}, Scratch().Str(),
                                                 std::vector<std::string>{display, "HOME=" + Scratch().Str()});
    }
    return nullptr;
}

bool Ready(benchmark::State& state, Subject subject) {
    if (!Display().Ok()) {
        state.SkipWithError("no Xvfb with the DAMAGE extension");
        return false;
    }
    if (subject == Subject::Dosbox && std::system("command -v dosbox > /dev/null 2>&1") != 0) {
        state.SkipWithError("dosbox is not installed");
        return false;
    }
    if (subject == Subject::Reader &&
        (!fs::exists(BuildDir() / "jqreader") || !fs::exists(BuildDir() / "issue" / "jq_ruvo.dat"))) {
        state.SkipWithError("build/jqreader or build/issue/jq_ruvo.dat missing");
        return false;
    }
    return true;
}

// One fresh process a run; medians of the runs.
#define WINDOW_CASE(function, name, subject, runs)                                                          \
    BENCHMARK_CAPTURE(function, name, subject)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1) \
        ->Repetitions(runs)->ReportAggregatesOnly()

struct Interval {
    double seconds = 0;
    int64_t cpuNs = 0, serverNs = 0, frames = 0, wakes = 0;
};

void SleepUntil(double t) {
    const double now = MonotonicSeconds();
    if (t > now) std::this_thread::sleep_for(std::chrono::duration<double>(t - now));
}

// The window of a process that has settled (a renderer may make its window anew at start).
uint32_t SettledWindow(Subject subject, HostProcess& process, double started) {
    SleepUntil(started + kSettleSeconds);
    return subject == Subject::Dosbox ? Display().AnyWindow(10) : Display().WindowOf(process.Pid(), 10);
}

// The window's frames and the process's CPU over `seconds`, calling `tick` 60 times a second
// when given.
Interval Measure(HostProcess& process, uint32_t window, double seconds, const std::function<void(int)>& tick = nullptr) {
    XDisplay& x = Display();
    x.WatchFrames(window);
    Interval r;
    const int64_t cpu = process.CpuNs(), server = x.Server().CpuNs(), wakes = process.Wakes();
    const double start = MonotonicSeconds();
    for (int n = 0; MonotonicSeconds() < start + seconds; ++n) {
        if (tick) tick(n);
        SleepUntil(start + (n + 1) / 60.0);
    }
    r.frames = x.TakeFrames();
    r.cpuNs = process.CpuNs() - cpu;
    r.serverNs = x.Server().CpuNs() - server;
    r.wakes = process.Wakes() - wakes;
    r.seconds = MonotonicSeconds() - start;
    return r;
}

void Report(benchmark::State& state, const Interval& r) {
    const double frames = double(std::max<int64_t>(r.frames, 1));
    state.SetIterationTime(r.cpuNs * 1e-9 / frames);   // the time column: CPU per presented frame
    state.counters["frames_per_s"] = double(r.frames) / r.seconds;
    state.counters["core_percent"] = 100.0 * r.cpuNs * 1e-9 / r.seconds;
    state.counters["xvfb_ms_per_frame"] = r.serverNs * 1e-6 / frames;
}

// Start to the setup screen's first frame (the floor: SDL's first frame), and the memory then.
void BM_WindowFirstFrame(benchmark::State& state, Subject subject) {
    if (!Ready(state, subject)) return;
    const std::string script = Scratch().File("first.script");
    std::ofstream(script) << "wait 600\n";
    for (auto _ : state) {
        const double started = MonotonicSeconds();
        auto process = Start(subject, subject == Subject::Reader ? script : "0");
        // The centre of the screen is inside the window, black until the first frame with content;
        // looked at every millisecond, which keeps the X server free for the process's requests.
        while (Display().ScreenPixel(512, 384) == 0 && MonotonicSeconds() < started + 10)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        state.SetIterationTime(MonotonicSeconds() - started);
        state.counters["rss_mb"] = double(process->RssKb()) / 1024;
    }
}
WINDOW_CASE(BM_WindowFirstFrame, reader, Subject::Reader, 10);
WINDOW_CASE(BM_WindowFirstFrame, floor, Subject::Floor, 10);

// CPU per presented frame of a settled process, the host pointer moved 60 times a second over
// the page when `movePointer`.
void MeasureFrames(benchmark::State& state, Subject subject, const std::string& script, const char* floorRows,
                   bool movePointer) {
    if (!Ready(state, subject)) return;
    for (auto _ : state) {
        const double started = MonotonicSeconds();
        auto process = Start(subject, subject == Subject::Reader ? script : floorRows);
        const uint32_t window = SettledWindow(subject, *process, started);
        auto move = [&](int n) {
            Display().MovePointer(window, int(320 + 200 * std::cos(n / 30.0)), int(240 + 120 * std::sin(n / 20.0)));
        };
        Report(state, Measure(*process, window, kMeasureSeconds, movePointer ? move : std::function<void(int)>()));
    }
}

// Pages turned every frame by the script (the floor: 360 rows of the texture changed a frame).
void BM_WindowPageTurns(benchmark::State& state, Subject subject) {
    std::string turns = "wait 60\n";
    for (int i = 0; i < 2000; ++i) turns += "key Right\nwait 1\nkey Left\nwait 1\n";
    MeasureFrames(state, subject, ReaderScript(turns), "360", false);
}
WINDOW_CASE(BM_WindowPageTurns, reader, Subject::Reader, 5);
WINDOW_CASE(BM_WindowPageTurns, floor, Subject::Floor, 5);

// The pointer moving (the floor: 16 rows changed a frame).
void BM_WindowPointer(benchmark::State& state, Subject subject) {
    MeasureFrames(state, subject, ReaderScript(""), "16", true);
}
WINDOW_CASE(BM_WindowPointer, reader, Subject::Reader, 5);
WINDOW_CASE(BM_WindowPointer, floor, Subject::Floor, 5);

// Nothing happens: the main screen (the floor: a window and a whole screen copied once a
// refresh, as the reader's frame loop does; the peer: DOSBox at its prompt). The time column
// is CPU time per second.
void BM_WindowIdle(benchmark::State& state, Subject subject) {
    if (!Ready(state, subject)) return;
    const std::string script = ReaderScript("");
    for (auto _ : state) {
        const double started = MonotonicSeconds();
        auto process = Start(subject, subject == Subject::Reader ? script : "copy");
        Interval r = Measure(*process, SettledWindow(subject, *process, started), kIdleSeconds);
        state.SetIterationTime(r.cpuNs * 1e-9 / r.seconds);
        state.counters["core_percent"] = 100.0 * r.cpuNs * 1e-9 / r.seconds;
        state.counters["frames_per_s"] = double(r.frames) / r.seconds;
        state.counters["xvfb_core_percent"] = 100.0 * r.serverNs * 1e-9 / r.seconds;
        state.counters["wakes_per_s"] = double(r.wakes) / r.seconds;
        state.counters["rss_mb"] = double(process->RssKb()) / 1024;
        state.counters["peak_rss_mb"] = double(process->PeakRssKb()) / 1024;
    }
}
WINDOW_CASE(BM_WindowIdle, reader, Subject::Reader, 5);
WINDOW_CASE(BM_WindowIdle, floor, Subject::Floor, 5);
WINDOW_CASE(BM_WindowIdle, dosbox, Subject::Dosbox, 5);

}  // namespace
