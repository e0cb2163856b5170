// SPDX-License-Identifier: GPL-2.0-or-later
// The music's cost: PlayMusic of a 1 MB module, and the mixer's CPU time per minute of music.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "app/music.h"
#include "bench/host_process.h"
#include "ims/ims.h"
#include "ims/player.h"
#include "machine/machine.h"
#include "res/resource.h"
#include "tests/support/files.h"
#include "tests/support/test_xm.h"

namespace {

// Eight channels, a note on every channel every row, 32 patterns; the sample makes up the size.
std::vector<uint8_t> BusyModule(size_t sampleBytes) {
    TestXm xm;
    xm.channels = 8;
    xm.speed = 3;
    const uint8_t notes[] = {37, 41, 44, 49, 53, 56, 61, 65};
    for (int p = 0; p < 32; ++p) {
        std::vector<TestXmCell> cells(size_t(64 * xm.channels));
        for (int row = 0; row < 64; ++row)
            for (int c = 0; c < xm.channels; ++c)
                if ((row + c) % 2 == 0) cells[size_t(row * xm.channels + c)] = {uint8_t(notes[(c + p + row) % 8]), 1, 0x40};
        xm.patterns.push_back(cells);
        xm.order.push_back(uint8_t(p));
    }
    std::mt19937 random(1);
    xm.sample.resize(sampleBytes);
    int8_t value = 0;
    for (int8_t& s : xm.sample) s = value = int8_t(value + int(random() % 9) - 4);
    return WriteXm(xm);
}

class Workspace {
public:
    Workspace() {
        previous_ = std::filesystem::current_path();
        std::filesystem::create_directories(path_ / "data");
        std::filesystem::current_path(path_);
    }
    ~Workspace() {
        std::filesystem::current_path(previous_);
    }
    void Put(const char* name, const std::vector<uint8_t>& bytes) {
        std::ofstream((path_ / "data" / name).string(), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    std::string Wav() const { return (path_ / "out.wav").string(); }

private:
    testsupport::ScratchFolder scratch_{"ims_bench_"};
    std::filesystem::path previous_, path_ = scratch_.Path();
};

// Fetch from a loose file, parse, hand to the mixer and start, stopping and freeing the last one.
void BM_PlayMusic1MB(benchmark::State& state) {
    Workspace workspace;
    std::vector<uint8_t> module = BusyModule(1000000);
    workspace.Put("big.xm", module);
    MachineConfig config;
    config.display = DisplayKind::Headless;
    config.wavPath = workspace.Wav();
    MachinePowerOn(config);
    ImsInitRecord record;
    ImsFillDefaults(&record);
    record.setupScreen = 0;
    if (!ImsInit(&record)) state.SkipWithError("no device");
    CResource resource;
    resource.Open(nullptr);
    for (auto _ : state) PlayMusic("big.xm", &resource);
    if (ImsLiveModules() != 1) state.SkipWithError("the module did not load");
    state.counters["module_bytes"] = double(module.size());
    PlayMusic("silence", &resource);
    resource.Close();
    ImsClose();
    MachinePowerOff();
}
BENCHMARK(BM_PlayMusic1MB)->Unit(benchmark::kMillisecond);

// One minute of the eight-channel module at 44,100 Hz stereo, 16 bit; argument: interpolation.
void BM_MixOneMinute(benchmark::State& state) {
    MachineConfig config;
    config.display = DisplayKind::Headless;
    MachinePowerOn(config);
    ImsInitRecord record;
    ImsFillDefaults(&record);
    record.noSound = 1;   // no device pulls the mix: this loop does
    record.interpolation = int32_t(state.range(0));
    ImsInit(&record);
    std::vector<uint8_t> bytes = BusyModule(20000);
    ImsMemFile* file = ImsMemCreate();
    ImsMemOpen(file, bytes.data(), bytes.size());
    ImsModule module{nullptr, 0};
    if (ImsLoadXm(&module, file) != 0 || !ImsUpload(&module) || !ImsPlay(&module)) state.SkipWithError("no module");
    ImsSetLooping(1);
    ImsMemDestroy(file);
    constexpr int kFrames = 1024;
    std::vector<int16_t> buffer(kFrames * 2);
    for (auto _ : state) {
        for (int done = 0; done < 60 * 44100; done += kFrames) {
            PlayerMix(nullptr, buffer.data(), kFrames);
            benchmark::DoNotOptimize(buffer.data());
        }
    }
    state.counters["cpu_s_per_min"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate |
                                                                                       benchmark::Counter::kInvert);
    ImsFree(&module);
    ImsClose();
    MachinePowerOff();
}
BENCHMARK(BM_MixOneMinute)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// build/bench/first_play_music in build/issue: a fresh reader's sound kit whose setup screen
// waits 300 ms for its keys. Its times, and its CPU time in them (all its threads); false when
// it is missing or fails.
struct PlayTimes {
    double first = 0, again = 0, firstCpu = 0, againCpu = 0;   // milliseconds
};

bool FirstPlayMusic(PlayTimes* t) {
    const std::filesystem::path bench = std::filesystem::read_symlink("/proc/self/exe").parent_path();
    testsupport::ScratchFolder scratch("jqbench-music-");
    const std::string script = scratch.File("keys.script"), out = scratch.File("times.txt");
    std::ofstream(script) << "sleep 300\nkey Return Return\n";
    HostProcess program({(bench / "first_play_music").string(), out}, (bench.parent_path() / "issue").string(),
                        {"JQ_DISPLAY=headless", "JQ_CLOCK=real", "JQ_SCRIPT=" + script, "JQ_WAV", "IMSSETUP"});
    const bool ended = program.Wait();
    std::ifstream in(out);
    return ended && (in >> t->first >> t->again >> t->firstCpu >> t->againCpu);
}

// The first PlayMusic of a fresh process, beside the same tune played again in it (its floor:
// what lies between is the mixer library's one-time set-up). The time column is the call's
// duration, `cpu_ms` the process's CPU time in it.
void BM_FirstPlayMusic(benchmark::State& state, bool again) {
    for (auto _ : state) {
        PlayTimes t;
        if (!FirstPlayMusic(&t)) {
            state.SkipWithError("build/bench/first_play_music or build/issue/jq_ruvo.dat missing, or it failed");
            return;
        }
        state.SetIterationTime((again ? t.again : t.first) / 1000);
        state.counters["cpu_ms"] = again ? t.againCpu : t.firstCpu;
    }
}
BENCHMARK_CAPTURE(BM_FirstPlayMusic, fresh_process, false)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(9)->ReportAggregatesOnly();
BENCHMARK_CAPTURE(BM_FirstPlayMusic, played_again, true)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(9)->ReportAggregatesOnly();

}  // namespace
