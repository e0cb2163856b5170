// SPDX-License-Identifier: GPL-2.0-or-later
// The reader's own names and the geometry of its main screen: the resources it asks for by name,
// the panel's rows and hit codes, where its sprites stand and on which layers, the page halves
// and the exit windows. Header-only, for the shell, the viewer's fonts, jqtool, the sample
// issue's art and the tests.
#pragma once
#include <cstdint>

#include "format/document.h"     // where the page is on the screen
#include "format/font_cells.h"

// ---- the command line ----

// Each switches the intro off, compared with a whole argument, ignoring the case of A to Z only.
constexpr const char* INTRO_SWITCHES[5] = {"/nointro", "nointro", "-i", "intro_off", "-intro"};

inline bool IsIntroSwitch(const char* argument) {
    for (const char* name : INTRO_SWITCHES) {
        for (const char* a = argument;; ++a, ++name) {
            char c = *a;
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            if (c != *name) break;
            if (c == 0) return true;
        }
    }
    return false;
}

// ---- the keys ----

// What the frame loop reads of a key: Backspace and Esc as themselves, the others as 0 and then
// their scan code.
constexpr int KEY_BACKSPACE = 8, KEY_ESC = 27;
constexpr int SCAN_F1 = 59, SCAN_F2 = 60, SCAN_F5 = 63, SCAN_UP = 72, SCAN_LEFT = 75, SCAN_RIGHT = 77,
              SCAN_DOWN = 80;

// ---- resources ----

constexpr const char* ARCHIVE_NAME = "jq_ruvo.dat";
constexpr const char* CLOSING_TEXT = "oskel.txt";

// The main menu is the first document and the Menu button's.
constexpr const char* MAIN_MENU = "mainmenu.jqa";
constexpr const char* HELP_DOCUMENT = "help.jqa";
constexpr const char* MUSIC_DOCUMENT = "music.jqa";
constexpr const char* CORNER_DOCUMENT = "morvala.jqa";

// The first tune plays from the start and on F1, the second on F2; "silence" stops the music.
constexpr const char* FIRST_MODULE = "music1.xm";
constexpr const char* SECOND_MODULE = "music2.xm";
constexpr const char* SILENCE = "silence";
// The music control shows the sound kit at most this many bytes of a module.
constexpr int32_t MODULE_VIEW_BYTES = 1500000;

// The fonts' names, FONT_GLYPH_NAMES and FONT_WIDTH_NAMES, are the viewer's: format/font_cells.h.

// The shell's nine pictures, in load order.
constexpr const char* PANEL_PICTURE = "n_panel.btm";
constexpr const char* LINK_POINTER_PICTURE = "n_strz_n.btm";
constexpr const char* PREVIOUS_POINTER_PICTURE = "n_strz_l.btm";
constexpr const char* NEXT_POINTER_PICTURE = "n_strz_r.btm";
constexpr const char* HELP_PICTURE = "n_help.btm";
constexpr const char* MUSIC_PICTURE = "n_msx.btm";
constexpr const char* MENU_PICTURE = "n_menu.btm";
constexpr const char* BACK_PICTURE = "n_back.btm";
constexpr const char* EXIT_PICTURE = "n_exit.btm";

// The intro's five pictures, in fetch order.
constexpr const char* INTRO_TITLE_PICTURE = "n_mvl.btm";
constexpr const char* INTRO_TITLE_OVERLAY_PICTURE = "n_mvlru.btm";
constexpr const char* INTRO_COVER_PICTURE = "n_cov.btm";
constexpr const char* INTRO_COVER_JQ_PICTURE = "n_cov_jq.btm";
constexpr const char* INTRO_COVER_6_PICTURE = "n_cov_6.btm";

// ---- the screen ----

constexpr int32_t SCREEN_WIDTH = 640, SCREEN_HEIGHT = 480;

struct ScreenPlace {
    int32_t x, y;   // a picture's top-left pixel
};

// Layers: the panel (and the intro's title and cover) at the bottom, the cursor on top.
constexpr int32_t PANEL_LAYER = 0, DOCUMENT_LAYER = 5, CURSOR_LAYER = 10;

// The main screen's sprites; the buttons and the intro's overlays share the document layer.
constexpr ScreenPlace CURSOR_START = {320, 240};
constexpr ScreenPlace PAGE_PLACE = {0, PAGE_SCREEN_TOP};
constexpr ScreenPlace TITLE_PLACE = {30, 28};
constexpr ScreenPlace COUNTER_PLACE = {554, 28};
constexpr ScreenPlace HELP_PLACE = {54, 452};
constexpr ScreenPlace MUSIC_PLACE = {545, 438};
constexpr ScreenPlace MENU_PLACE = {347, 459};
constexpr ScreenPlace BACK_PLACE = {304, 412};
constexpr ScreenPlace EXIT_PLACE = {600, 19};

constexpr ScreenPlace INTRO_TITLE_OVERLAY_PLACE = {221, 390};
constexpr ScreenPlace INTRO_COVER_JQ_PLACE = {10, 9};
constexpr ScreenPlace INTRO_COVER_6_PLACE = {585, 438};

// Hit codes: 0..39 a link, 240..245 a panel row, 255 empty space.
constexpr int HIT_LINK_COUNT = DOC_LINKS;
constexpr int HIT_HELP = 240, HIT_MUSIC = 241, HIT_MENU = 242, HIT_BACK = 243, HIT_EXIT = 244,
              HIT_CORNER = 245, HIT_NOTHING = 255;
constexpr int HIGHLIGHT_NONE = 255;

// The panel's rows, for hit codes 240 to 245; a point is inside when strictly between the bounds.
struct PanelRow {
    int32_t x1, y1, x2, y2;
    const char* document;   // what a click opens at page 1; nullptr for Back and Exit
};
constexpr int PANEL_ROW_COUNT = 6;
constexpr PanelRow PANEL_ROWS[PANEL_ROW_COUNT] = {
    {12, 445, 144, 480, HELP_DOCUMENT}, {531, 425, 602, 461, MUSIC_DOCUMENT}, {231, 457, 475, 480, MAIN_MENU},
    {130, 408, 471, 429, nullptr},      {592, 0, 640, 46, nullptr},           {0, 0, 95, 24, CORNER_DOCUMENT},
};

// Empty space turns back a page left of this column and on from it; the cursor shows which.
constexpr int32_t RIGHT_HALF_START = 320;

// Frames in which a second exit request quits: after a click on the Exit row, after Esc.
constexpr int32_t EXIT_CLICK_WINDOW = 40, EXIT_KEY_WINDOW = 20;
