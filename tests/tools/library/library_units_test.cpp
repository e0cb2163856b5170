// SPDX-License-Identifier: GPL-2.0-or-later
// The library's pieces that need no files: its list, its dates and words, the shelf's order, the
// feed, and the covers' reduction.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/library/cover.h"
#include "tools/library/library_list.h"
#include "tools/library/library_words.h"
#include "tools/library/shelf.h"

namespace {

// Gives the library's pieces strings and values in memory and compares what comes back: the list
// parser with its problems, dates and editions in several languages, the shelf's order, its feed
// and sitemap, and the shrinking of covers. The parser fills a list and a vector of problems and
// returns false when there are any. The shelf tests build their entries with Issue() and put them
// in order with SortNewestFirst before asking for a feed. No test depends on another.
TEST(LibraryList, ReadsTheLibraryAndItsIssues) {
    LibraryList list;
    std::vector<ListProblem> problems;
    // The text mixes a CRLF line, a comment, an empty line and uneven spaces around the bars; none
    // of these may become a problem or end up in a value.
    ASSERT_TRUE(ParseLibraryList("# the list\r\ntitle: Old issues\nlanguage: cs\nurl: https://example.org/old\n\n"
                                 "7 | 1998-03 | issues/seven.dat\n"
                                 "  12 |2000-02-29| projects/twelve | Jarn\u00ed \u010d\u00edslo, 2000 | de-AT \n",
                                 &list, &problems));
    EXPECT_EQ(list.title, "Old issues");
    EXPECT_EQ(list.language, "cs");
    // The slash at the end is added by the parser, so that paths can be appended to the address
    // directly.
    EXPECT_EQ(list.url, "https://example.org/old/");
    ASSERT_EQ(list.issues.size(), 2u);
    EXPECT_EQ(list.issues[0].line, 6);
    EXPECT_EQ(list.issues[0].number, 7u);
    EXPECT_EQ(IsoDate(list.issues[0].date), "1998-03");
    EXPECT_EQ(list.issues[0].source, "issues/seven.dat");
    EXPECT_EQ(list.issues[0].title, "");
    EXPECT_EQ(list.issues[1].number, 12u);
    // 2000 is divisible by 400 and so a leap year, which makes 29 February a real date. The feed's
    // form of it is midnight UTC.
    EXPECT_EQ(AtomDate(list.issues[1].date), "2000-02-29T00:00:00Z");
    // Only the bars part the fields, so a comma belongs to the title.
    EXPECT_EQ(list.issues[1].title, "Jarn\u00ed \u010d\u00edslo, 2000");
    EXPECT_EQ(list.issues[1].language, "de-AT");
}

TEST(LibraryList, NamesEveryProblemAtItsLine) {
    struct Case {
        const char* line;
        const char* message;
    } cases[] = {
        {"0 | 1998 | a.dat", "'0' is no issue number"},
        {"1234567890 | 1998 | a.dat", "'1234567890' is no issue number"},
        {"x1 | 1998 | a.dat", "'x1' is no issue number"},
        {"3 | 1998-13 | a.dat", "'1998-13' is no date"},
        {"3 | 2001-02-29 | a.dat", "'2001-02-29' is no date"},
        {"3 | 98-01 | a.dat", "'98-01' is no date"},
        {"3 | 1998-01-01-01 | a.dat", "is no date"},
        {"3 | 1998", "an issue is 'NUMBER | DATE | SOURCE'"},
        {"3 | 1998 | a.dat | t | en | more", "an issue is 'NUMBER | DATE | SOURCE'"},
        {"3 | 1998 |  ", "issue 3 names no archive or project"},
        {"3 | 1998 | a.dat | | english!", "language: 'english!' is no language tag"},
        {"3 | 1998 | a.dat | bell\x07", "title: the value is not one line of UTF-8 text"},
        {"colour: red", "unknown key 'colour'"},
        {"url: ftp://example.org/", "url: 'ftp://example.org/' is no web address"},
        {"just words", "expected 'key: value' or 'NUMBER | DATE | SOURCE'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        LibraryList list;
        std::vector<ListProblem> problems;
        EXPECT_FALSE(ParseLibraryList(std::string("1 | 1997 | first.dat\n") + c.line + "\n", &list, &problems));
        // Stops this test if the number is wrong, since the next lines read problems[0].
        ASSERT_EQ(problems.size(), 1u);
        EXPECT_EQ(problems[0].line, 2);
        // Only a part has to match, so the message may say more.
        EXPECT_NE(problems[0].message.find(c.message), std::string::npos) << problems[0].message;
        EXPECT_EQ(list.issues.size(), 1u) << "the good line is kept";
    }
}

TEST(LibraryList, ANumberOrKeyGivenTwiceNamesItsFirstLine) {
    LibraryList list;
    std::vector<ListProblem> problems;
    // "04" is the same issue as "4" because numbers are compared by value, and the message gives
    // the number without the zero.
    EXPECT_FALSE(ParseLibraryList("title: A\n4 | 1998 | a.dat\n5 | 1998 | b.dat\n04 | 1999 | c.dat\ntitle: B\n", &list,
                                  &problems));
    ASSERT_EQ(problems.size(), 2u);
    EXPECT_EQ(problems[0].line, 4);
    EXPECT_EQ(problems[0].message, "issue number 4 is given twice (first on line 2)");
    EXPECT_EQ(problems[1].line, 5);
    EXPECT_EQ(problems[1].message, "title is given twice (first on line 1)");
}

TEST(LibraryWords, DatesInTheLanguage) {
    struct Case {
        const char* language;
        // A month or day of 0 means that the date does not give it: {1998, 3, 0} is a month and
        // {1998, 0, 0} a year alone.
        IssueDate date;
        const char* text;
    } cases[] = {
        {"en", {1998, 3, 0}, "March 1998"},       {"en-GB", {1998, 3, 21}, "21 March 1998"},
        {"cs", {1998, 3, 0}, "b\u0159ezen 1998"}, {"cs", {1998, 3, 21}, "21. b\u0159ezna 1998"},
        {"de", {1998, 3, 21}, "21. M\u00e4rz 1998"}, {"fr", {1998, 8, 1}, "1er ao\u00fbt 1998"},
        {"fr", {1998, 8, 2}, "2 ao\u00fbt 1998"}, {"en", {1998, 0, 0}, "1998"},
        {"pt", {1998, 3, 21}, "1998-03-21"},
    };
    // The cases include a region tag that uses its language's words, the Czech month name that
    // changes its form after a day, the French "1er" for the first of a month only, and a language
    // without words here, which falls back to the ISO form.
    for (const Case& c : cases) EXPECT_EQ(DateIn(c.language, c.date), c.text) << c.language;
    EXPECT_EQ(EditionIn("de", 12, {1998, 6, 0}), "Nr. 12, Juni 1998");
}

// Only number, date and title vary between entries; the fixed time in `updated` is the one the
// feed test looks for.
ShelfIssue Issue(uint32_t number, IssueDate date, const std::string& title = "T") {
    ShelfIssue issue;
    issue.number = number;
    issue.date = date;
    issue.title = title;
    issue.language = "en";
    issue.cover = "cover-a.png";
    issue.cover2x = "cover-b.png";
    issue.icon = "icon-c.png";
    issue.updated = "2024-01-02T03:04:05Z";
    return issue;
}

TEST(Shelf, NewestFirstByDateThenNumber) {
    // 1999 comes first even without a month. In January 1998 the 15th counts as later than no day
    // at all, and the two entries left with equal dates go by number, the higher first.
    std::vector<ShelfIssue> issues = {Issue(1, {1998, 1, 0}), Issue(3, {1999, 0, 0}), Issue(2, {1998, 1, 0}),
                                      Issue(4, {1998, 1, 15})};
    SortNewestFirst(&issues);
    std::vector<uint32_t> order;
    for (const ShelfIssue& i : issues) order.push_back(i.number);
    EXPECT_EQ(order, (std::vector<uint32_t>{3, 4, 2, 1}));
}

TEST(Shelf, FeedOfTheNewestIssues) {
    Shelf shelf;
    shelf.list.title = "Fish & <Chips>";
    // The dates are all the same, so the number alone decides which are newest. The highest is 55,
    // and the feed keeps 55 down to 6.
    for (uint32_t n = 1; n <= FEED_ENTRIES + 5; n++) shelf.issues.push_back(Issue(n, {1990, 1, 0}, "No " + std::to_string(n)));
    SortNewestFirst(&shelf.issues);
    std::string feed = ShelfFeed(shelf);
    size_t entries = 0;
    for (size_t at = feed.find("<entry"); at != std::string::npos; at = feed.find("<entry", at + 1)) entries++;
    EXPECT_EQ(entries, FEED_ENTRIES);
    EXPECT_NE(feed.find("<title>Fish &amp; &lt;Chips&gt;</title>"), std::string::npos);
    EXPECT_NE(feed.find("<title>No 55 (No. 55, January 1990)</title>"), std::string::npos);
    // The space after the 5 matters: it matches the title "No 5 (" but not "No 50 (" or "No 55 (".
    EXPECT_EQ(feed.find("No 5 "), std::string::npos) << "the oldest are left out";
    // Without the site's address: ids made of the library's name, the same in every run, and
    // relative links.
    EXPECT_NE(feed.find("<id>urn:uuid:"), std::string::npos);
    // A second call must give the same text, or feed readers would take old entries for new ones.
    EXPECT_EQ(feed, ShelfFeed(shelf));
    EXPECT_NE(feed.find("href=\"55/index.html\""), std::string::npos);
    EXPECT_EQ(feed.find("rel=\"self\""), std::string::npos);
    EXPECT_NE(feed.find("<updated>2024-01-02T03:04:05Z</updated>"), std::string::npos);
    // A sitemap needs full addresses, so without the site's address there is none.
    EXPECT_EQ(ShelfSitemap(shelf), "");

    // Written with the slash at the end, the form in which the parser leaves an address.
    shelf.list.url = "https://example.org/lib/";
    feed = ShelfFeed(shelf);
    EXPECT_NE(feed.find("<id>https://example.org/lib/55/</id>"), std::string::npos);
    EXPECT_NE(feed.find("<link rel=\"self\" type=\"application/atom+xml\" href=\"https://example.org/lib/feed.xml\"/>"),
              std::string::npos);
    // The shelf's sitemap points to the sitemap in each issue's folder.
    EXPECT_NE(ShelfSitemap(shelf).find("<loc>https://example.org/lib/55/sitemap.xml</loc>"), std::string::npos);
}

TEST(Cover, ReducedInLinearLightWithItsEdges) {
    // A flat colour stays that colour; a bright line one pixel wide in a block of four keeps the
    // light of its area (a mean in sRGB would give 64).
    std::vector<uint8_t> flat(8 * 8 * 3), lines(8 * 8 * 3, 0);
    // Three different channel values, so channels that were swapped or mixed would show.
    for (size_t k = 0; k < flat.size(); k += 3) flat[k] = 200, flat[k + 1] = 100, flat[k + 2] = 50;
    // Columns 0 and 4 are the first columns of the two blocks across, so a quarter of each block
    // is white.
    for (int y = 0; y < 8; y++)
        for (int c = 0; c < 3; c++) lines[(size_t(y) * 8 + 0) * 3 + c] = lines[(size_t(y) * 8 + 4) * 3 + c] = 255;
    std::vector<uint8_t> a = ReduceSharply(flat, 8, 8, 4), b = ReduceSharply(lines, 8, 8, 4);
    // 8 x 8 reduced by 4 is 2 x 2 pixels of three bytes, 12 in all.
    ASSERT_EQ(a.size(), 2u * 2 * 3);
    for (size_t k = 0; k < a.size(); k += 3) EXPECT_EQ(std::vector<uint8_t>(a.begin() + k, a.begin() + k + 3),
                                                       (std::vector<uint8_t>{200, 100, 50}));
    // A quarter of full light is 0.25, which sRGB encodes as 1.055 * 0.25^(1/2.4) - 0.055 = 0.537,
    // and 0.537 * 255 is 137. The margin of 1 allows for rounding.
    for (uint8_t v : b) EXPECT_NEAR(v, 137, 1);
}

}  // namespace
