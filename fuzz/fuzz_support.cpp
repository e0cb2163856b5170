// SPDX-License-Identifier: GPL-2.0-or-later
#include "fuzz/fuzz_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "app/screen.h"
#include "machine/machine.h"

namespace fs = std::filesystem;

namespace fuzz {
namespace {

// Stays empty until Setup fills it. Path and WriteFile join their argument to it, and so do the
// fixtures, so a target calls Setup before it uses relative paths.
fs::path gFolder;

// An exit of the code under test comes back to Survives, so that one input cannot end the run.
[[noreturn]] void ThrowExit(int status) { throw ProgramExit{status}; }

}  // namespace

void Setup() {
    static bool done = false;
    if (done) return;
    done = true;
    std::string pattern = (fs::temp_directory_path() / "jqfuzz-XXXXXX").string();
    // mkdtemp writes the folder's final name over the X's, so it needs a writable buffer that ends
    // in a zero byte.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back(0);
    if (mkdtemp(buffer.data()) == nullptr) std::abort();
    gFolder = buffer.data();
    std::atexit([] {
        // The overload with an error code reports a failed removal instead of throwing, and an
        // exception leaving an exit handler would terminate the process.
        std::error_code ignored;
        fs::remove_all(gFolder, ignored);
    });
    fs::create_directories(gFolder / "data");
    MachineConfig config;
    config.display = DisplayKind::Headless;
    config.clock = ClockKind::Virtual;
    config.drive.root = gFolder.string();
    config.exitHook = ThrowExit;
    MachinePowerOn(config);
}

std::string Path(const std::string& relative) {
    return (gFolder / relative).string();
}

bool WriteFile(const std::string& path, const uint8_t* data, size_t size) {
    // Joining an absolute path replaces gFolder altogether. make_seeds relies on this to write
    // outside the drive without calling Setup.
    FILE* f = std::fopen((gFolder / path).c_str(), "wb");
    if (!f) return false;
    // An empty file skips fwrite, so the null pointer an empty vector may give is never passed on.
    bool ok = size == 0 || std::fwrite(data, 1, size, f) == size;
    // fclose comes first in the condition so that the file is closed even after a short write, and
    // a failure to flush also gives false.
    return std::fclose(f) == 0 && ok;
}

Bytes FontGlyphs(int font, int cells) {
    return testsupport::InkedFont(font, cells);
}

Bytes FontWidths(int cells) {
    Bytes out;
    // The widths repeat every 12 cells as 0, 1, 2, 0, 4, 5, 0, 7, 8, 0, 10, 11, so zero widths are
    // mixed with others up to 11.
    for (int i = 0; i < cells; i++) out.push_back(static_cast<uint8_t>(i % 3 == 0 ? 0 : i % 12));
    return out;
}

Bytes BuildPicture(int width, int height, uint16_t ink) {
    std::vector<uint16_t> pixels;
    for (int k = 0; k < width * height; k++) pixels.push_back(k % 3 ? ink : 0);
    return testsupport::PictureBytes(width, height, pixels);
}

void WriteFixtures() {
    using testsupport::Text;
    const int cells[5] = {256, 96, 1, 0, 100};
    const int widths[5] = {256, 96, 1, 0, 50};
    for (int f = 0; f < 5; f++) {
        // The name tables count fonts from 0 and FontGlyphs from 1. The fourth font has no cells
        // and gives two empty files.
        WriteFile(std::string("data/") + FONT_GLYPH_NAMES[f], FontGlyphs(f + 1, cells[f]));
        WriteFile(std::string("data/") + FONT_WIDTH_NAMES[f], FontWidths(widths[f]));
    }
    WriteFile("data/p1.btm", BuildPicture(8, 8, 0x1234));
    WriteFile("data/p0.btm", BuildPicture(0, 0, 0));
    WriteFile("data/wide.btm", BuildPicture(700, 2, 0x4321));
    WriteFile("data/tall.btm", BuildPicture(2, 400, 0x5555));
    // Entries shorter than their headers say, down to a header cut in half.
    Bytes cut = BuildPicture(100, 100, 0x3333);
    // Keeps the 4 header bytes, two rows of 100 two-byte pixels and half a pixel: 405 bytes where
    // the header calls for 20004.
    cut.resize(4 + 2 * 100 * 2 + 1);
    WriteFile("data/short.btm", cut);
    WriteFile("data/hdr.btm", BuildPicture(50, 50, 0).data(), 4);
    WriteFile("data/odd.btm", BuildPicture(1, 1, 0x4444).data(), 3);
    // The sample issue's picture names, so that its documents make good seeds.
    for (const char* name : {"a_screen", "a_keys", "a_arch", "a_flow", "a_mach"})
        WriteFile(std::string("data/") + name + ".btm", BuildPicture(30, 20, 0x2222));
    WriteFile("data/other.jqa",
              BuildDocument("Other", 3,
                            {{1, Text("\x02Page one\r\x03two"), {{"p1.btm", 0, 35, 1}}, {{0, 40, 50, 60, 2, "other.jqa"}}},
                             {2, Text("\x04three"), {}, {{0, 40, 50, 60, 1, "fuzz.jqa"}}},
                             {3, Text("\x06\x07x"), {{"wide.btm", -30, 30, 0}}, {}}}));
}

}  // namespace fuzz
