// The document compiler: layout, errors, and round trips through the real CDocument; the jqtool
// commands doc, dump and render end to end.
#include "tools/docs/doc_compiler.h"

#include <sys/wait.h>

#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include "tests/support/doc_fixture.h"
#include "tools/pictures/png_io.h"
#include "tools/pictures/rgb565.h"

using namespace doctest;

namespace {

int Advance(int font, uint8_t c) {
    return font == 1 && c == 'H' ? 7 : kWidth;
}

class CompilerTest : public DocFixture {
protected:
    void SetUp() override {
        DocFixture::SetUp();
        WriteFonts();
        fs::create_directories(folder_ / "src/fonts");
        fs::create_directories(folder_ / "src/pics");
        for (int f = 1; f <= 5; f++) WriteTo("src/fonts/font" + std::to_string(f) + ".jqs", FontWidths(f));
        Bytes picture = BuildPicture(50, 20, std::vector<uint16_t>(1000, kPicture));
        WriteTo("src/pics/pic.btm", picture);
        Write("pic.btm", picture);
    }

    void WriteTo(const std::string& path, const Bytes& bytes) {
        std::ofstream out(folder_ / path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    bool Compile(const std::string& source, DocCompileResult* result, std::string* error) {
        return CompileDocumentText((folder_ / "src/src.txt").string(), source, DocCompileOptions(), result, error);
    }

    static constexpr uint16_t kPicture = 0x7777;
};

const char kHeader[] = "# a test\ntitle: Round trip\nfonts: fonts\npictures: pics\n\n";

TEST_F(CompilerTest, CompiledPagesRenderTheirTextWhereItWasPutAndLinksCoverIt) {
    std::string source = std::string(kHeader) +
        "{1}Hello world, this is a paragraph long enough to wrap: it goes on and on, with more words than\n"
        "one line of the page can hold. See [the other document on page two, with a link text so long that it\n"
        "cannot help running over the end of a line and on to the next one](other.jqa#2) and {2}[music](music1.xm).\n"
        "\n"
        "Second paragraph in font two, with [a link that stops the music](silence) in it.\n"
        "@picture pic.btm 500 200 keyed\n"
        "@page\n"
        "{3}Page two, \xC3\xA9t\xC3\xA9.\n";
    DocCompileResult result;
    std::string error;
    ASSERT_TRUE(Compile(source, &result, &error)) << error;
    ASSERT_EQ(result.pages, 2);
    Write("rt.jqa", result.document);

    const struct {
        const char* name;
        int32_t page;
    } targets[] = {{"other.jqa", 2}, {"music1.xm", 0}, {"silence", 0}};
    std::map<int, int> linkRows;   // link -> distinct rows its text covers
    CDocument viewer;
    viewer.LoadFonts(&resource);
    for (int page = 1; page <= 2; page++) {
        viewer.Open("rt.jqa", page, 0);
        EXPECT_STREQ(viewer.Title(), "Round trip");
        int checked = 0;
        std::map<int, std::vector<int>> rows;
        for (const PlacedChar& c : result.chars) {
            if (c.page != page) continue;
            const int w = Advance(c.font, c.code);
            const uint16_t ink = c.code == ' ' ? 0 : InkOf(c.font, c.code);
            for (int r = c.y; r < c.y + GLYPH_HEIGHT; r++)
                for (int k = c.x; k < c.x + w; k++) ASSERT_EQ(Pixel(viewer.pagePicture, k, r), ink) << int(c.code) << " at " << k << "," << r;
            checked++;
            // Screen corners of what shows of the character, against the strict-inside rule.
            const int sx0 = c.x, sx1 = c.x + w - 1, sy0 = c.y + 65, sy1 = c.y + 12 + 65;
            int hit = -1;
            for (int k = 0; k < DOC_LINKS && hit < 0; k++) {
                const Link& l = viewer.links[k];
                if (l.x1 < sx0 && sx1 < l.x2 && l.y1 < sy0 && sy1 < l.y2) hit = k;
            }
            if (c.link < 0) {
                EXPECT_LT(hit, 0) << "character " << int(c.code) << " at " << c.x << "," << c.y << " is inside a link";
            } else {
                ASSERT_GE(hit, 0) << "link character at " << c.x << "," << c.y;
                EXPECT_STREQ(viewer.links[hit].name, targets[c.link].name);
                EXPECT_EQ(viewer.links[hit].page, targets[c.link].page);
                // Its bounds lie on the pixels just outside the text.
                EXPECT_TRUE(viewer.links[hit].x1 < sx0 && viewer.links[hit].y1 == sy0 - 1 && viewer.links[hit].y2 == sy1 + 1);
                rows[c.link].push_back(c.y);
            }
        }
        EXPECT_GT(checked, page == 1 ? 250 : 10);
        for (auto& [link, ys] : rows) linkRows[link] = static_cast<int>(std::set<int>(ys.begin(), ys.end()).size());
        // One record per link and line, and nothing more in the table.
        int records = 0;
        for (auto& [link, ys] : rows) records += static_cast<int>(std::set<int>(ys.begin(), ys.end()).size());
        for (int k = 0; k < DOC_LINKS; k++) EXPECT_EQ(viewer.links[k].x2 != 0, k < records) << k;
        if (page == 1) {
            EXPECT_EQ(Pixel(viewer.pagePicture, 500, 200), kPicture);
            EXPECT_EQ(Pixel(viewer.pagePicture, 549, 219), kPicture);
        }
    }
    EXPECT_GE(linkRows[0], 2);   // the long link wraps
    EXPECT_EQ(linkRows.size(), 3u);
    // "été" in code page 437.
    int accents = 0;
    for (const PlacedChar& c : result.chars) accents += c.code == 0x82 && c.font == 3;
    EXPECT_EQ(accents, 2);
    viewer.ReleaseFonts();
}

TEST_F(CompilerTest, LayoutRules) {
    DocCompileResult result;
    std::string error;
    auto firstOfLine = [&](int page, int line) -> const PlacedChar* {
        for (const PlacedChar& c : result.chars)
            if (c.page == page && c.y == 5 + 13 * line) return &c;
        return nullptr;
    };

    std::string lines = kHeader;
    for (int k = 0; k < 30; k++) lines += "L" + std::to_string(k) + " \\\n";
    ASSERT_TRUE(Compile(lines, &result, &error)) << error;
    EXPECT_EQ(result.pages, 2);
    ASSERT_NE(firstOfLine(1, 23), nullptr);
    ASSERT_NE(firstOfLine(2, 0), nullptr);
    EXPECT_EQ(firstOfLine(2, 0)->code, 'L');
    EXPECT_EQ(result.chars[result.chars.size() - 1].page, 2);
    EXPECT_EQ(firstOfLine(2, 6), nullptr);   // L24 to L29: lines 0 to 5 of page 2

    ASSERT_TRUE(Compile(std::string(kHeader) + "one\n\ntwo\n@line 2\nthree\n@align center\nAB\n@align right\nAB\n", &result, &error)) << error;
    ASSERT_NE(firstOfLine(1, 2), nullptr);   // a paragraph gap of one line
    EXPECT_EQ(firstOfLine(1, 2)->code, 't');
    EXPECT_EQ(firstOfLine(1, 5)->code, 't');   // @line 2 in place of the gap
    EXPECT_EQ(firstOfLine(1, 7)->x, 8 + (632 - 8 - 12) / 2 / 6 * 6);
    EXPECT_EQ(firstOfLine(1, 9)->x, 8 + (632 - 8 - 12) / 6 * 6);

    // A page starts with the font in force, whatever page the reader showed before.
    ASSERT_TRUE(Compile(std::string(kHeader) + "{4}a\n@page\nb\n", &result, &error)) << error;
    Write("f.jqa", result.document);
    CDocument viewer;
    viewer.LoadFonts(&resource);
    viewer.Open("f.jqa", 2, 0);
    EXPECT_EQ(Pixel(viewer.pagePicture, 8, 5), InkOf(4, 'b'));
    viewer.ReleaseFonts();
}

std::string Pictures(int count) {
    std::string lines;
    for (int k = 0; k < count; k++) lines += "@picture pic.btm 0 0\n";
    return lines;
}

TEST_F(CompilerTest, SourcesThatDoNotFitAreErrorsWithTheirLine) {
    std::string links;
    for (int k = 0; k < 41; k++) links += "[x](a.jqa) ";
    const struct {
        std::string body;
        int line;
        const char* message;
    } cases[] = {
        {"fine\n" + std::string(120, 'W') + "\n", 7, "a word wider than the line"},
        {links + "\n", 6, "more than 40 links"},
        {"@picture pic.btm 600 0\n", 6, "does not fit the page"},
        {"@picture missing.btm 0 0\n", 6, "cannot read the picture"},
        {"@area 0 300 10 30 a.jqa\n", 6, "must be a number"},
        {"@frobnicate\n", 6, "unknown directive"},
        {"text [open\nstill open\n\nnext\n", 6, "unclosed '['"},
        {"price 5 \xE2\x82\xAC\n", 6, "not in code page 437"},
        {"[x](abcdefghijklm.jqa)\n", 6, "1 to 12 characters"},
        {"[x](a.jqa#0)\n", 6, "page is 1 to 999"},
        {"{7}\n", 6, "{1} to {5}"},
        {"text\ntitle: again\n", 7, "must come before the text"},
        {"back\\slash\n", 6, "unknown escape"},
        {Pictures(257), 262, "more than 256 pictures on page 1"},
    };
    for (const auto& c : cases) {
        DocCompileResult result;
        std::string error;
        EXPECT_FALSE(Compile(kHeader + c.body, &result, &error)) << c.body;
        std::string prefix = (folder_ / "src/src.txt").string() + ":" + std::to_string(c.line) + ": ";
        EXPECT_EQ(error.rfind(prefix, 0), 0u) << error;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
    DocCompileResult result;
    std::string error;
    EXPECT_FALSE(Compile("just text\n", &result, &error));
    EXPECT_NE(error.find(":1: missing 'title:'"), std::string::npos) << error;
    EXPECT_FALSE(Compile("title: " + std::string(80, 'T') + "\nfonts: fonts\ntext\n", &result, &error));
    EXPECT_NE(error.find(":1: the title"), std::string::npos) << error;
}

// A space in a font whose width file holds no width for it is an error of its line, not a read
// past the widths; a width file that is no regular file cannot be read at all.
TEST_F(CompilerTest, ASpaceNeedsItsFontsWidth) {
    const struct {
        const char* what;
        std::function<void()> damage;
        std::string body;
        int line;
        std::string message;
    } cases[] = {
        {"empty width file, a space after a switch", [&] { WriteTo("src/fonts/font2.jqs", {}); }, "one{2} two\n", 6,
         "a space in font 2, whose width file holds no widths"},
        {"empty width file, a line joined", [&] { WriteTo("src/fonts/font2.jqs", {}); }, "one{2}\ntwo\n", 7,
         "a space in font 2, whose width file holds no widths"},
        {"a folder as the width file",
         [&] {
             fs::remove(folder_ / "src/fonts/font2.jqs");
             fs::create_directory(folder_ / "src/fonts/font2.jqs");
         },
         "one two\n", 3, "fonts/font2.jqs: not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(folder_ / "src/fonts/font2.jqs");
        c.damage();
        DocCompileResult result;
        std::string error;
        EXPECT_FALSE(Compile(kHeader + c.body, &result, &error));
        std::string prefix = (folder_ / "src/src.txt").string() + ":" + std::to_string(c.line) + ": ";
        EXPECT_EQ(error.rfind(prefix, 0), 0u) << error;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

// Characters of width 0 all stand at one place, so a line of them never fills: the page's text
// is bounded by the bytes the tools read of a page instead.
TEST_F(CompilerTest, APageOfTextWithinWhatTheToolsRead) {
    WriteTo("src/fonts/font3.jqs", Bytes(256, 0));
    DocCompileResult result;
    std::string error;
    EXPECT_FALSE(Compile(std::string(kHeader) + "{3}" + std::string(70000, 'a') + "\n", &result, &error));
    EXPECT_NE(error.find("src.txt:6: the text of page 1 passes 65536 bytes"), std::string::npos) << error;
    EXPECT_TRUE(Compile(std::string(kHeader) + "{3}" + std::string(60000, 'a') + "\n", &result, &error)) << error;
}

int Shell(const std::string& command, std::string* err) {
    std::string line = command + " >out.txt 2>err.txt";
    int status = std::system(line.c_str());
    std::ifstream in("err.txt");
    std::stringstream s;
    s << in.rdbuf();
    *err = s.str();
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(CompilerTest, JqtoolCompilesDumpsAndRenders) {
    WriteTo("src/page.txt", Bytes(kHeader, kHeader + sizeof kHeader - 1));
    {
        std::ofstream out(folder_ / "src/page.txt", std::ios::app);
        out << "{2}Hi [there](page.jqa#1)\n@picture pic.btm 100 100\n";
    }
    std::string err;
    const std::string tool = JQTOOL;
    ASSERT_EQ(Shell(tool + " doc src/page.txt data/page.jqa", &err), 0) << err;
    ASSERT_EQ(Shell(tool + " dump data/page.jqa", &err), 0) << err;
    std::ifstream dump("out.txt");
    std::stringstream listing;
    listing << dump.rdbuf();
    EXPECT_NE(listing.str().find("{2}Hi there"), std::string::npos) << listing.str();
    EXPECT_NE(listing.str().find("picture pic.btm"), std::string::npos) << listing.str();
    EXPECT_NE(listing.str().find("-> page.jqa page 1"), std::string::npos) << listing.str();

    ASSERT_EQ(Shell(tool + " render data page.jqa 1 page.png", &err), 0) << err;
    PngImage image;
    std::string message;
    ASSERT_TRUE(ReadPng("page.png", &image, &message)) << message;
    ASSERT_EQ(image.width, 640);
    ASSERT_EQ(image.height, 320);
    auto at = [&](int x, int y) { return &image.pixels[(size_t(y) * 640 + x) * 4]; };
    uint8_t rgb[3];
    WidenRgb565(InkOf(2, 'H'), rgb);
    EXPECT_EQ(std::vector<uint8_t>(at(8, 5), at(8, 5) + 4), (std::vector<uint8_t>{rgb[0], rgb[1], rgb[2], 255}));
    EXPECT_EQ(at(0, 0)[3], 0);    // pixel 0: transparent
    WidenRgb565(kPicture, rgb);
    EXPECT_EQ(at(100, 100)[0], rgb[0]);

    // Errors: one line with the source line, status 1; a page a renderer cannot find is said so.
    WriteTo("src/bad.txt", Bytes(kHeader, kHeader + sizeof kHeader - 1));
    {
        std::ofstream out(folder_ / "src/bad.txt", std::ios::app);
        out << "ok\n@picture pic.btm 0 310\n";
    }
    EXPECT_EQ(Shell(tool + " doc src/bad.txt bad.jqa", &err), 1);
    EXPECT_EQ(err.rfind("src/bad.txt:7: ", 0), 0u) << err;
    EXPECT_FALSE(fs::exists("bad.jqa"));
    EXPECT_EQ(Shell(tool + " render data nothere.jqa 1 x.png", &err), 1);
    EXPECT_NE(err.find("nothere.jqa"), std::string::npos) << err;
}

// render shows the machine SOURCE alone: a document that lies in data/ beside the archive and
// in the current folder is not one the archive holds.
TEST_F(CompilerTest, RenderSeesItsSourceAlone) {
    DocCompileResult result;
    std::string error;
    ASSERT_TRUE(Compile(std::string(kHeader) + "text\n", &result, &error)) << error;
    Write("beside.jqa", result.document);
    const std::string tool = JQTOOL;
    std::string fonts, err;
    for (int f = 1; f <= 5; f++)
        for (const char* ext : {".jqf", ".jqs"}) fonts += " data/font" + std::to_string(f) + ext;
    ASSERT_EQ(Shell(tool + " pack fonts.dat" + fonts, &err), 0) << err;
    ASSERT_EQ(Shell(tool + " render data beside.jqa 1 page.png", &err), 0) << err;
    EXPECT_EQ(Shell(tool + " render fonts.dat beside.jqa 1 page.png", &err), 1);
    EXPECT_EQ(err, "jqtool render: fonts.dat does not hold beside.jqa\n");
}

}  // namespace
