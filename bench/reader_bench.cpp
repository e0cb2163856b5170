// SPDX-License-Identifier: GPL-2.0-or-later
// The reader as a whole, headless on the sample issue: start to the first main-screen frame with
// "nointro", and frames with a moving pointer. Its CPU time is the reader's own, all its threads
// (its process CPU clock), not this driver's. Runs build/jqreader from beside this executable
// (build/bench/jqbench), in build/issue/.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "bench/host_process.h"
#include "tests/support/files.h"

namespace {

namespace fs = std::filesystem;

fs::path BuildDir() { return fs::read_symlink("/proc/self/exe").parent_path().parent_path(); }

testsupport::ScratchFolder& Scratch() {
    static testsupport::ScratchFolder folder("jqbench-reader-");
    return folder;
}

double RealSeconds() {
    timespec t;
    clock_gettime(CLOCK_REALTIME, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

bool HaveReader(benchmark::State& state) {
    if (fs::exists(BuildDir() / "jqreader") && fs::exists(BuildDir() / "issue" / "jq_ruvo.dat")) return true;
    state.SkipWithError("build/jqreader or build/issue/jq_ruvo.dat missing");
    return false;
}

// The reader, headless, with `script`.
std::unique_ptr<HostProcess> StartReader(const std::string& script) {
    const std::string path = Scratch().File("run.script");
    std::ofstream(path) << script;
    return std::make_unique<HostProcess>(std::vector<std::string>{(BuildDir() / "jqreader").string(), "nointro"},
                                         (BuildDir() / "issue").string(),
                                         std::vector<std::string>{"JQ_DISPLAY=headless", "JQ_SCRIPT=" + path, "JQ_WAV",
                                                                  "JQ_CLOCK", "JQ_VBE", "JQ_MOUSE"});
}

// Start to the first presented frame: the script's `screen` command in the refresh that shows it
// writes a small text file (no picture encoded), whose time marks the frame. The reader is held
// as soon as the file arrives, so that its CPU time is that of the start alone.
void BM_ReaderStartToFirstFrame(benchmark::State& state) {
    if (!HaveReader(state)) return;
    const std::string mark = "first-frame.txt";
    const std::string script = "key Return Return\nwait 2\nscreen " + Scratch().File(mark) + "\nkey Esc Esc\nwait 5\n";
    const int watch = inotify_init1(IN_CLOEXEC);
    if (watch < 0 || inotify_add_watch(watch, Scratch().Str().c_str(), IN_MOVED_TO | IN_CLOSE_WRITE) < 0) {
        state.SkipWithError("no inotify");
        if (watch >= 0) close(watch);
        return;
    }
    double cpuMs = 0;
    for (auto _ : state) {
        fs::remove(Scratch().File(mark));
        const double start = RealSeconds();
        auto reader = StartReader(script);
        bool arrived = false;
        pollfd p{watch, POLLIN, 0};
        while (!arrived && poll(&p, 1, 10000) == 1) {
            alignas(inotify_event) char events[4096];
            const ssize_t n = read(watch, events, sizeof events);
            for (ssize_t at = 0; at < n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(events + at);
                if (e->len > 0 && mark == e->name) arrived = true;
                at += ssize_t(sizeof(inotify_event) + e->len);
            }
        }
        reader->Pause();
        const int64_t cpu = reader->CpuNs();
        reader->Resume();
        struct stat st;
        if (!arrived || stat(Scratch().File(mark).c_str(), &st) != 0 || !reader->Wait()) {
            state.SkipWithError("the reader failed, or wrote no mark");
            break;
        }
        state.SetIterationTime(double(st.st_mtim.tv_sec) + double(st.st_mtim.tv_nsec) * 1e-9 - start);
        cpuMs += double(cpu) * 1e-6;
    }
    close(watch);
    state.counters["reader_cpu_ms"] = benchmark::Counter(cpuMs, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ReaderStartToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// Frames on the virtual clock with the pointer moving every frame, start-up included. The time
// column is the reader's CPU time for the run, so that frames per second are those of its own
// CPU; `wall_ms` is the run's duration.
void BM_ReaderFramesMovingPointer(benchmark::State& state) {
    if (!HaveReader(state)) return;
    const int frames = static_cast<int>(state.range(0));
    std::string script = "key Return Return\nwait 2\n";
    for (int i = 0; i < frames; ++i) {
        int x = static_cast<int>(309 + 300 * std::cos(i / 50.0));
        int y = static_cast<int>(231 + 220 * std::sin(i / 37.0));
        script += "mouse " + std::to_string(x) + " " + std::to_string(y) + "\nwait 1\n";
    }
    script += "key Esc Esc\nwait 5\n";
    double wallMs = 0;
    for (auto _ : state) {
        const double start = MonotonicSeconds();
        int64_t cpu = 0;
        if (!StartReader(script)->Wait(&cpu)) {
            state.SkipWithError("reader failed");
            break;
        }
        wallMs += (MonotonicSeconds() - start) * 1e3;
        state.SetIterationTime(double(cpu) * 1e-9);
    }
    state.SetItemsProcessed(state.iterations() * frames);
    state.counters["wall_ms"] = benchmark::Counter(wallMs, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ReaderFramesMovingPointer)->Arg(20000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
