// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/export/screen_picture.h"

#include <algorithm>
#include <unordered_map>

#include "app/screen.h"
#include "format/picture.h"
#include "tools/pictures/rgb565.h"

// Composes pictures on one row-major array of 16-bit pixels, then derives 8-bit RGB, a page colour
// and a reduced square from it. The value 0 means "nothing drawn" throughout: a blank screen is
// all 0, keyed drawing skips it, and the readers of a screen replace or ignore it. Pictures
// overwrite each other in call order, so what lies beneath has to be drawn first.
Screen BlankScreen() { return Screen(size_t(SCREEN_WIDTH) * SCREEN_HEIGHT, 0); }

bool DrawPicture(Screen* screen, ByteView picture, int x, int y, bool keyed) {
    PictureHeader header;
    if (!ReadPictureHeader(picture, &header) || !PictureWhole(picture, header)) return false;
    const int w = header.width, h = header.height;
    // Starting at -y skips the rows above the screen, so no index goes negative: with y = -10, row
    // 10 is the first drawn and lands on screen row 0.
    for (int row = std::max(0, -y); row < h && y + row < SCREEN_HEIGHT; row++)
        for (int column = std::max(0, -x); column < w && x + column < SCREEN_WIDTH; column++) {
            uint16_t v = 0;
            picture.U16(PicturePixelAt(size_t(w), size_t(column), size_t(row)), &v);
            // Unkeyed, a 0 pixel is stored too and turns what was beneath back into "nothing".
            if (v || !keyed) (*screen)[size_t(y + row) * SCREEN_WIDTH + size_t(x + column)] = v;
        }
    return true;
}

bool DrawPictureCentred(Screen* screen, ByteView picture) {
    PictureHeader header;
    if (!ReadPictureHeader(picture, &header)) return false;
    // A picture larger than the screen gets a negative corner, which the drawing cuts: 700 wide
    // gives -30.
    return DrawPicture(screen, picture, (SCREEN_WIDTH - header.width) >> 1, (SCREEN_HEIGHT - header.height) >> 1, false);
}

std::vector<uint8_t> ScreenRgb(const Screen& screen, Rgb nothing) {
    std::vector<uint8_t> rgb(screen.size() * 3);
    for (size_t k = 0; k < screen.size(); k++) {
        if (screen[k] == 0) {
            rgb[3 * k] = nothing.r, rgb[3 * k + 1] = nothing.g, rgb[3 * k + 2] = nothing.b;
        } else {
            WidenRgb565(screen[k], &rgb[3 * k]);
        }
    }
    return rgb;
}

Rgb PageColour(const Screen& screen, Rgb nothing) {
    std::unordered_map<uint16_t, int> count;
    for (int y = PAGE_SCREEN_TOP; y < PAGE_SCREEN_TOP + PAGE_HEIGHT; y++)
        for (int x = 0; x < PAGE_WIDTH; x++)
            if (uint16_t v = screen[size_t(y) * SCREEN_WIDTH + size_t(x)]) count[v]++;
    uint16_t best = 0;
    int most = 0;
    // The map's order is unspecified, so ties go to the smaller value to keep the result stable.
    for (const auto& [v, n] : count)
        if (n > most || (n == most && v < best)) best = v, most = n;
    return most ? RgbOf565(best) : nothing;
}

std::vector<uint8_t> ReduceSquare(const std::vector<uint8_t>& rgb, int width, int height, int x, int y, int side,
                                  int size) {
    std::vector<uint8_t> out(size_t(size) * size * 3, 0);
    for (int oy = 0; oy < size; oy++)
        for (int ox = 0; ox < size; ox++) {
            // The source pixels whose centres fall in this one's cell.
            int x0 = x + ox * side / size, x1 = x + (ox + 1) * side / size;
            // Neighbouring cells share their bounds, so none overlap when shrinking: side 100 to
            // size 32 gives 0 to 3, then 3 to 6. When enlarging, a cell may be empty, and the
            // loops then take one pixel.
            int y0 = y + oy * side / size, y1 = y + (oy + 1) * side / size;
            uint32_t sum[3] = {0, 0, 0}, n = 0;
            for (int sy = y0; sy < std::max(y1, y0 + 1); sy++)
                for (int sx = x0; sx < std::max(x1, x0 + 1); sx++) {
                    // Counted before the bounds test, so pixels outside weigh in as black.
                    n++;
                    if (sx < 0 || sy < 0 || sx >= width || sy >= height) continue;
                    for (int c = 0; c < 3; c++) sum[c] += rgb[(size_t(sy) * width + sx) * 3 + c];
                }
            // Adding n / 2 rounds to nearest: a sum of 5 over 2 pixels gives 3.
            for (int c = 0; c < 3; c++) out[(size_t(oy) * size + ox) * 3 + c] = uint8_t((sum[c] + n / 2) / n);
        }
    return out;
}
