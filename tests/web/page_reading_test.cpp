// SPDX-License-Identifier: GPL-2.0-or-later
// What the host offers of a page to assistive technology: the title, the lines, the links with
// the words under them, as the code page's bytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/screen.h"
#include "tests/support/issue_bytes.h"
#include "tests/support/reader_fixture.h"
#include "web/host/page_reading.h"

namespace {

// Line 2's first word, "Linked", lies in the link's box: the fixture's letters are 10 pixels
// wide from page column 8, and the line's cells are page rows 18 to 30 (screen rows 83 to 95).
TEST(PageReading, TitleLinesAndTheWordsOfLinks) {
    e2e::Issue issue;
    std::vector<uint8_t> text = testsupport::Text("Caf\x82 au lait\rLinked words  \r\r");
    text.insert(text.begin() + 5, 3);   // a font code is no character
    std::vector<LinkRecord> links = {{7, 80 - LINK_ROW_OFFSET, 69, 100 - LINK_ROW_OFFSET, 2, "second.jqa"},
                                     {300, 200, 350, 220, 0, SECOND_MODULE}};
    issue.Put("read.jqa", testsupport::BuildDocument("Caf\x82", 3, {{1, text, {}, links}}));
    IssueFiles files(DriveConfig{issue.dir(), {}});
    ReaderTrail trail(&files);
    PageReading page = ReadPage(trail, files, {"read.jqa", 1});
    ASSERT_TRUE(page.found);
    EXPECT_EQ(page.title, "Caf\x82");
    EXPECT_EQ(page.pages, 3);
    EXPECT_EQ(page.lines, (std::vector<std::string>{"Caf\x82 au lait", "Linked words"}));
    ASSERT_EQ(page.links.size(), 2u);
    EXPECT_EQ(page.links[0].words, "Linked");
    EXPECT_EQ(page.links[0].to.document, "second.jqa");
    EXPECT_EQ(page.links[0].to.page, 2);
    EXPECT_EQ(page.links[1].words, "");
    EXPECT_EQ(page.links[1].to.page, 0);
    EXPECT_GT(page.links[1].x, 300);
    EXPECT_FALSE(ReadPage(trail, files, {"nothing.jqa", 1}).found);
}

}  // namespace
