// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/library/shelf.h"

#include <algorithm>
#include <map>

#include "tools/export/export_text.h"
#include "tools/export/site_files.h"
#include "tools/export/site_page.h"
#include "tools/export/web_settings.h"
#include "tools/library/library_words.h"

namespace {

// The shelf's own look, over the web edition's stylesheet: covers in rows that wrap.
const char* const kShelfStyle =
    ":root{color-scheme:dark;--page:#101421;--text:#d8deec;--dim:#a3acc0;--link:#6cc4ff;--focus:#6cc4ff}"
    ".year h2{font-size:1.1rem;margin:1rem 0 0.5rem;color:var(--dim)}"
    ".shelf{list-style:none;margin:0;padding:0;display:grid;grid-template-columns:repeat(auto-fill,minmax(10rem,1fr));"
    "gap:1rem 0.75rem}"
    ".shelf li{display:flex;flex-direction:column;gap:0.125rem}"
    ".shelf a.issue{display:flex;flex-direction:column;gap:0.25rem;text-decoration:none}"
    ".shelf a.issue:hover .name{text-decoration:underline}"
    ".shelf img{width:100%;max-width:320px;height:auto;aspect-ratio:4/3;background:#000}"
    ".shelf .name{font-weight:700}"
    ".shelf .edition{color:var(--dim);font-size:0.9rem}"
    ".shelf .live{display:inline-flex;align-items:center;min-height:1.5rem;font-size:0.9rem}";

// Feed and sitemap share the escaping of the pages. This holds only while HtmlEscape writes no
// named entity that XML lacks, such as &nbsp;.
std::string XmlText(const std::string& text) { return HtmlEscape(text); }

// A name-based identity for the feed when the site's address is not known: a UUID (version 8)
// made of two hashes of `name`.
std::string UuidOf(const std::string& name) {
    // The two hashes differ through the byte added to the name. The same name gives the same
    // identity on every run, which a feed's readers need to recognise an entry.
    std::string a = ContentName("", "", name + "\x01").substr(1), b = ContentName("", "", name + "\x02").substr(1);
    std::string hex = (a + b + a).substr(0, 32);
    // Digit 12 of a UUID is its version, and digit 16 its variant, which must be 8, 9, a or b. The
    // mask picks one of these from the digit there: 'a' - '0' is 49, 49 & 3 is 1, so 'a' becomes
    // '9'.
    hex[12] = '8';
    hex[16] = "89ab"[(hex[16] - '0') & 3];
    return "urn:uuid:" + hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" + hex.substr(16, 4) + "-" +
           hex.substr(20, 12);
}

// With an address, the id is the address itself for the feed and, say, the address plus "12/" for
// an issue. Without one it hangs on the library's title, so a new title gives every entry a new
// id.
std::string FeedId(const Shelf& s, const std::string& what) {
    return s.list.url.empty() ? UuidOf(s.list.title + "\n" + what) : s.list.url + what;
}

}  // namespace

std::string IssueFolder(uint32_t number) { return std::to_string(number); }

// `up` leads from the page to the site's top, while the "../" in the query are seen from live/.
// For issue 12 from the top page: "live/index.html?issue=../12/issue/&back=../index.html". The '&'
// is left bare, so the caller must escape the result for an attribute.
std::string LiveReaderHref(uint32_t number, const std::string& back, int from) {
    std::string up;
    for (int k = 0; k < from; k++) up += "../";
    return up + "live/index.html?issue=../" + IssueFolder(number) + "/issue/&back=../" + back;
}

void SortNewestFirst(std::vector<ShelfIssue>* issues) {
    std::stable_sort(issues->begin(), issues->end(), [](const ShelfIssue& a, const ShelfIssue& b) {
        // A part of a date that is not given counts as 0, so an issue dated "1998" comes after one
        // dated "1998-01". The numbers decide only between equal dates.
        if (a.date < b.date || b.date < a.date) return b.date < a.date;
        return a.number > b.number;
    });
}

// Needs the issues as SortNewestFirst leaves them: a year's section opens when the year changes,
// so unsorted issues would open a year twice and repeat its id.
std::string ShelfHtml(const Shelf& s) {
    const std::string& language = s.list.language;
    WebSettings words;
    std::string why;
    words.Set("language", language, &why);
    const std::string title = HtmlEscape(s.list.title);

    std::string main = "<h1>" + title + "</h1>\n";
    // 0 stands for no section open yet; ParseIssueDate never gives the year 0.
    int year = 0;
    for (const ShelfIssue& issue : s.issues) {
        if (issue.date.year != year) {
            if (year) main += "</ol>\n</section>\n";
            year = issue.date.year;
            const std::string y = std::to_string(year);
            main += "<section class=\"year\" aria-labelledby=\"y" + y + "\">\n<h2 id=\"y" + y + "\">" + y +
                    "</h2>\n<ol class=\"shelf\">\n";
        }
        const std::string folder = IssueFolder(issue.number);
        // The first covers are in view at once; the others are fetched as they come near.
        const bool soon = &issue - s.issues.data() < 8;
        // The alt text is empty because the title stands in the same link and would otherwise be
        // read out twice.
        main += "<li><a class=\"issue\" href=\"" + folder + "/index.html\"><img src=\"assets/" + issue.cover +
                "\" srcset=\"assets/" + issue.cover + " 1x, assets/" + issue.cover2x +
                " 2x\" width=\"160\" height=\"120\" alt=\"\"" + (soon ? "" : " loading=\"lazy\"") + ">";
        // The title is marked with its language only where that differs from the page's, so that
        // it is pronounced rightly.
        main += "<span class=\"name\"" + (issue.language != language ? " lang=\"" + HtmlEscape(issue.language) + "\"" : "") +
                ">" + HtmlEscape(issue.title) + "</span></a>";
        main += "<span class=\"edition\">" + HtmlEscape(EditionIn(language, issue.number, issue.date)) + "</span>";
        if (s.live)
            main += "<a class=\"live\" href=\"" + HtmlEscape(LiveReaderHref(issue.number, "index.html", 0)) + "\">" +
                    HtmlEscape(words.Word(WORD_LIVE)) + "<span class=\"sr\"> (" + HtmlEscape(issue.title) + ")</span></a>";
        main += "</li>\n";
    }
    // Closes the last year's section; an empty shelf has opened none.
    if (year) main += "</ol>\n</section>\n";

    PageFrame f;
    f.language = language;
    f.title = s.list.title;
    f.description = s.list.title;
    if (!s.issues.empty())
        f.description += ": " + s.issues.front().title + ", " + EditionIn(language, s.issues.front().number, s.issues.front().date);
    f.siteName = s.list.title;
    f.imageAlt = s.issues.empty() ? s.list.title : s.issues.front().title;
    f.skip = words.Word(WORD_SKIP);
    f.navLabel = s.list.title;
    if (!s.list.url.empty()) f.canonical = s.list.url;
    if (!s.issues.empty()) {
        // Without an address this is a path relative to the page, which lies at the site's top
        // like the icon's path below.
        f.image = s.list.url + "assets/" + s.issues.front().cover2x;
        f.icon = "assets/" + s.issues.front().icon;
    }
    f.stylesheet = "assets/" + s.stylesheet;
    f.script = "assets/" + s.script;
    f.style = kShelfStyle;
    f.head = "<link rel=\"alternate\" type=\"application/atom+xml\" href=\"feed.xml\" title=\"" + title + "\">\n";
    f.bodyData = " data-issue=\"library\"";
    f.nav = "<a href=\"feed.xml\" type=\"application/atom+xml\">" + HtmlEscape(LibraryWordIn(language, LIBRARY_FEED)) + "</a>\n";
    if (s.search) {
        f.bodyData += " data-search=\"search/bundles.json\"";
        const std::string label = HtmlEscape(LibraryWordIn(language, LIBRARY_SEARCH_ALL));
        const std::string search = HtmlEscape(words.Word(WORD_SEARCH));
        // Form and results start hidden, so a page whose script does not run shows no search box.
        f.search = "<form class=\"search\" role=\"search\" hidden>\n<label class=\"sr\" for=\"q\">" + label +
                   "</label>\n<input id=\"q\" type=\"search\" name=\"q\" placeholder=\"" + search +
                   "\" autocomplete=\"off\">\n<button type=\"submit\">" + search + "</button>\n</form>\n" +
                   "<div id=\"results\" class=\"results\" data-found=\"" + HtmlEscape(words.Word(WORD_RESULTS)) +
                   "\" data-none=\"" + HtmlEscape(words.Word(WORD_NO_RESULTS)) + "\" hidden></div>\n";
    }
    f.main = main;
    f.type = "website";
    return PageHtml(f);
}

std::string ShelfFeed(const Shelf& s) {
    // An Atom feed must have an updated time, even when the library has no issues.
    std::string updated = "1970-01-01T00:00:00Z";
    // Times in the one form "YYYY-MM-DDThh:mm:ssZ" sort as text just as they do in time, so the
    // greatest string is the latest. All issues count here, not just those that get an entry.
    for (const ShelfIssue& issue : s.issues) updated = std::max({updated, issue.updated, AtomDate(issue.date)});
    std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<feed xmlns=\"http://www.w3.org/2005/Atom\" xml:lang=\"" +
                      XmlText(s.list.language) + "\">\n";
    xml += "<title>" + XmlText(s.list.title) + "</title>\n";
    xml += "<id>" + XmlText(FeedId(s, "")) + "</id>\n";
    xml += "<updated>" + updated + "</updated>\n";
    // Atom wants an author for the feed where its entries name none, hence the title as a
    // stand-by.
    xml += "<author><name>" + XmlText(s.list.author.empty() ? s.list.title : s.list.author) + "</name></author>\n";
    xml += "<link rel=\"alternate\" type=\"text/html\" href=\"" + XmlText(s.list.url.empty() ? "index.html" : s.list.url) + "\"/>\n";
    if (!s.list.url.empty())
        xml += "<link rel=\"self\" type=\"application/atom+xml\" href=\"" + XmlText(s.list.url + "feed.xml") + "\"/>\n";
    xml += "<generator>jqtool library</generator>\n";
    // The issues are newest first, so cutting off at FEED_ENTRIES drops the oldest.
    for (size_t k = 0; k < s.issues.size() && k < FEED_ENTRIES; k++) {
        const ShelfIssue& issue = s.issues[k];
        const std::string folder = IssueFolder(issue.number) + "/";
        const std::string published = AtomDate(issue.date);
        // An entry speaks the issue's language throughout, whereas the shelf writes the same
        // edition in the library's.
        const std::string edition = EditionIn(issue.language, issue.number, issue.date);
        xml += "<entry xml:lang=\"" + XmlText(issue.language) + "\">\n";
        xml += "<title>" + XmlText(issue.title + " (" + edition + ")") + "</title>\n";
        xml += "<id>" + XmlText(FeedId(s, folder)) + "</id>\n";
        xml += "<published>" + published + "</published>\n";
        // Keeps updated from lying before published when an issue is dated later than its pages
        // were made.
        xml += "<updated>" + std::max(published, issue.updated) + "</updated>\n";
        xml += "<link rel=\"alternate\" type=\"text/html\" href=\"" + XmlText(s.list.url + folder + "index.html") + "\"/>\n";
        xml += "<summary>" + XmlText(issue.description.empty() ? edition : issue.description) + "</summary>\n";
        xml += "</entry>\n";
    }
    xml += "</feed>\n";
    return xml;
}

std::string ShelfSitemap(const Shelf& s) {
    // A sitemap index needs full addresses, so there is none to write without the site's.
    if (s.list.url.empty()) return "";
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<sitemapindex xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\">\n";
    for (const ShelfIssue& issue : s.issues)
        xml += "<sitemap><loc>" + XmlText(s.list.url + IssueFolder(issue.number) + "/sitemap.xml") + "</loc></sitemap>\n";
    xml += "</sitemapindex>\n";
    return xml;
}
