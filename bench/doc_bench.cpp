// SPDX-License-Identifier: GPL-2.0-or-later
// CDocument::Open of a full page (24 lines of 60 characters, three 100 x 100 pictures, one of
// them keyed) against the floor: clearing the 640 x 320 page picture.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "machine/machine.h"
#include "res/resource.h"
#include "tests/support/files.h"
#include "viewer/document.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

void Put32(Bytes* out, int32_t v) {
    for (int k = 0; k < 4; k++) out->push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * k)));
}

void PutName(Bytes* out, const char* name) {
    size_t n = std::strlen(name);
    for (size_t k = 0; k < 13; k++) out->push_back(k < n ? static_cast<uint8_t>(name[k]) : 0);
}

Bytes FullPage() {
    Bytes text = {2};
    for (int line = 0; line < 24; line++) {
        if (line) text.push_back(13);
        if (line == 12) text.push_back(3);
        for (int k = 0; k < 60; k++) text.push_back(static_cast<uint8_t>(k % 7 == 6 ? ' ' : 'a' + (line + k) % 26));
    }
    text.push_back(255);
    const char* names[3] = {"p1.btm", "p2.btm", "p3.btm"};
    Bytes doc;
    Put32(&doc, 0);
    Put32(&doc, 1);
    for (int k = 0; k < 80; k++) doc.push_back(k < 10 ? "Benchmark!"[k] : 0);
    Put32(&doc, 1);
    Put32(&doc, 96);
    Put32(&doc, 96 + 4 + 3 * 25 + 4 + 4);
    for (int p = 0; p < 3; p++) {
        PutName(&doc, names[p]);
        Put32(&doc, 20 + 200 * p);
        Put32(&doc, 35 + 100);
        Put32(&doc, p == 1);
    }
    Put32(&doc, -1);
    Put32(&doc, -1);
    doc.insert(doc.end(), text.begin(), text.end());
    return doc;
}

// A folder with data/ holding five fonts, three pictures and the page, made current while the
// machine is on.
class Issue {
public:
    Issue() {
        if (!scratch_.Made()) std::abort();
        fs::create_directories(folder_ / "data");
        Bytes glyphs, widths(256, 7);
        for (int i = 0; i < 256 * 130; i++) {
            uint16_t v = static_cast<uint16_t>(i % 3 ? 0xFFFF : 0);
            glyphs.push_back(static_cast<uint8_t>(v));
            glyphs.push_back(static_cast<uint8_t>(v >> 8));
        }
        for (int f = 1; f <= 5; f++) {
            Write("font" + std::to_string(f) + ".jqf", glyphs);
            Write("font" + std::to_string(f) + ".jqs", widths);
        }
        for (int p = 1; p <= 3; p++) {
            Bytes picture = {100, 0, 100, 0};
            for (int i = 0; i < 100 * 100; i++) {
                uint16_t v = static_cast<uint16_t>(i % 5 == 0 ? 0 : 0x1234 + i);
                picture.push_back(static_cast<uint8_t>(v));
                picture.push_back(static_cast<uint8_t>(v >> 8));
            }
            Write("p" + std::to_string(p) + ".btm", picture);
        }
        Write("page.jqa", FullPage());
        previous_ = fs::current_path();
        fs::current_path(folder_);
        MachineConfig config;
        config.display = DisplayKind::Headless;
        MachinePowerOn(config);
    }
    ~Issue() {
        MachinePowerOff();
        fs::current_path(previous_);
    }

private:
    void Write(const std::string& name, const Bytes& bytes) {
        std::ofstream out(folder_ / "data" / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    testsupport::ScratchFolder scratch_{"jqdocbench-"};
    fs::path folder_ = scratch_.Path(), previous_;
};

// Opens page 1 again and again; `holdPictures` keeps the three pictures in CResource by one
// extra reference, so that each Open only renders.
void OpenRepeatedly(benchmark::State& state, bool holdPictures) {
    Issue issue;
    {
        CResource resource;
        resource.Open(nullptr);
        CDocument document;
        document.LoadFonts(&resource);
        if (holdPictures)
            for (const char* p : {"p1.btm", "p2.btm", "p3.btm"}) resource.Load(p);
        document.Open("page.jqa", 1, 0);
        for (auto _ : state) {
            document.Open("page.jqa", 1, 0);
            benchmark::DoNotOptimize(PicturePixels(document.pagePicture)[0]);
        }
        document.ReleaseFonts();
        resource.Close();
    }
}

// Open with the pictures held, as an archive's pictures may be: the rendering alone.
void BM_DocumentOpen(benchmark::State& state) { OpenRepeatedly(state, true); }
BENCHMARK(BM_DocumentOpen)->Unit(benchmark::kMicrosecond);

// The same, with each picture read from its loose file on every Open (fetched, given back).
void BM_DocumentOpenFetchingPictures(benchmark::State& state) { OpenRepeatedly(state, false); }
BENCHMARK(BM_DocumentOpenFetchingPictures)->Unit(benchmark::kMicrosecond);

// The floor: every pixel of the page picture set to 0.
void BM_ClearPagePicture(benchmark::State& state) {
    Picture* page = PictureAlloc(640, 320);
    for (auto _ : state) {
        std::memset(PicturePixels(page), 0, 640 * 320 * 2);
        benchmark::ClobberMemory();
    }
    PictureFree(page);
}
BENCHMARK(BM_ClearPagePicture)->Unit(benchmark::kMicrosecond);

}  // namespace
