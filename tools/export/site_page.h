// SPDX-License-Identifier: GPL-2.0-or-later
// The frame every page of the web edition shares, the index's and each document page's: the head
// with what browsers, search engines and link previews read (language, title, description, icon,
// Open Graph and Twitter card), the bar with the buttons and the search, the main part, the player
// that plays on, and the script.
#pragma once
#include <string>

struct PageFrame {
    // Text, as UTF-8 (escaped here).
    std::string language;      // the lang of the page
    std::string title;
    std::string description;
    std::string siteName;
    std::string imageAlt;
    std::string skip;          // the link to the text, for keyboards
    std::string navLabel;
    // Addresses: relative to the page, or absolute where the site's address is known.
    std::string canonical;     // empty: none
    std::string image;         // the page's picture, for link previews
    std::string icon, stylesheet, script;
    // HTML, as it is.
    std::string head;          // more of <head> (a library's feed), as it is
    std::string style;         // the colours and fonts, for a <style> element
    std::string bodyData;      // attributes of <body>, each with its leading space
    std::string nav;           // the bar's links
    std::string search;        // the search form and its results; empty: none
    std::string main;          // what <main> holds
    std::string player;        // the player; empty: none
    std::string type = "article";   // Open Graph: "website" for the index
};

std::string PageHtml(const PageFrame& frame);
