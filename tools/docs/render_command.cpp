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

bool Exists(CResource* resource, const char* name) {
    int32_t length = 0;
    uint8_t* bytes = resource->LoadFromArchive(name, &length);
    if (!bytes) bytes = resource->LoadFromDirectory(name, &length);
    std::free(bytes);
    return bytes != nullptr;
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
            for (const char* name : needed)
                if (status == 0 && !Exists(&resource, name)) status = ToolError("render", "%s does not hold %s", argv[1], name);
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
