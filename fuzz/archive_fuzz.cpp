// SPDX-License-Identifier: GPL-2.0-or-later
// The archive: CResource::Open on the bytes, then every directory name fetched.
#include <cstdlib>
#include <cstring>

#include "fuzz/fuzz_support.h"
#include "res/resource.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Setup();
    return 0;
}

// Every byte delivered is read, so a length larger than the buffer shows up at once.
static uint32_t Sum(const uint8_t* bytes, int32_t length) {
    uint32_t sum = 0;
    for (int32_t k = 0; k < length; k++) sum = sum * 31 + bytes[k];
    return sum;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!fuzz::WriteFile("fuzz.dat", data, size)) return 0;
    fuzz::Survives([] {
        CResource resource;
        if (resource.Open("fuzz.dat") != 1) return;
        volatile uint32_t sink = 0;
        for (int32_t i = 0; i < resource.entryCount; i++) {
            char name[13] = {};
            std::memcpy(name, resource.directory[i].name, 12);
            int32_t length = -1;
            uint8_t* bytes = resource.LoadFromArchive(name, &length);
            if (!bytes) continue;
            sink = sink + Sum(bytes, length);
            std::free(bytes);

            // Delivered once, so Load cannot end the program; the same name in capitals and
            // again is one entry, counted twice.
            int32_t loadedLength = -1;
            uint8_t* loaded = resource.Load(name, &loadedLength);
            if (loadedLength != length) std::abort();
            sink = sink + Sum(loaded, loadedLength);
            char upper[13];
            std::memcpy(upper, name, 13);
            for (char& c : upper)
                if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
            if (resource.Load(upper) != loaded) std::abort();
            if (resource.Release(name) != 1 || resource.Release(upper) != 1) std::abort();
        }
        // Reopening on an open resource changes nothing; Close twice is harmless.
        if (resource.Open("nothing.dat") != 1) std::abort();
        resource.Close();
        resource.Close();
    });
    return 0;
}
