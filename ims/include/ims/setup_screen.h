// SPDX-License-Identifier: GPL-2.0-or-later
// The interactive setup screen in text mode: the reader picks the device and the settings.
#pragma once
#include "ims/ims.h"
#include "ims/player.h"

struct ImsDeviceEntry {
    ImsDeviceKind kind;
    const char* name;
    const char* detail;     // e.g. the WAV file's path; may be null
};

// Runs the screen on the machine's text screen and keyboard. 1 when the reader starts (Return on
// the device list, then Return on the settings), with *device and the record's values set; 0 when
// the reader quits (Esc twice). The screen is left cleared.
int ImsSetupScreen(const ImsDeviceEntry* devices, int count, int* device, ImsInitRecord* record);
