// SPDX-License-Identifier: GPL-2.0-or-later
// png2btm and btm2png: pictures between PNG files and the reader's .btm blocks.
#include <cstdio>
#include <string>
#include <vector>

#include "format/byte_view.h"
#include "tools/commands.h"
#include "tools/io/tool_files.h"
#include "tools/pictures/picture_convert.h"

// Runs the two picture commands as thin shells around the converters. Both answer a help request
// first, check their words, convert entirely in memory and write the output only once the
// conversion has succeeded. Failures go through ToolError under the name the command was called
// by, with the path at fault put in front, because the converters' messages leave it out.
int CmdPng2Btm(int argc, char** argv) {
    const char* name = argc > 0 ? argv[0] : "png2btm";
    if (WantsHelp(argc, argv)) {
        std::printf(
            "usage: jqtool png2btm IN.png OUT.btm [--background #RRGGBB] [--dither]\n"
            "Converts a PNG to a picture: 16-bit RGB565 pixels, rounded to the nearest value.\n"
            "A fully transparent pixel (alpha 0) becomes 0, the key that keyed pictures and sprites\n"
            "skip; an opaque one keeps its colour, and a colour that would round to 0 becomes the\n"
            "nearest non-zero colour (black becomes 0x0020). A picture has no partial transparency:\n"
            "pixels of alpha 1 to 254 (soft edges, shadows) are blended over the colour given with\n"
            "--background, the one the picture will be shown on; without it they are refused.\n"
            "--dither spreads the rounding to 16 bits per pixel over a 4 x 4 pattern, so gradients\n"
            "do not band. A PNG of more than 16777216 pixels (4096 x 4096) is refused.\n");
        return 0;
    }
    std::vector<std::string> args(argv, argv + argc), files;
    PictureOptions options;
    std::string error;
    // TakePictureOption moves i onto the option's last word, so the loop's increment lands on the
    // next unread one. A lone "-" passes as a file name.
    for (size_t i = 1; i < args.size(); ++i) {
        int taken = TakePictureOption(args, &i, &options, &error);
        if (taken < 0) return ToolError(name, "%s", error.c_str());
        if (taken > 0) continue;
        if (args[i].size() > 1 && args[i][0] == '-')
            return ToolError(name, "unknown option %s (see --help)", args[i].c_str());
        files.push_back(args[i]);
    }
    if (files.size() != 2) return ToolError(name, "expected IN.png OUT.btm (see --help)");
    std::vector<uint8_t> btm;
    if (!PictureFromPngFile(files[0], options, &btm, &error))
        return ToolError(name, "%s: %s", files[0].c_str(), error.c_str());
    if (!WriteOutput(files[1], btm, &error)) return ToolError(name, "%s: %s", files[1].c_str(), error.c_str());
    return 0;
}

int CmdBtm2Png(int argc, char** argv) {
    const char* name = argc > 0 ? argv[0] : "btm2png";
    if (WantsHelp(argc, argv)) {
        std::printf(
            "usage: jqtool btm2png IN.btm OUT.png\n"
            "Converts a picture to an RGBA PNG: pixel 0 is transparent, every other pixel opaque,\n"
            "each channel widened by repeating its top bits (r8 = r5 << 3 | r5 >> 2).\n"
            "The file's length must be exactly 4 + 2 x width x height.\n");
        return 0;
    }
    // The command's name and two paths make three; there are no options here, so a word with a
    // leading dash is taken as a path.
    if (argc != 3) return ToolError(name, "expected IN.btm OUT.png (see --help)");
    std::vector<uint8_t> btm;
    std::string error;
    PngImage image;
    // The order matters: the conversion runs only on bytes that were read, and both failures
    // concern the input, so they share one message.
    if (!ReadInput(argv[1], kPictureInput, &btm, &error) || !BtmToRgba(ByteView(btm.data(), btm.size()), &image, &error))
        return ToolError(name, "%s: %s", argv[1], error.c_str());
    // BtmToRgba has refused empty pictures and its sides come from 16-bit fields, so the size is
    // within what the PNG writer accepts.
    if (!WritePngRgba(argv[2], image.width, image.height, image.pixels.data(), &error))
        return ToolError(name, "%s: %s", argv[2], error.c_str());
    return 0;
}
