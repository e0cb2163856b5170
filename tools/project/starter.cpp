// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/project/starter.h"

#include <cmath>
#include <filesystem>

#include "app/screen.h"
#include "format/xm_writer.h"
#include "tools/io/tool_files.h"
#include "tools/pictures/png_io.h"
#include "tools/project/manifest.h"
#include "tools/project/sketch.h"

namespace fs = std::filesystem;

namespace {

// The page colour: the panel's page area, and what the fonts are blended on.
constexpr uint32_t kPage = 0x101421;
// Opaque drawing colours for the placeholders. kPage stays a bare number above and goes through
// Colour where it is drawn.
const Rgba kChrome = Colour(0x222a3a), kEdge = Colour(0x3a4866), kRow = Colour(0x2e3950), kFace = Colour(0x2c3650),
           kLit = Colour(0x4a78c0), kLabel = Colour(0x8f9cb8), kBright = Colour(0xf4f7ff), kAmber = Colour(0xf0b85a),
           kCover = Colour(0x1c3a5e), kTitle = Colour(0x3a1c4e);

// Written out unchanged as the manifest, its # lines included. The --background value is kPage in
// text form: change both together, or the soft edges of the letters show a different colour from
// the page behind them.
const char kManifest[] =
    "# The manifest of this issue: `jqtool build` reads it (format: the README beside it).\n"
    "codepage: 437\n"
    "\n"
    "# The five fonts (fonts-dejavu-core) on the panel's page colour; without --size, the largest size\n"
    "# at which every letter fits the cell whole. The build warns where a page uses a letter cut.\n"
    "fonts: --background #101421\n"
    "font1: DejaVuSans.ttf --color #D8DEEC\n"
    "font2: DejaVuSans-Bold.ttf --gradient #FFE6A8 #E89A3C --shadow\n"
    "font3: DejaVuSans.ttf --color #6CC4FF\n"
    "font4: DejaVuSans.ttf --color #F4D58D\n"
    "font5: DejaVuSansMono.ttf --color #9FE0B8\n";

// Becomes docs/mainmenu.txt. In these strings `\\\n` puts one backslash at the end of a line of
// the written file. The link to article.jqa#tables depends on the line `@anchor tables` in
// kArticle, and the other targets on the names in the file table of WriteStarterProject.
const char kMainMenu[] =
    "# The contents: the reader opens it first, and the Menu button comes back here.\n"
    "title: Contents\n"
    "\n"
    "@align center\n"
    "{2}A NEW ISSUE{1}\n"
    "@align left\n"
    "\n"
    "This issue was made by {5}jqtool new{1}. Write its pages in {5}docs/{1}, draw over the placeholder "
    "pictures in {5}pictures/{1}, put your tunes in {5}music/{1}, and run {5}jqtool build{1}, or "
    "{5}jqtool preview{1} to see every change as you save it.\n"
    "\n"
    "{2}In this issue{1}\n"
    "\n"
    "[{3}A first article{1}](article.jqa) - paragraphs, a picture, links.\\\n"
    "[{3}Tables{1}](article.jqa#tables) - a link to an anchor, which follows the text.\\\n"
    "[{3}Help{1}](help.jqa) - the buttons and the keys.\\\n"
    "[{3}Music{1}](music.jqa) - the two tunes, or [{3}silence{1}](silence).\n"
    "\n"
    "{4}The top-left corner of the panel opens a page of its own.{1}\n";

// The picture named here is the one Article() draws, 200 x 100: at x 220 it leaves 220 pixels on
// either side of a 640-pixel screen, and from y 70 it reaches down to row 169. Article() letters
// the same @picture line on the picture, so a new place has to be changed in both. `\\{2\\}`
// writes braces with a backslash before each, so that the page shows them as text.
const char kArticle[] =
    "title: A first article\n"
    "\n"
    "{2}A first article{1}\n"
    "\n"
    "Paragraphs are plain text: a blank line ends one, and words wrap by the fonts' own widths. "
    "A page holds 24 lines; when they are full, a new page begins by itself. {4}Braces{1} switch "
    "fonts, square brackets make [{3}links{1}](mainmenu.jqa).\n"
    "\n"
    "@picture a_frame.btm 220 70\n"
    "@line 9\n"
    "Pictures are placed by their top-left pixel on the page; the lines above leave room for this one.\n"
    "\n"
    "@page\n"
    "@anchor tables\n"
    "{2}Tables{1}\n"
    "\n"
    "Tab stops line up columns: a tab jumps to the next stop.\n"
    "\n"
    "@tabs 8 160 400\n"
    "{4}Write\tfor\tsee{1}\\\n"
    "{5}\\{2\\}{1}\tfont 2\tthe heading above\\\n"
    "{5}@anchor NAME{1}\ta place to link to\tthis page\\\n"
    "{5}@tabs 8 160{1}\ttab stops\tthis table\n"
    "@tabs\n"
    "\n"
    "[{3}Back to the contents{1}](mainmenu.jqa)\n";

// This text describes the buttons and keys but binds none of them, so it has to be kept in step
// with the reader by hand.
const char kHelp[] =
    "# The Help button opens this page.\n"
    "title: Help\n"
    "\n"
    "{2}Buttons{1}\n"
    "\n"
    "@tabs 8 140\n"
    "{4}Menu{1}\tthe contents\\\n"
    "{4}Help{1}\tthis page\\\n"
    "{4}Music{1}\tthe tunes\\\n"
    "{4}Back{1}\tthe page you were on before (also the right button)\\\n"
    "{4}Exit{1}\tclick twice to leave\n"
    "\n"
    "{2}Keys{1}\n"
    "\n"
    "{4}Left, Right{1}\tthe page before, the page after\\\n"
    "{4}F1, F2, F5{1}\tthe first tune, the second, silence\\\n"
    "{4}Backspace{1}\tback\\\n"
    "{4}Esc{1}\tpress twice to leave\n"
    "@tabs\n"
    "\n"
    "Click the left half of a page to turn back, the right half to turn on.\n";

// The links spell out music1.xm and music2.xm, while WriteMusic takes its file names from
// FIRST_MODULE and SECOND_MODULE; the two must agree or the links lead to no tune.
const char kMusic[] =
    "# The Music button opens this page.\n"
    "title: Music\n"
    "\n"
    "{2}Music{1}\n"
    "\n"
    "[{3}The first tune{1}](music1.xm) plays from the start, and on F1.\\\n"
    "[{3}The second tune{1}](music2.xm) plays on F2.\\\n"
    "[{3}Silence{1}](silence) stops the music, as F5 does.\n"
    "\n"
    "Put modules of your own in {5}music/{1}: any XM file, named as the links name it.\n";

// Goes to docs/morvala.txt, which compiles to the morvala.jqa that the corner opens. The contents
// page hints at it in words but has no link, so the file name is what ties the page to the corner.
const char kCorner[] =
    "# The top-left corner of the panel opens this page.\n"
    "title: The hidden corner\n"
    "\n"
    "{2}You found it{1}\n"
    "\n"
    "The corner of the panel opens this page, and nothing on the screen says so. Put a greeting "
    "here, or the names of the people who made the issue.\n"
    "\n"
    "[{3}Back to the contents{1}](mainmenu.jqa)\n";

// Plain text without a title line or font braces: it goes to closing.txt, outside docs/, and is
// printed when the reader ends.
const char kClosing[] =
    "Thank you for reading.\n"
    "\n"
    "This issue was made with jqtool: jqtool new, then jqtool build.\n";

// Keeps what the build makes out of version control: its own folder, the archive and the archive's
// .part file.
const char kGitIgnore[] = "work/\njq_ruvo.dat\njq_ruvo.dat.part\n";

// The picture table repeats by hand sizes and places that the code below takes from constants:
// FaceWidth and FaceHeight for the buttons, Pointers() for the 16 x 16 pointers, Intro() for the
// overlays. A change there needs the same change here.
const char kReadme[] =
    "# An issue\n"
    "\n"
    "An issue project for the jqreader magazine reader, as `jqtool new` wrote it. It builds and\n"
    "checks clean as it is; make it yours piece by piece.\n"
    "\n"
    "```\n"
    "jqtool build .            # jq_ruvo.dat: every source compiled, packed and checked\n"
    "jqtool preview .          # the same on every save, shown in the reader and on a local web page\n"
    "jqtool check jq_ruvo.dat  # what the build checks, on any archive\n"
    "```\n"
    "\n"
    "Put `jq_ruvo.dat` beside the reader and run it. The build redoes only what changed; its own\n"
    "folder is `work/` (delete it any time).\n"
    "\n"
    "## What is here\n"
    "\n"
    "| path | holds |\n"
    "|---|---|\n"
    "| `issue.txt` | the manifest: the code page and the five fonts' recipes |\n"
    "| `docs/NAME.txt` | the documents, compiled into `NAME.jqa` (the source format is in `jqtool`'s manual page) |\n"
    "| `pictures/NAME.png` | the pictures, converted into `NAME.btm` |\n"
    "| `music/NAME.xm` | the tunes, packed as they are |\n"
    "| `closing.txt` | the text printed when the reader ends (UTF-8; the build writes it in the text screen's code page: the issue's, or 437 where a DOS PC's text screen had not that one) |\n"
    "\n"
    "## The manifest\n"
    "\n"
    "`issue.txt` holds one `key: value` a line; `#` starts a comment.\n"
    "\n"
    "| key | value |\n"
    "|---|---|\n"
    "| `codepage` | the code page of the fonts and the documents: `437`, `850`, `852`, `CP1252`, ... |\n"
    "| `fonts`, `font1` ... `font5` | options for all five fonts; then each font's file and its own options: `--size PX`, `--color #RRGGBB`, `--gradient #TOP #BOTTOM`, `--background #RRGGBB` (the colour the letters are blended on), `--shadow`, `--shadow-color #RRGGBB`, `--bold` |\n"
    "| `picture-options` | for every PNG: `--background #RRGGBB`, the colour soft edges are blended on, and `--dither` |\n"
    "| `transliterate` | `yes`: a letter the code page lacks is written as its usual stand-in (`-` for a dash), with a warning |\n"
    "| `accept` | `KIND FILE[:LINE]`, one a line: a warning accepted, counted but no longer shown (the kind is in brackets after the warning) |\n"
    "| `docs`, `pictures`, `music`, `closing` | other folders for the sources, another file for the closing text |\n"
    "\n"
    "## The names the reader asks for\n"
    "\n"
    "The reader opens `mainmenu.jqa` first, `help.jqa`, `music.jqa` and `morvala.jqa` from the Help\n"
    "and Music buttons and the panel's top-left corner, plays `music1.xm` at the start and on F1 and\n"
    "`music2.xm` on F2, loads `font1` to `font5`, and prints `oskel.txt` at the end. Every other\n"
    "name comes from a link or a picture on a page.\n"
    "\n"
    "The placeholder pictures show where the reader puts them. Keep their sizes, or mind the\n"
    "places: the screen is 640 x 480.\n"
    "\n"
    "| picture | size | where the reader shows it |\n"
    "|---|---|---|\n"
    "| `n_panel` | 640 x 480 | the main screen, under everything; the page is drawn over rows 65 to 384, and the fonts are blended on its colour there (#101421) |\n"
    "| `n_help`, `n_msx`, `n_menu`, `n_back`, `n_exit` | 90 x 28, 57 x 23, 128 x 21, 167 x 17, 40 x 27 | a button while the pointer is over it (Exit: while an exit waits for its second click), at (54, 452), (545, 438), (347, 459), (304, 412), (600, 19) |\n"
    "| `n_strz_n`, `n_strz_l`, `n_strz_r` | 16 x 16 | the pointer: over a link or a button, over the left half, over the right half; its top-left pixel is the point; transparent pixels (alpha 0) are not drawn |\n"
    "| `n_mvl`, `n_cov` | 640 x 480 | the intro's title and cover, centred |\n"
    "| `n_mvlru` | 198 x 60 | faded in over the title at (221, 390) |\n"
    "| `n_cov_jq`, `n_cov_6` | 200 x 60, 50 x 36 | faded in over the cover at (10, 9) and (585, 438) |\n"
    "\n"
    "In the pictures the panel's buttons react to the pointer over their whole rows, which are\n"
    "drawn as frames; transparent pixels of a pointer or an overlay are not drawn.\n";

bool WriteText(const fs::path& path, const std::string& text, std::string* error) {
    std::string why;
    if (WriteOutput(path.string(), text, &why)) return true;
    *error = path.string() + ": cannot write: " + why;
    return false;
}

// ---- pictures ----

struct Button {
    // The name the reader asks for; Save() swaps its extension for .png.
    const char* picture;
    ScreenPlace place;
    int row;   // of PANEL_ROWS
    const char* label;
};
// The index in this table serves twice in Placeholders::Write: as the button Panel() lights and as
// the place the lit face is cut from. The loops over it count to 5, so a new entry needs them
// changed too.
const Button kButtons[] = {
    {HELP_PICTURE, HELP_PLACE, 0, "HELP"},   {MUSIC_PICTURE, MUSIC_PLACE, 1, "MUSIC"},
    {MENU_PICTURE, MENU_PLACE, 2, "MENU"},   {BACK_PICTURE, BACK_PLACE, 3, "BACK"},
    {EXIT_PICTURE, EXIT_PLACE, 4, "EXIT"},
};

// A button's face: from its picture's place to the far corner of its panel row.
int FaceWidth(const Button& b) { return PANEL_ROWS[b.row].x2 - b.place.x; }
// The row's far corner is exclusive, so a plain difference gives the size. Help at (54, 452) with
// its 90 x 28 face ends at x2 = 144 and y2 = 480, the bottom of the screen.
int FaceHeight(const Button& b) { return PANEL_ROWS[b.row].y2 - b.place.y; }

// Draws the placeholder pictures and writes them as PNG files. Each drawing method returns a
// finished Sketch, and Save() turns the reader's picture name into a file name. Without a font the
// same shapes are drawn, just with no lettering.
class Placeholders {
public:
    // The folder must be there already; WriteStarterProject makes it before the pictures are
    // drawn.
    Placeholders(const fs::path& dir, const BuiltFont* font) : dir_(dir), font_(font) {}

    // Stops at the first picture that cannot be written, with *error set by the PNG writer;
    // pictures written before it stay on disk.
    bool Write(std::string* error) {
        if (!Save(Panel(-1), PANEL_PICTURE, error)) return false;
        // Each button's picture is cut from a whole panel with that button lit. It therefore
        // matches the unlit panel pixel for pixel in place and size when the reader lays it over.
        for (int b = 0; b < 5; b++)
            if (!Save(Panel(b).Crop(kButtons[b].place.x, kButtons[b].place.y, FaceWidth(kButtons[b]), FaceHeight(kButtons[b])),
                      kButtons[b].picture, error))
                return false;
        return Pointers(error) && Intro(error) && Save(Article(), "a_frame.btm", error);
    }

private:
    bool Save(const Sketch& sketch, const std::string& picture, std::string* error) {
        // "n_panel.btm" becomes "n_panel.png", the source that the build converts back into the
        // .btm. A name without a dot is kept whole and gets .png added.
        return sketch.Save((dir_ / (picture.substr(0, picture.rfind('.')) + ".png")).string(), error);
    }

    // This and Text() do nothing without a font, so the drawing code calls them without asking
    // whether there is one.
    void Label(Sketch* s, int x, int y, int w, int h, const std::string& text, Rgba colour, int scale = 1) {
        if (font_) s->Label(*font_, x, y, w, h, text, colour, scale);
    }
    void Text(Sketch* s, int x, int y, const std::string& text, Rgba colour) {
        if (font_) s->Text(*font_, x, y, text, colour);
    }

    // The panel with button `lit` (-1: none) lit: the page area in the page colour, the title and
    // counter places, each panel row as a frame and each button's face.
    Sketch Panel(int lit) {
        // Later drawing covers earlier, so the order counts: ground, page, title and counter
        // boxes, row frames, button faces, then lettering.
        Sketch s(SCREEN_WIDTH, SCREEN_HEIGHT, kChrome);
        s.Fill(0, PAGE_SCREEN_TOP, PAGE_WIDTH, PAGE_HEIGHT, Colour(kPage));
        // The two edge lines lie just outside the page area: with the page on rows 65 to 384 they
        // are rows 64 and 385, so the page drawn by the reader does not cover them.
        s.Fill(0, PAGE_SCREEN_TOP - 1, PAGE_WIDTH, 1, kEdge);
        s.Fill(0, PAGE_SCREEN_TOP + PAGE_HEIGHT, PAGE_WIDTH, 1, kEdge);
        for (ScreenPlace at : {TITLE_PLACE, COUNTER_PLACE}) {
            // The two boxes are told apart by x alone, so this needs the title and the counter at
            // different x positions.
            int w = at.x == TITLE_PLACE.x ? TITLE_WIDTH : COUNTER_WIDTH;
            s.Fill(at.x, at.y, w, TITLE_HEIGHT, Colour(kPage));
            // One pixel larger on each side, so that the frame surrounds the box without taking
            // any of its pixels.
            s.Frame(at.x - 1, at.y - 1, w + 2, TITLE_HEIGHT + 2, kEdge);
        }
        for (const PanelRow& row : PANEL_ROWS) s.Frame(row.x1, row.y1, row.x2 - row.x1, row.y2 - row.y1, kRow);
        // Turns a hit code into a row index, counting from HIT_HELP as row 0. It holds as long as
        // the hit codes run in the order of PANEL_ROWS.
        const PanelRow& corner = PANEL_ROWS[HIT_CORNER - HIT_HELP];
        Label(&s, corner.x1, corner.y1, corner.x2 - corner.x1, corner.y2 - corner.y1, "corner", kRow);
        for (int b = 0; b < 5; b++) {
            const Button& button = kButtons[b];
            // Drawn after the frames: the face reaches the far corner of its row and so covers the
            // frame's right and bottom lines there. With `lit` at -1 no index matches and all five
            // faces get kFace.
            s.Fill(button.place.x, button.place.y, FaceWidth(button), FaceHeight(button), b == lit ? kLit : kFace);
            Label(&s, button.place.x, button.place.y, FaceWidth(button), FaceHeight(button), button.label,
                  b == lit ? kBright : kLabel);
        }
        Text(&s, 110, 6, "n_panel.btm 640 x 480 - the page: rows 65 to 384", kLabel);
        Text(&s, 12, 391, "buttons: their rows (frames) react to the pointer", kLabel);
        return s;
    }

    bool Pointers(std::string* error) {
        // Sketches start transparent, and what the polygons leave uncovered stays at alpha 0,
        // which the reader does not draw.
        Sketch link(16, 16), previous(16, 16), next(16, 16);
        // The arrow's tip is at (0, 0) because the pointer's top-left pixel is its point. That
        // pixel is just filled: at its centre's height, 0.5, the slanted edge is at x = 11 * 0.5 /
        // 9.5 = 0.58, right of the centre at 0.5.
        link.Polygon({{0, 0}, {0, 14}, {4, 10.5}, {7, 16}, {9.5, 15}, {6.5, 9.5}, {11, 9.5}}, kAmber);
        previous.Polygon({{0, 7.5}, {11, 0}, {11, 15}}, kBright);
        // The mirror image of `previous`, each x replaced by 11 - x.
        next.Polygon({{11, 7.5}, {0, 0}, {0, 15}}, kBright);
        return Save(link, LINK_POINTER_PICTURE, error) && Save(previous, PREVIOUS_POINTER_PICTURE, error) &&
               Save(next, NEXT_POINTER_PICTURE, error);
    }

    // A picture the intro centres, with the frames of the overlays that fade in over it.
    Sketch Backdrop(Rgba fill, const std::string& word, const std::string& name,
                    std::initializer_list<std::pair<ScreenPlace, std::pair<int, int>>> overlays) {
        Sketch s(SCREEN_WIDTH, SCREEN_HEIGHT, fill);
        // The box is as high as one 13-row cell at scale 5, so the word begins exactly at row 150.
        Label(&s, 0, 150, SCREEN_WIDTH, 13 * 5, word, kBright, 5);
        Label(&s, 0, 230, SCREEN_WIDTH, 13, name + " 640 x 480, centred by the intro", kLabel);
        // Drawn one pixel outside the overlay, so the frame still shows once the overlay covers
        // its area: 198 x 60 at (221, 390) gets a 200 x 62 frame at (220, 389).
        for (const auto& [at, size] : overlays) s.Frame(at.x - 1, at.y - 1, size.first + 2, size.second + 2, kLabel);
        return s;
    }

    Sketch Overlay(int w, int h, const std::string& name, ScreenPlace at) {
        Sketch s(w, h, kLit);
        Label(&s, 0, 2, w, h / 2, name, kBright);
        // The place goes in the lower half if there is height for a second line: a 60-row overlay
        // has 28 rows for it, while the 36-row one carries its name alone.
        if (h >= 40) Label(&s, 0, h / 2, w, h / 2 - 2, "at " + std::to_string(at.x) + ", " + std::to_string(at.y), kBright);
        return s;
    }

    bool Intro(std::string* error) {
        // Widths and heights of the three overlays. Each pair is used both for the overlay picture
        // and for its frame on the backdrop, which keeps the two in step.
        const int tw = 198, th = 60, jw = 200, jh = 60, sw = 50, sh = 36;
        return Save(Backdrop(kTitle, "TITLE", INTRO_TITLE_PICTURE, {{INTRO_TITLE_OVERLAY_PLACE, {tw, th}}}),
                    INTRO_TITLE_PICTURE, error) &&
               Save(Overlay(tw, th, INTRO_TITLE_OVERLAY_PICTURE, INTRO_TITLE_OVERLAY_PLACE), INTRO_TITLE_OVERLAY_PICTURE,
                    error) &&
               Save(Backdrop(kCover, "COVER", INTRO_COVER_PICTURE,
                             {{INTRO_COVER_JQ_PLACE, {jw, jh}}, {INTRO_COVER_6_PLACE, {sw, sh}}}),
                    INTRO_COVER_PICTURE, error) &&
               Save(Overlay(jw, jh, INTRO_COVER_JQ_PICTURE, INTRO_COVER_JQ_PLACE), INTRO_COVER_JQ_PICTURE, error) &&
               Save(Overlay(sw, sh, "no. 1", INTRO_COVER_6_PLACE), INTRO_COVER_6_PICTURE, error);
    }

    Sketch Article() {
        // The size is also spelled out in the lettering below and is what kArticle leaves room
        // for.
        Sketch s(200, 100, kFace);
        s.Frame(0, 0, 200, 100, kLabel);
        Label(&s, 0, 30, 200, 20, "a_frame.btm 200 x 100", kBright);
        Label(&s, 0, 50, 200, 20, "@picture a_frame.btm 220 70", kLabel);
        return s;
    }

    fs::path dir_;
    // Not owned, and null when no font could be used; it must outlive this object.
    const BuiltFont* font_;
};

// ---- music ----

// A looped wave of a few harmonics, and an instrument that swells in and fades.
XmInstrument Voice(const char* name, const std::vector<double>& harmonics) {
    // Samples in the wave, which holds exactly one cycle of the lowest harmonic.
    const int length = 128;
    XmInstrument in;
    in.name = name;
    in.sample.name = name;
    for (int i = 0; i < length; i++) {
        double v = 0;
        // Harmonic h + 1 fits a whole number of cycles into the 128 samples, so the end of the
        // loop meets its start without a click.
        for (size_t h = 0; h < harmonics.size(); h++) v += harmonics[h] * std::sin(2 * 3.14159265358979 * (h + 1) * i / length);
        // The scale leaves headroom in 16 bits: the bass harmonics add up to 1.87, at most 22440
        // of 32767. Harmonics adding up to more than about 2.7 could overflow the cast.
        in.sample.data.push_back(static_cast<int16_t>(std::lround(v * 12000)));
    }
    in.sample.loopLength = length;
    // 261.63 Hz is middle C. One loop is one cycle, so the rate is 261.63 * 128, about 33488
    // samples a second.
    in.sample.SetRateAtC4(261.6255653 * length);
    // Pairs of tick and level: up to 64 by tick 4, down to 40 at tick 30 and 24 at tick 120. The
    // sustain point counts from 0, so 3 is the last pair and a held note stays at 24.
    in.volumeEnvelope = {{0, 0}, {4, 64}, {30, 40}, {120, 24}};
    in.volumeSustain = 3;
    in.fadeout = 1200;
    return in;
}

// Four bars of chords over a bass, played as arpeggios; `key` shifts it all.
XmModule Tune(const char* name, int key, int bpm, const std::vector<std::vector<int>>& chords) {
    XmModule m;
    m.name = name;
    m.channels = 4;
    m.bpm = bpm;
    m.instruments = {Voice("soft", {1.0, 0.3, 0.1}), Voice("bass", {1.0, 0.5, 0.25, 0.12})};
    // Four bars of 16 rows. Channel 0 has the bass, channels 1 to 3 share the arpeggio.
    XmPattern p(64, m.channels);
    for (int row = 0; row < 64; row++) {
        // Takes the next chord every 16 rows and starts over when there are fewer than four;
        // `chords` must not be empty, nor any chord in it.
        const std::vector<int>& chord = chords[(row / 16) % chords.size()];
        // One bass note a bar, an octave below the chord's first note: key 49 with the chord {-3,
        // 0, 4} gives 49 - 3 - 12 = 34. Instruments count from 1, so 2 is the bass. The sum must
        // stay within XM's notes 1 to 96.
        if (row % 16 == 0) p.At(row, 0) = XmCell{uint8_t(key + chord[0] - 12), 2, 0x40, 0, 0};
        // Every second row plays the next chord note an octave up, on the next of the three
        // channels, so a note rings for six rows before its channel is used again. The count runs
        // on across bars: at row 16, 8 % 3 = 2, so channel 3 plays the second chord's last note.
        if (row % 2 == 0)
            p.At(row, 1 + (row / 2) % 3) = XmCell{uint8_t(key + chord[(row / 2) % chord.size()] + 12), 1, 0x30, 0, 0};
    }
    m.patterns.push_back(p);
    // The one pattern is played twice.
    m.orders = {0, 0};
    return m;
}

bool WriteMusic(const fs::path& dir, std::string* error) {
    // Chord notes are semitones above the key. Key 49 is C-4 in XM, so the first tune goes C, A
    // minor, F, G; key 46 is A-3, and the second goes A minor, D minor, G, C.
    const XmModule tunes[2] = {
        Tune("First tune", 49, 110, {{0, 4, 7}, {-3, 0, 4}, {5, 9, 12}, {7, 11, 14}}),
        Tune("Second tune", 46, 90, {{0, 3, 7}, {5, 8, 12}, {-2, 2, 5}, {3, 7, 10}}),
    };
    const char* names[2] = {FIRST_MODULE, SECOND_MODULE};
    for (int t = 0; t < 2; t++) {
        std::vector<uint8_t> bytes = WriteXm(tunes[t]);
        // Stays as the reason when WriteXm gives no bytes, since WriteOutput is then not called.
        std::string why = "no tune";
        if (bytes.empty() || !WriteOutput((dir / names[t]).string(), bytes, &why)) {
            *error = (dir / names[t]).string() + ": cannot write: " + why;
            return false;
        }
    }
    return true;
}

}  // namespace

// Checks the folder, makes the subfolders, then writes texts, pictures and music in that order,
// stopping at the first failure. Nothing already written is removed, so a further attempt on the
// same folder is refused until it is emptied.
bool WriteStarterProject(const std::string& dir, std::vector<std::string>* notes, std::string* error) {
    std::error_code ec;
    fs::path root(dir);
    // The calls taking `ec` do not throw. When the check for existence fails the path counts as
    // absent, and when the check for emptiness fails the folder counts as not empty and is
    // refused.
    if (fs::exists(root, ec) && (!fs::is_directory(root, ec) || !fs::is_empty(root, ec))) {
        *error = dir + " exists and is not an empty folder";
        return false;
    }
    std::string why;
    fs::create_directories(root, ec);   // the folder named, with its parents
    for (const char* sub : {"docs", "pictures", "music"})
        if (!HostMakeFolder((root / sub).string(), &why)) {
            *error = "cannot make " + (root / sub).string() + ": " + why;
            return false;
        }
    // Names are relative to the root; those under docs/ need the folders made above. The document
    // names are fixed by the reader and by the links between the pages.
    const std::pair<const char*, const char*> files[] = {
        {MANIFEST_NAME, kManifest},           {"README.md", kReadme},           {".gitignore", kGitIgnore},
        {"closing.txt", kClosing},            {"docs/mainmenu.txt", kMainMenu}, {"docs/article.txt", kArticle},
        {"docs/help.txt", kHelp},             {"docs/music.txt", kMusic},       {"docs/morvala.txt", kCorner},
    };
    for (const auto& [name, text] : files)
        if (!WriteText(root / name, text, error)) return false;

    BuiltFont font;
    std::string font_error;
    std::string file = FindFontFile(dir, "DejaVuSans.ttf");
    // A missing or unusable font does not fail the project: the reason goes into *notes, and the
    // pictures are drawn unlettered. With no file found, LabelFont is not called.
    bool lettered = !file.empty() && LabelFont(file, &font, &font_error);
    if (!lettered)
        notes->push_back(file.empty() ? "DejaVuSans.ttf is not installed (Debian: fonts-dejavu-core): the pictures have "
                                        "no lettering, and issue.txt names fonts the build will not find"
                                      : file + ": " + font_error + "; the pictures have no lettering");
    // `font` lives until the whole expression is done, so the pointer lent to Placeholders holds
    // throughout Write. Music is written once all pictures are.
    return Placeholders(root / "pictures", lettered ? &font : nullptr).Write(error) && WriteMusic(root / "music", error);
}
