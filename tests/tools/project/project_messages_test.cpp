// SPDX-License-Identifier: GPL-2.0-or-later
// What `jqtool build` tells a maker, through the executable as a maker runs it: letters the code
// page lacks and their stand-ins, "did you mean", every problem at the source the maker wrote
// (once), a keyed picture with no key, and warnings the manifest accepts.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/run_program.h"
#include "tools/check/issue_source.h"
#include "tools/pictures/png_io.h"

namespace fs = std::filesystem;

namespace {

class BuildMessages : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(Run({"new", "x"}).status, 0); }

    testsupport::RunResult Run(const std::vector<std::string>& args) {
        return testsupport::RunProgram(JQTOOL_PATH, args, scratch_.Str(), {}, {});
    }
    testsupport::RunResult Build() { return Run({"build", "x"}); }

    std::string Path(const std::string& name) const { return scratch_.File("x/" + name); }
    std::string Read(const std::string& name) const { return testsupport::ReadText(Path(name)); }
    void Write(const std::string& name, const std::string& text) {
        std::ofstream(Path(name), std::ios::binary | std::ios::trunc) << text;
    }
    void Append(const std::string& name, const std::string& text) { Write(name, Read(name) + text); }
    void Replace(const std::string& name, const std::string& from, const std::string& to) {
        std::string text = Read(name);
        size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << name << ": " << from;
        Write(name, text.replace(at, from.size(), to));
    }

    // "x/NAME:LINE:COLUMN" of the first `needle` in the file, the column in characters.
    std::string Place(const std::string& name, const std::string& needle) const {
        const std::string text = Read(name);
        const size_t at = text.find(needle);
        if (at == std::string::npos) return "(not found)";
        const size_t start = text.rfind('\n', at) == std::string::npos ? 0 : text.rfind('\n', at) + 1;
        int line = 1 + int(std::count(text.begin(), text.begin() + long(at), '\n')), column = 1;
        for (size_t k = start; k < at; k++) column += (uint8_t(text[k]) & 0xC0) != 0x80;
        return "x/" + name + ":" + std::to_string(line) + ":" + std::to_string(column);
    }

    // An entry of the built archive.
    std::string Entry(const std::string& name) const {
        IssueSource source;
        std::string error;
        std::vector<uint8_t> bytes;
        if (!source.Open(Path("jq_ruvo.dat"), &error) || source.Fetch(name, &bytes, &error) != IssueSource::FOUND)
            return "";
        return std::string(bytes.begin(), bytes.end());
    }

    static std::vector<std::string> Lines(const std::string& text) {
        std::vector<std::string> lines;
        size_t from = 0;
        for (size_t end; (end = text.find('\n', from)) != std::string::npos; from = end + 1)
            lines.push_back(text.substr(from, end - from));
        return lines;
    }
    static int Count(const std::string& text, const std::string& part) {
        int n = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) n++;
        return n;
    }

    testsupport::ScratchFolder scratch_{"jqmessages-"};
};

// In code page 852 '–', '„', '“', '·' and 'à' are refused, each with its stand-in named; with
// `transliterate: yes` they are written as those, each a warning at its place, every build.
TEST_F(BuildMessages, LettersTheCodePageLacksAndTheirStandIns) {
    Replace("issue.txt", "codepage: 437", "codepage: 852");
    const std::string heading = "{2}Tables \xE2\x80\x93 \xE2\x80\x9ETabulky\xE2\x80\x9C \xC2\xB7 Voil\xC3\xA0{1}";
    Replace("docs/article.txt", "{2}Tables{1}", heading);
    Replace("closing.txt", "Thank you", "D\xC4\x9Bkujeme \xE2\x80\x93 thank you");
    struct Letter {
        std::string file, character, standIn;
    } letters[] = {
        {"docs/article.txt", "\xE2\x80\x93", "-"}, {"docs/article.txt", "\xE2\x80\x9E", "\""},
        {"docs/article.txt", "\xE2\x80\x9C", "\""}, {"docs/article.txt", "\xC2\xB7", "."},
        {"docs/article.txt", "\xC3\xA0", "a"},      {"closing.txt", "\xE2\x80\x93", "-"},
    };
    testsupport::RunResult refused = Build();
    EXPECT_EQ(refused.status, 1);
    for (const Letter& l : letters)
        EXPECT_EQ(Count(refused.err, Place(l.file, l.character) + ": error: '" + l.character + "' (U+"), 1)
            << l.file << " " << l.character << "\n" << refused.err;
    EXPECT_NE(refused.err.find(Place("docs/article.txt", "\xC3\xA0") +
                               ": error: '\xC3\xA0' (U+00E0) is not in code page 852: write 'a' for it, or let "
                               "'transliterate: yes' in issue.txt do so\n"),
              std::string::npos)
        << refused.err;
    EXPECT_NE(refused.err.find(Place("closing.txt", "\xE2\x80\x93") +
                               ": error: '\xE2\x80\x93' (U+2013) is not in code page 852, which the text screen shows: "
                               "write '-' for it"),
              std::string::npos)
        << refused.err;

    Replace("issue.txt", "codepage: 852", "codepage: 852\ntransliterate: yes");
    for (int pass = 0; pass < 2; pass++) {   // the second from the work folder
        SCOPED_TRACE(pass);
        testsupport::RunResult built = Build();
        ASSERT_EQ(built.status, 0) << built.err;
        for (const Letter& l : letters)
            EXPECT_EQ(Count(built.err, Place(l.file, l.character) + ": warning: '" + l.character + "' (U+"), 1)
                << l.character << "\n" << built.err;
        EXPECT_EQ(Count(built.err, "is not in code page 852: written as '"), 6) << built.err;
        EXPECT_EQ(Count(built.err, "[transliterated]\n"), 6) << built.err;
        EXPECT_NE(built.out.find(pass == 0 ? "checked with 6 warnings" : "up to date (34 entries; 6 warnings)"),
                  std::string::npos)
            << built.out;
    }
    EXPECT_NE(Entry("article.jqa").find("Tables - \"Tabulky\" . Voila"), std::string::npos);
    EXPECT_EQ(Entry("oskel.txt").rfind("D\xD8kujeme - thank you", 0), 0u);
    // The title is encoded the same way.
    Replace("docs/help.txt", "title: Help", "title: Help \xE2\x80\x94 N\xC3\xA1pov\xC4\x9B" "da");
    ASSERT_EQ(Build().status, 0);
    EXPECT_NE(Entry("help.jqa").find("Help - N\xA0pov\xD8" "da"), std::string::npos);
}

// A code page no DOS PC's text screen had: the closing text is written in 437, and an error says
// why a letter of the issue's code page is refused there.
TEST_F(BuildMessages, TheClosingTextOfAnIssueInAWindowsCodePageIs437) {
    Replace("issue.txt", "codepage: 437", "codepage: CP1252");
    Replace("closing.txt", "Thank you", "Merci \xE2\x82\xAC \xC3\xA9");   // '€' is in 1252, not in 437
    testsupport::RunResult refused = Build();
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("x/closing.txt:1:7: error: '\xE2\x82\xAC' (U+20AC) is not in code page 437, which the "
                               "text screen shows (it takes no code page CP1252): write 'EUR' for it"),
              std::string::npos)
        << refused.err;
    Replace("closing.txt", "\xE2\x82\xAC ", "");
    ASSERT_EQ(Build().status, 0);
    EXPECT_EQ(Entry("oskel.txt").rfind("Merci \x82", 0), 0u);   // 'é' in 437
}

// Misspelt names are told with the name meant; a font size that is too large, with the one that fits.
TEST_F(BuildMessages, DidYouMean) {
    Write("docs/recenze.txt", "title: Recenze\n\nA review.\n");
    Append("docs/mainmenu.txt", "\n[Recenze](recenze.jqa)\n");
    const struct {
        const char* file;
        std::string from, to, message;
    } cases[] = {
        {"docs/article.txt", "(mainmenu.jqa)", "(recenzee.jqa)",
         "article.jqa page 1 link 1: document recenzee.jqa is missing (did you mean 'recenze.jqa'?)"},
        {"docs/mainmenu.txt", "article.jqa#tables", "article.jqa#tabels",
         "the link to article.jqa#tabels: article.jqa has no '@anchor tabels' (did you mean 'tables'?)"},
        {"docs/mainmenu.txt", "article.jqa#tables", "article.jqa#index",
         "the link to article.jqa#index: article.jqa has no '@anchor index'; its anchors: tables"},
        {"docs/article.txt", "@picture a_frame", "@pictur a_frame", "unknown directive '@pictur': did you mean @picture?"},
        {"issue.txt", "font3: DejaVuSans.ttf --color", "font3: DejaVuSans.ttf --colr",
         "unknown font option '--colr' (did you mean '--color'?); the options: --size PX, --color #RRGGBB, "},
        {"issue.txt", "codepage: 437", "codepage: 437\npicture-option: --dither",
         "unknown key 'picture-option' (did you mean 'picture-options'?)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.to);
        const std::string before = Read(c.file);
        Replace(c.file, c.from, c.to);
        testsupport::RunResult result = Build();
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(Count(result.err, c.message), 1) << result.err;
        Write(c.file, before);
    }
    ASSERT_EQ(Build().status, 0);

    // The size named fits: built with it, the font is made.
    Replace("issue.txt", "font2: DejaVuSans-Bold.ttf", "font2: DejaVuSans-Bold.ttf --size 18");
    testsupport::RunResult large = Build();
    std::smatch fits;
    const std::string err = large.err;
    ASSERT_TRUE(std::regex_search(err, fits, std::regex("do not fit 13 rows with the shadow at size 18; choose a smaller "
                                                        "size: --size ([0-9]+) is the largest at which they fit")))
        << err;
    const int size = std::stoi(fits[1]);
    EXPECT_LT(size, 18);
    Replace("issue.txt", "--size 18", "--size " + std::to_string(size));
    EXPECT_EQ(Build().err.find("do not fit"), std::string::npos);
    Replace("issue.txt", "--size " + std::to_string(size), "--size " + std::to_string(size + 1));
    EXPECT_NE(Build().err.find("do not fit 13 rows"), std::string::npos);
}

// Each problem is said once, at the file the maker wrote or is to make, never at the work folder.
TEST_F(BuildMessages, EachProblemOnceAtTheMakersSource) {
    std::string error;
    const uint8_t soft[] = {255, 255, 255, 128, 0, 0, 0, 255};
    ASSERT_TRUE(WritePngRgba(Path("pictures/a_soft.png"), 2, 1, soft, &error)) << error;
    Replace("docs/article.txt", "@line 9", "@picture a_soft.btm 10 10\n@picture logo2.btm 10 40\n@line 9");
    fs::rename(Path("music/music2.xm"), Path("music/musik2.xm"));
    testsupport::RunResult pictures = Build();
    EXPECT_EQ(pictures.status, 1);
    EXPECT_EQ(Lines(pictures.err).size(), 3u) << pictures.err;   // the PNG, the picture, the count
    EXPECT_EQ(Count(pictures.err, "a_soft"), 1) << pictures.err;
    EXPECT_NE(pictures.err.find("x/pictures/a_soft.png: error: 1 pixel is partly transparent"), std::string::npos)
        << pictures.err;
    EXPECT_NE(pictures.err.find(Place("docs/article.txt", "logo2.btm") +
                                ": error: cannot read the picture logo2.btm: no logo2.png or logo2.btm in x/pictures\n"),
              std::string::npos)
        << pictures.err;
    EXPECT_EQ(pictures.err.find("work"), std::string::npos) << pictures.err;

    // Once the documents compile, the check names the tune where it is to be made.
    Replace("docs/article.txt", "@picture a_soft.btm 10 10\n@picture logo2.btm 10 40\n", "");
    fs::remove(Path("pictures/a_soft.png"));
    testsupport::RunResult tune = Build();
    EXPECT_EQ(tune.status, 1);
    EXPECT_NE(tune.err.find("x/music/music2.xm: error: music2.xm: missing; the reader plays it on F2 (did you mean "
                            "'musik2.xm'?)\n"),
              std::string::npos)
        << tune.err;
    EXPECT_EQ(tune.err.find("work"), std::string::npos) << tune.err;
}

// A picture drawn keyed needs pixels of the key: an opaque PNG has none.
TEST_F(BuildMessages, AKeyedPictureWithNoKeyIsAWarning) {
    Replace("docs/article.txt", "@picture a_frame.btm 220 70", "@picture a_frame.btm 220 70 keyed");
    std::vector<uint8_t> rgba(40 * 30 * 4, 255);
    std::string error;
    ASSERT_TRUE(WritePngRgba(Path("pictures/a_frame.png"), 40, 30, rgba.data(), &error)) << error;
    testsupport::RunResult opaque = Build();
    ASSERT_EQ(opaque.status, 0) << opaque.err;
    EXPECT_EQ(opaque.err, "x/docs/article.txt:7: warning: article.jqa page 1 picture 1 (a_frame.btm): drawn keyed, but "
                          "none of its pixels is 0, the key, so it shows whole, background and all (a PNG's opaque "
                          "black becomes the darkest green, not the key: make the background transparent) [no-key]\n");
    rgba[3] = 0;   // one transparent corner
    ASSERT_TRUE(WritePngRgba(Path("pictures/a_frame.png"), 40, 30, rgba.data(), &error)) << error;
    EXPECT_EQ(Build().err, "");
}

// Accepted warnings are counted, not shown, in every build; a place is a file, a line of it, a
// folder or the project; an accept that takes nothing is said, with the kind it may misspell.
TEST_F(BuildMessages, AcceptedWarnings) {
    Append("docs/help.txt", "@page\n");   // an empty last page, dropped
    std::vector<uint8_t> opaque(8 * 8 * 4, 255);
    std::string error;
    ASSERT_TRUE(WritePngRgba(Path("pictures/n_spare.png"), 8, 8, opaque.data(), &error)) << error;
    const std::string empty = "x/docs/help.txt:22: warning: this @page begins page 2", unused = "x/pictures/n_spare.png: warning";
    testsupport::RunResult plain = Build();
    ASSERT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(Lines(plain.err).size(), 2u) << plain.err;
    EXPECT_NE(plain.err.find("[empty-page]\n"), std::string::npos) << plain.err;
    EXPECT_NE(plain.err.find("[unused]\n"), std::string::npos) << plain.err;
    EXPECT_NE(plain.out.find("checked with 2 warnings; made anew"), std::string::npos) << plain.out;

    const std::string manifest = Read("issue.txt");
    const struct {
        const char* accept;
        bool emptyShown, unusedShown;
        const char* summary;
        const char* stale;   // the warning about the accept line itself, or ""
    } cases[] = {
        {"accept: empty-page docs/help.txt\n", false, true, "2 warnings, 1 of them accepted in issue.txt", ""},
        {"accept: empty-page docs/help.txt:22\n", false, true, "2 warnings, 1 of them accepted in issue.txt", ""},
        {"accept: empty-page docs/\naccept: unused pictures/n_spare.png\n", false, false,
         "2 warnings, 2 of them accepted in issue.txt", ""},
        {"accept: empty-page .\n", false, true, "2 warnings, 1 of them accepted in issue.txt", ""},
        {"accept: empty-page docs/help.txt:21\n", true, true, "3 warnings",
         "x/issue.txt:12: warning: 'accept: empty-page docs/help.txt:21' accepts no warning of this build\n"},
        {"accept: empty-pages docs/help.txt\n", true, true, "3 warnings",
         "x/issue.txt:12: warning: 'accept: empty-pages docs/help.txt' accepts no warning of this build (did you "
         "mean 'empty-page'?)\n"},
        {"accept: unused docs/help.txt\n", true, true, "3 warnings", "accepts no warning of this build"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.accept);
        Write("issue.txt", manifest + c.accept);
        for (int pass = 0; pass < 2; pass++) {   // made anew (the manifest changed), then up to date
            testsupport::RunResult built = Build();
            ASSERT_EQ(built.status, 0) << built.err;
            EXPECT_EQ(built.err.find(empty) != std::string::npos, c.emptyShown) << built.err;
            EXPECT_EQ(built.err.find(unused) != std::string::npos, c.unusedShown) << built.err;
            EXPECT_NE(built.out.find(c.summary), std::string::npos) << built.out;
            if (*c.stale) {
                EXPECT_NE(built.err.find(c.stale), std::string::npos) << built.err;
            } else {
                EXPECT_EQ(built.err.find("accepts no warning"), std::string::npos) << built.err;
            }
        }
    }
    // An accept line must name a kind and a place.
    Write("issue.txt", manifest + "accept: empty-page\n");
    testsupport::RunResult wrong = Build();
    EXPECT_EQ(wrong.status, 1);
    EXPECT_NE(wrong.err.find("x/issue.txt:12:9: error: 'accept:' takes a warning's kind and its place"),
              std::string::npos)
        << wrong.err;
}

// One command's --help: the usage's lines under its arguments, the summary's at the margin.
TEST_F(BuildMessages, ACommandsHelpIsIndentedForItself) {
    testsupport::RunResult help = Run({"new", "--help"});
    ASSERT_EQ(help.status, 0);
    std::vector<std::string> lines = Lines(help.out);
    ASSERT_EQ(lines.size(), 3u) << help.out;
    EXPECT_EQ(lines[0], "usage: jqtool new DIR");
    EXPECT_EQ(lines[1].rfind("a starter issue project in DIR", 0), 0u) << lines[1];
    EXPECT_EQ(lines[2].rfind("pictures, five DejaVu fonts", 0), 0u) << lines[2];
    for (const char* command : {"list", "unpack", "doc", "render", "export", "build", "preview"}) {
        SCOPED_TRACE(command);
        const std::string usage = "usage: jqtool " + std::string(command) + " ";
        testsupport::RunResult one = Run({command, "--help"});
        ASSERT_EQ(one.status, 0);
        bool inUsage = true;
        for (const std::string& line : Lines(one.out)) {
            if (line.rfind(usage, 0) == 0) continue;
            // Lines that go on with the usage start under its arguments; the summary's at the margin.
            const size_t indent = line.find_first_not_of(' ');
            inUsage = inUsage && indent == usage.size() && line[indent] == '[';
            if (!inUsage) {
                EXPECT_EQ(indent, 0u) << line;
            }
        }
    }
}

}  // namespace
