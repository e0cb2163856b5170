// SPDX-License-Identifier: GPL-2.0-or-later
// The preview's way to a page: for every page of the sample issue, the route from the contents,
// taken by the real reader (headless, one run), ends on that page as `jqtool render` draws it.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

#include "app/screen.h"
#include "format/document.h"
#include "tests/support/files.h"
#include "tests/support/run_program.h"
#include "tools/archive/host_archive.h"
#include "tools/check/issue_source.h"
#include "tools/project/reader_route.h"

#ifdef JQREADER_PATH

namespace fs = std::filesystem;

namespace {

// One screenshot the script will take, noted while the script is built and checked once the reader
// has ended. The pointer position is kept per shot because it moves on with every route.
struct Shot {
    std::string document, file;
    int page;
    int pointerX, pointerY;   // where the pointer sprite covers the screen
};

// The screenshot shows `page` of `document` as `jqtool render` draws it from `archive`, but for the
// pointer at (pointerX, pointerY).
void ExpectShowsPage(const testsupport::ScratchFolder& scratch, const std::string& shot, const std::string& archive,
                     const std::string& document, int page, int pointerX, int pointerY) {
    std::string drawnFile = scratch.File("render.png");
    // Each call draws over the same render.png, so only the page of the latest call is on disk.
    testsupport::RunResult render = testsupport::RunProgram(
        JQTOOL_PATH, {"render", archive, document, std::to_string(page), drawnFile}, scratch.Str(), {}, {});
    ASSERT_EQ(render.status, 0) << render.err;
    int sw, sh, rw, rh;
    std::vector<uint8_t> screen, drawn;
    ASSERT_TRUE(testsupport::ReadPng(shot, 3, &sw, &sh, &screen)) << shot;
    // Read with four channels, unlike the screenshot, because the alpha tells which pixels the
    // page itself draws.
    ASSERT_TRUE(testsupport::ReadPng(drawnFile, 4, &rw, &rh, &drawn));
    int compared = 0, different = 0;
    for (int y = 0; y < rh; y++)
        for (int x = 0; x < rw; x++) {
            const uint8_t* d = &drawn[(size_t(y) * rw + x) * 4];
            // Row 0 of the render is row PAGE_SCREEN_TOP of the screen; columns need no shift.
            int sy = y + PAGE_SCREEN_TOP;
            // Leaves out a box of 26 by 26 pixels around the pointer: at (250, 250) it covers 249
            // to 274 both ways, in screen rows, hence sy and not y.
            bool pointer = x >= pointerX - 1 && x <= pointerX + 24 && sy >= pointerY - 1 && sy <= pointerY + 24;
            if (d[3] == 0 || pointer) continue;
            const uint8_t* s = &screen[(size_t(sy) * sw + x) * 3];
            compared++;
            // Adds one for a pixel however many of its channels differ.
            different += s[0] != d[0] || s[1] != d[1] || s[2] != d[2];
        }
    // A render that is nearly all transparent would leave almost nothing to compare and match any
    // screen; this makes it fail.
    EXPECT_GT(compared, 500) << document << " page " << page;
    EXPECT_EQ(different, 0) << document << " page " << page << ": " << shot;
}

// Runs the reader in the scratch folder, where it looks for its issue, so the caller must have put
// the archive there as ARCHIVE_NAME first.
testsupport::RunResult RunReader(const testsupport::ScratchFolder& scratch, const std::string& script) {
    testsupport::WriteBytes(scratch.Path() / "route.txt", std::vector<uint8_t>(script.begin(), script.end()));
    return testsupport::RunProgram(JQREADER_PATH, {"nointro"}, scratch.Str(),
                                   {"JQ_CLOCK", "JQ_MOUSE", "JQ_VBE", "JQ_WAV", "JQ_SCALE"},
                                   {{"JQ_DISPLAY", "headless"}, {"JQ_SCRIPT", scratch.File("route.txt")}});
}

TEST(ReaderRoute, EveryPageOfTheSampleIssueIsReachedAsTheReaderShowsIt) {
    IssueSource issue;
    std::string error;
    ASSERT_TRUE(issue.Open(ISSUE_ARCHIVE, &error)) << error;
    // The directory gives the names to walk; `issue` fetches the documents and finds the routes.
    HostArchive archive;
    ASSERT_EQ(archive.Read(ISSUE_ARCHIVE, &error), HostArchive::READ) << error;
    testsupport::ScratchFolder scratch("jqroute-");
    fs::copy_file(ISSUE_ARCHIVE, scratch.Path() / ARCHIVE_NAME);

    // Every route from the contents; the Menu button brings the reader back there after each.
    const PanelRow& menu = PANEL_ROWS[HIT_MENU - HIT_HELP];
    const int menuX = (menu.x1 + menu.x2) / 2, menuY = 460;
    std::string script = "key Return Return\nsleep 700\nwait 1\n";
    std::vector<Shot> shots;
    // Where the pointer stands before the script first moves it, which matters if the first route
    // has no click.
    int pointerX = 250, pointerY = 250;
    for (const ArchiveEntry& entry : archive.directory) {
        std::string name = EntryName(entry);
        // The length test must come first: for a name of 3 characters, size() - 4 would wrap round
        // and compare would throw.
        if (name.size() < 4 || name.compare(name.size() - 4, 4, ".jqa") != 0) continue;
        std::vector<uint8_t> bytes;
        ASSERT_EQ(issue.Fetch(name, &bytes, &error), IssueSource::FOUND);
        int32_t count = 0;
        ByteView(bytes.data(), bytes.size()).I32(DOC_PAGE_COUNT_AT, &count);
        for (int page = 1; page <= count; page++) {
            std::vector<RouteStep> route;
            ASSERT_TRUE(FindRoute(issue, name, page, &route)) << name << " page " << page;
            // The last click of a route decides where the pointer rests in the shot. A route
            // without clicks leaves it where it was.
            for (const RouteStep& step : route)
                if (step.click) pointerX = step.x, pointerY = step.y;
            Shot shot{name, scratch.File(name + "-" + std::to_string(page) + ".png"), page, pointerX, pointerY};
            // Routes are worked out from the first page of the contents, so each round must end
            // with the Menu click, or the next route would start from the wrong page.
            script += RouteCommands(route) + "shot " + shot.file + "\nmouse " + std::to_string(menuX) + " " +
                      std::to_string(menuY) + "\nwait 1\nclick left\nwait 2\n";
            pointerX = menuX, pointerY = menuY;
            shots.push_back(shot);
        }
    }
    // Guards against a walk that finds few documents or none, which would pass with nothing
    // compared.
    ASSERT_GE(shots.size(), 17u);
    std::vector<RouteStep> none;
    // The reader already stands on this page, so the route is found but has no steps; an empty
    // route is not a failure.
    EXPECT_TRUE(FindRoute(issue, MAIN_MENU, 1, &none));
    EXPECT_TRUE(none.empty());
    EXPECT_FALSE(FindRoute(issue, "nowhere.jqa", 1, &none));
    EXPECT_FALSE(FindRoute(issue, MAIN_MENU, 99, &none));

    // The first Esc asks for confirmation and the second, one frame later, confirms it and quits.
    script += "key Esc\nwait 1\nkey Esc\nwait 5\n";
    testsupport::RunResult run = RunReader(scratch, script);
    ASSERT_EQ(run.status, 0) << run.err;
    for (const Shot& shot : shots)
        ExpectShowsPage(scratch, shot.file, ISSUE_ARCHIVE, shot.document, shot.page, shot.pointerX, shot.pointerY);
}

// A document nothing leads to (the sample issue's help under another name): the window's copy of
// the archive gets a link to it, which no page shows, and the route clicks it.
TEST(ReaderRoute, ADraftIsReachedThroughALinkOfItsOwn) {
    testsupport::ScratchFolder scratch("jqdraft-");
    HostArchive sample;
    std::string error;
    ASSERT_EQ(sample.Read(ISSUE_ARCHIVE, &error), HostArchive::READ) << error;
    // Sized beforehand so that each entry is packed into its own index and the sample's order is
    // kept.
    std::vector<PackedEntry> entries(size_t(sample.count));
    std::vector<uint8_t> bytes, help;
    for (int32_t i = 0; i < sample.count; i++) {
        ASSERT_TRUE(sample.Fetch(i, &bytes, &error)) << error;
        if (EntryName(sample.directory[i]) == HELP_DOCUMENT) help = bytes;
        ASSERT_TRUE(PackEntry(EntryName(sample.directory[i]), bytes, Packing::STORE, &entries[size_t(i)], &error)) << error;
    }
    int32_t pages = 0;
    ASSERT_TRUE(ByteView(help.data(), help.size()).I32(DOC_PAGE_COUNT_AT, &pages));
    // The test asks for page 2 of the draft below, so the help must have one.
    ASSERT_GE(pages, 2);
    entries.emplace_back();
    ASSERT_TRUE(PackEntry("draft.jqa", help, Packing::STORE, &entries.back(), &error));
    const std::string drafted = scratch.File("drafted.dat");
    testsupport::WriteBytes(drafted, ArchiveBytes(entries));

    IssueSource issue;
    ASSERT_TRUE(issue.Open(drafted, &error)) << error;
    std::vector<RouteStep> route;
    // The draft is in the archive by now, but no link leads to it, so the ordinary search must
    // fail.
    EXPECT_FALSE(FindRoute(issue, "draft.jqa", 2, &route));
    std::set<std::string> reached = ReachedDocuments(issue);
    EXPECT_TRUE(reached.count(MAIN_MENU) && reached.count(HELP_DOCUMENT));
    EXPECT_FALSE(reached.count("draft.jqa"));
    DraftRoute door;
    EXPECT_FALSE(FindDraftRoute(issue, "draft.jqa", pages + 1, &door));
    EXPECT_FALSE(FindDraftRoute(issue, "nowhere.jqa", 1, &door));
    // Asked for in capitals, though the entry is packed in small letters: the case of the name
    // must not matter.
    ASSERT_TRUE(FindDraftRoute(issue, "DRAFT.JQA", 2, &door));
    EXPECT_EQ(door.document, MAIN_MENU);   // the contents have room
    // One click must be enough, so the added link leads straight to page 2 and not to the draft's
    // first page.
    ASSERT_EQ(door.route.size(), 1u);

    HostArchive drafts;
    ASSERT_EQ(drafts.Read(drafted, &error), HostArchive::READ) << error;
    std::vector<uint8_t> window;
    // Only the document that holds the new link is replaced, and the result goes to a separate
    // archive. The file at `drafted` stays without the link and serves as the reference for the
    // draft's page.
    ASSERT_TRUE(ReplaceEntry(drafts, door.document, door.bytes, &window));
    testsupport::WriteBytes(scratch.Path() / ARCHIVE_NAME, window);
    const RouteStep& click = door.route.back();
    // The empty route leaves the reader on the contents for the first shot, before the pointer
    // moves.
    std::string script = RouteScript({}, 700) + "shot " + scratch.File("contents.png") + "\n" +
                         RouteCommands(door.route) + "shot " + scratch.File("draft.png") +
                         "\nkey Backspace\nwait 2\nshot " + scratch.File("back.png") +
                         "\nkey Esc\nwait 1\nkey Esc\nwait 5\n";
    testsupport::RunResult run = RunReader(scratch, script);
    ASSERT_EQ(run.status, 0) << run.err;
    // The contents look as they are (the pointer where the mouse driver put it); the click shows
    // the draft's page; Back goes back.
    ExpectShowsPage(scratch, scratch.File("contents.png"), ISSUE_ARCHIVE, MAIN_MENU, 1, 250, 250);
    ExpectShowsPage(scratch, scratch.File("draft.png"), drafted, "draft.jqa", 2, click.x, click.y);
    // Compared with the untouched sample, so a visible trace of the added link would fail here.
    // Backspace does not move the pointer, which still rests where the link was clicked.
    ExpectShowsPage(scratch, scratch.File("back.png"), ISSUE_ARCHIVE, MAIN_MENU, 1, click.x, click.y);
}

}  // namespace

#endif  // JQREADER_PATH
