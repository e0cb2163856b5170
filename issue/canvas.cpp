// SPDX-License-Identifier: GPL-2.0-or-later
#include "issue/canvas.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// FreeType is started on first use and then shared by the faces. A failure ends the program, so
// callers need no check.
FT_Library Library() {
    static FT_Library library = nullptr;
    if (!library && FT_Init_FreeType(&library)) {
        std::fprintf(stderr, "make_pictures: FreeType does not start\n");
        std::exit(1);
    }
    return library;
}

// Turns UTF-8 into code points. The lead byte tells how many bytes follow, and each of those adds
// six bits: 0xC3 0xA9 gives 3 << 6 | 0x29, which is 0xE9.
std::vector<uint32_t> Decode(const std::string& s) {
    std::vector<uint32_t> out;
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        int extra = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
        uint32_t cp = extra == 0 ? c : extra == 1 ? (c & 0x1F) : extra == 2 ? (c & 0x0F) : (c & 0x07);
        // The size test stops a sequence that the end of the string cuts off.
        for (int k = 1; k <= extra && i + k < s.size(); ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        out.push_back(cp);
        i += 1 + extra;
    }
    return out;
}

}  // namespace

Color Hex(uint32_t rgb) {
    // Each 8-bit channel becomes 0 to 1: 0xFF8000 gives 1.0, about 0.502 and 0.
    return {((rgb >> 16) & 0xFF) / 255.0f, ((rgb >> 8) & 0xFF) / 255.0f, (rgb & 0xFF) / 255.0f};
}

// t = 0 gives a and t = 1 gives b; t is not clamped.
Color Mix(Color a, Color b, float t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }

Face::Face(const std::string& path) {
    if (FT_New_Face(Library(), path.c_str(), 0, &face)) {
        std::fprintf(stderr, "make_pictures: cannot read the font %s\n", path.c_str());
        std::exit(1);
    }
}

// Library never shuts FreeType down, so it is still there when a static Face is destroyed.
Face::~Face() { FT_Done_Face(face); }

// A box blur along the rows into tmp, then along the columns back into the mask. Repeating the
// passes brings the box close to a Gaussian curve.
void Mask::Blur(int radius, int passes) {
    if (radius <= 0) return;
    std::vector<float> tmp(value.size());
    for (int p = 0; p < passes; ++p) {
        for (int y = 0; y < height; ++y) {
            float sum = 0;
            int count = 0;
            // A running sum covers the 2 * radius + 1 values around x: one enters on the right and
            // one leaves on the left, so the cost does not grow with the radius. Starting at
            // -radius fills the window before the first value is written.
            for (int x = -radius; x < width + radius; ++x) {
                if (x + radius < width) {
                    sum += At(x + radius, y);
                    ++count;
                }
                if (x - radius - 1 >= 0) {
                    sum -= At(x - radius - 1, y);
                    --count;
                }
                // The divisor stays the full window width, so places outside the mask count as
                // zero and the edges fade. With radius 1, a lone 1.0 becomes 1/3 on itself and on
                // each neighbour.
                if (x >= 0 && x < width) tmp[static_cast<size_t>(y) * width + x] = sum / (2 * radius + 1);
                (void)count;
            }
        }
        for (int x = 0; x < width; ++x) {
            float sum = 0;
            for (int y = -radius; y < height + radius; ++y) {
                if (y + radius < height) sum += tmp[static_cast<size_t>(y + radius) * width + x];
                if (y - radius - 1 >= 0) sum -= tmp[static_cast<size_t>(y - radius - 1) * width + x];
                if (y >= 0 && y < height) At(x, y) = sum / (2 * radius + 1);
            }
        }
    }
}

// Four floats per pixel: red, green, blue and alpha. Zeros make the new canvas fully transparent.
Canvas::Canvas(int w, int h) : width(w), height(h), px(static_cast<size_t>(w) * h * 4, 0.0f) {}

void Canvas::Blend(int x, int y, Color c, float coverage) {
    // Pixels outside the canvas are dropped here, so shapes, text and pasted pictures may hang
    // over the edge.
    if (x < 0 || y < 0 || x >= width || y >= height || coverage <= 0) return;
    coverage = std::min(coverage, 1.0f);
    float* p = &px[(static_cast<size_t>(y) * width + x) * 4];
    float a = p[3];
    // Colours are stored without being multiplied by alpha, hence the division by outA below.
    // Coverage 0.5 over alpha 0.5 gives 0.75, and the new colour weighs 0.5 / 0.75, two thirds.
    float outA = coverage + a * (1 - coverage);
    if (outA <= 0) return;
    // colour blended over what is there, weighted by the alphas
    p[0] = (c.r * coverage + p[0] * a * (1 - coverage)) / outA;
    p[1] = (c.g * coverage + p[1] * a * (1 - coverage)) / outA;
    p[2] = (c.b * coverage + p[2] * a * (1 - coverage)) / outA;
    p[3] = outA;
}

// Replaces the pixel, alpha included, where Blend would mix with what is there.
void Canvas::Set(int x, int y, Color c, float alpha) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    float* p = &px[(static_cast<size_t>(y) * width + x) * 4];
    p[0] = c.r;
    p[1] = c.g;
    p[2] = c.b;
    p[3] = alpha;
}

// x and y must lie inside the canvas.
Color Canvas::Get(int x, int y) const {
    const float* p = &px[(static_cast<size_t>(y) * width + x) * 4];
    return {p[0], p[1], p[2]};
}

void Canvas::Fill(Color c) { Rect(0, 0, width, height, c); }

void Canvas::Rect(int x, int y, int w, int h, Color c, float alpha) {
    for (int j = y; j < y + h; ++j)
        for (int i = x; i < x + w; ++i) Blend(i, j, c, alpha);
}

void Canvas::VGradient(int x, int y, int w, int h, Color top, Color bottom) {
    for (int j = 0; j < h; ++j) {
        // Dividing by h - 1 makes the last row exactly `bottom`: with h = 5, row 2 gets t = 0.5. A
        // single row takes `top`.
        Color c = Mix(top, bottom, h > 1 ? static_cast<float>(j) / (h - 1) : 0.0f);
        for (int i = 0; i < w; ++i) Blend(x + i, y + j, c, 1.0f);
    }
}

// Fills the points for which `inside` is true, with smoothed edges. The box x0..x1, y0..y1 must
// enclose the shape, as nothing beyond its pixels is tested; it is clipped to the canvas first.
void Canvas::Shape(float x0, float y0, float x1, float y1, const std::function<bool(float, float)>& inside, Color c,
                   float alpha) {
    int ix0 = std::max(0, static_cast<int>(std::floor(x0))), iy0 = std::max(0, static_cast<int>(std::floor(y0)));
    int ix1 = std::min(width - 1, static_cast<int>(std::ceil(x1))), iy1 = std::min(height - 1, static_cast<int>(std::ceil(y1)));
    for (int y = iy0; y <= iy1; ++y)
        for (int x = ix0; x <= ix1; ++x) {
            // Each pixel is tested at 16 points, at 0.125, 0.375, 0.625 and 0.875 in both
            // directions. The share that lies inside scales the alpha, so 8 hits give half of it.
            int n = 0;
            for (int sy = 0; sy < 4; ++sy)
                for (int sx = 0; sx < 4; ++sx)
                    if (inside(x + (sx + 0.5f) / 4, y + (sy + 0.5f) / 4)) ++n;
            if (n) Blend(x, y, c, alpha * n / 16.0f);
        }
}

namespace {
bool InRoundRect(float px, float py, float x, float y, float w, float h, float r) {
    if (px < x || py < y || px > x + w || py > y + h) return false;
    // Finds the nearest point of the rectangle inset by r; the pixel is inside when that point is
    // within r. Beside a straight edge this is a plain distance, at a corner a quarter circle. r
    // must be at most half of w and of h, because std::clamp needs its bounds in order.
    float cx = std::clamp(px, x + r, x + w - r), cy = std::clamp(py, y + r, y + h - r);
    float dx = px - cx, dy = py - cy;
    return dx * dx + dy * dy <= r * r;
}
}  // namespace

void Canvas::RoundRect(float x, float y, float w, float h, float r, Color c, float alpha) {
    Shape(x, y, x + w, y + h, [=](float px, float py) { return InRoundRect(px, py, x, y, w, h, r); }, c, alpha);
}

void Canvas::RoundFrame(float x, float y, float w, float h, float r, float t, Color c, float alpha) {
    Shape(
        x, y, x + w, y + h,
        [=](float px, float py) {
            // The frame is the outer shape without an inner one inset by t. Shrinking the radius
            // by t as well keeps the corners as thick as the sides: r = 8 and t = 2 give an inner
            // radius of 6.
            return InRoundRect(px, py, x, y, w, h, r) &&
                   !InRoundRect(px, py, x + t, y + t, w - 2 * t, h - 2 * t, std::max(0.0f, r - t));
        },
        c, alpha);
}

void Canvas::Circle(float cx, float cy, float r, Color c, float alpha) {
    Shape(cx - r, cy - r, cx + r, cy + r, [=](float x, float y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; },
          c, alpha);
}

// The band lies inward from r, between r - t and r, so t should not exceed r. Comparing squares
// saves the square root.
void Canvas::Ring(float cx, float cy, float r, float t, Color c, float alpha) {
    Shape(
        cx - r, cy - r, cx + r, cy + r,
        [=](float x, float y) {
            float d = (x - cx) * (x - cx) + (y - cy) * (y - cy);
            return d <= r * r && d >= (r - t) * (r - t);
        },
        c, alpha);
}

void Canvas::Line(float x0, float y0, float x1, float y1, float w, Color c, float alpha) {
    float half = w / 2;
    float dx = x1 - x0, dy = y1 - y0, len2 = dx * dx + dy * dy;
    Shape(
        std::min(x0, x1) - half, std::min(y0, y1) - half, std::max(x0, x1) + half, std::max(y0, y1) + half,
        [=](float x, float y) {
            // t is the place of the nearest point along the segment, 0 at the start and 1 at the
            // end. Clamping it gives the line round ends, and a segment of no length becomes a dot
            // of diameter w.
            float t = len2 > 0 ? std::clamp(((x - x0) * dx + (y - y0) * dy) / len2, 0.0f, 1.0f) : 0.0f;
            float ex = x0 + t * dx - x, ey = y0 + t * dy - y;
            return ex * ex + ey * ey <= half * half;
        },
        c, alpha);
}

void Canvas::Polygon(const std::vector<std::pair<float, float>>& pts, Color c, float alpha) {
    // The inverted start values shrink to the points' bounds. With no points the box stays
    // inverted, and Shape visits no pixel.
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (auto& p : pts) {
        x0 = std::min(x0, p.first);
        y0 = std::min(y0, p.second);
        x1 = std::max(x1, p.first);
        y1 = std::max(y1, p.second);
    }
    Shape(
        x0, y0, x1, y1,
        [&](float x, float y) {
            bool in = false;
            // j trails i by one and starts at the last point, so the outline closes by itself.
            for (size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
                auto [xi, yi] = pts[i];
                auto [xj, yj] = pts[j];
                // Counts the edges crossed by a ray to the right; an odd count means inside. The
                // first test holds just when the ends lie on different sides of y, so yj - yi
                // cannot be zero in the division.
                if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) in = !in;
            }
            return in;
        },
        c, alpha);
}

void Canvas::Arrow(float x0, float y0, float x1, float y1, float w, Color c) {
    float dx = x1 - x0, dy = y1 - y0, len = std::sqrt(dx * dx + dy * dy);
    // Without a length there is no direction to point in, and dx / len would divide by zero.
    if (len <= 0) return;
    float ux = dx / len, uy = dy / len, head = 4 + w * 2.5f;
    // The shaft stops at the base of the head, so a thick line does not show beside the tip. With
    // w = 2 the head is 9 long and its base reaches 4.95 to each side.
    float bx = x1 - ux * head, by = y1 - uy * head;
    Line(x0, y0, bx, by, w, c);
    Polygon({{x1, y1}, {bx - uy * head * 0.55f, by + ux * head * 0.55f}, {bx + uy * head * 0.55f, by - ux * head * 0.55f}}, c);
}

void Canvas::Paint(const Mask& mask, int x, int y, Color c, float alpha) {
    for (int j = 0; j < mask.height; ++j)
        for (int i = 0; i < mask.width; ++i) {
            float v = mask.value[static_cast<size_t>(j) * mask.width + i];
            if (v > 0) Blend(x + i, y + j, c, v * alpha);
        }
}

// Sums the advances, which FreeType gives in 1/64 pixel. Spacing goes between characters and not
// after the last: three characters get two spacings. A character that fails to load adds nothing.
float Canvas::TextWidth(const TextStyle& style, const std::string& utf8) {
    FT_Face f = style.face->face;
    FT_Set_Pixel_Sizes(f, 0, static_cast<FT_UInt>(style.size));
    float w = 0;
    std::vector<uint32_t> cps = Decode(utf8);
    for (size_t i = 0; i < cps.size(); ++i) {
        if (FT_Load_Char(f, cps[i], FT_LOAD_DEFAULT)) continue;
        w += f->glyph->advance.x / 64.0f + (i + 1 < cps.size() ? style.spacing : 0);
    }
    return w;
}

// Renders the text as coverage, with `pad` free pixels on each side for a glow. *baseline receives
// the mask row on which the letters stand, which Text needs to place the mask.
Mask Canvas::TextMask(const TextStyle& style, const std::string& utf8, int pad, int* baseline) {
    FT_Face f = style.face->face;
    FT_Set_Pixel_Sizes(f, 0, static_cast<FT_UInt>(style.size));
    int ascent = static_cast<int>(std::ceil(f->size->metrics.ascender / 64.0));
    // FreeType's descender is negative below the baseline, hence the minus sign.
    int descent = static_cast<int>(std::ceil(-f->size->metrics.descender / 64.0));
    int w = static_cast<int>(std::ceil(TextWidth(style, utf8))) + 2 * pad + 4;
    Mask m(w, ascent + descent + 2 * pad);
    *baseline = pad + ascent;
    float pen = static_cast<float>(pad);
    for (uint32_t cp : Decode(utf8)) {
        if (FT_Load_Char(f, cp, FT_LOAD_RENDER)) continue;
        FT_GlyphSlot g = f->glyph;
        // Each glyph is drawn at a whole pixel, but the pen keeps its fraction, so rounding errors
        // do not add up along the line.
        int ox = static_cast<int>(std::lround(pen)) + g->bitmap_left, oy = *baseline - g->bitmap_top;
        for (unsigned r = 0; r < g->bitmap.rows; ++r)
            for (unsigned c = 0; c < g->bitmap.width; ++c) {
                int x = ox + static_cast<int>(c), y = oy + static_cast<int>(r);
                if (x < 0 || y < 0 || x >= m.width || y >= m.height) continue;
                // Bitmap rows lie `pitch` bytes apart, which can be more than the glyph's width.
                float v = g->bitmap.buffer[r * g->bitmap.pitch + c] / 255.0f;
                // Where neighbouring glyphs overlap, their coverage adds up to at most 1.
                m.At(x, y) = std::min(1.0f, m.At(x, y) + v);
            }
        pen += g->advance.x / 64.0f + style.spacing;
    }
    return m;
}

// y is the baseline. A negative align starts the text at x, 0 centres it there and a positive one
// ends it there. The returned width leaves out the glow.
float Canvas::Text(const TextStyle& style, float x, float y, const std::string& utf8, int align, float glowRadius,
                   Color glow, float glowAlpha) {
    int pad = static_cast<int>(glowRadius * 3) + 1, baseline = 0;
    Mask m = TextMask(style, utf8, pad, &baseline);
    float w = TextWidth(style, utf8);
    float left = align < 0 ? x : align == 0 ? x - w / 2 : x - w;
    // Taking off the pad and the baseline puts the pen's start at the wanted point: with left =
    // 100 and a pad of 13 the mask begins at column 87.
    int ox = static_cast<int>(std::lround(left)) - pad, oy = static_cast<int>(std::lround(y)) - baseline;
    if (glowRadius > 0) {
        // The blur works on a copy, painted first, so the sharp text lies on top of its glow.
        Mask g = m;
        g.Blur(static_cast<int>(glowRadius));
        Paint(g, ox, oy, glow, glowAlpha);
    }
    Paint(m, ox, oy, style.color);
    return w;
}

// Parts of the rectangle outside this canvas stay transparent.
Canvas Canvas::Crop(int x, int y, int w, int h) const {
    Canvas out(w, h);
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i)
            if (x + i >= 0 && y + j >= 0 && x + i < width && y + j < height)
                for (int k = 0; k < 4; ++k)
                    out.px[(static_cast<size_t>(j) * w + i) * 4 + k] = px[(static_cast<size_t>(y + j) * width + x + i) * 4 + k];
    return out;
}

// Blends by the alpha of `o`, so its transparent pixels leave this canvas as it is.
void Canvas::Paste(const Canvas& o, int x, int y) {
    for (int j = 0; j < o.height; ++j)
        for (int i = 0; i < o.width; ++i) Blend(x + i, y + j, o.Get(i, j), o.Alpha(i, j));
}

Canvas Canvas::Scaled(int w, int h) const {
    Canvas out(w, h);
    float sx = static_cast<float>(width) / w, sy = static_cast<float>(height) / h;
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            // Each target pixel averages the block of source pixels it covers: from 300 wide to
            // 100, three columns. When enlarging, the block would be empty, so it takes at least
            // one pixel.
            int x0 = static_cast<int>(i * sx), x1 = std::max(x0 + 1, static_cast<int>((i + 1) * sx));
            int y0 = static_cast<int>(j * sy), y1 = std::max(y0 + 1, static_cast<int>((j + 1) * sy));
            float acc[4] = {0, 0, 0, 0};
            int n = 0;
            for (int y = y0; y < y1 && y < height; ++y)
                for (int x = x0; x < x1 && x < width; ++x, ++n)
                    for (int k = 0; k < 4; ++k) acc[k] += px[(static_cast<size_t>(y) * width + x) * 4 + k];
            for (int k = 0; k < 4; ++k) out.px[(static_cast<size_t>(j) * w + i) * 4 + k] = n ? acc[k] / n : 0;
        }
    return out;
}

// Writes 8-bit RGBA. With `dither` the colours are cut to 5, 6 and 5 bits, and a 4 by 4 pattern
// hides the steps. ox and oy shift the pattern, so a picture cut from a larger one can keep in
// step with it.
bool Canvas::WritePng(const std::string& path, bool dither, int ox, int oy) const {
    static const int bayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back to here, and this branch then releases its
    // structures and the file.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGBA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<uint8_t> row(static_cast<size_t>(width) * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const float* p = &px[(static_cast<size_t>(y) * width + x) * 4];
            // The written alpha is 0 or 255, so a partly covered pixel becomes opaque with its own
            // colour. FlattenOver mixes in the background beforehand where that matters.
            bool opaque = p[3] > 0.004f;
            // Runs from -0.469 to 0.469 of a level, so it can tip a value to a neighbouring level
            // but leaves an exact level alone.
            float offset = dither ? (bayer[(y + oy) & 3][(x + ox) & 3] + 0.5f) / 16.0f - 0.5f : 0.0f;
            for (int k = 0; k < 3; ++k) {
                float v = std::clamp(p[k], 0.0f, 1.0f);
                if (!opaque) {
                    row[x * 4 + k] = 0;
                } else if (!dither) {
                    row[x * 4 + k] = static_cast<uint8_t>(std::lround(v * 255));
                } else {
                    // Green has six bits, the others five. A green of 0.5 is level 31.5: half of
                    // the pattern's places round it to 31 and the other half to 32.
                    int levels = k == 1 ? 63 : 31;
                    int level = std::clamp(static_cast<int>(std::lround(v * levels + offset)), 0, levels);
                    // Repeating the top bits at the bottom stretches the level over the full
                    // range: 31 becomes 248 | 7 = 255, and 0 stays 0.
                    row[x * 4 + k] = static_cast<uint8_t>(k == 1 ? (level << 2 | level >> 4) : (level << 3 | level >> 2));
                }
            }
            row[x * 4 + 3] = opaque ? 255 : 0;
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Buffered data may reach the disk as late as this, so a failed close counts as a failed
    // write.
    return std::fclose(f) == 0;
}

// Lays the overlay on the part of the background that starts at x, y and keeps the mixed colours.
// The background must reach under each overlay pixel that is not skipped, because Get does not
// check its position.
Canvas FlattenOver(const Canvas& overlay, const Canvas& background, int x, int y) {
    Canvas out(overlay.width, overlay.height);
    for (int j = 0; j < overlay.height; ++j)
        for (int i = 0; i < overlay.width; ++i) {
            float a = overlay.Alpha(i, j);
            // Nearly clear pixels stay fully transparent in the result instead of becoming a copy
            // of the background.
            if (a < 0.03f) continue;
            Color under = background.Get(x + i, y + j);
            out.Set(i, j, Mix(under, overlay.Get(i, j), std::min(1.0f, a)));
        }
    return out;
}
