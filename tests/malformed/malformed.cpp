/*
 * Builds archives, documents, pictures and fonts in memory as little-endian bytes, and runs each
 * test on a headless machine in a temporary current folder. The small appenders grow one byte
 * vector and the larger builders call them in field order, so a position is the sum of the widths
 * written before it. Claims such as a document's page count are written as given and may disagree
 * with the content. Folder::Write puts the finished bytes on disk.
 */
#include "tests/malformed/malformed.h"

#include <lzo/lzo1x.h>
#include <unistd.h>

#include <fstream>

#include "machine/machine.h"

namespace fs = std::filesystem;

namespace malformed {

void Put16(Bytes* out, uint32_t v) {
    out->push_back(static_cast<uint8_t>(v));
    out->push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(Bytes* out, int32_t v) {
    for (int k = 0; k < 4; k++) out->push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * k)));
}
void Set32(Bytes* out, size_t at, int32_t v) {
    for (int k = 0; k < 4; k++) (*out)[at + k] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * k));
}
void PutName(Bytes* out, const std::string& name, size_t width) {
    for (size_t k = 0; k < width; k++) out->push_back(k < name.size() ? static_cast<uint8_t>(name[k]) : 0);
}
Bytes Str(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

Bytes Compress(const Bytes& in) {
    // The static runs lzo_init once, on the first call; if that fails, every call returns an empty
    // vector.
    static bool ready = lzo_init() == LZO_E_OK;
    if (!ready) return {};
    std::vector<uint8_t> work(LZO1X_1_MEM_COMPRESS);
    // Leaves room for input that grows: 1600 bytes get a buffer of 1767, cut afterwards to the
    // length actually used.
    Bytes out(in.size() + in.size() / 16 + 64 + 3);
    lzo_uint length = out.size();
    lzo1x_1_compress(in.data(), in.size(), out.data(), &length, work.data());
    out.resize(length);
    return out;
}

Bytes Archive(const std::vector<Entry>& entries) {
    Bytes out;
    Put32(&out, static_cast<int32_t>(entries.size()));
    std::vector<Bytes> stored;
    // All records precede all stored bytes, so each entry is compressed here to learn its packed
    // size and kept for the second loop.
    for (const Entry& e : entries) {
        stored.push_back(e.compress ? Compress(e.data) : e.data);
        PutName(&out, e.name, 12);
        Put32(&out, e.compress ? 1 : 0);
        Put32(&out, static_cast<int32_t>(e.data.size()));
        Put32(&out, e.compress ? static_cast<int32_t>(stored.back().size()) : 0);
    }
    for (const Bytes& s : stored) out.insert(out.end(), s.begin(), s.end());
    return out;
}

Bytes Document(const std::string& title, int32_t pageCount, const std::vector<PageSpec>& pages) {
    Bytes doc;
    Put32(&doc, 0);
    Put32(&doc, pageCount);
    PutName(&doc, title, 80);
    // The header takes 4 + 4 + 80 bytes and each page 8 more in the table, so a lone page's record
    // starts at 96.
    size_t at = 88 + 8 * pages.size();
    std::vector<size_t> records;
    for (const PageSpec& p : pages) {
        records.push_back(at);
        at += 4 + 25 * p.pictures.size() + 4 + 33 * p.links.size() + 4 + p.text.size();
    }
    for (size_t k = 0; k < pages.size(); k++) {
        Put32(&doc, pages[k].number);
        Put32(&doc, static_cast<int32_t>(records[k]));
    }
    for (const PageSpec& p : pages) {
        // Absolute offset of the text, worked out before this field is appended: a lone page
        // without pictures or links starts at 96 and its text at 108.
        Put32(&doc, static_cast<int32_t>(doc.size() + 4 + 25 * p.pictures.size() + 4 + 33 * p.links.size() + 4));
        for (const PicRec& r : p.pictures) {
            PutName(&doc, r.name, 13);
            Put32(&doc, r.x);
            Put32(&doc, r.y);
            Put32(&doc, r.keyed);
        }
        Put32(&doc, -1);
        for (const LinkRec& l : p.links) {
            Put32(&doc, l.x1);
            Put32(&doc, l.y1);
            Put32(&doc, l.x2);
            Put32(&doc, l.y2);
            Put32(&doc, l.page);
            PutName(&doc, l.name, 13);
        }
        Put32(&doc, -1);
        doc.insert(doc.end(), p.text.begin(), p.text.end());
    }
    return doc;
}

Bytes Picture(int width, int height, uint16_t ink) {
    Bytes out;
    Put16(&out, static_cast<uint32_t>(width));
    Put16(&out, static_cast<uint32_t>(height));
    for (int k = 0; k < width * height; k++) Put16(&out, ink);
    return out;
}

uint16_t Ink(int font, int cell) {
    return static_cast<uint16_t>(font << 12 | (cell + 1));
}
uint16_t InkOf(int font, char c) {
    // The mask wraps codes below 32 to high cells: 13 becomes 237, while 'H' (72) becomes 40 and
    // has ink 0x1029 in font 1.
    return Ink(font, (static_cast<uint8_t>(c) - 32) & 255);
}

Bytes FontGlyphs(int font, int cells) {
    Bytes out;
    for (int i = 0; i < cells; i++)
        for (int p = 0; p < 130; p++) Put16(&out, i == 0 ? 0 : Ink(font, i));
    return out;
}

void Folder::SetUp() {
    std::string pattern = (fs::temp_directory_path() / "jqbad-XXXXXX").string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    // mkdtemp fills in the X's in place, so it needs a writable, NUL-terminated copy.
    buffer.push_back(0);
    ASSERT_NE(mkdtemp(buffer.data()), nullptr);
    folder_ = buffer.data();
    previous_ = fs::current_path();
    fs::current_path(folder_);
    fs::create_directories(folder_ / "data");
    MachineConfig config;
    config.display = DisplayKind::Headless;
    config.clock = ClockKind::Virtual;
    MachinePowerOn(config);
}

void Folder::TearDown() {
    MachinePowerOff();
    // Leaves the folder before deleting it; the error code keeps a failed removal from throwing.
    fs::current_path(previous_);
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
}

void Folder::Write(const std::string& path, const Bytes& bytes) {
    std::ofstream out(folder_ / path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace malformed
