// SPDX-License-Identifier: GPL-2.0-or-later
// The kit's XM loader: a memory file over the bytes, then ImsLoadXm and ImsFree.
#include "ims/ims.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ImsMemFile* file = ImsMemCreate();
    if (!file) return 0;
    if (ImsMemOpen(file, data, size) == 1) {
        // A short read and a seek at the end, as a loader makes them, then back to the start.
        uint8_t head[17];
        ImsMemRead(file, head, sizeof head);
        ImsMemSeek(file, size);
        ImsMemSeek(file, size + 1);
        ImsMemSeek(file, 0);
        ImsModule module{};
        int result = ImsLoadXm(&module, file);
        if (result == 0 && !module.module) __builtin_trap();
        if (result != 0 && module.module) __builtin_trap();
        ImsFree(&module);
        ImsFree(&module);
        if (ImsLiveModules() != 0) __builtin_trap();
    }
    ImsMemDestroy(file);
    return 0;
}
