// SPDX-License-Identifier: GPL-2.0-or-later
// A small clean issue for the linter's tests, built from a few records: five fonts, the
// reader's pictures, two tiny XM modules, the closing text and five documents. Cases change
// the sources and write the issue as a folder of loose files or as an archive.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "app/screen.h"
#include "tests/support/bytes.h"
#include "tests/support/files.h"
#include "tests/support/issue_bytes.h"

namespace checktest {

namespace fs = std::filesystem;
using testsupport::Bytes;
using testsupport::Put16;
using testsupport::Put32;
using testsupport::Set32;
using testsupport::WriteBytes;
using Pic = testsupport::PicRec;
using Lnk = testsupport::LinkRec;

// Page text: "{N}" selects font N, '\n' is a new line (13); the end code 255 is appended.
inline Bytes Text(const std::string& s) {
    static const uint8_t kFontCodes[] = {2, 3, 4, 6, 7};
    Bytes out;
    for (size_t k = 0; k < s.size(); k++) {
        if (s[k] == '{' && k + 2 < s.size() && s[k + 2] == '}' && s[k + 1] >= '1' && s[k + 1] <= '5') {
            out.push_back(kFontCodes[s[k + 1] - '1']);
            k += 2;
        } else {
            out.push_back(s[k] == '\n' ? 13 : static_cast<uint8_t>(s[k]));
        }
    }
    out.push_back(255);
    return out;
}

struct PageSrc {
    Bytes text;
    std::vector<Pic> pictures;
    std::vector<Lnk> links;
    int32_t number = 0;   // 0: its place in the table, from 1
};
struct DocSrc {
    std::string title;
    std::vector<PageSrc> pages;
    int32_t count = -1;   // -1: as many as pages
};

// Header, page table, then per page its record (text offset, pictures, -1, links, -1) and text.
inline Bytes BuildDocument(const DocSrc& src) {
    std::vector<testsupport::PageRec> pages;
    for (size_t k = 0; k < src.pages.size(); k++) {
        const PageSrc& p = src.pages[k];
        pages.push_back({p.number ? p.number : static_cast<int32_t>(k + 1), p.text, p.pictures, p.links});
    }
    return testsupport::BuildDocument(src.title, src.count >= 0 ? src.count : static_cast<int32_t>(src.pages.size()),
                                      pages);
}

// A ".btm": width, height, then the pixels (a pattern that is never all 0).
inline Bytes Picture(int w, int h) {
    std::vector<uint16_t> pixels;
    for (int k = 0; k < w * h; k++) pixels.push_back(static_cast<uint16_t>(0x0841 * (k % 30 + 1)));
    return testsupport::PictureBytes(w, h, pixels);
}

// `cells` font cells of 10 x 13 pixels; cell 0 (the space) blank, the others inked.
inline Bytes Glyphs(int cells) {
    return testsupport::FontCells(cells, [](int i) { return static_cast<uint16_t>(i == 0 ? 0 : 0xF800 | i); });
}

// The smallest module FastTracker 2 writes: one empty pattern of one row, no instruments.
inline Bytes TinyXm() {
    Bytes out;
    const std::string signature = "Extended Module: ";
    out.insert(out.end(), signature.begin(), signature.end());
    for (int k = 0; k < 20; k++) out.push_back(k < 5 ? "check"[k] : 0);
    out.push_back(0x1A);
    for (int k = 0; k < 20; k++) out.push_back(' ');
    Put16(&out, 0x0104);
    Put32(&out, 276);    // header size, from here
    Put16(&out, 1);      // song length
    Put16(&out, 0);      // restart
    Put16(&out, 2);      // channels
    Put16(&out, 1);      // patterns
    Put16(&out, 0);      // instruments
    Put16(&out, 1);      // linear frequencies
    Put16(&out, 6);      // tempo
    Put16(&out, 125);    // BPM
    for (int k = 0; k < 256; k++) out.push_back(0);
    Put32(&out, 9);      // pattern header length
    out.push_back(0);    // packing
    Put16(&out, 1);      // rows
    Put16(&out, 0);      // packed data: none, the row is empty
    return out;
}

// The issue: its documents as sources, everything else as bytes, by resource name.
struct Issue {
    std::map<std::string, DocSrc> docs;
    std::map<std::string, Bytes> files;

    Issue() {
        for (int f = 0; f < FONT_COUNT; f++) {
            files[FONT_GLYPH_NAMES[f]] = Glyphs(FONT_CELLS);
            files[FONT_WIDTH_NAMES[f]] = Bytes(FONT_CELLS, 6);
        }
        files[PANEL_PICTURE] = Picture(SCREEN_WIDTH, SCREEN_HEIGHT);
        for (const char* name : {LINK_POINTER_PICTURE, PREVIOUS_POINTER_PICTURE, NEXT_POINTER_PICTURE})
            files[name] = Picture(8, 8);
        for (const char* name : {HELP_PICTURE, MUSIC_PICTURE, MENU_PICTURE, BACK_PICTURE, EXIT_PICTURE})
            files[name] = Picture(20, 10);
        files[INTRO_TITLE_PICTURE] = Picture(100, 60);
        files[INTRO_COVER_PICTURE] = Picture(100, 60);
        for (const char* name : {INTRO_TITLE_OVERLAY_PICTURE, INTRO_COVER_JQ_PICTURE, INTRO_COVER_6_PICTURE})
            files[name] = Picture(10, 10);
        files["a_pic.btm"] = Picture(10, 10);
        files["a_pic.btm"][4] = files["a_pic.btm"][5] = 0;   // drawn keyed: a corner of the key
        files[FIRST_MODULE] = TinyXm();
        files[SECOND_MODULE] = TinyXm();
        const std::string closing = "Bye.\r\n";
        files[CLOSING_TEXT] = Bytes(closing.begin(), closing.end());
        files[CLOSING_TEXT].push_back(0);

        docs[MAIN_MENU] = {"Menu",
                            {{Text("{2}Menu{1}\nread on"),
                              {{"a_pic.btm", 100, 35, 1}},
                              {{7, 40, 60, 53, 1, "help.jqa"},
                               {7, 60, 60, 73, 2, "extra.jqa"},
                               {100, 40, 160, 53, 0, "music1.xm"},
                               {200, 40, 260, 53, 0, "silence"}}},
                             {Text("{3}second page"), {}, {}}}};
        docs[HELP_DOCUMENT] = {"Help", {{Text("{1}help text"), {}, {}}}};
        docs[MUSIC_DOCUMENT] = {"Music",
                                 {{Text("{5}tunes{1}"), {}, {{7, 40, 60, 53, 0, "music1.xm"}, {7, 60, 60, 73, 0, "music2.xm"}}}}};
        docs[CORNER_DOCUMENT] = {"Door", {{Text("{1}door"), {}, {}}}};
        docs["extra.jqa"] = {"Extra",
                             {{Text("{1}one"), {}, {{7, 40, 60, 53, 2, "mainmenu.jqa"}}}, {Text("{4}two"), {}, {}}}};
    }

    std::map<std::string, Bytes> All() const {
        std::map<std::string, Bytes> all = files;
        for (const auto& [name, src] : docs) all[name] = BuildDocument(src);
        return all;
    }
};


inline void WriteFolder(const fs::path& folder, const std::map<std::string, Bytes>& all) {
    fs::create_directories(folder);
    for (const auto& [name, bytes] : all) WriteBytes(folder / name, bytes);
}

// An archive of plain entries in the map's order; `extra` entries follow as they are given
// (name, flags, size, stored bytes), so a case can add a compressed or repeated entry.
struct RawEntry {
    std::string name;
    uint32_t flags;
    int32_t size;
    Bytes stored;
};
inline Bytes BuildArchive(const std::map<std::string, Bytes>& all, const std::vector<RawEntry>& extra = {}) {
    std::vector<testsupport::ArchiveRecord> entries;
    for (const auto& [name, bytes] : all)
        entries.push_back({name, 0, static_cast<int32_t>(bytes.size()), static_cast<int32_t>(bytes.size()), bytes});
    for (const RawEntry& e : extra)
        entries.push_back({e.name, e.flags, e.size, static_cast<int32_t>(e.stored.size()), e.stored});
    return testsupport::BuildArchive(entries);
}

}  // namespace checktest
