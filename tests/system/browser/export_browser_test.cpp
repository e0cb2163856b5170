// SPDX-License-Identifier: GPL-2.0-or-later
// The exported site in a real browser: headless Chromium, driven by browser_check.js under node,
// opens the fixture issue's site (and the sample issue's, when it has been built) from local files.
// Skipped when chromium or node is not installed.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/support/export_fixture.h"
#include "tests/support/run_program.h"
#include "tools/codepage/code_page.h"
#include "tools/pictures/png_io.h"
#include "tools/pictures/rgb565.h"

namespace {

using namespace exporttest;

class ExportBrowser : public ::testing::Test {
protected:
    void SetUp() override {
        chromium_ = testsupport::FindProgram({"chromium", "chromium-browser"});
        node_ = testsupport::FindProgram({"node", "nodejs"});
        if (chromium_.empty()) GTEST_SKIP() << "chromium is not installed";
        if (node_.empty()) GTEST_SKIP() << "node is not installed";
        folder_ = std::make_unique<ScratchFolder>("jqexport-browser-");
        root_ = folder_->Path();
    }

    int Check(const fs::path& site, const std::string& extra, std::string* output) {
        return RunCommand(Quote(node_) + " " + Quote(BROWSER_CHECK) + " --chromium " + Quote(chromium_) + " --site " +
                              Quote(site.string()) + extra,
                          output);
    }
    // site_check.js: served over HTTP, at a phone's size and a desktop's, with axe-core.
    int CheckServed(const fs::path& site, const std::string& extra, std::string* output) {
        return RunCommand(Quote(node_) + " " + Quote(SITE_CHECK) + " --chromium " + Quote(chromium_) + " --site " +
                              Quote(site.string()) + " --axe " + Quote(AXE) + extra,
                          output);
    }
    bool HasNodePackages() const { return fs::exists(AXE) && fs::exists(PAGEFIND); }

    std::string chromium_, node_;
    std::unique_ptr<ScratchFolder> folder_;
    fs::path root_;
};

// How many pixels of the screenshot have exactly this colour.
size_t CountColour(const PngImage& image, uint16_t rgb565) {
    uint8_t c[3];
    WidenRgb565(rgb565, c);
    size_t n = 0;
    for (size_t k = 0; k + 3 < image.pixels.size(); k += 4)
        n += image.pixels[k] == c[0] && image.pixels[k + 1] == c[1] && image.pixels[k + 2] == c[2];
    return n;
}

TEST_F(ExportBrowser, FixtureIssue) {
    WriteFixtureIssue(root_ / "issue");
    std::string output;
    ASSERT_EQ(RunCommand(Quote(JQTOOL) + " export " + Quote((root_ / "issue").string()) + " " +
                             Quote((root_ / "site").string()),
                         &output),
              0)
        << output;
    std::string shot = std::string(SHOT_DIR) + "/fixture_mainmenu.png";
    int status = Check(root_ / "site",
                       " --screenshot mainmenu-1.html=" + Quote(shot) + " --find " +
                           Quote("mainmenu-1.html=Caf\xC3\xA9 <menu> & more") + " --find " +
                           Quote("second-2.html=Zweite Seite") + " --find " + Quote("help-1.html=Help text"),
                       &output);
    EXPECT_EQ(status, 0) << output;
    // Index and 7 pages; both tunes opened by the browser's media element.
    EXPECT_NE(output.find("checked 8 pages"), std::string::npos) << output;
    EXPECT_NE(output.find(" 0 problems"), std::string::npos) << output;

    // The screenshot shows the page image: the panel and the picture, scaled up without blur.
    PngImage image;
    std::string error;
    ASSERT_TRUE(ReadPng(shot, &image, &error)) << error;
    EXPECT_EQ(image.width, 1300);
    EXPECT_GT(CountColour(image, kPanelInk), size_t(2 * 320 * 2 * 240) / 2);
    EXPECT_GE(CountColour(image, kPictureInk), size_t(16 * 16) / 2);
}

TEST_F(ExportBrowser, SampleIssue) {
    if (!fs::exists(SAMPLE_ISSUE)) GTEST_SKIP() << "the sample issue has not been built";
    std::string output;
    ASSERT_EQ(RunCommand(Quote(JQTOOL) + " export " + Quote(SAMPLE_ISSUE) + " " + Quote((root_ / "site").string()), &output),
              0)
        << output;
    std::string shot = std::string(SHOT_DIR) + "/sample_mainmenu.png";
    int status = Check(root_ / "site", " --screenshot mainmenu-1.html=" + Quote(shot), &output);
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find(" 0 problems"), std::string::npos) << output;
    PngImage image;
    std::string error;
    ASSERT_TRUE(ReadPng(shot, &image, &error)) << error;
    EXPECT_EQ(image.width, 1300);
}

// The sample issue served as a web host serves it: no page scrolls sideways on a phone, axe-core
// finds nothing on any page, a tune plays on across a page turn, and the search finds a word of
// the issue and leads to its page with the word marked.
TEST_F(ExportBrowser, SampleIssueServed) {
    if (!fs::exists(SAMPLE_ISSUE)) GTEST_SKIP() << "the sample issue has not been built";
    if (!HasNodePackages()) GTEST_SKIP() << "axe-core or Pagefind is not installed (make node)";
    std::string output;
    ASSERT_EQ(RunCommand(Quote(JQTOOL) + " export " + Quote(SAMPLE_ISSUE) + " " + Quote((root_ / "site").string()) +
                             " --audio-seconds 20 --pagefind " + Quote(PAGEFIND),
                         &output),
              0)
        << output;
    const std::string shot = std::string(SHOT_DIR) + "/sample_phone.png";
    int status = CheckServed(root_ / "site",
                             " --music reader-2.html --search harbour=music-1.html --search retrace=machine-1.html"
                             " --shot mainmenu-1.html=" + Quote(shot),
                             &output);
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find(": 0 problems"), std::string::npos) << output;
    // 18 pages, with the script at two sizes and without it at one.
    EXPECT_NE(output.find("checked 54 pages (36 with axe-core)"), std::string::npos) << output;
    PngImage image;
    std::string error;
    ASSERT_TRUE(ReadPng(shot, &image, &error)) << error;
    EXPECT_EQ(image.width, 360 * 3);
}

// Pages in Czech, German and French, each issue in its own language: the words are found as
// they are written, accents and all.
TEST_F(ExportBrowser, WordsFoundAsWritten) {
    if (!HasNodePackages()) GTEST_SKIP() << "axe-core or Pagefind is not installed (make node)";
    struct Case {
        const char* language;
        const char* codepage;
        std::string text, words;
    } cases[] = {
        {"cs", "852", "P\u0159\u00edli\u0161 \u017elu\u0165ou\u010dk\u00fd k\u016f\u0148 \u00fap\u011bl \u010f\u00e1belsk\u00e9 \u00f3dy",
         " --search \u017elu\u0165ou\u010dk\u00fd=second-2.html --search \u010f\u00e1belsk\u00e9=second-2.html"},
        {"de", "CP1252", "Gr\u00f6\u00dfe und \u00dcbermut, Stra\u00dfe und \u00c4pfel",
         " --search Gr\u00f6\u00dfe=second-2.html --search \u00c4pfel=second-2.html"},
        {"fr", "CP1252", "le gar\u00e7on d\u00e9\u00e7u \u00f4te son b\u00e9ret devant le ch\u00e2teau",
         " --search gar\u00e7on=second-2.html --search ch\u00e2teau=second-2.html"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        CodePage cp;
        std::string error;
        ASSERT_TRUE(cp.Load(c.codepage, &error)) << error;
        // The text in the issue's code page, on page 2 of the second document.
        Bytes text;
        for (size_t i = 0; i < c.text.size();) {
            unsigned char b = static_cast<unsigned char>(c.text[i]);
            int n = b < 0x80 ? 1 : b < 0xE0 ? 2 : 3;
            char32_t code = n == 1 ? b : n == 2 ? b & 0x1F : b & 0x0F;
            for (int k = 1; k < n; k++) code = code << 6 | (static_cast<unsigned char>(c.text[i + k]) & 0x3F);
            i += size_t(n);
            ASSERT_GE(cp.Encode(code), 0) << "U+" << std::hex << unsigned(code);
            text.push_back(uint8_t(cp.Encode(code)));
        }
        text.push_back(255);
        const fs::path issue = root_ / c.language, site = root_ / (std::string(c.language) + "-site");
        WriteFixtureIssue(issue);
        WriteBytes(issue / "second.jqa", BuildDocument("Second", 2, {{1, Text("First"), {}, {}}, {2, text, {}, {}}}));
        WriteBytes(issue / "codepage.txt", Bytes(c.codepage, c.codepage + std::strlen(c.codepage)));
        const std::string web = "language: " + std::string(c.language) + "\n";
        WriteBytes(issue / "web.txt", Bytes(web.begin(), web.end()));
        std::string output;
        ASSERT_EQ(RunCommand(Quote(JQTOOL) + " export " + Quote(issue.string()) + " " + Quote(site.string()) + " --pagefind " +
                                 Quote(PAGEFIND),
                             &output),
                  0)
            << output;
        EXPECT_EQ(CheckServed(site, " --no-crawl" + c.words, &output), 0) << output;
    }
}

}  // namespace
