// SPDX-License-Identifier: GPL-2.0-or-later
// The Indoor Music System: a sound device, its setup screen, and an XM player on libopenmpt.
#pragma once
#include <cstddef>
#include <cstdint>

// Initialisation record; ImsFillDefaults gives the values the setup screen offers first.
struct ImsInitRecord {
    int32_t noSound;        // 0; non-zero: no detection, no setup screen, device "None"
    int32_t setupScreen;    // 1; non-zero: the setup screen runs during ImsInit
    int32_t rate;           // 44100 Hz
    int32_t bits16;         // 1; 0: 8-bit output
    int32_t stereo;         // 1; 0: mono
    int32_t interpolation;  // 1; 0: nearest-sample mixing
    int32_t amplify;        // 100 %
    int32_t panning;        // 100 %, stereo separation
    int32_t reverb;         // 0 %, not available on this mixer
    int32_t chorus;         // 0 %, not available on this mixer
    int32_t surround;       // 0, not available on this mixer
    int32_t bufferSize;     // 8192 frames of mixing buffer
    int32_t bufferReserve;  // 0 frames taken off bufferSize
};

void ImsFillDefaults(ImsInitRecord* record);

// Detects the devices, runs the setup screen (when asked for, or when IMSSETUP is set) and
// opens the chosen device. Non-zero when a device, possibly "None", is ready; 0 on any failure,
// including Esc Esc on the setup screen. The screen is in text mode, cleared, afterwards.
// Settings changed on the screen are written back into the record.
int ImsInit(ImsInitRecord* record);

// Stops the music and shuts the device and the mixer down; harmless when not initialised.
void ImsClose();

// Name of the open device ("None" when silent), or nullptr before ImsInit.
const char* ImsDeviceName();

// A read-only file view over a buffer it does not own.
struct ImsMemFile {
    const uint8_t* data;
    size_t length;          // reads stop here
    size_t position;
    int open;
};

ImsMemFile* ImsMemCreate();                                              // closed view, or nullptr
int ImsMemOpen(ImsMemFile* file, const void* data, size_t length);      // 1 on success
size_t ImsMemRead(ImsMemFile* file, void* out, size_t count);           // bytes read
int ImsMemSeek(ImsMemFile* file, size_t position);                      // 1 when inside
void ImsMemClose(ImsMemFile* file);                                     // harmless when closed
void ImsMemDestroy(ImsMemFile* file);                                   // closes; never frees the buffer

struct openmpt_module;

// A parsed module; it keeps nothing of the file it was loaded from.
struct ImsModule {
    openmpt_module* module;     // null when empty
    int uploaded;
};

// Parses the XM module from the view's position to its end. 0 on success; negative otherwise:
constexpr int IMS_ERROR_ARGUMENT = -1;   // no record or view not open
constexpr int IMS_ERROR_NOT_XM = -2;     // no "Extended Module: " header, or another format
constexpr int IMS_ERROR_DAMAGED = -3;    // a part of the file lies outside it, or the parser refused it
int ImsLoadXm(ImsModule* module, ImsMemFile* file);

int ImsUpload(ImsModule* module);       // non-zero when the mixer holds the module
int ImsPlay(ImsModule* module);         // non-zero when playback has started
void ImsSetLooping(int loop);           // non-zero: the playing module loops at its end
void ImsStop();                         // harmless when nothing plays
void ImsFree(ImsModule* module);        // stops it if it plays; harmless when empty

int ImsLiveModules();                   // modules parsed and not yet freed
