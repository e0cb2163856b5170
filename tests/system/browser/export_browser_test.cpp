// SPDX-License-Identifier: GPL-2.0-or-later
// The exported site in a real browser: headless Chromium, driven by browser_check.js under node,
// opens the fixture issue's site (and the sample issue's, when it has been built) from local files.
// Skipped when chromium or node is not installed.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/support/export_fixture.h"
#include "tests/support/run_program.h"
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

}  // namespace
