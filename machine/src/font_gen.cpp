// SPDX-License-Identifier: GPL-2.0-or-later
// Build step: turns 8 x 16 console fonts (PSF 1 or 2 with Unicode tables, gzip) into the text
// screen's code pages of font8x16.h: for each, the character of every byte and its glyph. Bytes
// 0 to 127 are the PC's own on every code page (its pictures for the control codes, then ASCII);
// the upper half comes from iconv. Fonts are searched in the order given.
#include <iconv.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>
#include <zlib.h>

#include "cp437.h"

namespace {

struct Font {
    std::vector<uint8_t> glyphs;   // 16 bytes each
    std::map<uint32_t, size_t> byChar;
};

bool ReadGz(const char* path, std::vector<uint8_t>* out) {
    gzFile f = gzopen(path, "rb");
    if (f == nullptr) return false;
    uint8_t buffer[65536];
    int n;
    while ((n = gzread(f, buffer, sizeof buffer)) > 0) out->insert(out->end(), buffer, buffer + n);
    gzclose(f);
    return n == 0;
}

uint32_t Le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }

bool Parse(const std::vector<uint8_t>& d, Font* font) {
    if (d.size() >= 4 && d[0] == 0x36 && d[1] == 0x04) {
        size_t count = (d[2] & 1) ? 512 : 256, height = d[3];
        if (height != 16 || d.size() < 4 + count * 16) return false;
        font->glyphs.assign(d.begin() + 4, d.begin() + 4 + count * 16);
        size_t at = 4 + count * 16;
        for (size_t g = 0; g < count && (d[2] & 6); ++g) {
            bool sequence = false;
            while (at + 1 < d.size()) {
                uint32_t u = d[at] | d[at + 1] << 8;
                at += 2;
                if (u == 0xFFFF) break;
                if (u == 0xFFFE) sequence = true;
                if (!sequence) font->byChar.emplace(u, g);
            }
        }
        return true;
    }
    if (d.size() >= 32 && Le32(d.data()) == 0x864AB572u) {
        uint32_t header = Le32(&d[8]), flags = Le32(&d[12]), count = Le32(&d[16]),
                 bytes = Le32(&d[20]), height = Le32(&d[24]), width = Le32(&d[28]);
        if (height != 16 || width != 8 || bytes != 16 || d.size() < header + size_t(count) * 16) return false;
        font->glyphs.assign(d.begin() + header, d.begin() + header + size_t(count) * 16);
        size_t at = header + size_t(count) * 16;
        for (uint32_t g = 0; g < count && (flags & 1); ++g) {
            bool sequence = false;
            while (at < d.size()) {
                uint8_t b = d[at];
                if (b == 0xFF) { ++at; break; }
                if (b == 0xFE) { sequence = true; ++at; continue; }
                uint32_t u;
                int more = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
                u = more == 0 ? b : b & (0x3F >> more);
                ++at;
                for (int i = 0; i < more && at < d.size(); ++i) u = u << 6 | (d[at++] & 0x3F);
                if (!sequence) font->byChar.emplace(u, g);
            }
        }
        return true;
    }
    return false;
}

// The character of `byte` (128 to 255) in the code page `cd` converts from; 0 where it has none.
uint32_t UpperChar(iconv_t cd, uint8_t byte) {
    char in = char(byte);
    uint8_t out[8] = {};
    char* inPtr = &in;
    char* outPtr = reinterpret_cast<char*>(out);
    size_t inLeft = 1, outLeft = sizeof out;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == size_t(-1) || outLeft != 4) return 0;
    uint32_t c = out[0] | out[1] << 8 | out[2] << 16 | uint32_t(out[3]) << 24;
    return c < 0x10000 ? c : 0;
}

bool PageChars(int number, uint32_t chars[256]) {
    for (int c = 0; c < 256; ++c) chars[c] = c == 0 ? 0 : machine::kCp437[c];
    if (number == 437) return true;
    const std::string name = "IBM" + std::to_string(number), other = "CP" + std::to_string(number);
    iconv_t cd = iconv_open("UTF-32LE", name.c_str());
    if (cd == iconv_t(-1)) cd = iconv_open("UTF-32LE", other.c_str());
    if (cd == iconv_t(-1)) return false;
    for (int c = 128; c < 256; ++c) chars[c] = UpperChar(cd, uint8_t(c));
    iconv_close(cd);
    return true;
}

const uint8_t* FindGlyph(const std::vector<Font>& fonts, uint32_t u) {
    // Pointers that some fonts only carry in their triangle form.
    const uint32_t alternative = u == 0x25BA ? 0x25B6 : u == 0x25C4 ? 0x25C0 : 0;
    for (uint32_t want : {u, alternative}) {
        if (want == 0) continue;
        for (const Font& f : fonts) {
            auto it = f.byChar.find(want);
            if (it != f.byChar.end()) return &f.glyphs[it->second * 16];
        }
    }
    return nullptr;
}

std::string Row(const uint8_t* glyph) {
    std::string out = "{";
    for (int y = 0; y < 16; ++y) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "0x%02X%s", glyph ? glyph[y] : 0, y < 15 ? "," : "");
        out += hex;
    }
    return out + "}";
}

}  // namespace

// font_gen OUT.cpp PAGES FONT.psf.gz...: PAGES is a comma-separated list of code page numbers,
// 437 first.
int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: font_gen OUT.cpp 437,850,... FONT.psf.gz...\n");
        return 1;
    }
    std::vector<int> pages;
    for (const char* p = argv[2]; *p;) {
        char* end = nullptr;
        long n = std::strtol(p, &end, 10);
        if (end == p || n <= 0 || n > 65535) {
            std::fprintf(stderr, "font_gen: '%s' is not a list of code page numbers\n", argv[2]);
            return 1;
        }
        pages.push_back(int(n));
        p = *end == ',' ? end + 1 : end;
    }
    if (pages.empty() || pages[0] != 437) {
        std::fprintf(stderr, "font_gen: the code pages begin with 437, the PC's own\n");
        return 1;
    }
    std::vector<Font> fonts;
    for (int i = 3; i < argc; ++i) {
        std::vector<uint8_t> data;
        Font font;
        if (!ReadGz(argv[i], &data) || !Parse(data, &font)) {
            std::fprintf(stderr, "font_gen: %s is not an 8 x 16 console font\n", argv[i]);
            return 1;
        }
        fonts.push_back(std::move(font));
    }

    // Glyphs are kept once however many code pages show them; glyph 0 is blank.
    std::vector<const uint8_t*> glyphs = {nullptr};
    std::map<uint32_t, uint16_t> glyphOf;
    std::string tables;
    bool failed = false;
    for (int number : pages) {
        uint32_t chars[256];
        if (!PageChars(number, chars)) {
            std::fprintf(stderr, "font_gen: iconv knows no code page %d\n", number);
            return 1;
        }
        std::string charList, glyphList;
        int missing = 0;
        for (int c = 0; c < 256; ++c) {
            const uint32_t shown = c == 0 ? 0x20 : chars[c];
            uint16_t index = 0;
            if (shown != 0) {
                auto known = glyphOf.find(shown);
                if (known != glyphOf.end()) {
                    index = known->second;
                } else if (const uint8_t* glyph = FindGlyph(fonts, shown)) {
                    index = uint16_t(glyphs.size());
                    glyphs.push_back(glyph);
                    glyphOf.emplace(shown, index);
                } else {
                    std::fprintf(stderr, "font_gen: code page %d: no glyph for U+%04X (byte %02X)\n", number,
                                 unsigned(shown), c);
                    ++missing;
                }
            }
            charList += std::to_string(chars[c]) + (c < 255 ? "," : "");
            glyphList += std::to_string(index) + (c < 255 ? "," : "");
        }
        failed |= missing > 8;
        tables += "    {" + std::to_string(number) + ",\n     {" + charList + "},\n     {" + glyphList + "}},\n";
    }
    if (failed) return 1;

    std::string out = "// Generated by font_gen from console fonts; do not edit.\n"
                      "#include \"font8x16.h\"\n\nnamespace machine {\n\n"
                      "const uint8_t kTextGlyphs[][16] = {\n";
    for (const uint8_t* glyph : glyphs) out += "    " + Row(glyph) + ",\n";
    out += "};\n\nconst TextCodePage kTextCodePages[] = {\n" + tables + "};\n\n";
    out += "const size_t kTextCodePageCount = " + std::to_string(pages.size()) + ";\n\n}  // namespace machine\n";
    FILE* f = std::fopen(argv[1], "wb");
    if (f == nullptr || std::fwrite(out.data(), 1, out.size(), f) != out.size() || std::fclose(f) != 0) {
        std::fprintf(stderr, "font_gen: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
