#include "tools/pictures/bdf_font.h"

#include <cstdlib>
#include <cstring>
#include <sstream>

namespace {

constexpr int MAX_GLYPH_SIDE = 512;

std::string Unquote(std::string s) {
    if (s.size() >= 2 && s.front() == '"' && s.back() == '"') s = s.substr(1, s.size() - 2);
    return s;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool ReadInts(std::istringstream& in, int* values, int count) {
    for (int i = 0; i < count; ++i)
        if (!(in >> values[i])) return false;
    return true;
}

}  // namespace

bool LooksLikeBdf(const std::vector<uint8_t>& bytes) {
    static const char magic[] = "STARTFONT";
    return bytes.size() >= sizeof magic - 1 && std::memcmp(bytes.data(), magic, sizeof magic - 1) == 0;
}

bool ParseBdf(const std::vector<uint8_t>& bytes, BdfFont* out, std::string* error) {
    *out = BdfFont();
    std::string text(bytes.begin(), bytes.end());
    std::istringstream lines(text);
    std::string line;
    int lineNumber = 0;
    auto fail = [&](const std::string& why) {
        *error = "line " + std::to_string(lineNumber) + ": " + why;
        return false;
    };

    bool started = false, ended = false, haveAscent = false, haveDescent = false;
    int box[4] = {0, 0, 0, 0};
    bool haveBox = false;
    int fontAdvance = -1;

    // The glyph being read.
    bool inChar = false;
    long code = -1;
    int advance = -1;
    bool haveBbx = false;
    BdfGlyph glyph;

    while (std::getline(lines, line)) {
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::istringstream in(line);
        std::string key;
        if (!(in >> key)) continue;
        if (!started) {
            if (key != "STARTFONT") return fail("not a BDF font (no STARTFONT)");
            started = true;
            continue;
        }
        if (ended) break;
        if (key == "COMMENT") continue;
        if (!inChar) {
            if (key == "FONTBOUNDINGBOX") {
                if (!ReadInts(in, box, 4)) return fail("bad FONTBOUNDINGBOX");
                haveBox = true;
            } else if (key == "FONT_ASCENT") {
                if (!(in >> out->ascent)) return fail("bad FONT_ASCENT");
                haveAscent = true;
            } else if (key == "FONT_DESCENT") {
                if (!(in >> out->descent)) return fail("bad FONT_DESCENT");
                haveDescent = true;
            } else if (key == "CHARSET_REGISTRY") {
                std::string rest;
                std::getline(in >> std::ws, rest);
                out->registry = Unquote(rest);
            } else if (key == "CHARSET_ENCODING") {
                std::string rest;
                std::getline(in >> std::ws, rest);
                out->encoding = Unquote(rest);
            } else if (key == "DWIDTH") {
                if (!(in >> fontAdvance)) return fail("bad DWIDTH");
            } else if (key == "STARTCHAR") {
                inChar = true;
                code = -1;
                advance = fontAdvance;
                haveBbx = false;
                glyph = BdfGlyph();
            } else if (key == "ENDFONT") {
                ended = true;
            }
            continue;
        }
        if (key == "ENCODING") {
            long first = -1, second = -1;
            if (!(in >> first)) return fail("bad ENCODING");
            if (first < 0 && (in >> second)) first = second;   // "-1 n": the non-standard code
            code = first;
        } else if (key == "DWIDTH") {
            if (!(in >> advance)) return fail("bad DWIDTH");
        } else if (key == "BBX") {
            int v[4];
            if (!ReadInts(in, v, 4)) return fail("bad BBX");
            if (v[0] < 0 || v[1] < 0 || v[0] > MAX_GLYPH_SIDE || v[1] > MAX_GLYPH_SIDE)
                return fail("BBX size out of range");
            glyph.width = v[0];
            glyph.height = v[1];
            glyph.xOffset = v[2];
            glyph.yOffset = v[3];
            haveBbx = true;
        } else if (key == "BITMAP") {
            if (!haveBbx) {
                if (!haveBox) return fail("BITMAP without BBX or FONTBOUNDINGBOX");
                glyph.width = box[0];
                glyph.height = box[1];
                glyph.xOffset = box[2];
                glyph.yOffset = box[3];
                if (glyph.width < 0 || glyph.height < 0 || glyph.width > MAX_GLYPH_SIDE ||
                    glyph.height > MAX_GLYPH_SIDE)
                    return fail("FONTBOUNDINGBOX size out of range");
            }
            glyph.ink.assign(size_t(glyph.width) * glyph.height, 0);
            size_t rowBytes = (glyph.width + 7) / 8;
            for (int row = 0; row < glyph.height; ++row) {
                if (!std::getline(lines, line)) return fail("file ends inside BITMAP");
                ++lineNumber;
                if (!line.empty() && line.back() == '\r') line.pop_back();
                std::string hex;
                std::istringstream(line) >> hex;
                if (hex.size() < rowBytes * 2) return fail("BITMAP row too short");
                for (int x = 0; x < glyph.width; ++x) {
                    int hi = HexDigit(hex[x / 8 * 2]), lo = HexDigit(hex[x / 8 * 2 + 1]);
                    if (hi < 0 || lo < 0) return fail("bad hex digit in BITMAP");
                    int byte = hi << 4 | lo;
                    glyph.ink[size_t(row) * glyph.width + x] = (byte >> (7 - x % 8)) & 1;
                }
            }
        } else if (key == "ENDCHAR") {
            inChar = false;
            // No BITMAP, or a BBX after it: a blank glyph of the box's size.
            if (glyph.ink.size() != size_t(glyph.width) * glyph.height)
                glyph.ink.assign(size_t(glyph.width) * glyph.height, 0);
            if (advance < 0) advance = haveBbx ? glyph.xOffset + glyph.width : box[0];
            glyph.advance = advance;
            if (code >= 0 && code <= 0x10FFFF && !out->glyphs.count(uint32_t(code)))
                out->glyphs[uint32_t(code)] = glyph;
        }
    }
    if (!started) return fail("not a BDF font (no STARTFONT)");
    if (inChar) return fail("file ends inside a character");
    if (!haveAscent) out->ascent = haveBox ? box[1] + box[3] : 0;
    if (!haveDescent) out->descent = haveBox ? -box[3] : 0;
    return true;
}
