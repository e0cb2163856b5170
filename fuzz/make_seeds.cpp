// SPDX-License-Identifier: GPL-2.0-or-later
// Writes the seed corpora of the fuzz targets: make_seeds FOLDER writes FOLDER/<target>/<n>.
#include <lzo/lzo1x.h>
#include <png.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/screen.h"
#include "fuzz/fuzz_support.h"
#include "format/xm_writer.h"
#include "tests/support/test_fonts.h"

namespace fs = std::filesystem;
using fuzz::Bytes;

namespace {

using testsupport::Str;
using testsupport::Text;

Bytes Archive(const std::vector<testsupport::ArchiveFile>& files) {
    return testsupport::BuildArchive(files);
}

// Seeds are named by their place in the list: 0, 1, 2 and so on. Inserting one renumbers those
// after it, and files left from a longer list stay in the folder. The path is made absolute so
// that WriteFile takes it as it is and does not join it to the drive's folder. The first failure
// ends the program with status 1.
void Write(const fs::path& folder, const std::string& target, const std::vector<Bytes>& seeds) {
    fs::create_directories(folder / target);
    for (size_t k = 0; k < seeds.size(); k++)
        if (!fuzz::WriteFile(fs::absolute(folder / target / std::to_string(k)).string(), seeds[k])) {
            std::fprintf(stderr, "make_seeds: cannot write %s\n", (folder / target).c_str());
            std::exit(1);
        }
}

// A PNG of the simplified API's `format` (channels per pixel as given), its pixels a pattern.
Bytes Png(int width, int height, png_uint_32 format, int channels) {
    // The zeroed structure matters: libpng's simplified API wants its opaque pointer null before
    // the first call.
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(width);
    image.height = png_uint_32(height);
    image.format = format;
    // Linear formats hold 16-bit samples, the others 8-bit ones. The 2 x 3 linear image with 4
    // channels thus needs 2 * 3 * 4 * 2 = 48 bytes. libpng works out the row length from the
    // format alone, so `channels` must agree with it or the buffer has the wrong size.
    const int bytes = format & PNG_FORMAT_FLAG_LINEAR ? 2 : 1;
    std::vector<uint8_t> pixels(size_t(width) * height * channels * bytes);
    // 37 is odd, so the pattern (0, 37, 74, ...) runs through all 256 byte values before it
    // repeats.
    for (size_t k = 0; k < pixels.size(); k++) pixels[k] = static_cast<uint8_t>(k * 37 % 256);
    png_alloc_size_t size = 0;
    // With no output buffer this call only stores the size needed. The second call writes the file
    // and sets the size it really took, to which the result is then trimmed.
    png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr);
    Bytes out(size);
    png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, nullptr);
    out.resize(size);
    png_image_free(&image);
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    // lzo_init has to succeed before other LZO functions are used, so it comes before the first
    // archive is built.
    if (argc != 2 || lzo_init() != LZO_E_OK) {
        std::fprintf(stderr, "usage: make_seeds FOLDER\n");
        return 1;
    }
    fs::path folder = argv[1];

    // One byte repeated 600 times gives the compressor an entry that shrinks well.
    Bytes repeated(600, 'a');
    Bytes picture = fuzz::BuildPicture(4, 3, 0x1234);
    // Besides plain entries the seeds hold two names that differ only in case, a name of exactly
    // twelve characters and an entry with no bytes.
    Write(folder, "archive",
          {Archive({{"a.txt", Str("hello\0"), false}, {PANEL_PICTURE, picture, false}}),
           Archive({{"packed.bin", repeated, true}, {"plain.bin", Str("x"), false}}),
           Archive({{"same.txt", Str("first"), false}, {"SAME.TXT", Str("second"), false}}),
           Archive({{"twelve_chars", Str("12"), false}, {"empty", {}, false}}),
           Archive({{FONT_GLYPH_NAMES[0], fuzz::FontGlyphs(1, 3), true}, {FONT_WIDTH_NAMES[0], fuzz::FontWidths(3), true}})});

    using fuzz::BuildDocument;
    Bytes smallest = BuildDocument("T", 1, {{1, Text(""), {}, {}}});
    // The pictures named here are those WriteFixtures puts in data/, so a renamed fixture must be
    // renamed here too. The seeds include a page without text, pages listed as 3, 1, 2, a target
    // in capitals, a run of 70 letters without a space, and pictures shorter than their headers
    // say.
    Write(folder, "document",
          {smallest,
           BuildDocument("Two pages", 2,
                         {{1, Text("\x02Hi\r\x03x"), {{"p1.btm", 8, 35, 1}}, {{0, 40, 100, 60, 2, "fuzz.jqa"}}},
                          {2, Text("\x04\x05\x09\r\r\xff\xffz\x06q\x07w\r\n"), {{"wide.btm", 0, 35, 0}, {"p0.btm", 3, 40, 1}},
                           {{10, 40, 20, 50, 1, "other.jqa"}, {0, 0, 640, 480, 0, SILENCE}}}}),
           BuildDocument("Links", 3,
                         {{3, Text("abc"), {}, {{0, 40, 9, 50, 1, "FUZZ.JQA"}, {1, 2, 3, 4, 3, "other.jqa"}}},
                          {1, Text("def"), {{"tall.btm", 600, 30, 1}}, {}},
                          {2, Text(std::string(70, 'W')), {}, {}}}),
           BuildDocument("Short pictures", 1,
                         {{1, Text("\x07z"), {{"short.btm", -50, 20, 1}, {"hdr.btm", 0, 35, 0}, {"odd.btm", 639, 354, 0}}, {}}})});

    // The first two bytes are the length of the glyph data, low byte first. The glyphs, their
    // widths and the text follow without further marks, so the order of the inserts below is the
    // layout. The second seed has length 0 and goes straight on to its last two bytes.
    Bytes header = {0, 0, 0};
    Bytes glyphs = fuzz::FontGlyphs(1, 4);
    header[0] = static_cast<uint8_t>(glyphs.size());
    header[1] = static_cast<uint8_t>(glyphs.size() >> 8);
    header[2] = 2;
    Bytes font = header;
    font.insert(font.end(), glyphs.begin(), glyphs.end());
    Bytes widths = fuzz::FontWidths(4);
    font.insert(font.end(), widths.begin(), widths.end());
    Bytes text = Str("! \"#$\x02\x03\r\x09\x01\x02\x03\x04 1/12");
    font.insert(font.end(), text.begin(), text.end());
    Write(folder, "font", {font, Bytes{0, 0, 0, 'A', 'B'}});

    // Packs the 11 bytes that the picture target reads before its ".btm" data: four 16-bit
    // coordinates, low byte first, then layer, flags and level. The order and count must match
    // that target's. A negative value survives the split: -5 becomes FB FF, which is read back as
    // -5.
    auto params = [](int x, int y, int x2, int y2, int layer, int flags, int level) {
        return Bytes{static_cast<uint8_t>(x), static_cast<uint8_t>(x >> 8), static_cast<uint8_t>(y),
                     static_cast<uint8_t>(y >> 8), static_cast<uint8_t>(x2), static_cast<uint8_t>(x2 >> 8),
                     static_cast<uint8_t>(y2), static_cast<uint8_t>(y2 >> 8), static_cast<uint8_t>(layer),
                     static_cast<uint8_t>(flags), static_cast<uint8_t>(level)};
    };
    auto sprite = [&](Bytes p, const Bytes& btm) {
        p.insert(p.end(), btm.begin(), btm.end());
        return p;
    };
    // The second sprite moves from a negative x to a negative y, across the edges. The third has a
    // 0 x 0 picture, so its 11 + 4 = 15 bytes are the shortest input the target does not turn
    // away.
    Write(folder, "picture",
          {sprite(params(10, 10, 14, 10, 5, 3, 4), fuzz::BuildPicture(16, 16, 0x7777)),
           sprite(params(-5, 470, 636, -3, 0, 1, 9), fuzz::BuildPicture(20, 12, 0xF800)),
           sprite(params(0, 0, 0, 0, 0, 0, 0), fuzz::BuildPicture(0, 0, 0)),
           sprite(params(300, 200, 100, 100, 10, 2, 12), fuzz::BuildPicture(33, 3, 0x07E0))});

    XmModule module;
    module.name = "seed";
    module.channels = 2;
    // The one order entry plays pattern 0, which is added below. Instruments in a pattern cell
    // count from 1, so the 1 set there means the first in the list.
    module.orders = {0};
    XmPattern pattern(4, 2);
    pattern.At(0, 0).note = 49;
    pattern.At(0, 0).instrument = 1;
    module.patterns.push_back(pattern);
    XmInstrument instrument;
    instrument.name = "square";
    // 32 samples high and 32 low make one cycle of a square wave. The loop length of 64 covers all
    // of it, so the tone can sustain.
    for (int k = 0; k < 64; k++) instrument.sample.data.push_back(k < 32 ? 8000 : -8000);
    instrument.sample.loopLength = 64;
    instrument.volumeEnvelope = {{0, 64}, {10, 32}};
    module.instruments.push_back(instrument);
    Bytes xm = WriteXm(module);
    // The second seed stops at byte 80, where the XM order table starts, so the loader finds the
    // identification and the counts but nothing they refer to.
    Write(folder, "xm", {xm, Bytes(xm.begin(), xm.begin() + 80)});

    // jqtool: document sources (the sample issue's are added by make fuzz), issues to check,
    // PNGs, fonts. dump and export_page start from the document seeds.
    Write(folder, "compiler",
          {Str("title: T\n\nHello {2}world\\\nnext [link](b.jqa#2) \\{x\\}\n"),
           Str("title: Pictures\ncodepage: 850\n@picture p1.btm 10 20 keyed\n@area 0 0 20 20 music1.xm\n"
               "@align center\nCentred text\n\n@margin 100 400\n@align right\nright {5}a b c\n@page\n@line 3\n"
               "@font 3\nlast\n"),
           Str("title: Wide\n@font 4\nAAAA\n\n@font 2\n" + std::string(300, 'w') + "\n")});
    // Each document shows p1.btm and has two links, one to the given target and one to music1.xm,
    // so the archive around it decides which of them can be found.
    auto doc = [](const std::string& title, const std::string& target) {
        return BuildDocument(title, 1, {{1, Text("\x02" + title), {{"p1.btm", 8, 40, 1}},
                                         {{0, 40, 100, 60, 1, target}, {0, 70, 100, 90, 0, "music1.xm"}}}});
    };
    // Gathers a whole issue: each font's glyphs and widths, four documents that link to the main
    // menu, pictures, a module and the closing text. The second seed for this target holds a
    // single document, with none of the entries it refers to.
    std::vector<testsupport::ArchiveFile> issue;
    for (int f = 0; f < FONT_COUNT; f++) {
        issue.push_back({FONT_GLYPH_NAMES[f], fuzz::FontGlyphs(f + 1, 64), true});
        issue.push_back({FONT_WIDTH_NAMES[f], fuzz::FontWidths(64), false});
    }
    for (const char* name : {MAIN_MENU, HELP_DOCUMENT, MUSIC_DOCUMENT, CORNER_DOCUMENT})
        issue.push_back({name, doc(name, MAIN_MENU), true});
    issue.push_back({"p1.btm", picture, false});
    issue.push_back({PANEL_PICTURE, fuzz::BuildPicture(64, 48, 0x1234), true});
    issue.push_back({FIRST_MODULE, xm, false});
    issue.push_back({CLOSING_TEXT, Str("Bye\0"), false});
    Write(folder, "check", {Archive(issue), Archive({{MAIN_MENU, doc("T", "other.jqa"), false}})});
    // The last number must be the channel count of the format. In the first image the pattern
    // gives the first pixel alpha 3 * 37 = 111, which is partial, so it is refused without a
    // background. The gray and RGB images have no alpha.
    Write(folder, "png2btm",
          {Png(3, 2, PNG_FORMAT_RGBA, 4), Png(5, 1, PNG_FORMAT_GRAY, 1), Png(4, 4, PNG_FORMAT_RGB, 3),
           Png(2, 3, PNG_FORMAT_LINEAR_RGB_ALPHA, 4), Png(7, 2, PNG_FORMAT_GA, 2)});
    // The option byte: automatic size; bold and shadow; size 16.
    std::vector<Bytes> fonts;
    // Bits 0 and 1 are bold and shadow, the rest choose the size. 12 << 2 is 48, from which the
    // target computes 4 + 12 % 61 = 16.
    for (uint8_t options : {0, 1 | 2, 12 << 2}) {
        fonts.push_back({options});
        Bytes ttf = testsupport::TinyTrueType();
        fonts.back().insert(fonts.back().end(), ttf.begin(), ttf.end());
    }
    Write(folder, "truetype", fonts);
    Write(folder, "bdf", {Str(testsupport::TinyBdf())});
    // The first title contains markup, which the target checks is escaped in the shelf and the
    // feed. The second list repeats number 1 and has a line without fields, so it leads to the
    // problem reports. Its 29 February is a real date, as 2000 was a leap year.
    Write(folder, "library_list",
          {Str("title: Old issues\nlanguage: cs\nurl: https://example.org/\n1 | 1998-02-28 | a.dat | A & <b> | de\n"
               "2 | 1999 | projects/b\n"),
           Str("1 | 2000-02-29 | x\n1 | 1998 | y\nbad\n")});

    // The build's state, as a build by the tool "tool" writes it (make fuzz adds the sample issue's).
    Write(folder, "build_state",
          {Str("jqbuild\t2\ttool\nfile\tp/docs/a.txt\t10\t-1\t00000000000000ff\n"
               "step\tdocs/a.jqa\t0123456789abcdef\tfedcba9876543210\t42\t1700000000000000000\n"
               "+\tuses\t3\ta.btm\n+\tanchor\tx\t2\n+\tlink\tb.jqa\ty\t3\t4\t120\t160\n+\tpictures\t7\n"
               "+\tlinks\n+\twarning\t5\t1\ta \\t tab\n"
               "step\tfonts/font1.jqf\t0000000000000001\t0000000000000002\t-1\t-1\n+\tnote\tfont1: a note\n"
               "+\tflaw\t0\t158\t8359\nstep\tpacked/a.jqa\t0000000000000003\t0000000000000004\t-1\t-1\n"
               "+\tstored\t1\t300\t120\nstep\tarchive\t0000000000000005\t0000000000000006\t-1\t-1\n"
               "+\twarning\t0\t0\tp/issue.txt\tunused\nstep\toskel.txt\t0000000000000007\t0000000000000008\t3\t-1\n"),
           Str("jqbuild\t1\tother\nstep\tpictures/p.btm\t0000000000000001\t0000000000000002\n+\t1\n")});

    // The last two scripts try the limits of numbers: a wait of 0, a negative coordinate and one
    // too large for 32 bits.
    Write(folder, "script",
          {Str("# a run\nwait 1\nmouse 100 200\nclick left\nkey Esc Esc\nsleep 10\n"),
           Str("down right\nup right\nkey F1 a 9 PageUp\nwait 3\nshot x.png\n"), Str("wait 0\n"),
           Str("mouse -5 99999999999\n")});
    return 0;
}
