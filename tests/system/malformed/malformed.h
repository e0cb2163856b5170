// SPDX-License-Identifier: GPL-2.0-or-later
// Shared pieces of the malformed-input tables: the support library's byte builders under the
// tables' names, and a headless machine with a fresh current folder holding data/.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/bytes.h"
#include "tests/support/files.h"
#include "tests/support/issue_bytes.h"

namespace malformed {

using testsupport::Bytes;
using testsupport::Put16;
using testsupport::Put32;
using testsupport::Set32;
using testsupport::PutName;
using testsupport::Ink;
using testsupport::InkOf;
using testsupport::Str;

// Archive entries and the archive that holds them (LZO1X-1 when `compress`).
using Entry = testsupport::ArchiveFile;
inline Bytes Archive(const std::vector<Entry>& entries) {
    return testsupport::BuildArchive(entries);
}

// Documents: pages with text, pictures and links, laid out as the viewer reads them. A page's
// text is taken as it is: add the end code 255 where the row wants one.
using testsupport::PicRec;
using testsupport::LinkRec;
using PageSpec = testsupport::PageRec;
inline Bytes Document(const std::string& title, int32_t pageCount, const std::vector<PageSpec>& pages) {
    return testsupport::BuildDocument(title, pageCount, pages);
}
// Offsets inside a Document() of one page: the record, and the text.
constexpr size_t kFirstRecord = 96;

// A picture of one colour, and font f's cells as Ink() fills them.
inline Bytes Picture(int width, int height, uint16_t ink) {
    return testsupport::SolidPicture(width, height, ink);
}
inline Bytes FontGlyphs(int font, int cells) {
    return testsupport::InkedFont(font, cells);
}

// A headless machine and a fresh current folder with data/, per test.
class Folder : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    void Write(const std::string& path, const Bytes& bytes);   // relative to the folder
    std::unique_ptr<testsupport::ScratchFolder> scratch_;
    std::filesystem::path folder_, previous_;
};

}  // namespace malformed
