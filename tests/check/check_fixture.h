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

namespace checktest {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

inline void Put16(Bytes* out, uint16_t v) {
    out->push_back(static_cast<uint8_t>(v));
    out->push_back(static_cast<uint8_t>(v >> 8));
}
inline void Put32(Bytes* out, int32_t v) {
    for (int k = 0; k < 4; k++) out->push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * k)));
}
inline void Set32(Bytes* out, size_t at, int32_t v) {
    for (int k = 0; k < 4; k++) (*out)[at + k] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * k));
}
inline int32_t Get32(const Bytes& in, size_t at) {
    uint32_t v = 0;
    for (int k = 0; k < 4; k++) v |= static_cast<uint32_t>(in[at + k]) << (8 * k);
    return static_cast<int32_t>(v);
}
// A 13-byte name field; a name of 13 characters leaves no room for the NUL.
inline void PutName(Bytes* out, const std::string& name) {
    for (size_t k = 0; k < 13; k++) out->push_back(k < name.size() ? static_cast<uint8_t>(name[k]) : 0);
}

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

struct Pic {
    std::string name;
    int32_t x, y, keyed;
};
struct Lnk {
    int32_t x1, y1, x2, y2, page;
    std::string name;
};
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
    Bytes doc;
    Put32(&doc, 0);
    Put32(&doc, src.count >= 0 ? src.count : static_cast<int32_t>(src.pages.size()));
    for (size_t k = 0; k < 80; k++) doc.push_back(k < src.title.size() ? static_cast<uint8_t>(src.title[k]) : 0);
    size_t at = 88 + 8 * src.pages.size();
    std::vector<size_t> records;
    for (const PageSrc& p : src.pages) {
        records.push_back(at);
        at += 4 + 25 * p.pictures.size() + 4 + 33 * p.links.size() + 4 + p.text.size();
    }
    for (size_t k = 0; k < src.pages.size(); k++) {
        Put32(&doc, src.pages[k].number ? src.pages[k].number : static_cast<int32_t>(k + 1));
        Put32(&doc, static_cast<int32_t>(records[k]));
    }
    for (const PageSrc& p : src.pages) {
        Put32(&doc, static_cast<int32_t>(doc.size() + 4 + 25 * p.pictures.size() + 4 + 33 * p.links.size() + 4));
        for (const Pic& r : p.pictures) {
            PutName(&doc, r.name);
            Put32(&doc, r.x);
            Put32(&doc, r.y);
            Put32(&doc, r.keyed);
        }
        Put32(&doc, -1);
        for (const Lnk& l : p.links) {
            Put32(&doc, l.x1);
            Put32(&doc, l.y1);
            Put32(&doc, l.x2);
            Put32(&doc, l.y2);
            Put32(&doc, l.page);
            PutName(&doc, l.name);
        }
        Put32(&doc, -1);
        doc.insert(doc.end(), p.text.begin(), p.text.end());
    }
    return doc;
}

// A ".btm": width, height, then the pixels (a pattern that is never all 0).
inline Bytes Picture(int w, int h) {
    Bytes out;
    Put16(&out, static_cast<uint16_t>(w));
    Put16(&out, static_cast<uint16_t>(h));
    for (int k = 0; k < w * h; k++) Put16(&out, static_cast<uint16_t>(0x0841 * (k % 30 + 1)));
    return out;
}

// `cells` font cells of 10 x 13 pixels; cell 0 (the space) blank, the others inked.
inline Bytes Glyphs(int cells) {
    Bytes out;
    for (int i = 0; i < cells; i++)
        for (int p = 0; p < 130; p++) Put16(&out, static_cast<uint16_t>(i == 0 ? 0 : 0xF800 | i));
    return out;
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
        for (int f = 1; f <= 5; f++) {
            files["font" + std::to_string(f) + ".jqf"] = Glyphs(256);
            files["font" + std::to_string(f) + ".jqs"] = Bytes(256, 6);
        }
        files["n_panel.btm"] = Picture(640, 480);
        for (const char* name : {"n_strz_n.btm", "n_strz_l.btm", "n_strz_r.btm"}) files[name] = Picture(8, 8);
        for (const char* name : {"n_help.btm", "n_msx.btm", "n_menu.btm", "n_back.btm", "n_exit.btm"})
            files[name] = Picture(20, 10);
        files["n_mvl.btm"] = Picture(100, 60);
        files["n_cov.btm"] = Picture(100, 60);
        for (const char* name : {"n_mvlru.btm", "n_cov_jq.btm", "n_cov_6.btm"}) files[name] = Picture(10, 10);
        files["a_pic.btm"] = Picture(10, 10);
        files["music1.xm"] = TinyXm();
        files["music2.xm"] = TinyXm();
        const std::string closing = "Bye.\r\n";
        files["oskel.txt"] = Bytes(closing.begin(), closing.end());
        files["oskel.txt"].push_back(0);

        docs["mainmenu.jqa"] = {"Menu",
                                {{Text("{2}Menu{1}\nread on"),
                                  {{"a_pic.btm", 100, 35, 1}},
                                  {{7, 40, 60, 53, 1, "help.jqa"},
                                   {7, 60, 60, 73, 2, "extra.jqa"},
                                   {100, 40, 160, 53, 0, "music1.xm"},
                                   {200, 40, 260, 53, 0, "silence"}}},
                                 {Text("{3}second page"), {}, {}}}};
        docs["help.jqa"] = {"Help", {{Text("{1}help text"), {}, {}}}};
        docs["music.jqa"] = {"Music",
                             {{Text("{5}tunes{1}"), {}, {{7, 40, 60, 53, 0, "music1.xm"}, {7, 60, 60, 73, 0, "music2.xm"}}}}};
        docs["morvala.jqa"] = {"Door", {{Text("{1}door"), {}, {}}}};
        docs["extra.jqa"] = {"Extra",
                             {{Text("{1}one"), {}, {{7, 40, 60, 53, 2, "mainmenu.jqa"}}}, {Text("{4}two"), {}, {}}}};
    }

    std::map<std::string, Bytes> All() const {
        std::map<std::string, Bytes> all = files;
        for (const auto& [name, src] : docs) all[name] = BuildDocument(src);
        return all;
    }
};

inline void WriteBytes(const fs::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline fs::path ScratchFolder(const std::string& tag) {
    std::string pattern = (fs::temp_directory_path() / ("jqcheck-" + tag + "-XXXXXX")).string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back(0);
    if (!mkdtemp(buffer.data())) ADD_FAILURE() << "mkdtemp failed";
    return buffer.data();
}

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
    std::vector<RawEntry> entries;
    for (const auto& [name, bytes] : all) entries.push_back({name, 0, static_cast<int32_t>(bytes.size()), bytes});
    entries.insert(entries.end(), extra.begin(), extra.end());
    Bytes out;
    Put32(&out, static_cast<int32_t>(entries.size()));
    for (const RawEntry& e : entries) {
        for (size_t k = 0; k < 12; k++) out.push_back(k < e.name.size() ? static_cast<uint8_t>(e.name[k]) : 0);
        Put32(&out, static_cast<int32_t>(e.flags));
        Put32(&out, e.size);
        Put32(&out, static_cast<int32_t>(e.stored.size()));
    }
    for (const RawEntry& e : entries) out.insert(out.end(), e.stored.begin(), e.stored.end());
    return out;
}

}  // namespace checktest
