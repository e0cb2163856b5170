// SPDX-License-Identifier: GPL-2.0-or-later
// make_pictures: draws the sample issue's pictures as PNG files (turned into .btm by
// `jqtool png2btm`): the panel and its five button pictures, the three pointers, the five intro
// pictures and the articles' diagrams. Text is set with FreeType from the DejaVu fonts.
//
// usage: make_pictures OUTDIR FONTDIR
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/screen.h"
#include "issue/canvas.h"

namespace {

// The colours of the issue. The page background is also the one the fonts are blended against.
const Color kPage = Hex(0x101421);   // exactly an RGB565 colour
const Color kChromeTop = Hex(0x232c3f), kChromeBottom = Hex(0x161c29);
const Color kGroove = Hex(0x0d1119), kEdge = Hex(0x2c3853), kAccent = Hex(0x4a6394);
const Color kLabel = Hex(0x8f9cb8), kDim = Hex(0x5a6681), kBright = Hex(0xf4f7ff);
const Color kLampOff = Hex(0x1a2131), kLampOn = Hex(0x3f72b5), kLampOnLow = Hex(0x2a4c80), kLampRim = Hex(0x9fcaff);
const Color kAmber = Hex(0xf0b85a), kCream = Hex(0xf3e7c9), kRed = Hex(0xc23a33);

// main sets the output directory and the faces before it draws anything. Save and the text styles
// read them from here instead of taking them as parameters.
std::string gOut;
std::unique_ptr<Face> gSans, gSansBold, gSerifBold, gSerifItalic, gMono, gMonoBold, gCondensed;

// The style borrows the face by raw pointer, so a style made before main has loaded the fonts
// would hold a null pointer.
TextStyle Sans(int size, Color c, float spacing = 0) { return {gSans.get(), size, c, spacing}; }
TextStyle Bold(int size, Color c, float spacing = 0) { return {gSansBold.get(), size, c, spacing}; }

// A picture as OUTDIR/NAME.png; a resource name's ".btm" is left out of NAME.
bool Save(const Canvas& c, const std::string& picture, bool dither = true, int x = 0, int y = 0) {
    // A name without a dot is kept whole: rfind then gives npos and substr takes the full string,
    // so "a_screen" becomes OUTDIR/a_screen.png.
    std::string path = gOut + "/" + picture.substr(0, picture.rfind('.')) + ".png";
    // For a picture cut out of a larger one, x and y are its top-left corner there; whole pictures
    // leave them at zero.
    if (!c.WritePng(path, dither, x, y)) {
        std::fprintf(stderr, "make_pictures: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

// ---- the panel ---------------------------------------------------------------------------

enum Lit { kNone = 0, kHelp = 1, kMusic = 2, kMenu = 4, kBack = 8, kExit = 16 };

// One button of the panel. DrawPanel uses the entry to draw the lamp, PanelPictures to cut out its
// lit picture, so the two agree on place and size.
struct Lamp {
    const char* picture;
    int x, y, w, h;   // the highlight picture's place on the screen
    const char* label;
    // A single Lit value. DrawPanel tests it against a mask, so two lamps that shared a bit would
    // light together.
    int bit;
};

// Positions come from app/screen.h, but the sizes are set here and become the sizes of the saved
// button pictures.
const Lamp kLamps[] = {
    {HELP_PICTURE, HELP_PLACE.x, HELP_PLACE.y, 84, 22, "HELP", kHelp},
    {MUSIC_PICTURE, MUSIC_PLACE.x, MUSIC_PLACE.y, 50, 18, "MUSIC", kMusic},
    {MENU_PICTURE, MENU_PLACE.x, MENU_PLACE.y, 124, 18, "MENU", kMenu},
    {BACK_PICTURE, BACK_PLACE.x, BACK_PLACE.y, 162, 14, "\u25C2  BACK", kBack},
    {EXIT_PICTURE, EXIT_PLACE.x, EXIT_PLACE.y, 34, 22, "\u2715", kExit},
};

// An unlit lamp is two nested rounded boxes with a dull label. A lit one has a bright rim, a
// gradient body shaped to the rounded corners, a sheen and a bright label, drawn in that order
// because each layer lies on the one before.
void DrawLamp(Canvas& c, const Lamp& l, bool lit) {
    // Half the height, but at most 7. The lowest lamp, 14 high, gets exactly 7, and so do the
    // taller ones. Keeping r within half the height also keeps the clamp ranges below valid.
    float r = std::min(l.h / 2.0f, 7.0f);
    bool exit = l.bit == kExit;
    // Heights of 22, 18 and 14 give label sizes 11, 10 and 9. The cross of the exit lamp then
    // overrides this with 13.
    int size = l.h >= 20 ? 11 : l.h >= 18 ? 10 : 9;
    if (exit) size = 13;
    if (!lit) {
        c.RoundRect(l.x, l.y, l.w, l.h, r, kEdge);
        c.RoundRect(l.x + 1, l.y + 1, l.w - 2, l.h - 2, r - 1, kLampOff);
        // The label is centred across the lamp, and its baseline is dropped below the middle by
        // roughly half the height of a capital. For a lamp 22 high with size 11 the baseline lies
        // 11 + 3.96 pixels below the top.
        c.Text(Bold(size, kLabel, exit ? 0 : 1.5f), l.x + l.w / 2.0f, l.y + l.h / 2.0f + size * 0.36f, l.label, 0);
        return;
    }
    Color rim = exit ? Hex(0xff9a8a) : kLampRim;
    Color top = exit ? Hex(0xd6453b) : kLampOn, bottom = exit ? Hex(0x8c1f1c) : kLampOnLow;
    c.RoundRect(l.x, l.y, l.w, l.h, r, rim);
    // The gradient fills a plain rectangle, so it is made on a canvas of its own and then copied
    // pixel by pixel through a rounded outline, leaving the rim visible.
    Canvas body(l.w, l.h);
    body.VGradient(0, 0, l.w, l.h, top, bottom);
    for (int y = 0; y < l.h; ++y)
        for (int x = 0; x < l.w; ++x) {
            float px = x + 0.5f, py = y + 0.5f;
            // The nearest point of the inner rectangle whose corners are the centres of the corner
            // arcs. Pixels inside that rectangle get distance 0; the others are measured from its
            // edge or from an arc centre, so one formula serves straight sides and corners.
            float cx = std::clamp(px, r, l.w - r), cy = std::clamp(py, r, l.h - r);
            float d = std::sqrt((px - cx) * (px - cx) + (py - cy) * (py - cy));
            // Coverage of a shape one pixel smaller than the rim, softened over one pixel. With r
            // = 7, a distance of 5.5 gives 1, 6 gives 0.5 and 6.5 gives 0.
            float inside = std::clamp(r - 1.0f - d + 0.5f, 0.0f, 1.0f);
            if (inside > 0) c.Blend(l.x + x, l.y + y, body.Get(x, y), inside);
        }
    // a soft sheen on the upper half
    c.RoundRect(l.x + 2, l.y + 1.5f, l.w - 4, l.h / 2.0f - 1, r - 2, kBright, 0.12f);
    c.Text(Bold(size, kBright, exit ? 0 : 1.5f), l.x + l.w / 2.0f, l.y + l.h / 2.0f + size * 0.36f, l.label, 0, 2.0f,
           exit ? Hex(0xffd0c0) : Hex(0xcfe6ff), 0.55f);
}

// A well that looks sunk into the panel. The second box starts one pixel further right and down
// but ends at the same far edges, so after the fill a dark line remains at the top and left and a
// light one at the bottom and right.
void Inset(Canvas& c, float x, float y, float w, float h, float r, Color fill) {
    c.RoundRect(x, y, w, h, r, Hex(0x080b11));
    c.RoundRect(x + 1, y + 1, w - 1, h - 1, r, Hex(0x2a3550));
    c.RoundRect(x + 1, y + 1, w - 2, h - 2, r - 1, fill);
}

// Paints the whole screen with the lamps in the mask lit. Apart from the lamps the result is the
// same for each mask, which lets a crop from one rendering fit exactly over another.
Canvas DrawPanel(int lit) {
    Canvas c(640, 480);
    // The chrome covers rows 0 to 60 and 388 to 479. The page area between them, rows 61 to 387,
    // is filled separately below, and the brushing loop repeats the same limits.
    c.VGradient(0, 0, 640, 61, kChromeTop, kChromeBottom);
    c.VGradient(0, 388, 640, 92, kChromeTop, Hex(0x11151f));
    // fine horizontal brushing on the chrome
    for (int y = 0; y < 480; ++y) {
        if (y >= 61 && y < 388) continue;
        // Repeats every five rows with the factors 0, 2, 4, 1, 3, so the streaks look uneven while
        // their strength stays at or below 0.024.
        float a = ((y * 7) % 5) * 0.006f;
        c.Rect(0, y, 640, 1, kBright, a);
    }

    // the page and its frame
    c.Rect(0, 61, 640, 327, kPage);
    c.Rect(0, 61, 640, 1, Hex(0x0a0d14));
    c.Rect(0, 62, 640, 1, kAccent);
    c.Rect(0, 63, 640, 1, Hex(0x0a0d14));
    c.Rect(0, 385, 640, 1, Hex(0x0a0d14));
    c.Rect(0, 386, 640, 1, kAccent);
    c.Rect(0, 387, 640, 1, Hex(0x0a0d14));
    c.Rect(2, 66, 1, 318, kEdge);
    c.Rect(637, 66, 1, 318, kEdge);
    // The right-hand ticks start at 626 so that their 12 pixels end on column 637, the column of
    // the right frame line.
    for (int x : {2, 626}) {   // corner ticks
        c.Rect(x, 66, 12, 1, kAccent);
        c.Rect(x, 383, 12, 1, kAccent);
    }
    c.Rect(2, 66, 1, 12, kAccent);
    c.Rect(637, 66, 1, 12, kAccent);
    c.Rect(2, 372, 1, 12, kAccent);
    c.Rect(637, 372, 1, 12, kAccent);

    // masthead
    float w = c.Text(Bold(10, Hex(0x7f90b6), 2.5f), 30, 16, "JQ RUVO");
    c.Text(Sans(9, kDim, 0.5f), 30 + w + 10, 16, "the sample issue \u00B7 a reader for DOS, kept alive");

    // title and page counter wells: flat page colour under the text areas
    Inset(c, 25, 23, 421, 24, 5, kPage);
    Inset(c, 549, 23, 47, 24, 5, kPage);
    c.Text(Sans(8, kDim, 1), 572.5f, 16, "PAGE", 0);

    // Exit
    c.RoundRect(595, 3, 43, 42, 8, Hex(0x1c2334));
    c.RoundFrame(595, 3, 43, 42, 8, 1, kEdge);
    c.Text(Bold(7, kDim, 1.5f), 617, 14, "EXIT", 0);

    // page-turning hint
    c.Text(Sans(9, kDim, 0.3f), 320, 402,
           "\u25C2 click the left half of the page to turn back \u00B7 the right half to turn on \u25B8", 0);

    // Back: a groove with chevrons leading into its lamp
    Inset(c, 131, 409, 340, 20, 9, kGroove);
    // Eleven chevrons, at x = 146 to 286 in steps of 14.
    for (int x = 146; x < 296; x += 14) c.Text(Bold(11, Hex(0x2b3652)), x, 423, "\u2039", 0);

    // Help
    c.RoundRect(14, 447, 128, 31, 8, Hex(0x1a2030));
    c.RoundFrame(14, 447, 128, 31, 8, 1, kEdge);
    c.Ring(33, 463, 10, 1.6f, kAccent);
    c.Text(Bold(13, Hex(0xa9bde3)), 33, 468, "?", 0);

    // Menu
    c.RoundRect(233, 458, 241, 21, 7, Hex(0x1a2030));
    c.RoundFrame(233, 458, 241, 21, 7, 1, kEdge);
    c.Text(Sans(9, kDim, 0.4f), 336, 472, "\u2261  contents of the issue", 1);

    // Music
    c.RoundRect(533, 427, 67, 32, 7, Hex(0x1a2030));
    c.RoundFrame(533, 427, 67, 32, 7, 1, kEdge);
    c.Text(Sans(8, kDim, 0.6f), 566, 435, "\u266A F1 F2 F5", 0);

    // The lamps come last because they sit on top of the wells and plates drawn above. Moving this
    // loop up would bury them.
    for (const Lamp& l : kLamps) DrawLamp(c, l, (lit & l.bit) != 0);
    return c;
}

bool PanelPictures() {
    bool ok = Save(DrawPanel(kNone), PANEL_PICTURE);
    // Redraws the full panel with just this lamp lit and cuts out its rectangle, so rounded
    // corners and soft edges already contain the right background. Save stands to the left of &&
    // so that it still runs after an earlier failure.
    for (const Lamp& l : kLamps) ok = Save(DrawPanel(l.bit).Crop(l.x, l.y, l.w, l.h), l.picture, true, l.x, l.y) && ok;
    return ok;
}

// ---- pointers ----------------------------------------------------------------------------

// A hard-edged shape with a one-pixel dark outline, its tip on the top-left pixel.
Canvas Pointer(const std::vector<std::pair<float, float>>& arrow, Color fill, int badge) {
    // The side of the square picture. The badge, centred on 17 with radius 6.5, reaches 23.5 and
    // so just fits.
    const int size = 24;
    std::vector<int> mask(size * size, 0);
    Canvas shape(size, size);
    std::vector<std::pair<float, float>> moved;
    // Moves the shape one pixel right and down to make room for the outline on its left and top.
    for (auto [x, y] : arrow) moved.push_back({x + 1, y + 1});
    shape.Polygon(moved, fill);
    if (badge) shape.Circle(17, 17, 6.5f, Hex(0x3f72b5));
    // Turns the soft-edged drawing into a yes-or-no mask: a pixel belongs to the shape if it is at
    // least half covered. The mask has to be complete before the next pass, which looks at
    // neighbours on all sides.
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) mask[y * size + x] = shape.Alpha(x, y) >= 0.5f;
    Canvas out(size, size);
    const Color outline = Hex(0x111318);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            if (mask[y * size + x]) {
                out.Set(x, y, shape.Get(x, y));
                continue;
            }
            // An empty pixel becomes outline if one of its eight neighbours, diagonals included,
            // belongs to the shape. Neighbours beyond the canvas are skipped to stay within the
            // mask.
            bool near = false;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    int nx = x + dx, ny = y + dy;
                    if (nx >= 0 && ny >= 0 && nx < size && ny < size && mask[ny * size + nx]) near = true;
                }
            if (near) out.Set(x, y, outline);
        }
    // Sets the tip by hand. The slanted edge covers only about half of pixel (1, 1), right at the
    // mask's threshold, so the outline pass alone would make this pixel depend on rounding.
    out.Set(0, 0, outline);
    if (badge) {   // a white chevron inside the badge, hard pixels
        // The badge value doubles as the direction, so anything but -1, 0 or 1 would scatter the
        // chevron's pixels.
        int dir = badge;   // -1 left, 1 right
        for (int k = -3; k <= 3; ++k) {
            // The middle row reaches furthest in the pointing direction. For dir = 1, k = 0 gives
            // x = 18 and k = 3 or -3 gives 15. The second pixel, one step behind, makes the stroke
            // two pixels thick.
            int x = 17 + dir * (1 - std::abs(k)), y = 17 + k;
            out.Set(x, y, kBright);
            out.Set(x - dir, y, kBright);
        }
    }
    return out;
}

bool PointerPictures() {
    std::vector<std::pair<float, float>> arrow = {{0, 0}, {0, 16.5f}, {4, 12.8f}, {7, 19.5f}, {9.8f, 18.3f}, {6.9f, 11.7f}, {12, 11.7f}};
    // Dithering is off for the pointers, which are made of hard pixels in flat colours.
    bool ok = Save(Pointer(arrow, kAmber, 0), LINK_POINTER_PICTURE, false);
    ok = Save(Pointer(arrow, Hex(0xf2f4f8), -1), PREVIOUS_POINTER_PICTURE, false) && ok;
    ok = Save(Pointer(arrow, Hex(0xf2f4f8), 1), NEXT_POINTER_PICTURE, false) && ok;
    return ok;
}

// ---- intro -------------------------------------------------------------------------------

struct Rng {
    // The state of a xorshift generator. It must not start at zero, since shifts and exclusive-ors
    // would keep it there for good. The callers use fixed non-zero seeds, so each run gives the
    // same sequence.
    uint32_t s;
    float Next() {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        // Keeps the top 24 bits and divides by 2 to the 24th. A float holds such values exactly,
        // so the result is at least 0 and strictly below 1.
        return (s >> 8) / 16777216.0f;
    }
};

// The generator is drawn from in a fixed order for each star, so adding or removing one call to
// Next changes all the stars that follow.
void Stars(Canvas& c, int count, int bottom, uint32_t seed) {
    Rng r{seed};
    for (int i = 0; i < count; ++i) {
        // Multiplying two random numbers favours small values, so the stars crowd towards the top
        // and thin out towards the bottom limit. On average y is a quarter of that limit.
        int x = static_cast<int>(r.Next() * c.width), y = static_cast<int>(r.Next() * r.Next() * bottom);
        // Ranges from 0.25 to just under 1, with the same bias towards the low end. About one star
        // in 25 passes the 0.8 mark below and gets four faint arms.
        float b = 0.25f + 0.75f * r.Next() * r.Next();
        Color tint = Mix(Hex(0xffffff), r.Next() < 0.5f ? Hex(0xffd9a0) : Hex(0xa8c4ff), 0.35f);
        c.Blend(x, y, tint, b);
        if (b > 0.8f) {
            for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) c.Blend(x + dx, y + dy, tint, b * 0.35f);
        }
    }
}

// A ridge line from a few sines, filled below.
void Ridge(Canvas& c, float base, float amplitude, float phase, Color color, int bottom) {
    for (int x = 0; x < c.width; ++x) {
        float t = x / 640.0f;
        // The three weights add up to 1, so the ridge stays within the amplitude on either side of
        // the base. With base 392 and amplitude 26 it lies between 366 and 418.
        float h = base - amplitude * (0.55f * std::sin(t * 5.1f + phase) + 0.3f * std::sin(t * 11.7f + phase * 2.3f) +
                                      0.15f * std::sin(t * 23.0f + phase * 0.7f));
        int top = static_cast<int>(std::floor(h));
        // The top pixel is blended by the part of it that lies below the line, which smooths the
        // slope. A height of 380.25 gives row 380 an alpha of 0.75, and the rows beneath are
        // solid.
        c.Blend(x, top, color, 1.0f - (h - top));
        for (int y = top + 1; y < bottom; ++y) c.Blend(x, y, color, 1.0f);
    }
}

void Glow(Canvas& c, float cx, float cy, float r, Color color, float alpha) {
    // The glow reaches out to twice r, so the mask is four times r on a side with the centre in
    // its middle.
    Mask m(static_cast<int>(r * 4), static_cast<int>(r * 4));
    for (int y = 0; y < m.height; ++y)
        for (int x = 0; x < m.width; ++x) {
            float dx = x - r * 2, dy = y - r * 2;
            float d = std::sqrt(dx * dx + dy * dy) / (r * 2);
            // The fade is squared, so at distance r, halfway out, a quarter of the strength is
            // left. The max matters in the corners, where d exceeds 1: squaring the negative value
            // would make the glow rise again.
            m.At(x, y) = std::max(0.0f, 1.0f - d) * std::max(0.0f, 1.0f - d);
        }
    c.Paint(m, static_cast<int>(cx - r * 2), static_cast<int>(cy - r * 2), color, alpha);
}

Canvas DrawTitle() {
    Canvas c(640, 480);
    for (int y = 0; y < 480; ++y) {
        float t = y / 479.0f;
        // Three colour runs that meet at 0.62 and 0.84. Each divisor is the length of its run, and
        // 0.62, 0.22 and 0.16 add up to 1; moving a boundary means changing the divisors beside
        // it, or the sky shows a step.
        Color col = t < 0.62f ? Mix(Hex(0x060a1a), Hex(0x1c2452), t / 0.62f)
                              : t < 0.84f ? Mix(Hex(0x1c2452), Hex(0x6b4470), (t - 0.62f) / 0.22f)
                                          : Mix(Hex(0x6b4470), Hex(0xd0805c), (t - 0.84f) / 0.16f);
        c.Rect(0, y, 640, 1, col);
    }
    // Painted from back to front: the stars go first so that the moon and the ridges hide those
    // behind them.
    Stars(c, 260, 380, 17);
    Glow(c, 505, 104, 60, Hex(0xf6e8c8), 0.35f);
    c.Circle(505, 104, 30, Hex(0xf4ead2));
    c.Circle(494, 97, 5, Hex(0xe2d6bb), 0.6f);
    c.Circle(514, 114, 7, Hex(0xe2d6bb), 0.5f);
    c.Circle(503, 120, 3, Hex(0xe2d6bb), 0.5f);
    // The farthest ridge comes first. Each later one has a lower base and a darker colour and
    // covers the foot of the one behind.
    Ridge(c, 392, 26, 0.4f, Hex(0x2b2550), 480);
    Ridge(c, 430, 22, 2.1f, Hex(0x15142d), 480);
    Ridge(c, 458, 14, 4.0f, Hex(0x09091a), 480);

    TextStyle title{gSerifBold.get(), 86, kCream, 6};
    c.Text(title, 320, 228, "JQ RUVO", 0, 9, Hex(0x6f86e0), 0.6f);
    c.Text({gSerifItalic.get(), 23, Hex(0xb8c2e6), 1}, 320, 270, "an electronic magazine", 0);
    c.Rect(250, 288, 140, 1, Hex(0x8a95c4), 0.6f);
    return c;
}

// Only text is drawn, with no background filled in. IntroPictures lays it over the title picture
// before saving it.
Canvas DrawTitleOverlay() {
    Canvas o(198, 50);
    o.Text(Bold(13, Hex(0xffd79a), 2), 99, 20, "THE SAMPLE ISSUE", 0, 3, Hex(0xff9a50), 0.6f);
    o.Text(Sans(11, Hex(0xf2e2c8), 1), 99, 40, "built from its sources", 0, 2, Hex(0x000000), 0.5f);
    return o;
}

Canvas DrawCover() {
    Canvas c(640, 480);
    // The sun's test function and the island polygons below repeat the value 300, so they have to
    // be changed together with this one.
    const int horizon = 300;
    for (int y = 0; y < horizon; ++y) {
        float t = y / static_cast<float>(horizon);
        Color col = t < 0.55f ? Mix(Hex(0x16304f), Hex(0x4e7d97), t / 0.55f) : Mix(Hex(0x4e7d97), Hex(0xf2b98c), (t - 0.55f) / 0.45f);
        c.Rect(0, y, 640, 1, col);
    }
    Stars(c, 60, 120, 5);
    Glow(c, 420, horizon, 120, Hex(0xffd6a0), 0.55f);
    // The box ends at the horizon and so cuts the disc of radius 44 in half, leaving a setting
    // sun.
    c.Shape(360, horizon - 50, 480, horizon, [](float x, float y) { return (x - 420) * (x - 420) + (y - 300) * (y - 300) <= 44 * 44; },
            Hex(0xffe7b8));
    // islands on the horizon
    c.Polygon({{40, 300}, {90, 286}, {130, 281}, {175, 290}, {210, 300}}, Hex(0x3a5670));
    c.Polygon({{520, 300}, {560, 291}, {600, 289}, {640, 294}, {640, 300}}, Hex(0x3a5670));
    for (int y = horizon; y < 480; ++y) {
        float t = (y - horizon) / 180.0f;
        // The square root makes the water darken quickly near the horizon and slowly further down:
        // 45 rows below it, t is 0.25 but the mix is already halfway.
        c.Rect(0, y, 640, 1, Mix(Hex(0x3e6b84), Hex(0x0c1b2d), std::sqrt(t)));
    }
    // the sun's path on the water
    Rng r{99};
    // Five short streaks on each third row. Going down, they spread from about 30 to nearly 170
    // pixels either side of the sun's centre, and grow shorter and fainter until they vanish near
    // the bottom edge.
    for (int y = horizon + 2; y < 480; y += 3) {
        float t = (y - horizon) / 180.0f;
        for (int k = 0; k < 5; ++k) {
            float spread = 30 + 140 * t;
            float x = 420 + (r.Next() - 0.5f) * 2 * spread;
            float len = 6 + 30 * r.Next() * (1 - t * 0.5f);
            c.Line(x - len / 2, y, x + len / 2, y, 1.3f, Hex(0xffdcae), 0.55f * (1 - t));
        }
    }
    // a sailing boat
    c.Polygon({{168, 318}, {228, 318}, {220, 326}, {176, 326}}, Hex(0x102033));
    c.Polygon({{198, 314}, {198, 252}, {224, 314}}, Hex(0xf7ecd8));
    c.Polygon({{195, 314}, {195, 262}, {174, 314}}, Hex(0xe9dcc4));
    c.Line(196.5f, 250, 196.5f, 318, 1.5f, Hex(0x102033));
    // cover lines
    c.Rect(0, 376, 300, 92, Hex(0x07101c), 0.45f);
    c.Text(Bold(10, kAmber, 3), 26, 396, "IN THIS ISSUE");
    c.Text(Sans(14, kCream), 26, 417, "How the reader turns its pages");
    c.Text(Sans(14, kCream), 26, 437, "A small PC of its own");
    c.Text(Sans(14, kCream), 26, 457, "Make an issue with jqtool");
    return c;
}

Canvas DrawCoverLogo() {
    Canvas o(380, 120);
    TextStyle big{gSerifBold.get(), 92, kCream, 2};
    // The width of the large letters places the two smaller lines to their right, so they follow a
    // change of size or font.
    float w = o.Text(big, 6, 88, "JQ", -1, 4, Hex(0x000814), 0.7f);
    o.Text({gSerifBold.get(), 34, kAmber, 6}, 14 + w, 58, "RUVO", -1, 3, Hex(0x000814), 0.6f);
    o.Text({gSerifItalic.get(), 15, Hex(0xe6edf5), 0.5f}, 16 + w, 84, "an electronic magazine", -1, 2, Hex(0x000814), 0.7f);
    return o;
}

Canvas DrawCoverBadge() {
    Canvas o(52, 40);
    o.RoundRect(0, 0, 52, 40, 7, Hex(0x6a1612));
    o.RoundRect(1, 1, 50, 38, 6, kRed);
    o.RoundFrame(3, 3, 46, 34, 4, 1, Hex(0xf3c9b0), 0.8f);
    o.Text(Bold(7, Hex(0xffe6d8), 1.5f), 26, 14, "ISSUE", 0);
    o.Text({gSerifBold.get(), 18, kBright, 0}, 26, 32, "1", 0);
    return o;
}

bool IntroPictures() {
    // Both backgrounds are kept, because they are saved as pictures themselves and also lie under
    // the overlays.
    Canvas title = DrawTitle(), cover = DrawCover();
    const ScreenPlace overlay = INTRO_TITLE_OVERLAY_PLACE, logo = INTRO_COVER_JQ_PLACE, badge = INTRO_COVER_6_PLACE;
    bool ok = Save(title, INTRO_TITLE_PICTURE);
    // Flattening merges the overlay with the part of the background at its place, so that the
    // saved piece matches the full picture when shown there. The same place must go to FlattenOver
    // and to Save.
    ok = Save(FlattenOver(DrawTitleOverlay(), title, overlay.x, overlay.y), INTRO_TITLE_OVERLAY_PICTURE, true, overlay.x,
              overlay.y) &&
         ok;
    ok = Save(cover, INTRO_COVER_PICTURE) && ok;
    ok = Save(FlattenOver(DrawCoverLogo(), cover, logo.x, logo.y), INTRO_COVER_JQ_PICTURE, true, logo.x, logo.y) && ok;
    ok = Save(FlattenOver(DrawCoverBadge(), cover, badge.x, badge.y), INTRO_COVER_6_PICTURE, true, badge.x, badge.y) &&
         ok;
    return ok;
}

// ---- article diagrams --------------------------------------------------------------------

void Box(Canvas& c, float x, float y, float w, float h, Color fill, Color rim, const std::string& text, Color ink,
         int size = 11, bool bold = false) {
    // The rim is a full box of which the fill, one pixel smaller on each side, leaves just the
    // edge.
    c.RoundRect(x, y, w, h, 5, rim);
    c.RoundRect(x + 1, y + 1, w - 2, h - 2, 4, fill);
    // An empty text draws nothing, which lets callers set several lines of their own inside the
    // box.
    if (!text.empty()) c.Text(bold ? Bold(size, ink) : Sans(size, ink), x + w / 2, y + h / 2 + size * 0.36f, text, 0);
}

Canvas Framed(int w, int h) {
    Canvas c(w, h);
    c.Fill(Hex(0x171c28));
    c.RoundFrame(0, 0, w, h, 6, 1, kEdge);
    return c;
}

// The reader's screen with a page shown, scaled down, and what each part does.
Canvas DrawScreenMap() {
    // Starts from the real panel at full size and shrinks it afterwards, so the diagram follows
    // changes to DrawPanel without extra work.
    Canvas screen = DrawPanel(kNone);
    TextStyle t1 = Bold(11, kCream);
    screen.Text(t1, TITLE_PLACE.x, TITLE_PLACE.y + 11, "Contents");
    screen.Text(Sans(11, kCream), COUNTER_PLACE.x, COUNTER_PLACE.y + 11, "1/2");
    for (int i = 0; i < 12; ++i) {
        // Uneven bars stand in for lines of text, each between 270 and 570 pixels long.
        float w = 420 + 150 * std::sin(i * 1.7f);
        screen.Rect(8, 75 + i * 22, static_cast<int>(w), 7, i % 4 == 1 ? kAmber : Hex(0x8995ad), 0.7f);
    }
    screen.Paste(Pointer({{0, 0}, {0, 16.5f}, {4, 12.8f}, {7, 19.5f}, {9.8f, 18.3f}, {6.9f, 11.7f}, {12, 11.7f}}, kAmber, 0), 300, 120);

    Canvas c = Framed(600, 240);
    // 300 by 225 keeps the 4:3 shape of the 640 by 480 screen.
    const int sx = 150, sy = 12, sw = 300, sh = 225;
    c.Paste(screen.Scaled(sw, sh), sx, sy);
    c.RoundFrame(sx - 1, sy - 1, sw + 2, sh + 2, 2, 1, kAccent);
    // Converts screen pixels to diagram coordinates. The point (320, 220) becomes (150 + 150, 12 +
    // 103.125).
    auto at = [&](float x, float y) { return std::pair<float, float>{sx + x * sw / 640.0f, sy + y * sh / 480.0f}; };
    TextStyle label = Sans(11, Hex(0xdfe6f3)), note = Sans(9, kLabel);
    struct Callout {
        float x, y;          // point on the screen, in screen pixels
        float lx, ly;        // label position in the diagram
        int side;            // -1 label on the left, 1 on the right
        const char* text;
        const char* detail;
    };
    // The target points are plain screen coordinates, not taken from the lamp table, so moving a
    // button on the panel means moving its point here.
    const Callout calls[] = {
        {40, 12, 12, 26, -1, "hidden corner", "a secret page"},
        {150, 35, 12, 62, -1, "document title", ""},
        {320, 220, 12, 118, -1, "the page", "left half: back a page"},
        {92, 462, 12, 200, -1, "Help", "mouse and keys"},
        {300, 418, 12, 172, -1, "Back", "also right button"},
        {575, 35, 588, 40, 1, "page counter", ""},
        {616, 30, 588, 74, 1, "Exit", "click twice"},
        {480, 220, 588, 118, 1, "the page", "right half: on a page"},
        {565, 447, 588, 170, 1, "Music", "two tunes, or silence"},
        {400, 468, 588, 210, 1, "Menu", "the contents"},
    };
    for (const Callout& k : calls) {
        auto [px, py] = at(k.x, k.y);
        // Leader lines start at a fixed column on either side, between the labels and the screen,
        // whatever the length of the label.
        float ex = k.side < 0 ? 112 : 488;
        c.Line(ex, k.ly - 4, px, py, 1, kAmber, 0.8f);
        c.Circle(px, py, 2.2f, kAmber);
        c.Text(label, k.lx + (k.side > 0 ? 0 : 0), k.ly, k.text, k.side > 0 ? 1 : -1);
        if (*k.detail) c.Text(note, k.lx, k.ly + 12, k.detail, k.side > 0 ? 1 : -1);
    }
    return c;
}

// Three stacked layers give the key its depth: a shadow two pixels lower, the body, and a lighter
// face that stops short of the bottom edge. The shadow makes the key 26 pixels high in all.
void Key(Canvas& c, float x, float y, float w, const std::string& cap) {
    c.RoundRect(x, y + 2, w, 24, 4, Hex(0x0a0d13));
    c.RoundRect(x, y, w, 24, 4, Hex(0x3a4663));
    c.RoundRect(x + 2, y + 1, w - 4, 19, 3, Hex(0x4b5979));
    c.Text(Bold(11, kBright), x + w / 2, y + 15, cap, 0);
}

Canvas DrawKeyChart() {
    Canvas c = Framed(600, 178);
    TextStyle what = Sans(11, Hex(0xdfe6f3)), head = Bold(9, kAmber, 2);
    c.Text(head, 16, 20, "KEYS");
    float y = 30;
    Key(c, 16, y, 30, "F1");
    Key(c, 50, y, 30, "F2");
    Key(c, 84, y, 30, "F5");
    c.Text(what, 124, y + 16, "first tune, second tune, silence");
    y += 34;
    Key(c, 16, y, 30, "\u2190");
    Key(c, 50, y, 30, "\u2191");
    c.Text(what, 90, y + 16, "previous page");
    Key(c, 190, y, 30, "\u2192");
    Key(c, 224, y, 30, "\u2193");
    c.Text(what, 264, y + 16, "next page");
    y += 34;
    Key(c, 16, y, 98, "Backspace");
    c.Text(what, 124, y + 16, "back to the page left last");
    y += 34;
    Key(c, 16, y, 40, "Esc");
    Key(c, 60, y, 40, "Esc");
    c.Text(what, 110, y + 16, "twice, within a third of a second: leave");

    // the mouse
    const float mx = 430, my = 34;
    c.Text(head, 400, 20, "MOUSE");
    c.RoundRect(mx, my, 64, 100, 30, Hex(0x3a4663));
    c.RoundRect(mx + 2, my + 2, 60, 96, 28, Hex(0x4b5979));
    // The left mouse button. Below y = 64 the box is filled across; above it only points within 29
    // of (462, 66) count, which rounds the outer corner to follow the body.
    c.Shape(mx + 2, my + 2, mx + 31, my + 42, [=](float x, float y) {
        float dx = x - (mx + 32), dy = y - (my + 32);
        return x < mx + 31 && y < my + 42 && (y > my + 30 || dx * dx + dy * dy < 29 * 29);
    }, kAmber, 0.85f);
    c.Line(mx + 32, my + 4, mx + 32, my + 42, 1.5f, Hex(0x222a3c));
    c.Line(mx + 4, my + 42, mx + 60, my + 42, 1.5f, Hex(0x222a3c));
    c.Text(what, mx - 10, my + 20, "left: follow a link,", 1);
    c.Text(what, mx - 10, my + 34, "or turn the page", 1);
    c.Text(what, mx + 74, my + 20, "right:");
    c.Text(what, mx + 74, my + 34, "back");
    c.Line(mx + 16, my + 22, mx - 6, my + 22, 1, kAmber);
    c.Line(mx + 48, my + 22, mx + 70, my + 22, 1, kLampRim);
    // the three pointers
    const std::vector<std::pair<float, float>> arrow = {{0, 0}, {0, 16.5f}, {4, 12.8f}, {7, 19.5f}, {9.8f, 18.3f}, {6.9f, 11.7f}, {12, 11.7f}};
    c.Paste(Pointer(arrow, kAmber, 0), 400, 146);
    c.Text(Sans(10, kLabel), 420, 160, "a link");
    c.Paste(Pointer(arrow, Hex(0xf2f4f8), -1), 470, 146);
    c.Text(Sans(10, kLabel), 498, 160, "back");
    c.Paste(Pointer(arrow, Hex(0xf2f4f8), 1), 538, 146);
    c.Text(Sans(10, kLabel), 566, 160, "on");
    return c;
}

Canvas DrawArchive() {
    Canvas c = Framed(600, 200);
    TextStyle head = Bold(9, kAmber, 2), small = Sans(9, kLabel), label = Sans(11, Hex(0xdfe6f3));
    c.Text(head, 16, 20, "JQ_RUVO.DAT, FROM ITS FIRST BYTE TO ITS LAST");
    const float y = 32, h = 30;
    Box(c, 16, y, 52, h, Hex(0x5b3f1c), kAmber, "count", kCream, 10);
    float x = 72;
    // x is advanced by the loop header and used again afterwards: four steps of 62 take it from 72
    // to 320, where the data blocks begin. The caption at 324 depends on this.
    for (int i = 0; i < 4; ++i, x += 62) Box(c, x, y, 58, h, Hex(0x203457), kLampRim, i < 3 ? "entry" : "\u2026", kCream, 10);
    for (int i = 0; i < 4; ++i) {
        // Gives widths of 40, 76, 58 and 40, to show that the data blocks differ in length.
        float w = 40.0f + 18 * ((i * 5) % 3);
        Box(c, x, y, w, h, Hex(0x1f4036), Hex(0x6fd3b0), i < 3 ? "data" : "\u2026", kCream, 10);
        x += w + 4;
    }
    c.Text(small, 16, y + h + 14, "4 bytes");
    c.Text(small, 72, y + h + 14, "24 bytes per entry");
    c.Text(small, 324, y + h + 14, "the entries' bytes, back to back, in the same order");
    // one entry, opened up
    const float ey = 118;
    // These two lines fan out from the lower corners of the first entry, which spans 72 to 130, to
    // the enlarged entry below.
    c.Line(72, y + h + 2, 16, ey - 2, 1, kLampRim, 0.7f);
    c.Line(130, y + h + 2, 372, ey - 2, 1, kLampRim, 0.7f);
    const char* fields[] = {"name (12 bytes, e.g. n_panel.btm)", "flags", "size", "packed"};
    const float widths[] = {208, 48, 48, 52};
    x = 16;
    for (int i = 0; i < 4; ++i) {
        Box(c, x, ey, widths[i], h, Hex(0x203457), kLampRim, fields[i], kCream, 10);
        x += widths[i] + 2;
    }
    c.Text(label, 16, ey + h + 20, "flags bit 0: the data is LZO1X-compressed; size is the length after unpacking,");
    c.Text(label, 16, ey + h + 36, "packed the length stored. jqtool pack compresses an entry only when that is smaller.");
    return c;
}

Canvas DrawFlow() {
    Canvas c = Framed(600, 232);
    TextStyle head = Bold(9, kAmber, 2);
    c.Text(head, 16, 20, "SOURCE");
    c.Text(head, 196, 20, "JQTOOL");
    c.Text(head, 336, 20, "RESOURCE");
    struct Row {
        const char* source;
        const char* tool;
        const char* result;
    };
    const Row rows[] = {
        {"PNG pictures", "png2btm", "name.btm"},
        {"a TrueType font", "font", "fontN.jqf .jqs"},
        {"text sources", "doc", "name.jqa"},
        {"XM modules", "", "music1.xm \u2026"},
        {"closing text", "", "oskel.txt"},
    };
    const Color src = Hex(0x203457), tool = Hex(0x5b3f1c), res = Hex(0x1f4036);
    for (int i = 0; i < 5; ++i) {
        float y = 30 + i * 38;
        Box(c, 16, y, 150, 28, src, kLampRim, rows[i].source, kCream);
        // A row with no tool gets one long arrow from source to result instead of a box with two
        // short ones.
        if (*rows[i].tool) {
            Box(c, 196, y, 110, 28, tool, kAmber, rows[i].tool, kCream, 11, true);
            c.Arrow(166, y + 14, 194, y + 14, 1.5f, kLabel);
            c.Arrow(306, y + 14, 334, y + 14, 1.5f, kLabel);
        } else {
            c.Arrow(166, y + 14, 334, y + 14, 1.5f, kLabel);
        }
        Box(c, 336, y, 120, 28, res, Hex(0x6fd3b0), rows[i].result, kCream);
        c.Line(456, y + 14, 474, y + 14, 1.5f, kLabel);
    }
    // Joins the middles of the first and last rows: 30 + 14 = 44 and 30 + 4 * 38 + 14 = 196. The
    // arrow leaves halfway, at 120. These numbers have to change if rows are added.
    c.Line(474, 44, 474, 196, 1.5f, kLabel);
    c.Arrow(474, 120, 496, 120, 1.5f, kLabel);
    Box(c, 498, 96, 88, 48, Hex(0x5b3f1c), kAmber, "", kCream);
    c.Text(Bold(11, kCream), 542, 116, "pack", 0);
    c.Text(Sans(10, kCream), 542, 132, "jq_ruvo.dat", 0);
    c.Text(Sans(10, kLabel), 542, 166, "then: check", 0);
    c.Text(Sans(10, kLabel), 542, 180, "and render", 0);
    return c;
}

Canvas DrawMachine() {
    Canvas c = Framed(600, 214);
    TextStyle head = Bold(9, kAmber, 2);
    Box(c, 16, 14, 568, 40, Hex(0x5b3f1c), kAmber, "", kCream);
    c.Text(Bold(12, kCream), 300, 31, "jqreader: the DOS program, as it was", 0);
    c.Text(Sans(10, Hex(0xe8d8b8)), 300, 46, "shell \u00B7 sprites and fades \u00B7 archive \u00B7 documents \u00B7 music control", 0);
    c.Text(head, 16, 74, "THE MACHINE ANSWERS");
    const char* services[] = {"DPMI", "VESA BIOS", "port 3DAh", "mouse 33h", "keyboard", "clock", "files", "console"};
    for (int i = 0; i < 8; ++i) {
        // Eight boxes of 66 at steps of 71.5 end at 582.5, just inside the right edge of the wide
        // box above, which is at 584.
        float x = 16 + i * 71.5f;
        Box(c, x, 82, 66, 30, Hex(0x203457), kLampRim, services[i], kCream, 10);
        c.Line(x + 33, 56, x + 33, 80, 1, kLabel, 0.6f);
    }
    Box(c, 16, 124, 278, 30, Hex(0x1f4036), Hex(0x6fd3b0), "the sound kit, on libopenmpt", kCream, 10);
    Box(c, 306, 124, 278, 30, Hex(0x1f4036), Hex(0x6fd3b0), "text screen 80 \u00D7 25, mode 0x111 640 \u00D7 480", kCream, 10);
    c.Text(head, 16, 174, "THE HOST");
    Box(c, 16, 180, 568, 26, Hex(0x262b36), kLabel, "a window (SDL2), full screen, or headless with a script and screenshots", kCream, 10);
    return c;
}

// The cover as it stands at the end of the intro, small, for the contents page.
Canvas DrawThumbnail() {
    Canvas cover = DrawCover();
    // The logo and badge are pasted at full size, before scaling, at the same places the intro
    // uses.
    cover.Paste(DrawCoverLogo(), INTRO_COVER_JQ_PLACE.x, INTRO_COVER_JQ_PLACE.y);
    cover.Paste(DrawCoverBadge(), INTRO_COVER_6_PLACE.x, INTRO_COVER_6_PLACE.y);
    // The scaled cover of 152 by 114 plus one pixel on each side, where the fill colour remains
    // visible as a border.
    Canvas c(154, 116);
    c.Fill(kAccent);
    c.Paste(cover.Scaled(152, 114), 1, 1);
    return c;
}

bool ArticlePictures() {
    // These names carry no extension, so Save uses them unchanged.
    bool ok = Save(DrawScreenMap(), "a_screen");
    ok = Save(DrawThumbnail(), "a_thumb") && ok;
    ok = Save(DrawKeyChart(), "a_keys") && ok;
    ok = Save(DrawArchive(), "a_arch") && ok;
    ok = Save(DrawFlow(), "a_flow") && ok;
    ok = Save(DrawMachine(), "a_mach") && ok;
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_pictures OUTDIR FONTDIR\n");
        return 1;
    }
    // The globals must be in place before the first picture function runs, since each group either
    // saves files or sets text through them.
    gOut = argv[1];
    std::string fonts = std::string(argv[2]) + "/";
    gSans = std::make_unique<Face>(fonts + "DejaVuSans.ttf");
    gSansBold = std::make_unique<Face>(fonts + "DejaVuSans-Bold.ttf");
    gSerifBold = std::make_unique<Face>(fonts + "DejaVuSerif-Bold.ttf");
    gSerifItalic = std::make_unique<Face>(fonts + "DejaVuSerif-Italic.ttf");
    gMono = std::make_unique<Face>(fonts + "DejaVuSansMono.ttf");
    bool ok = PanelPictures();
    // Each group is called before the earlier result is looked at, so one failure does not stop
    // the remaining pictures. The exit code is still 1 if anything could not be written.
    ok = PointerPictures() && ok;
    ok = IntroPictures() && ok;
    ok = ArticlePictures() && ok;
    return ok ? 0 : 1;
}
