// SPDX-License-Identifier: GPL-2.0-or-later
// The first PlayMusic of a fresh process, as the reader meets it: the sound kit's setup screen
// waits for its keys (the script types them), the archive opens, the first tune plays. Writes
// "FIRST_MS AGAIN_MS FIRST_CPU_MS AGAIN_CPU_MS" to OUT, AGAIN_MS being the same tune played once
// more after the other, the CPU times the process's in those calls.
//   first_play_music OUT      in the folder of jq_ruvo.dat, with JQ_SCRIPT set
#include <time.h>

#include <chrono>
#include <fstream>
#include <string>

#include "app/music.h"
#include "app/screen.h"
#include "ims/ims.h"
#include "machine/machine.h"
#include "res/resource.h"

namespace {

std::string g_out;

double CpuMs() {
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) * 1e-6;
}

// The call's duration, and the process's CPU time in it (all its threads) in *cpu.
double TimedPlayMusic(const char* name, CResource* resource, double* cpu) {
    const double cpuStart = CpuMs();
    const auto start = std::chrono::steady_clock::now();
    PlayMusic(name, resource);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    *cpu = CpuMs() - cpuStart;
    return ms;
}

int Program(int, char**) {
    ImsInitRecord sound;
    ImsFillDefaults(&sound);
    if (!ImsInit(&sound)) return 1;
    CResource resource;
    if (!resource.Open(ARCHIVE_NAME)) return 1;
    double firstCpu = 0, againCpu = 0, secondCpu = 0;
    const double first = TimedPlayMusic(FIRST_MODULE, &resource, &firstCpu);
    TimedPlayMusic(SECOND_MODULE, &resource, &secondCpu);
    const double again = TimedPlayMusic(FIRST_MODULE, &resource, &againCpu);
    PlayMusic(SILENCE, &resource);
    ImsClose();
    resource.Close();
    std::ofstream(g_out) << first << " " << again << " " << firstCpu << " " << againCpu << "\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    g_out = argv[1];
    return RunMachine(Program, argc, argv);
}
