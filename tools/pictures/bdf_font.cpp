// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/pictures/bdf_font.h"

#include <cstdlib>
#include <cstring>
#include <sstream>

#include "tools/pictures/font_builder.h"

namespace {

// Offsets, advances, ascent and descent: far beyond any glyph of a 13-row cell, and small enough
// that the sums the font builder makes of them never overflow.
constexpr int MAX_METRIC = 32767;

// Checked wherever a number of the file may enter a sum, so that sums such as offset plus width
// stay far inside an int.
bool Metric(int v) {
    return v >= -MAX_METRIC && v <= MAX_METRIC;
}

// Takes off one pair of quotes; a single '"' is left as it is.
std::string Unquote(std::string s) {
    if (s.size() >= 2 && s.front() == '"' && s.back() == '"') s = s.substr(1, s.size() - 2);
    return s;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Fails when numbers are missing, too large for an int or outside Metric. Further numbers on the
// line are ignored: with a count of 1, "DWIDTH 8 0" gives 8.
bool ReadInts(std::istringstream& in, int* values, int count) {
    for (int i = 0; i < count; ++i)
        if (!(in >> values[i]) || !Metric(values[i])) return false;
    return true;
}

// One pass over the file's lines: the font's properties, then each STARTCHAR..ENDCHAR block.
class BdfParser {
public:
    // The bytes are copied, but `out` and `error` are only pointed to and must outlive the parser.
    // Run reads the stream to its end, so a parser serves once.
    BdfParser(const std::vector<uint8_t>& bytes, BdfFont* out, std::string* error)
        : lines_(std::string(bytes.begin(), bytes.end())), out_(out), error_(error) {}

    bool Run() {
        *out_ = BdfFont();
        std::string line;
        while (NextLine(&line)) {
            std::istringstream in(line);
            std::string key;
            if (!(in >> key)) continue;
            if (!started_) {
                // The first line that is not blank must be STARTFONT; even a COMMENT before it is
                // refused.
                if (key != "STARTFONT") return Fail("not a BDF font (no STARTFONT)");
                started_ = true;
                continue;
            }
            if (ended_) break;
            if (key == "COMMENT") continue;
            // The same key can mean different things inside and outside a character: DWIDTH is the
            // glyph's own advance there and the font's default here.
            if (!(inChar_ ? CharLine(key, in) : FontLine(key, in))) return false;
        }
        return Finish();
    }

private:
    // Run and Bitmap both read through here, which keeps lineNumber_ right for the message of
    // Fail.
    bool NextLine(std::string* line) {
        if (!std::getline(lines_, *line)) return false;
        ++lineNumber_;
        if (!line->empty() && line->back() == '\r') line->pop_back();
        return true;
    }

    // Returns false so that callers can return its result. What was read up to then stays in
    // *out_.
    bool Fail(const std::string& why) {
        *error_ = "line " + std::to_string(lineNumber_) + ": " + why;
        return false;
    }

    // A line outside the characters.
    bool FontLine(const std::string& key, std::istringstream& in) {
        if (key == "FONTBOUNDINGBOX") {
            if (!ReadInts(in, box_, 4)) return Fail("bad FONTBOUNDINGBOX");
            haveBox_ = true;
        } else if (key == "FONT_ASCENT") {
            if (!ReadInts(in, &out_->ascent, 1)) return Fail("bad FONT_ASCENT");
            haveAscent_ = true;
        } else if (key == "FONT_DESCENT") {
            if (!ReadInts(in, &out_->descent, 1)) return Fail("bad FONT_DESCENT");
            haveDescent_ = true;
        } else if (key == "CHARSET_REGISTRY") {
            out_->registry = Rest(in);
        } else if (key == "CHARSET_ENCODING") {
            out_->encoding = Rest(in);
        } else if (key == "DWIDTH") {
            if (!ReadInts(in, &fontAdvance_, 1)) return Fail("bad DWIDTH");
        } else if (key == "STARTCHAR") {
            // Resets everything about the glyph, so nothing of the character before leaks in. The
            // font's DWIDTH is taken over as it stands now, so it counts only for characters after
            // it.
            inChar_ = true;
            code_ = -1;
            advance_ = fontAdvance_;
            haveBbx_ = false;
            glyph_ = BdfGlyph();
        } else if (key == "ENDFONT") {
            ended_ = true;
        }
        return true;
    }

    static std::string Rest(std::istringstream& in) {
        std::string rest;
        std::getline(in >> std::ws, rest);
        return Unquote(rest);
    }

    // A line inside STARTCHAR..ENDCHAR.
    bool CharLine(const std::string& key, std::istringstream& in) {
        if (key == "ENCODING") {
            long first = -1, second = -1;
            if (!(in >> first)) return Fail("bad ENCODING");
            // With "-1" alone the code stays negative, and EndChar then leaves the glyph out.
            if (first < 0 && (in >> second)) first = second;   // "-1 n": the non-standard code
            code_ = first;
        } else if (key == "DWIDTH") {
            if (!ReadInts(in, &advance_, 1)) return Fail("bad DWIDTH");
        } else if (key == "BBX") {
            int v[4];
            if (!ReadInts(in, v, 4)) return Fail("bad BBX");
            // Bounds the sides before Bitmap allocates width times height.
            if (v[0] < 0 || v[1] < 0 || v[0] > MOST_GLYPH_SIDE || v[1] > MOST_GLYPH_SIDE)
                return Fail("BBX size out of range");
            SetBox(v);
            haveBbx_ = true;
        } else if (key == "BITMAP") {
            return Bitmap();
        } else if (key == "ENDCHAR") {
            EndChar();
        }
        return true;
    }

    void SetBox(const int* v) {
        glyph_.width = v[0];
        glyph_.height = v[1];
        glyph_.xOffset = v[2];
        glyph_.yOffset = v[3];
    }

    // The rows after BITMAP, one hex string each, in the glyph's box or else the font's.
    bool Bitmap() {
        if (!haveBbx_) {
            if (!haveBox_) return Fail("BITMAP without BBX or FONTBOUNDINGBOX");
            SetBox(box_);
            // FONTBOUNDINGBOX was checked only as metrics when it was read, so its size has to
            // pass the glyph limit here, before it is used as one.
            if (glyph_.width < 0 || glyph_.height < 0 || glyph_.width > MOST_GLYPH_SIDE || glyph_.height > MOST_GLYPH_SIDE)
                return Fail("FONTBOUNDINGBOX size out of range");
        }
        glyph_.ink.assign(size_t(glyph_.width) * glyph_.height, 0);
        // Rows are padded to whole bytes: a glyph 9 wide takes 2 bytes, so 4 hex digits. Longer
        // rows are accepted and the rest is ignored.
        size_t rowBytes = (glyph_.width + 7) / 8;
        std::string line;
        for (int row = 0; row < glyph_.height; ++row) {
            if (!NextLine(&line)) return Fail("file ends inside BITMAP");
            std::string hex;
            std::istringstream(line) >> hex;
            if (hex.size() < rowBytes * 2) return Fail("BITMAP row too short");
            for (int x = 0; x < glyph_.width; ++x) {
                // Two digits make a byte, with the leftmost pixel in its highest bit. For x = 9
                // these are digits 2 and 3, and bit 6 of their byte; a row "A0" of width 3 gives
                // the pixels 1, 0, 1.
                int hi = HexDigit(hex[x / 8 * 2]), lo = HexDigit(hex[x / 8 * 2 + 1]);
                if (hi < 0 || lo < 0) return Fail("bad hex digit in BITMAP");
                int byte = hi << 4 | lo;
                glyph_.ink[size_t(row) * glyph_.width + x] = (byte >> (7 - x % 8)) & 1;
            }
        }
        return true;
    }

    void EndChar() {
        inChar_ = false;
        // No BITMAP, or a BBX after it: a blank glyph of the box's size.
        if (glyph_.ink.size() != size_t(glyph_.width) * glyph_.height)
            glyph_.ink.assign(size_t(glyph_.width) * glyph_.height, 0);
        // Without a DWIDTH, or with a negative one, the glyph advances to the right edge of its
        // box: offset 1 and width 6 give 7. Without a BBX it takes the width of the font's box, 0
        // if there is none.
        if (advance_ < 0) advance_ = haveBbx_ ? glyph_.xOffset + glyph_.width : box_[0];
        glyph_.advance = advance_;
        // The first glyph of a code wins. Codes beyond Unicode's last, and glyphs without a code,
        // are dropped without an error.
        if (code_ >= 0 && code_ <= 0x10FFFF && !out_->glyphs.count(uint32_t(code_))) out_->glyphs[uint32_t(code_)] = glyph_;
    }

    bool Finish() {
        if (!started_) return Fail("not a BDF font (no STARTFONT)");
        if (inChar_) return Fail("file ends inside a character");
        // Without the properties, the font's box gives the height above and below the baseline: a
        // box of "8 13 0 -3" has ascent 13 - 3 = 10 and descent 3.
        if (!haveAscent_) out_->ascent = haveBox_ ? box_[1] + box_[3] : 0;
        if (!haveDescent_) out_->descent = haveBox_ ? -box_[3] : 0;
        return true;
    }

    std::istringstream lines_;
    BdfFont* out_;
    std::string* error_;
    int lineNumber_ = 0;

    bool started_ = false, ended_ = false, haveAscent_ = false, haveDescent_ = false;
    // Width, height, x offset and y offset, in the file's order, which SetBox relies on too.
    int box_[4] = {0, 0, 0, 0};
    bool haveBox_ = false;
    // -1 means that no width was given, and makes EndChar work one out.
    int fontAdvance_ = -1;

    // The glyph being read.
    bool inChar_ = false;
    long code_ = -1;
    int advance_ = -1;
    bool haveBbx_ = false;
    BdfGlyph glyph_;
};

}  // namespace

// The magic must be the very first bytes; sizeof counts the closing NUL, which is not compared.
bool LooksLikeBdf(const std::vector<uint8_t>& bytes) {
    static const char magic[] = "STARTFONT";
    return bytes.size() >= sizeof magic - 1 && std::memcmp(bytes.data(), magic, sizeof magic - 1) == 0;
}

// *out is cleared first even if parsing then fails, so use it only when the result is true; *error
// is written only on failure.
bool ParseBdf(const std::vector<uint8_t>& bytes, BdfFont* out, std::string* error) {
    return BdfParser(bytes, out, error).Run();
}
