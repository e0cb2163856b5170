// SPDX-License-Identifier: GPL-2.0-or-later
// The setup screen: a device list and a settings list in two frames, driven by the arrow keys.
#include "ims/setup_screen.h"

#include <cstdio>
#include <cstring>
#include <iterator>

#include "machine/memory.h"
#include "machine/runtime.h"
#include "machine/text_screen.h"

namespace {

// Colours: light grey on blue for the body, a grey title and help bar, a cyan selection bar.
constexpr uint8_t kBody = 0x17, kFrame = 0x1F, kFrameIdle = 0x17, kHeading = 0x1E, kBar = 0x70,
                  kBarKey = 0x74, kSelected = 0x30, kMarked = 0x1B, kStatus = 0x1E, kDim = 0x18;

// CP437 double-line frame and arrows.
constexpr uint8_t kTopLeft = 0xC9, kTopRight = 0xBB, kBottomLeft = 0xC8, kBottomRight = 0xBC,
                  kHorizontal = 0xCD, kVertical = 0xBA, kArrowLeft = 0x11, kArrowRight = 0x10;

constexpr int kEsc = 27, kReturn = 13;
constexpr int kScanUp = 0x48, kScanDown = 0x50, kScanLeft = 0x4B, kScanRight = 0x4D;
// Bit 0x100 keeps scan codes apart from characters: Up is 0x148, while a plain 0x48 is the letter
// H. ReadKey builds its codes the same way.
constexpr int kUp = 0x100 | kScanUp, kDown = 0x100 | kScanDown, kLeft = 0x100 | kScanLeft,
              kRight = 0x100 | kScanRight;

// Both columns belong to the frame, which makes it 64 columns wide. Labels start at column 12 and
// values at column 34.
constexpr int kBoxLeft = 8, kBoxRight = 71;
constexpr int kLabelColumn = kBoxLeft + 4, kValueColumn = kBoxLeft + 26;

// Step walks these lists from the front and needs them in ascending order.
const int kRates[] = {8000, 11025, 16000, 22050, 32000, 44100, 48000};
const int kBuffers[] = {512, 1024, 2048, 4096, 8192, 16384, 32768};

// The order here is the order of the rows on the screen and of kLabels, so a new setting needs its
// label at the same place. kSettings stays last, since it serves as the count.
enum Setting { kDevice, kRate, kResolution, kChannels, kInterpolation, kAmplify, kPanning, kBuffer, kSettings };
const char* const kLabels[kSettings] = {"Sound device", "Mixing rate",  "Resolution", "Channels",
                                        "Interpolation", "Amplify",     "Panning",    "Buffer size"};

// Draws straight into text memory, where each cell is a character byte followed by an attribute
// byte.
class Screen {
public:
    Screen() : cells_(RealPtr(kTextSegment, 0)) {}

    void Put(int column, int row, uint8_t character, uint8_t attribute) {
        // Clipping here lets the other drawing methods run past the edge without checks of their
        // own. Without a pointer to text memory nothing is drawn.
        if (!cells_ || column < 0 || column >= kTextColumns || row < 0 || row >= kTextRows) return;
        uint8_t* cell = cells_ + (row * kTextColumns + column) * 2;
        cell[0] = character;
        cell[1] = attribute;
    }
    // Writes at most `width` characters (all when negative); returns the column after the text.
    int Text(int column, int row, const char* text, uint8_t attribute, int width = -1) {
        // A negative width counts further away from zero, so just the end of the string stops the
        // loop.
        for (; *text && width != 0; ++text, --width) Put(column++, row, uint8_t(*text), attribute);
        return column;
    }
    // Both ends are included.
    void Fill(int row, int from, int to, uint8_t character, uint8_t attribute) {
        for (int column = from; column <= to; ++column) Put(column, row, character, attribute);
    }
    // Clears the inside to the body colour as well, so a frame has to be drawn before its
    // contents.
    void Frame(int top, int bottom, const char* title, uint8_t attribute) {
        Put(kBoxLeft, top, kTopLeft, attribute);
        Fill(top, kBoxLeft + 1, kBoxRight - 1, kHorizontal, attribute);
        Put(kBoxRight, top, kTopRight, attribute);
        for (int row = top + 1; row < bottom; ++row) {
            Put(kBoxLeft, row, kVertical, attribute);
            Fill(row, kBoxLeft + 1, kBoxRight - 1, ' ', kBody);
            Put(kBoxRight, row, kVertical, attribute);
        }
        Put(kBoxLeft, bottom, kBottomLeft, attribute);
        Fill(bottom, kBoxLeft + 1, kBoxRight - 1, kHorizontal, attribute);
        Put(kBoxRight, bottom, kBottomRight, attribute);
        // The title overwrites part of the top border, with a space on each side to set it off
        // from the line.
        int column = Text(kBoxLeft + 2, top, " ", attribute);
        column = Text(column, top, title, kHeading);
        Text(column, top, " ", attribute);
    }

private:
    uint8_t* cells_;
};

// Holds the state of the screen between keys: which list has the focus, the chosen row in each,
// and whether one Esc has been pressed. The settings are edited in a copy, so the caller's record
// keeps its values when the reader quits.
class SetupScreen {
public:
    SetupScreen(const ImsDeviceEntry* devices, int count, const ImsInitRecord& record)
        : devices_(devices), count_(count), values_(record) {}

    int Run(int* device, ImsInitRecord* record) {
        for (;;) {
            Draw();
            int key = ReadKey();
            if (key == kEsc) {
                if (escPending_) return Finish(0);
                escPending_ = true;
                // The first Esc also leaves the settings, so it doubles as the way back to the
                // device list. Values changed so far are kept.
                inSettings_ = false;
                continue;
            }
            // Any key other than Esc cancels the pending quit, so the two presses must follow each
            // other directly.
            escPending_ = false;
            if (key == kReturn) {
                if (inSettings_) {
                    *device = device_;
                    *record = values_;
                    return Finish(1);
                }
                inSettings_ = true;
                // The device has just been picked in the other list, so the selection starts one
                // row below it, on the mixing rate.
                setting_ = kRate;
                continue;
            }
            if (inSettings_) {
                // Adding kSettings - 1 steps back by one without a negative remainder: from row 0
                // it gives 7 % 8, the last row.
                if (key == kUp) setting_ = (setting_ + kSettings - 1) % kSettings;
                if (key == kDown) setting_ = (setting_ + 1) % kSettings;
                if (key == kLeft) Change(-1);
                if (key == kRight) Change(1);
            } else {
                // This list has nothing to change sideways, so Left and Right move through it too.
                // The modulo needs count_ above zero, which ImsSetupScreen checks before it builds
                // this object.
                if (key == kUp || key == kLeft) device_ = (device_ + count_ - 1) % count_;
                if (key == kDown || key == kRight) device_ = (device_ + 1) % count_;
            }
        }
    }

private:
    static int ReadKey() {
        int key = DosGetch();
        // An extended key arrives as a prefix, 0 or 0xE0, and then its scan code. Both must be
        // read in one go, or the scan code would be taken for a character on the next turn of the
        // loop.
        if (key == 0 || key == 0xE0) return 0x100 | DosGetch();
        return key;
    }

    static int Finish(int result) {
        TextClear(0x07);
        TextSetCursor(0, 0);
        return result;
    }

    // Moves to the neighbouring entry of the list, also from a value that is not in it. With the
    // rates and 40000 the search stops at 44100: a step up gives 44100 and a step down gives
    // 32000. From 44100 itself, a step up gives 48000.
    static int Step(const int* list, int size, int value, int direction) {
        int index = 0;
        while (index < size - 1 && list[index] < value) ++index;
        if (list[index] != value && direction > 0) --index;   // between two: the upper is one step up
        index += direction;
        // The ends hold instead of wrapping round: a step up from 48000 stays at 48000.
        index = index < 0 ? 0 : index >= size ? size - 1 : index;
        return list[index];
    }

    // Keeps the result within 0 and `high`: 395 with a step of 10 and a limit of 400 gives 400.
    static int Bounded(int value, int step, int high) {
        value += step;
        return value < 0 ? 0 : value > high ? high : value;
    }

    // `direction` is -1 or 1. The settings with two states ignore it and flip either way.
    void Change(int direction) {
        switch (setting_) {
        // Adding count_ first keeps the sum from going negative when stepping left from device 0.
        case kDevice: device_ = (device_ + count_ + direction) % count_; break;
        case kRate: values_.rate = Step(kRates, int(std::size(kRates)), values_.rate, direction); break;
        case kResolution: values_.bits16 = !values_.bits16; break;
        case kChannels: values_.stereo = !values_.stereo; break;
        case kInterpolation: values_.interpolation = !values_.interpolation; break;
        case kAmplify: values_.amplify = Bounded(values_.amplify, 10 * direction, 400); break;
        case kPanning: values_.panning = Bounded(values_.panning, 10 * direction, 200); break;
        case kBuffer:
            values_.bufferSize = Step(kBuffers, int(std::size(kBuffers)), values_.bufferSize, direction);
            break;
        }
    }

    void Value(int setting, char* out, size_t size) const {
        switch (setting) {
        case kDevice: std::snprintf(out, size, "%s", devices_[device_].name); break;
        case kRate: std::snprintf(out, size, "%d Hz", values_.rate); break;
        case kResolution: std::snprintf(out, size, "%s", values_.bits16 ? "16 bit" : "8 bit"); break;
        case kChannels: std::snprintf(out, size, "%s", values_.stereo ? "Stereo" : "Mono"); break;
        case kInterpolation: std::snprintf(out, size, "%s", values_.interpolation ? "On" : "Off"); break;
        case kAmplify: std::snprintf(out, size, "%d %%", values_.amplify); break;
        case kPanning: std::snprintf(out, size, "%d %%", values_.panning); break;
        case kBuffer: {
            // The reader sees the buffer without its reserve, while Left and Right step through
            // the full bufferSize.
            int frames = values_.bufferSize - values_.bufferReserve;
            // The milliseconds are rounded down: 4096 frames at 44100 Hz show as 92 ms. The long
            // long factor keeps the product from overflowing an int, and a rate of 0 shows 0 ms
            // instead of dividing by it.
            int ms = values_.rate > 0 ? int(frames * 1000LL / values_.rate) : 0;
            std::snprintf(out, size, "%d samples (%d ms)", frames, ms);
            break;
        }
        }
    }

    // Repaints the whole screen before each key, so no method has to erase what it drew earlier.
    // Backgrounds come first, then the frames, then the text on top of them.
    void Draw() {
        Screen s;
        for (int row = 1; row < kTextRows - 1; ++row) s.Fill(row, 0, kTextColumns - 1, ' ', kBody);

        s.Fill(0, 0, kTextColumns - 1, ' ', kBar);
        const char* title = "Indoor Music System  -  Sound Setup";
        s.Text((kTextColumns - int(std::strlen(title))) / 2, 0, title, kBar);

        // Leaves a blank row above and below the entries. With three devices the frame spans rows
        // 2 to 8 and the entries rows 4 to 6; the settings then span rows 10 to 21, and the status
        // line is row 22.
        int top = 2, bottom = top + count_ + 3;
        s.Frame(top, bottom, "Sound device", inSettings_ ? kFrameIdle : kFrame);
        for (int i = 0; i < count_; ++i) {
            int row = top + 2 + i;
            bool current = i == device_;
            // While the settings have the focus, the chosen device keeps its arrow and a marked
            // colour but loses the selection bar.
            uint8_t attribute = current ? (inSettings_ ? kMarked : kSelected) : kBody;
            if (current && !inSettings_) s.Fill(row, kBoxLeft + 2, kBoxRight - 2, ' ', kSelected);
            if (current) s.Put(kBoxLeft + 2, row, kArrowRight, attribute);
            s.Text(kLabelColumn, row, devices_[i].name, attribute);
            if (devices_[i].detail)
                s.Text(kValueColumn, row, devices_[i].detail, current ? attribute : kDim, kBoxRight - 2 - kValueColumn);
        }

        int settingsTop = bottom + 2, settingsBottom = settingsTop + kSettings + 3;
        s.Frame(settingsTop, settingsBottom, "Settings", inSettings_ ? kFrame : kFrameIdle);
        for (int i = 0; i < kSettings; ++i) {
            int row = settingsTop + 2 + i;
            bool current = inSettings_ && i == setting_;
            // The settings stay dim until the device list has been accepted, which shows where the
            // keys go.
            uint8_t attribute = current ? kSelected : inSettings_ ? kBody : kDim;
            if (current) s.Fill(row, kBoxLeft + 2, kBoxRight - 2, ' ', kSelected);
            s.Text(kLabelColumn, row, kLabels[i], attribute);
            char value[64];
            Value(i, value, sizeof value);
            int column = kValueColumn;
            // The arrows stand one blank away from the value on either side: for "On" at column 34
            // they are at columns 32 and 37.
            if (current) s.Put(column - 2, row, kArrowLeft, attribute);
            column = s.Text(column, row, value, current ? kSelected : inSettings_ ? kFrame : kDim);
            if (current) s.Put(column + 1, row, kArrowRight, attribute);
        }

        // The pending quit is tested first, so its message wins over the ordinary prompt.
        const char* status = escPending_   ? "Press Esc again to quit."
                             : inSettings_ ? "Press Return again to start."
                                           : "Choose the sound device and press Return.";
        s.Text(kBoxLeft, settingsBottom + 1, status, kStatus);

        int row = kTextRows - 1;
        s.Fill(row, 0, kTextColumns - 1, ' ', kBar);
        int column = 1;
        // The control codes are CP437 arrow glyphs: up and down, then left and right. They show as
        // glyphs because Screen writes them to text memory as they are.
        const char* help[][2] = {{"\x18\x19", " Move  "},   {"\x1B\x1A", " Change  "},
                                 {"Return", " Accept  "}, {"Esc Esc", " Quit"}};
        for (auto& [key, what] : help) {
            column = s.Text(column, row, key, kBarKey);
            column = s.Text(column, row, what, kBar);
        }
        TextSetCursor(0, kTextRows - 1);
    }

    const ImsDeviceEntry* devices_;
    int count_;
    ImsInitRecord values_;
    int device_ = 0;
    int setting_ = kRate;
    bool inSettings_ = false;
    bool escPending_ = false;
};

}  // namespace

int ImsSetupScreen(const ImsDeviceEntry* devices, int count, int* device, ImsInitRecord* record) {
    // Bad arguments return 0 like a quit, but before anything is drawn.
    if (!devices || count <= 0 || !device || !record) return 0;
    SetupScreen screen(devices, count, *record);
    // The mixer library sets itself up while the screen waits for its keys, so that the first
    // tune starts on time.
    DosSetIdleHandler([] { PlayerWarmUp(); });
    int result = screen.Run(device, record);
    // Run returns here for a start and for a quit, so the handler is taken off in both cases.
    DosSetIdleHandler(nullptr);
    return result;
}
