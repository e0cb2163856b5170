// SPDX-License-Identifier: GPL-2.0-or-later
// jqtool render: one document page through the reader's own CDocument into a 640 x 320 RGBA PNG.
// CResource reads through the machine's run-time, so a headless machine is powered on here whose
// drive shows SOURCE the way the reader sees its files: an archive as "issue.dat", a folder of
// loose files as "data".

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "app/screen.h"
#include "res/resource.h"
#include "tools/codepage/code_page.h"
#include "tools/commands.h"
#include "tools/docs/issue_machine.h"
#include "tools/pictures/png_io.h"
#include "tools/pictures/rgb565.h"
#include "viewer/document.h"

namespace fs = std::filesystem;

namespace {

// A resource that cannot be fetched ends the process from inside CResource: say so.
bool gRendering = false;

void AtExit() {
    if (gRendering) std::fprintf(stderr, "jqtool render: a resource named by the page could not be fetched\n");
}

bool Fetch(CResource* resource, const char* name, std::vector<uint8_t>* out) {
    int32_t length = 0;
    uint8_t* bytes = resource->LoadFromArchive(name, &length);
    if (!bytes) bytes = resource->LoadFromDirectory(name, &length);
    if (bytes && length > 0) out->assign(bytes, bytes + length);
    std::free(bytes);
    return bytes != nullptr;
}

// The marks on the document and the fonts against the issue's code page (its codepage.txt), or,
// when it names none, the fonts' against the document's: a warning where they differ, since the
// letters then show as others. False when codepage.txt is broken.
bool WarnCodePages(CResource* resource, const std::string& doc, const std::vector<uint8_t>& docBytes) {
    std::vector<uint8_t> entry;
    std::string name, error, against;
    if (Fetch(resource, CODEPAGE_ENTRY, &entry)) {
        if (!ParseCodePageEntry(entry, &name, &error))
            return ToolError("render", "%s: %s", CODEPAGE_ENTRY, error.c_str()) == 0;
        against = "the issue's is " + name;
    } else if (ReadCodePageMark(docBytes.data(), docBytes.size(), &name)) {
        against = doc + " is written in " + name;
    }
    CodePage page;
    if (name.empty()) return true;
    if (!page.Load(name, &error)) return ToolError("render", "%s", error.c_str()) == 0;
    auto warn = [&](const std::string& who, const char* verb, const std::vector<uint8_t>& bytes, size_t after) {
        std::string marked;
        if (MarkedOther(bytes.data(), bytes.size(), after, page, &marked))
            std::fprintf(stderr, "jqtool render: warning: %s is %s code page %s, %s: letters outside ASCII show as "
                                 "others\n",
                         who.c_str(), verb, marked.c_str(), against.c_str());
    };
    warn(doc, "written in", docBytes, 0);
    for (const char* font : FONT_WIDTH_NAMES) {
        std::vector<uint8_t> widths;
        Fetch(resource, font, &widths);
        warn(font, "made for", widths, FONT_CELLS);
    }
    return true;
}

}  // namespace

int CmdRender(int argc, char** argv) {
    if (argc != 5) return ToolError("render", "needs SOURCE DOC PAGE OUT.png (jqtool render --help)");
    const std::string doc = argv[2], out = argv[4];
    int page = 0;
    const char* end = argv[3] + std::strlen(argv[3]);
    auto [p, ec] = std::from_chars(argv[3], end, page);
    if (ec != std::errc() || p != end) return ToolError("render", "PAGE must be a number: %s", argv[3]);
    if (doc.empty() || doc.size() > 12 || doc.find_first_of("/\\") != std::string::npos)
        return ToolError("render", "DOC is a resource name of at most 12 characters: %s", doc.c_str());

    std::error_code error;
    fs::path source = fs::absolute(argv[1], error);
    bool folder = fs::is_directory(source, error);
    if (!folder && !fs::is_regular_file(source, error)) return ToolError("render", "cannot read %s", argv[1]);
    fs::path output = fs::absolute(out, error);

    IssueMachine machine(source, folder);
    int status = 0;
    static bool registered = false;
    if (!registered) std::atexit(AtExit), registered = true;
    {
        CResource resource;
        if (!resource.Open(machine.ArchiveName())) {
            status = ToolError("render", "%s is not an archive", argv[1]);
        } else {
            std::vector<const char*> needed;
            for (int f = 0; f < FONT_COUNT; f++) needed.insert(needed.end(), {FONT_GLYPH_NAMES[f], FONT_WIDTH_NAMES[f]});
            needed.push_back(doc.c_str());
            std::vector<uint8_t> bytes;
            for (const char* name : needed)
                if (status == 0 && !Fetch(&resource, name, &bytes))
                    status = ToolError("render", "%s does not hold %s", argv[1], name);
            if (status == 0 && !WarnCodePages(&resource, doc, bytes)) status = 1;
        }
        if (status == 0) {
            CDocument document;
            gRendering = true;
            document.LoadFonts(&resource);
            document.Open(doc.c_str(), page, 0);
            gRendering = false;
            if (document.CurrentPage() < 1 || document.CurrentPage() > document.PageCount())
                std::fprintf(stderr, "jqtool render: warning: %s has no page %d; its page table decides what shows\n",
                             doc.c_str(), page);

            std::vector<uint8_t> rgba(size_t(PAGE_WIDTH) * PAGE_HEIGHT * 4);
            const uint16_t* pixels = PicturePixels(document.pagePicture);
            for (size_t k = 0; k < size_t(PAGE_WIDTH) * PAGE_HEIGHT; k++) {
                if (pixels[k] == 0) continue;   // transparent: the panel shows through here
                WidenRgb565(pixels[k], &rgba[4 * k]);
                rgba[4 * k + 3] = 255;
            }
            std::string message;
            if (!WritePngRgba(output.string(), PAGE_WIDTH, PAGE_HEIGHT, rgba.data(), &message))
                status = ToolError("render", "%s: %s", out.c_str(), message.c_str());
            document.ReleaseFonts();
        }
        resource.Close();
    }
    return status;
}
