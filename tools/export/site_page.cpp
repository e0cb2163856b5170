// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/export/site_page.h"

#include "tools/export/export_text.h"

// Builds one whole HTML page as a string from the parts in a PageFrame, from the doctype to the
// closing tag. Text and addresses pass through HtmlEscape here, while the fields that hold HTML,
// and the Open Graph type, go in as they are, so the caller must have escaped what is inside them.
// Empty optional parts leave out their tags or add nothing.
std::string PageHtml(const PageFrame& f) {
    // Both are used three times below, for the browser, Open Graph and Twitter, so they are
    // escaped once here.
    const std::string title = HtmlEscape(f.title), description = HtmlEscape(f.description);
    std::string html = "<!DOCTYPE html>\n<html lang=\"" + HtmlEscape(f.language) + "\">\n<head>\n<meta charset=\"utf-8\">\n";
    html += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
    html += "<title>" + title + "</title>\n";
    html += "<meta name=\"description\" content=\"" + description + "\">\n";
    if (!f.canonical.empty()) html += "<link rel=\"canonical\" href=\"" + HtmlEscape(f.canonical) + "\">\n";
    html += "<link rel=\"icon\" href=\"" + HtmlEscape(f.icon) + "\" type=\"image/png\">\n";
    html += "<meta property=\"og:type\" content=\"" + f.type + "\">\n";
    html += "<meta property=\"og:title\" content=\"" + title + "\">\n";
    html += "<meta property=\"og:description\" content=\"" + description + "\">\n";
    html += "<meta property=\"og:site_name\" content=\"" + HtmlEscape(f.siteName) + "\">\n";
    if (!f.canonical.empty()) html += "<meta property=\"og:url\" content=\"" + HtmlEscape(f.canonical) + "\">\n";
    if (!f.image.empty()) {
        html += "<meta property=\"og:image\" content=\"" + HtmlEscape(f.image) + "\">\n";
        // The size is fixed, so the picture given as the image has to be 640 x 480 for these tags
        // to be true.
        html += "<meta property=\"og:image:width\" content=\"640\">\n<meta property=\"og:image:height\" content=\"480\">\n";
        html += "<meta property=\"og:image:alt\" content=\"" + HtmlEscape(f.imageAlt) + "\">\n";
    }
    html += "<meta name=\"twitter:card\" content=\"summary_large_image\">\n";
    html += "<meta name=\"twitter:title\" content=\"" + title + "\">\n";
    html += "<meta name=\"twitter:description\" content=\"" + description + "\">\n";
    if (!f.image.empty()) {
        html += "<meta name=\"twitter:image\" content=\"" + HtmlEscape(f.image) + "\">\n";
        html += "<meta name=\"twitter:image:alt\" content=\"" + HtmlEscape(f.imageAlt) + "\">\n";
    }
    html += "<link rel=\"stylesheet\" href=\"" + HtmlEscape(f.stylesheet) + "\">\n";
    // This comes after the stylesheet, so at equal specificity the page's own rules win over the
    // shared ones.
    html += "<style>" + f.style + "</style>\n";
    html += f.head;
    // With defer the script runs once the page is parsed, so it can find elements of the body
    // although it stands in the head.
    html += "<script src=\"" + HtmlEscape(f.script) + "\" defer></script>\n";
    html += "</head>\n<body" + f.bodyData + ">\n";
    html += "<a class=\"skip\" href=\"#main\">" + HtmlEscape(f.skip) + "</a>\n";
    html += "<header class=\"bar\">\n<nav aria-label=\"" + HtmlEscape(f.navLabel) + "\">\n" + f.nav + "</nav>\n" + f.search +
            "</header>\n";
    // The id is the target of the skip link above; change both together.
    html += "<main id=\"main\">\n" + f.main + "</main>\n";
    html += f.player;
    html += "</body>\n</html>\n";
    return html;
}
