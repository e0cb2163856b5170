// SPDX-License-Identifier: GPL-2.0-or-later
// The reader as a whole, headless on the sample issue: start to the first main-screen frame with
// "nointro", and frames per second with a moving pointer. Runs build/jqreader from beside this
// executable (build/bench/jqbench), in build/issue/.
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

fs::path BuildDir() {
    return fs::read_symlink("/proc/self/exe").parent_path().parent_path();
}

double Now() {
    timespec t;
    clock_gettime(CLOCK_REALTIME, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
}

// Runs the reader with a script; false when it is missing or fails.
bool RunReader(const std::string& script) {
    const fs::path build = BuildDir(), issue = build / "issue";
    const fs::path scriptPath = fs::temp_directory_path() / ("jqbench-" + std::to_string(getpid()) + ".script");
    {
        std::ofstream f(scriptPath);
        f << script;
    }
    const std::string reader = (build / "jqreader").string();
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(issue.c_str()) != 0) _exit(120);
        if (!freopen("/dev/null", "w", stdout) || !freopen("/dev/null", "w", stderr)) _exit(121);
        setenv("JQ_DISPLAY", "headless", 1);
        setenv("JQ_SCRIPT", scriptPath.c_str(), 1);
        unsetenv("JQ_WAV");
        execl(reader.c_str(), reader.c_str(), "nointro", static_cast<char*>(nullptr));
        _exit(122);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    fs::remove(scriptPath);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool HaveReader(benchmark::State& state) {
    if (fs::exists(BuildDir() / "jqreader") && fs::exists(BuildDir() / "issue" / "jq_ruvo.dat")) return true;
    state.SkipWithError("build/jqreader or build/issue/jq_ruvo.dat missing");
    return false;
}

// The shot of the second refresh shows the first presented frame; its file time marks it.
void BM_ReaderStartToFirstFrame(benchmark::State& state) {
    if (!HaveReader(state)) return;
    const fs::path shot = fs::temp_directory_path() / ("jqbench-" + std::to_string(getpid()) + ".png");
    const std::string script = "key Return Return\nwait 2\nshot " + shot.string() + "\nkey Esc Esc\nwait 5\n";
    for (auto _ : state) {
        fs::remove(shot);
        double start = Now();
        if (!RunReader(script)) {
            state.SkipWithError("reader failed");
            return;
        }
        struct stat st;
        if (stat(shot.c_str(), &st) != 0) {
            state.SkipWithError("no shot");
            return;
        }
        double shotTime = st.st_mtim.tv_sec + st.st_mtim.tv_nsec * 1e-9;
        state.SetIterationTime(shotTime - start);
    }
    fs::remove(shot);
}
BENCHMARK(BM_ReaderStartToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// Frames on the virtual clock with the pointer moving every frame, start-up included.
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
    for (auto _ : state) {
        if (!RunReader(script)) {
            state.SkipWithError("reader failed");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * frames);
}
BENCHMARK(BM_ReaderFramesMovingPointer)->Arg(20000)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
