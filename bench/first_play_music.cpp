// SPDX-License-Identifier: GPL-2.0-or-later
// The first PlayMusic of a fresh process, as the reader meets it: the sound kit's setup screen
// waits for its keys (the script types them), the archive opens, the first tune plays. Writes
// "FIRST_MS AGAIN_MS" to OUT, AGAIN_MS being the same tune played once more after the other.
//   first_play_music OUT      in the folder of jq_ruvo.dat, with JQ_SCRIPT set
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

double TimedPlayMusic(const char* name, CResource* resource) {
    const auto start = std::chrono::steady_clock::now();
    PlayMusic(name, resource);
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

int Program(int, char**) {
    ImsInitRecord sound;
    ImsFillDefaults(&sound);
    if (!ImsInit(&sound)) return 1;
    CResource resource;
    if (!resource.Open(ARCHIVE_NAME)) return 1;
    const double first = TimedPlayMusic(FIRST_MODULE, &resource);
    TimedPlayMusic(SECOND_MODULE, &resource);
    const double again = TimedPlayMusic(FIRST_MODULE, &resource);
    PlayMusic(SILENCE, &resource);
    ImsClose();
    resource.Close();
    std::ofstream(g_out) << first << " " << again << "\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    g_out = argv[1];
    return RunMachine(Program, argc, argv);
}
