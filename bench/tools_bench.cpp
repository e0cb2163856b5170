// SPDX-License-Identifier: GPL-2.0-or-later
// jqtool's linter and the viewer on issues made to be slow: an archive of 100,000 entries, 999
// pages that share one record with a megabyte of text, a page of 300,000 picture records.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/screen.h"
#include "machine/machine.h"
#include "res/resource.h"
#include "tests/support/files.h"
#include "tests/support/issue_bytes.h"
#include "tools/check/issue_check.h"
#include "tools/check/issue_source.h"
#include "viewer/document.h"

namespace {

using testsupport::Bytes;

void Check(benchmark::State& state, const Bytes& archive) {
    testsupport::ScratchFolder folder("jqtoolbench-");
    testsupport::WriteBytes(folder.File("issue.dat"), archive);
    for (auto _ : state) {
        IssueSource source;
        std::string error;
        if (!source.Open(folder.File("issue.dat"), &error)) state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(CheckIssue(source).problems.size());
    }
}

// Every entry's name is looked up among those before it (list, unpack and check do).
void BM_CheckArchiveOfManyEntries(benchmark::State& state) {
    std::vector<testsupport::ArchiveFile> files;
    for (int64_t k = 0; k < state.range(0); k++) files.push_back({"e" + std::to_string(k), {}, false});
    Check(state, testsupport::BuildArchive(files));
}
BENCHMARK(BM_CheckArchiveOfManyEntries)->Arg(100000)->Unit(benchmark::kMillisecond);

// 999 page-table entries, one record, one text of 1 MiB.
void BM_CheckPagesSharingOneRecord(benchmark::State& state) {
    Bytes text(1 << 20, 'a');
    text.push_back(255);
    Bytes doc = testsupport::BuildDocument("T", 999, {{1, text, {}, {}}});
    const int32_t record = testsupport::Get32(doc, 92);
    Bytes table;
    for (int32_t p = 2; p <= 999; p++) testsupport::Put32(&table, p), testsupport::Put32(&table, record + 998 * 8);
    doc.insert(doc.begin() + 96, table.begin(), table.end());
    testsupport::Set32(&doc, 92, record + 998 * 8);
    testsupport::Set32(&doc, static_cast<size_t>(record + 998 * 8), testsupport::Get32(doc, record + 998 * 8) + 998 * 8);
    Check(state, testsupport::BuildArchive(std::vector<testsupport::ArchiveFile>{{MAIN_MENU, doc, false}}));
}
BENCHMARK(BM_CheckPagesSharingOneRecord)->Unit(benchmark::kMillisecond);

// The reader's Open of a page whose picture list names one 640 x 320 picture N times: the
// first 256 are drawn, the rest only walked to the links.
void BM_OpenPageOfManyPictures(benchmark::State& state) {
    testsupport::ScratchFolder folder("jqtoolbench-");
    std::filesystem::create_directory(folder.File("data"));
    for (int f = 0; f < FONT_COUNT; f++) {
        testsupport::WriteBytes(folder.File(std::string("data/") + FONT_GLYPH_NAMES[f]), testsupport::InkedFont(f + 1));
        testsupport::WriteBytes(folder.File(std::string("data/") + FONT_WIDTH_NAMES[f]), Bytes(FONT_CELLS, 6));
    }
    testsupport::WriteBytes(folder.File("data/p.btm"), testsupport::SolidPicture(PAGE_WIDTH, PAGE_HEIGHT, 0x1234));
    std::vector<testsupport::PicRec> pictures(static_cast<size_t>(state.range(0)), {"p.btm", 0, 35, 1});
    testsupport::WriteBytes(folder.File("data/many.jqa"), testsupport::BuildDocument("T", 1, {{1, testsupport::Text("x"), pictures, {}}}));
    MachineConfig config;
    config.display = DisplayKind::Headless;
    config.drive.root = folder.Str();
    MachinePowerOn(config);
    {
        CResource resource;
        resource.Open(nullptr);
        CDocument document;
        document.LoadFonts(&resource);
        for (auto _ : state) {
            document.Open("many.jqa", 1, 0);
            benchmark::DoNotOptimize(PicturePixels(document.pagePicture)[0]);
        }
        document.ReleaseFonts();
        resource.Close();
    }
    MachinePowerOff();
}
BENCHMARK(BM_OpenPageOfManyPictures)->Arg(256)->Arg(300000)->Unit(benchmark::kMillisecond);

}  // namespace
