// SPDX-License-Identifier: GPL-2.0-or-later
// A page's text reflowed for the web, from documents the document compiler lays out: each case is
// a source, compiled with fonts of known widths, and the HTML its first page becomes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/export_fixture.h"
#include "tools/docs/doc_compiler.h"
#include "tools/export/export_site.h"
#include "tools/export/page_reflow.h"

namespace {

using namespace exporttest;

// Runs short sources through the whole path from text to HTML and compares the result with exact
// strings. Html() compiles a source, reads the document back, decodes the text of its first page
// with the page's links and code page 437, and hands that to ReflowPage. The suite writes font
// width files once into a scratch folder for the compiler and keeps the same bytes in widths_ for
// the decoder, so both measure a line alike. If the two differed, the decoder would measure gaps
// and line ends otherwise than they were laid out. The tests share these statics and only read
// them.
class Reflow : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder_ = new ScratchFolder("jqexport-reflow-");
        // Letters 6 pixels wide and spaces 3 in every font but the headings', 7 and 4.
        for (int f = 1; f <= FONT_COUNT; f++) {
            // All cells start at the letter width, digits and punctuation included; cell 0, the
            // space, is then set apart.
            Bytes widths(FONT_CELLS, f == 2 ? 7 : 6);
            widths[0] = f == 2 ? 4 : 3;
            WriteBytes(folder_->Path() / FONT_WIDTH_NAMES[f - 1], widths);
            widths_[f - 1] = widths;
        }
    }
    static void TearDownTestSuite() { delete folder_; }

    // The first page of `source` (after its title line) as HTML; the summary in *summary.
    std::string Html(const std::string& source, std::string* summary = nullptr) {
        DocCompileOptions options;
        options.fontsDir = folder_->Path().string();
        DocCompileResult compiled;
        if (!CompileDocumentText((folder_->Path() / "page.txt").string(), "title: T\n" + source, options, &compiled)) {
            for (const DocDiagnostic& d : compiled.diagnostics) ADD_FAILURE() << d.message;
            return "";
        }
        ExportDocument doc;
        std::string error;
        if (!ReadExportDocument(ByteView(compiled.document.data(), compiled.document.size()), &doc, &error)) {
            ADD_FAILURE() << error;
            return "";
        }
        const ExportPage& page = doc.pages[0];
        TextLayout layout;
        // The views point into widths_, which outlives the layout.
        for (int f = 0; f < FONT_COUNT; f++) layout.widths[f] = ByteView(widths_[f].data(), widths_[f].size());
        for (const ExportLink& link : page.links) {
            ScreenBox box = PageBox(LinkScreenBox(link));
            // The attribute text carries its own leading space because it follows the tag name
            // directly, as in <a href="a.jqa">.
            layout.links.push_back({box.x, box.y, box.w, box.h, " href=\"" + link.name + "\""});
        }
        CodePage cp;
        cp.Load("437", &error);
        PageText text = DecodePageText(ByteView(compiled.document.data(), compiled.document.size()), page.textOffset, 1,
                                       cp, layout);
        ReflowedPage reflowed = ReflowPage(text, layout, cp, ReflowStyle());
        // Set only on success: after an early return the caller's string keeps its former value.
        if (summary) *summary = reflowed.summary;
        return reflowed.html;
    }

    // Words(3) is "Word0 word1 word2". The numbers make a lost, doubled or swapped word visible,
    // and the text has no line break of its own.
    static std::string Words(int n) {
        std::string s;
        for (int k = 0; k < n; k++) s += (k ? " word" : "Word") + std::to_string(k);
        return s;
    }

    static ScratchFolder* folder_;
    static Bytes widths_[FONT_COUNT];
};
ScratchFolder* Reflow::folder_ = nullptr;
Bytes Reflow::widths_[FONT_COUNT];

// The search goes on one character after a match, so overlapping matches count too: "aa" is found
// twice in "aaa".
size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) n++;
    return n;
}

TEST_F(Reflow, Blocks) {
    // With these widths long60 is 350 letters and 59 spaces, 350 * 6 + 59 * 3 = 2277 pixels, so
    // the margin has to break it. long20 has 110 letters, enough to outweigh the five characters
    // of "Note:" in the heading font.
    const std::string long60 = Words(60), long20 = Words(20);
    // In a source, a backslash at the end of a line is the author's break, a backslash and t a
    // tab, and {n} a change to font n. The html must match to the last newline.
    struct Case {
        const char* what;
        std::string source, html;
    } cases[] = {
        {"lines the margin broke are one paragraph", long60, "<p>" + long60 + "</p>\n"},
        {"lines the author broke keep their breaks", "one\\\ntwo\\\nthree", "<p>one<br>two<br>three</p>\n"},
        {"an empty line parts paragraphs", "a b\n\nc d", "<p>a b</p>\n<p>c d</p>\n"},
        {"centred", "@align center\nMiddle words", "<p class=\"c\">Middle words</p>\n"},
        {"centred over several lines", "@align center\n" + long60, "<p class=\"c\">" + long60 + "</p>\n"},
        {"right-aligned", "@align right\nTo the right", "<p class=\"r\">To the right</p>\n"},
        {"a heading by its font", "{2}A heading{1}\n\nBody text.", "<h2 class=\"f2\">A heading</h2>\n<p>Body text.</p>\n"},
        {"a centred heading with emphasis", "@align center\n{2}JQ RUVO{1}  {4}the sample issue{1}",
         "<h2 class=\"f2 c\">JQ RUVO <em class=\"f4\">the sample issue</em></h2>\n"},
        {"a line that begins in the heading font but is mostly body", "{2}Note:{1} " + long20,
         "<p><strong class=\"f2\">Note:</strong> " + long20 + "</p>\n"},
        {"names and emphasis inline", "Use {5}jqtool{1} with {4}care{1}.",
         "<p>Use <code class=\"f5\">jqtool</code> with <em class=\"f4\">care</em>.</p>\n"},
        {"a paragraph all in one other font", "{4}Somewhere there is a door.{1}", "<p class=\"f4\">Somewhere there is a door.</p>\n"},
        {"markup escaped", "a < b & \"c\"", "<p>a &lt; b &amp; &quot;c&quot;</p>\n"},
        {"a narrower margin", "@margin 8 300\n" + long60, "<p>" + long60 + "</p>\n"},
        {"a table with its heading row",
         "@tabs 8 200 400\n{2}Key\\tDoes\\tSince{1}\\\nF1\\tfirst tune\\tthe start\\\nF5\\tsilence\\tissue 2",
         "<table>\n<thead>\n<tr><th><strong class=\"f2\">Key</strong></th><th><strong class=\"f2\">Does</strong></th>"
         "<th><strong class=\"f2\">Since</strong></th></tr>\n</thead>\n<tbody>\n"
         "<tr><td>F1</td><td>first tune</td><td>the start</td></tr>\n<tr><td>F5</td><td>silence</td><td>issue 2</td></tr>\n"
         "</tbody>\n</table>\n"},
        {"a table with an empty first column", "@tabs 8 150 300\nDate\\tPlace\\tPrice\\\n\\tPrague\\t100\\\n\\tBrno\\t80",
         "<table>\n<tbody>\n<tr><td>Date</td><td>Place</td><td>Price</td></tr>\n<tr><td></td><td>Prague</td><td>100</td></tr>\n"
         "<tr><td></td><td>Brno</td><td>80</td></tr>\n</tbody>\n</table>\n"},
        {"one line on tab stops is no table", "@tabs 8 200\nA\\tB", "<p>A B</p>\n"},
        {"a table between paragraphs", "Before.\n\n@tabs 8 100\na\\tb\\\nc\\td\n@tabs\n\nAfter.",
         "<p>Before.</p>\n<table>\n<tbody>\n<tr><td>a</td><td>b</td></tr>\n<tr><td>c</td><td>d</td></tr>\n</tbody>\n</table>\n"
         "<p>After.</p>\n"},
    };
    // A case that fails does not stop the others; its description tells which one it was.
    for (const Case& c : cases) EXPECT_EQ(Html(c.source), c.html) << c.what;
}

// The words before the link take 405 pixels and the link's own text 303 more, which puts the end
// of the line inside the link.
TEST_F(Reflow, LinksAcrossLines) {
    // A link that the margin breaks: two link records, one anchor, the words joined.
    std::string html = Html(Words(12) + " [{3}a link long enough to run over the end of the line and on{1}](other.jqa) after");
    EXPECT_EQ(Count(html, "<a "), 1u) << html;
    EXPECT_EQ(Count(html, "<br>"), 0u) << html;
    EXPECT_NE(html.find("<a href=\"other.jqa\"><span class=\"f3\">"), std::string::npos) << html;
    // The phrase is looked for whole, so a tag or a missing space where the line broke would fail
    // it.
    EXPECT_NE(html.find("run over the end of the line and on</span></a> after"), std::string::npos) << html;
    // Links on lines the author broke stay two.
    html = Html("[{3}one{1}](a.jqa)\\\n[{3}two{1}](b.jqa)");
    // The whole paragraph is in font 3, so the class stands on the paragraph and no span is left
    // inside the links.
    EXPECT_EQ(html, "<p class=\"f3\"><a href=\"a.jqa\">one</a><br><a href=\"b.jqa\">two</a></p>\n");
}

TEST_F(Reflow, Summary) {
    std::string summary;
    Html("{2}Title{1}\n\nShort text.", &summary);
    // Heading and paragraph are joined by one space, without tags.
    EXPECT_EQ(summary, "Title Short text.");
    Html(Words(60), &summary);
    // The ellipsis takes three bytes in UTF-8, which leaves at most 160 for the text.
    EXPECT_LE(summary.size(), 163u);
    EXPECT_EQ(summary.compare(summary.size() - 3, 3, "\u2026"), 0) << summary;
    EXPECT_EQ(summary.compare(0, 12, "Word0 word1 "), 0) << summary;
    Html("", &summary);
    // The string still held the long summary, so this also shows that an empty page overwrites it.
    EXPECT_EQ(summary, "");
}

}  // namespace
