// SPDX-License-Identifier: GPL-2.0-or-later
// Fetching a compressed 640 x 480 picture through CResource, against reading its stored bytes
// and decompressing them with liblzo2 directly.
#include <benchmark/benchmark.h>
#include <lzo/lzo1x.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "machine/machine.h"
#include "machine/runtime.h"
#include "res/resource.h"
#include "tests/support/files.h"

namespace {

namespace fs = std::filesystem;

// Builds an archive holding one LZO-compressed picture, then times two ways of getting that
// picture back out. Both benchmarks share the archive returned by Archive(), which is packed on
// first use and kept until exit, and each brackets its work with PowerOn and PowerOff. One goes
// through CResource; the other seeks, reads and unpacks by hand. Both report throughput in
// unpacked bytes and the minor page faults per iteration, so their figures can be set side by
// side.
constexpr int kPictureBytes = 614400;

// A picture-like block: RGB565 gradients with a little noise, which LZO1X packs to about half.
std::vector<uint8_t> PictureBytes() {
    std::vector<uint8_t> out(kPictureBytes);
    // The fixed seed gives the same picture, and so the same packed size, on every run.
    uint32_t state = 12345;
    for (int i = 0; i < kPictureBytes / 2; i++) {
        int x = i % 640, y = i / 640;
        state = state * 1103515245u + 12345u;
        uint16_t r = static_cast<uint16_t>((x / 20) & 31), g = static_cast<uint16_t>((y / 8) & 63);
        // About one pixel in eight gets noise of 0 to 15 on its blue. The plain gradient reaches
        // (639 + 479) / 40 = 27, so with noise it can pass 31 and the mask wraps it: 27 + 15 = 42
        // becomes 10.
        uint16_t b = static_cast<uint16_t>(((x + y) / 40 + ((state >> 16) % 8 == 0 ? (state >> 28) : 0)) & 31);
        uint16_t pixel = static_cast<uint16_t>(r << 11 | g << 5 | b);
        out[2 * i] = static_cast<uint8_t>(pixel);
        out[2 * i + 1] = static_cast<uint8_t>(pixel >> 8);
    }
    return out;
}

// The archive with the one compressed picture, in a folder of its own made current while the
// machine is on.
class PictureArchive {
public:
    PictureArchive() {
        std::vector<uint8_t> picture = PictureBytes();
        lzo_init();
        std::vector<uint8_t> work(LZO1X_999_MEM_COMPRESS);
        // Room for LZO's worst case, data that will not shrink: 614400 + 38400 + 67 = 652867
        // bytes. The compressor puts the size really used in length, and the buffer is then cut to
        // it.
        packed.resize(picture.size() + picture.size() / 16 + 64 + 3);
        lzo_uint length = packed.size();
        lzo1x_999_compress(picture.data(), picture.size(), packed.data(), &length, work.data());
        packed.resize(length);

        if (!scratch.Made()) std::abort();
        std::ofstream out(folder / "pic.dat", std::ios::binary);
        auto put = [&](uint32_t v) {
            for (int i = 0; i < 4; i++) out.put(static_cast<char>(v >> (8 * i)));
        };
        put(1);
        // A 12-byte name field, padded with zeros, and three 4-byte words make a 24-byte record.
        // With the word before it, the packed bytes start at 28, the offset the floor benchmark
        // seeks to.
        out.write("cover.btm\0\0\0", 12);
        put(1);
        put(kPictureBytes);
        put(static_cast<uint32_t>(packed.size()));
        out.write(reinterpret_cast<const char*>(packed.data()), static_cast<std::streamsize>(packed.size()));
    }
    ~PictureArchive() = default;
    void PowerOn() {
        // Saved for PowerOff, which returns to it, so PowerOn has to come first. The benchmarks
        // open the archive by its bare name, hence the change of folder.
        previous = fs::current_path();
        fs::current_path(folder);
        MachineConfig config;
        config.display = DisplayKind::Headless;
        MachinePowerOn(config);
    }
    void PowerOff() {
        MachinePowerOff();
        fs::current_path(previous);
    }

    testsupport::ScratchFolder scratch{"jqresbench-"};
    // Initialised from scratch, so it must stay declared after it.
    fs::path folder = scratch.Path(), previous;
    std::vector<uint8_t> packed;
};

// The kernel counts from the start of the process, over all its threads, so callers subtract two
// readings.
long MinorFaults() {
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

PictureArchive& Archive() {
    static PictureArchive archive;
    return archive;
}

void BM_ResourceFetchPicture(benchmark::State& state) {
    PictureArchive& archive = Archive();
    archive.PowerOn();
    {
        // The inner scope destroys the resource before the machine is powered off.
        CResource resource;
        if (resource.Open("pic.dat") != 1) state.SkipWithError("archive did not open");
        long faults = MinorFaults();
        for (auto _ : state) {
            uint8_t* bytes = resource.Load("cover.btm");
            benchmark::DoNotOptimize(bytes);
            // Inside the timed loop, so an iteration is charged for the release as well as the
            // load.
            resource.Release("cover.btm");
        }
        state.counters["faults"] = benchmark::Counter(static_cast<double>(MinorFaults() - faults),
                                                      benchmark::Counter::kAvgIterations);
    }
    archive.PowerOff();
    state.SetBytesProcessed(state.iterations() * kPictureBytes);
    state.counters["packed"] = static_cast<double>(archive.packed.size());
}
BENCHMARK(BM_ResourceFetchPicture)->Unit(benchmark::kMicrosecond);

// The floor: one seek, one read of the stored bytes and the decompression into a buffer that
// already exists.
void BM_LzoReadAndDecompressPicture(benchmark::State& state) {
    PictureArchive& archive = Archive();
    archive.PowerOn();
    int file = DosOpen("pic.dat");
    const int32_t offset = 4 + 24, packedSize = static_cast<int32_t>(archive.packed.size());
    // Both vectors are filled with zeros here, so their pages have already been touched when the
    // fault count starts.
    std::vector<uint8_t> scratch(packedSize), out(kPictureBytes);
    long faults = MinorFaults();
    for (auto _ : state) {
        DosSeek(file, offset, kSeekSet);
        DosRead(file, scratch.data(), packedSize);
        // Goes in as the room in out and comes back as the bytes written, so it is set afresh each
        // time; anything but 614400 afterwards counts as a failure.
        lzo_uint length = out.size();
        int result = lzo1x_decompress_safe(scratch.data(), packedSize, out.data(), &length, nullptr);
        if (result != LZO_E_OK || length != out.size()) state.SkipWithError("decompression failed");
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["faults"] = benchmark::Counter(static_cast<double>(MinorFaults() - faults),
                                                  benchmark::Counter::kAvgIterations);
    DosClose(file);
    archive.PowerOff();
    state.SetBytesProcessed(state.iterations() * kPictureBytes);
}
BENCHMARK(BM_LzoReadAndDecompressPicture)->Unit(benchmark::kMicrosecond);

}  // namespace
