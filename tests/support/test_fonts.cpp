// SPDX-License-Identifier: GPL-2.0-or-later
#include "tests/support/test_fonts.h"

#include <algorithm>
#include <map>

namespace testsupport {
namespace {

// Builds two small fonts in memory, a TrueType one assembled table by table and a BDF one held as
// text. The big-endian writers append to byte vectors; outlines go into glyf while loca records
// where each starts, and the finished tables are then laid out behind a directory. The glyph order
// is shared state in effect: outlines, advances, the character map and the counts in hhea and maxp
// all rely on the same five glyphs, so adding one means changing them together.
void Be16(Bytes* out, int v) {
    out->push_back(static_cast<uint8_t>(v >> 8));
    out->push_back(static_cast<uint8_t>(v));
}

void Be32(Bytes* out, uint32_t v) {
    Be16(out, static_cast<int>(v >> 16));
    Be16(out, static_cast<int>(v & 0xFFFF));
}

// A simple glyph of one closed contour of on-curve points.
Bytes Contour(const std::vector<std::pair<int, int>>& points) {
    // The start values lie outside the coordinates in use, so the first point replaces all four
    // bounds. Points must stay within -10000 to 10000.
    int x0 = 10000, y0 = 10000, x1 = -10000, y1 = -10000;
    for (auto [x, y] : points) x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    Bytes g;
    Be16(&g, 1);
    for (int v : {x0, y0, x1, y1}) Be16(&g, v);
    Be16(&g, static_cast<int>(points.size()) - 1);   // end point of the contour
    Be16(&g, 0);                                      // no instructions
    for (size_t k = 0; k < points.size(); k++) g.push_back(1);   // on curve, 16-bit deltas
    // Coordinates are stored as steps from the previous point, the first from 0, with all x before
    // all y. The box's x values 50, 50, 450, 450 become 50, 0, 400, 0.
    int last = 0;
    for (auto [x, y] : points) Be16(&g, x - last), last = x;
    last = 0;
    for (auto [x, y] : points) Be16(&g, y - last), last = y;
    return g;
}

}  // namespace

Bytes TinyTrueType(int boxHeight) {
    Bytes composite;
    // A negative contour count marks a composite glyph; -1 is written as FF FF.
    Be16(&composite, -1);
    for (int v : {50, 0, 550, boxHeight}) Be16(&composite, v);
    Be16(&composite, 0x0003);   // 16-bit x, y offsets
    Be16(&composite, 1);        // of glyph 1
    Be16(&composite, 50);
    Be16(&composite, 0);
    const std::vector<Bytes> glyphs = {{}, Contour({{50, 0}, {50, boxHeight}, {450, boxHeight}, {450, 0}}),
                                       Contour({{50, -200}, {250, 500}, {450, -200}}), composite, {}};
    const int advances[] = {500, 500, 500, 600, 250};

    std::map<std::string, Bytes> tables;
    // References into a std::map stay valid while other tables are added, so each can be held and
    // filled in turn.
    Bytes& glyf = tables["glyf"];
    Bytes& loca = tables["loca"];
    for (const Bytes& g : glyphs) {
        // Offsets are stored halved, which is why each glyph is padded to an even length. With
        // glyphs of 0, 34, 29, 18 and 0 bytes the entries are 0, 0, 17, 32, 41 and a closing 41;
        // equal neighbours mean an empty glyph.
        Be16(&loca, static_cast<int>(glyf.size() / 2));
        glyf.insert(glyf.end(), g.begin(), g.end());
        if (glyf.size() % 2) glyf.push_back(0);
    }
    // A glyph's length is the distance to the next entry, so the last glyph needs this extra one.
    Be16(&loca, static_cast<int>(glyf.size() / 2));

    Bytes& head = tables["head"];
    Be32(&head, 0x00010000);
    Be32(&head, 0x00010000);
    Be32(&head, 0);
    Be32(&head, 0x5F0F3CF5);
    Be16(&head, 0x000B);
    Be16(&head, 1000);
    for (int k = 0; k < 16; k++) head.push_back(0);   // created, modified
    // The second last value, 0, declares the halved 16-bit offsets used in loca; the two must
    // change together.
    for (int v : {0, -200, 600, boxHeight, 0, 8, 2, 0, 0}) Be16(&head, v);

    Bytes& hhea = tables["hhea"];
    Be32(&hhea, 0x00010000);
    // The final 5 is the number of advance and bearing pairs in hmtx.
    for (int v : {800, -200, 0, 600, 0, 0, 600, 1, 0, 0, 0, 0, 0, 0, 0, 5}) Be16(&hhea, v);

    Bytes& maxp = tables["maxp"];
    Be32(&maxp, 0x00010000);
    for (int v : {5, 4, 1, 4, 1, 2, 0, 0, 0, 0, 0, 0, 1, 1}) Be16(&maxp, v);

    Bytes& hmtx = tables["hmtx"];
    for (int a : advances) Be16(&hmtx, a), Be16(&hmtx, 50);

    // Characters 32 to 126: the space, capitals the box, small letters the triangle, digits the
    // composite, the rest the box.
    Bytes& cmap = tables["cmap"];
    Be16(&cmap, 0);
    Be16(&cmap, 1);
    Be16(&cmap, 3);
    Be16(&cmap, 1);
    // The subtable starts after the 4-byte table header and one 8-byte record.
    Be32(&cmap, 12);
    Bytes sub;
    // Two segments: 0x20 to 0x7E, and the closing 0xFFFF, whose delta of 1 wraps to glyph 0. The
    // range offset 4 counts from its own place, over the second offset, to the glyph list that
    // follows.
    for (int v : {4, 0, 0, 4, 4, 1, 0, 0x7E, 0xFFFF, 0, 0x20, 0xFFFF, 0, 1, 4, 0}) Be16(&sub, v);
    for (int c = 0x20; c <= 0x7E; c++)
        Be16(&sub, c == ' ' ? 4 : c >= 'a' && c <= 'z' ? 2 : c >= '0' && c <= '9' ? 3 : 1);
    // The length is known only now: 32 bytes of fields and 95 glyph numbers of 2 bytes make 222,
    // or 00 DE.
    sub[2] = static_cast<uint8_t>(sub.size() >> 8);
    sub[3] = static_cast<uint8_t>(sub.size());
    cmap.insert(cmap.end(), sub.begin(), sub.end());

    Bytes& name = tables["name"];
    for (int v : {0, 1, 18, 3, 1, 0x409, 1, 4, 0, int('F'), int('z')}) Be16(&name, v);
    Bytes& post = tables["post"];
    Be32(&post, 0x00030000);
    for (int k = 0; k < 28; k++) post.push_back(0);

    Bytes font;
    Be32(&font, 0x00010000);
    const int count = static_cast<int>(tables.size());
    // The directory's search fields need the largest power of two not above the table count: 9
    // tables give 8 and log 3, hence 128, 3 and 16.
    int power = 1, log = 0;
    while (power * 2 <= count) power *= 2, log++;
    for (int v : {count, power * 16, log, count * 16 - power * 16}) Be16(&font, v);
    // Offsets count from the start of the font: with 9 tables the first body lies at 156.
    uint32_t offset = 12 + 16 * count;
    Bytes body;
    for (const auto& [tag, table] : tables) {   // std::map: in tag order
        uint32_t sum = 0;
        // The checksum adds big-endian 32-bit words modulo 2^32. A short last word counts as if
        // filled with zeros, so summing before the padding gives the same result; the recorded
        // length leaves the padding out.
        for (size_t k = 0; k < table.size(); k++) sum += uint32_t(table[k]) << (24 - 8 * (k % 4));
        for (char c : tag) font.push_back(static_cast<uint8_t>(c));
        Be32(&font, sum);
        Be32(&font, offset + static_cast<uint32_t>(body.size()));
        Be32(&font, static_cast<uint32_t>(table.size()));
        body.insert(body.end(), table.begin(), table.end());
        while (body.size() % 4) body.push_back(0);
    }
    font.insert(font.end(), body.begin(), body.end());
    return font;
}

// The unencoded box has no BBX or DWIDTH, so its ten rows rely on the 6 by 10 font box: FC sets
// the six leftmost pixels. CHARS must match the number of characters.
std::string TinyBdf() {
    return "STARTFONT 2.1\nFONT -fuzz-tiny\nSIZE 10 75 75\nFONTBOUNDINGBOX 6 10 0 -2\n"
           "STARTPROPERTIES 3\nFONT_ASCENT 8\nFONT_DESCENT 2\nCHARSET_REGISTRY \"ISO10646\"\nENDPROPERTIES\n"
           "CHARS 4\n"
           "STARTCHAR A\nENCODING 65\nSWIDTH 600 0\nDWIDTH 6 0\nBBX 5 7 0 0\nBITMAP\n20\n50\n88\nF8\n88\n88\n88\nENDCHAR\n"
           "STARTCHAR g\nENCODING 103\nDWIDTH 5 0\nBBX 4 7 0 -2\nBITMAP\n70\n90\n90\n70\n10\n90\n60\nENDCHAR\n"
           "STARTCHAR space\nENCODING 32\nDWIDTH 3 0\nBBX 0 0 0 0\nBITMAP\nENDCHAR\n"
           "STARTCHAR box\nENCODING -1 200\nBITMAP\nFC\n84\n84\n84\n84\n84\n84\n84\n84\nFC\nENDCHAR\n"
           "ENDFONT\n";
}

}  // namespace testsupport
