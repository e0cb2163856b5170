// SPDX-License-Identifier: GPL-2.0-or-later
// The window's costs under a private Xvfb of 1920 x 1080, the reader's window at the size it
// first gets there, each case beside its floor: the reader's CPU per presented frame while pages
// turn and while the pointer moves (sharp and integer scaling), start to first frame, memory,
// and idle CPU on the main screen beside the floors of idling. The floors are window_floor: the
// machine's window renderer alone, the machine's way of idling, and the program's own work
// alone; the peer for idle CPU is DOSBox at its prompt, when it is installed. Frames are counted
// by the X server (DAMAGE); CPU time is the subject's own, all its threads, from the kernel.
// Runs build/jqreader from beside this executable (build/bench/jqbench_window), in build/issue/.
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

#include "bench/host_process.h"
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

// The reader with `script`, or window_floor with `mode`, at its first size with `scaling`
// ("sharp" or "integer"); or DOSBox.
std::unique_ptr<HostProcess> Start(Subject subject, const std::string& scriptOrMode, const std::string& scaling) {
    const std::string display = "DISPLAY=" + Display().Name();
    switch (subject) {
        case Subject::Reader:
            return std::make_unique<HostProcess>(
                std::vector<std::string>{(BuildDir() / "jqreader").string(), "nointro"}, (BuildDir() / "issue").string(),
                std::vector<std::string>{display, "JQ_DISPLAY=window", "JQ_SCALING=" + scaling, "JQ_SCRIPT=" + scriptOrMode,
                                         "JQ_SCALE", "JQ_CLOCK", "JQ_VBE", "JQ_MOUSE", "JQ_WAV", "IMSSETUP",
                                         // no remembered window of the user's, and none left for them
                                         "XDG_STATE_HOME=" + Scratch().Str()});
        case Subject::Floor:
            return std::make_unique<HostProcess>(
                std::vector<std::string>{(BuildDir() / "bench" / "window_floor").string(), scriptOrMode, scaling}, ".",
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
#define WINDOW_CASE(function, name, runs, ...)                                                                   \
    BENCHMARK_CAPTURE(function, name, __VA_ARGS__)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1) \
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

// The window's frames and the processes' CPU over `seconds`, calling `tick` 60 times a second
// when given; one interval for each process, all over the same time.
std::vector<Interval> Measure(const std::vector<HostProcess*>& processes, uint32_t window, double seconds,
                              const std::function<void(int)>& tick = nullptr) {
    XDisplay& x = Display();
    x.WatchFrames(window);
    std::vector<Interval> r(processes.size());
    const int64_t server = x.Server().CpuNs();
    for (size_t i = 0; i < processes.size(); ++i) {
        r[i].cpuNs = -processes[i]->CpuNs();
        r[i].wakes = -processes[i]->Wakes();
    }
    const double start = MonotonicSeconds();
    for (int n = 0; MonotonicSeconds() < start + seconds; ++n) {
        if (tick) tick(n);
        SleepUntil(start + (n + 1) / 60.0);
    }
    const int64_t frames = x.TakeFrames(), serverNs = x.Server().CpuNs() - server;
    const double elapsed = MonotonicSeconds() - start;
    for (size_t i = 0; i < processes.size(); ++i) {
        r[i].cpuNs += processes[i]->CpuNs();
        r[i].wakes += processes[i]->Wakes();
        r[i].frames = frames;
        r[i].serverNs = serverNs;
        r[i].seconds = elapsed;
    }
    return r;
}

double CorePercent(const Interval& r) { return 100.0 * double(r.cpuNs) * 1e-9 / r.seconds; }

// Start to the setup screen's first frame (the floor: SDL's first frame), and the memory then.
void BM_WindowFirstFrame(benchmark::State& state, Subject subject) {
    if (!Ready(state, subject)) return;
    const std::string script = Scratch().File("first.script");
    std::ofstream(script) << "wait 600\n";
    for (auto _ : state) {
        const double started = MonotonicSeconds();
        auto process = Start(subject, subject == Subject::Reader ? script : "0", "sharp");
        // The centre of the screen is inside the window, black until the first frame with content;
        // looked at every millisecond, which keeps the X server free for the process's requests.
        while (Display().ScreenPixel(960, 540) == 0 && MonotonicSeconds() < started + 10)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        state.SetIterationTime(MonotonicSeconds() - started);
        state.counters["rss_mb"] = double(process->RssKb()) / 1024;
    }
}
WINDOW_CASE(BM_WindowFirstFrame, reader, 10, Subject::Reader);
WINDOW_CASE(BM_WindowFirstFrame, floor, 10, Subject::Floor);

// CPU per presented frame of a settled process, the host pointer moved 60 times a second over
// the page when `movePointer`.
void MeasureFrames(benchmark::State& state, Subject subject, const std::string& scaling, const std::string& script,
                   const char* floorRows, bool movePointer) {
    if (!Ready(state, subject)) return;
    for (auto _ : state) {
        const double started = MonotonicSeconds();
        auto process = Start(subject, subject == Subject::Reader ? script : floorRows, scaling);
        const uint32_t window = SettledWindow(subject, *process, started);
        // Over the page of a window of 1440 x 1080 (the screen at 2.25x, or 2x inside bars).
        auto move = [&](int n) {
            Display().MovePointer(window, int(720 + 450 * std::cos(n / 30.0)), int(540 + 270 * std::sin(n / 20.0)));
        };
        const Interval r = Measure({process.get()}, window, kMeasureSeconds,
                                   movePointer ? move : std::function<void(int)>())[0];
        const double frames = double(std::max<int64_t>(r.frames, 1));
        state.SetIterationTime(double(r.cpuNs) * 1e-9 / frames);   // the time column: CPU per presented frame
        state.counters["frames_per_s"] = double(r.frames) / r.seconds;
        state.counters["core_percent"] = CorePercent(r);
        state.counters["xvfb_ms_per_frame"] = double(r.serverNs) * 1e-6 / frames;
    }
}

// Pages turned every frame by the script (the floor: 360 rows of the screen changed a frame).
void BM_WindowPageTurns(benchmark::State& state, Subject subject, const char* scaling) {
    std::string turns = "wait 60\n";
    for (int i = 0; i < 2000; ++i) turns += "key Right\nwait 1\nkey Left\nwait 1\n";
    MeasureFrames(state, subject, scaling, ReaderScript(turns), "360", false);
}
WINDOW_CASE(BM_WindowPageTurns, reader_sharp, 5, Subject::Reader, "sharp");
WINDOW_CASE(BM_WindowPageTurns, reader_integer, 5, Subject::Reader, "integer");
WINDOW_CASE(BM_WindowPageTurns, floor_sharp, 5, Subject::Floor, "sharp");
WINDOW_CASE(BM_WindowPageTurns, floor_integer, 5, Subject::Floor, "integer");

// The pointer moving (the floor: 16 rows changed a frame).
void BM_WindowPointer(benchmark::State& state, Subject subject, const char* scaling) {
    MeasureFrames(state, subject, scaling, ReaderScript(""), "16", true);
}
WINDOW_CASE(BM_WindowPointer, reader_sharp, 5, Subject::Reader, "sharp");
WINDOW_CASE(BM_WindowPointer, reader_integer, 5, Subject::Reader, "integer");
WINDOW_CASE(BM_WindowPointer, floor_sharp, 5, Subject::Floor, "sharp");
WINDOW_CASE(BM_WindowPointer, floor_integer, 5, Subject::Floor, "integer");

// Nothing happens: the reader on its main screen, and beside it, started with it and measured
// over the same seconds, the two floors: the machine's way of idling (a window's events taken
// and a whole screen copied once a refresh, in one thread) and the program's own work alone
// (one copy of the whole screen and one wake-up a refresh). The time column is the reader's CPU
// time per second.
void BM_WindowIdle(benchmark::State& state, const char* scaling) {
    if (!Ready(state, Subject::Reader)) return;
    const std::string script = ReaderScript("");
    for (auto _ : state) {
        const double started = MonotonicSeconds();
        auto reader = Start(Subject::Reader, script, scaling);
        auto machineFloor = Start(Subject::Floor, "copy", scaling);
        auto workFloor = Start(Subject::Floor, "work", scaling);
        const uint32_t window = SettledWindow(Subject::Reader, *reader, started);
        const std::vector<Interval> r = Measure({reader.get(), machineFloor.get(), workFloor.get()}, window, kIdleSeconds);
        state.SetIterationTime(double(r[0].cpuNs) * 1e-9 / r[0].seconds);
        state.counters["core_percent"] = CorePercent(r[0]);
        state.counters["machine_floor_core_percent"] = CorePercent(r[1]);
        state.counters["work_floor_core_percent"] = CorePercent(r[2]);
        state.counters["per_work_floor"] = double(r[0].cpuNs) / double(std::max<int64_t>(r[2].cpuNs, 1));
        state.counters["frames_per_s"] = double(r[0].frames) / r[0].seconds;
        state.counters["wakes_per_s"] = double(r[0].wakes) / r[0].seconds;
        state.counters["work_floor_wakes_per_s"] = double(r[2].wakes) / r[2].seconds;
        state.counters["rss_mb"] = double(reader->RssKb()) / 1024;
        state.counters["peak_rss_mb"] = double(reader->PeakRssKb()) / 1024;
    }
}
WINDOW_CASE(BM_WindowIdle, reader_beside_floors, 5, "sharp");

// DOSBox at its prompt, measured the same way.
void BM_WindowIdlePeer(benchmark::State& state, Subject subject) {
    if (!Ready(state, subject)) return;
    for (auto _ : state) {
        const double started = MonotonicSeconds();
        auto process = Start(subject, "", "");
        const Interval r = Measure({process.get()}, SettledWindow(subject, *process, started), kIdleSeconds)[0];
        state.SetIterationTime(double(r.cpuNs) * 1e-9 / r.seconds);
        state.counters["core_percent"] = CorePercent(r);
        state.counters["wakes_per_s"] = double(r.wakes) / r.seconds;
        state.counters["rss_mb"] = double(process->RssKb()) / 1024;
    }
}
WINDOW_CASE(BM_WindowIdlePeer, dosbox, 5, Subject::Dosbox);

}  // namespace
