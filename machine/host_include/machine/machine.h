// SPDX-License-Identifier: GPL-2.0-or-later
// Power on the virtual PC and run a DOS program on it: the host's side of the machine.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

enum class DisplayKind { Window, Fullscreen, Headless };
enum class ClockKind { Real, Virtual };
enum class VbeKind { Vbe20, Vbe12, Vbe12WindowB, Vbe11, None };
// Sharp: magnified by whole pixels, the rest smoothed; Integer: by whole pixels only.
enum class Scaling { Sharp, Integer };

// A host file or folder shown in the drive's root under a name of its own.
struct DriveMount {
    std::string name;   // a plain file name ("issue.dat", "data"), matched whatever its case
    std::string host;   // the host's path
};

// The DOS drive that the program's files come from. Paths are fixed at power-on, relative
// ones from the current folder of that moment.
struct DriveConfig {
    std::string root = ".";           // the host folder of the drive's root; empty: only the mounts
    std::vector<DriveMount> mounts;   // found before the root folder's own entries
};

// The host path that `drive` shows for `dosPath` ("jq_ruvo.dat", "data\\font1.jqf"), found as the
// program's own file opens find it; empty when nothing matches. For hosts that read the program's
// files themselves.
std::string DriveHostPath(const DriveConfig& drive, const std::string& dosPath);

// What the window does for the program: keys are named as in scripts ("Esc", "Up").
struct WindowConfig {
    std::string title = "machine";
    // PrintScreen and Ctrl+F5 save PREFIX-NNN.png into Screenshots in the user's pictures folder.
    std::string shotPrefix = "machine";
    std::vector<uint8_t> iconPng;          // the window's icon, a PNG file's bytes; empty: none
    // Closing the window (or SIGINT, SIGTERM) hides it and stops the sound, types these keys and
    // lets machine time run free; with none, or at a second close, the power goes off at once.
    std::vector<std::string> closeKeys;
    int closeGraceSeconds = 1;             // after the close keys, power off this much later
    // When the program ends on a text screen that shows something (a closing text, a message),
    // the window shows it this long, or until a key or a click, as the PC's screen would.
    int lastScreenSeconds = 4;
    std::string wheelUp, wheelDown;        // typed for the wheel's turns; empty: the wheel does nothing
    // The last windowed place and size are kept under this name in the user's XDG state folder,
    // and the next window starts there when it still fits (and JQ_SCALE asks for no size of its
    // own); empty: nothing is kept.
    std::string stateName;
};

struct MachineConfig {
    // The PC's setup, from the JQ_* environment variables (ReadMachineConfig).
    DisplayKind display = DisplayKind::Window;
    int scale = 0;                 // 0: the largest that fits the desktop
    Scaling scaling = Scaling::Sharp;   // JQ_SCALING
    std::string scriptPath;        // JQ_SCRIPT
    ClockKind clock = ClockKind::Virtual;
    bool mouse = true;             // JQ_MOUSE
    VbeKind vbe = VbeKind::Vbe20;  // JQ_VBE
    std::string wavPath;           // JQ_WAV
    // JQ_CODEPAGE: the text screen's and the console's code page. Unlike the others it keeps
    // what the host's main gave when the variable is not set (the reader: the issue's).
    int codePage = 437;

    // Given by the host's main.
    DriveConfig drive;
    WindowConfig window;
    // DosExit calls it with the program's status before the machine ends the process; a hook
    // that throws or jumps away keeps the process (tests, fuzz targets).
    void (*exitHook)(int status) = nullptr;
    // When the program ends with a status other than 0, what the host has to add to the
    // machine's report of the files it could not open: whole lines, or nothing. The report goes
    // to standard error, and a window shows it on the text screen as it shows a closing text.
    std::function<std::string(int status)> failureNote;

    // Tests only.
    std::string scriptText;        // a script given inline (used when scriptPath is empty)
    bool faultModeMissing = false; // mode 0x111 not in the BIOS's list
    bool faultModeRefused = false; // mode 0x111 listed, attributes say it is not graphics
    bool faultMapping = false;     // DPMI 0800h fails
    bool faultSetMode = false;     // VBE 4F02h fails
    bool faultDosMemory = false;   // DPMI 0100h fails
    bool faultNoGranularity = false; // banked modes report a window granularity of 0
};

// Sets the fields of the JQ_* variables, each from its variable or to its default; the others
// stay as given. False with a one-line message for an unknown value.
bool ReadMachineConfig(MachineConfig* config, std::string* error);

// The code pages the text screen and the console can take, as a DOS PC's could: the number of one
// named as iconv and an issue's codepage.txt name it ("852", "CP852", "IBM852"), or 0 when the
// machine has no font for it.
int TextCodePageNumber(const std::string& name);
// "437, 737, ... or 869", for messages.
std::string TextCodePageList();

using ProgramMain = int (*)(int argc, char** argv);

// Runs `program` on a machine built from `config` and the environment's settings; returns the
// process exit status (the program's, 2 for a bad setting or script, 3 when the machine
// powered off).
int RunMachine(ProgramMain program, int argc, char** argv, MachineConfig config = {});

// Hosts, on the program's thread (the page's in a browser): input given as a user gives it,
// the pointer at screen pixel (x, y), a button (1 left, 2 right, 4 middle) going down or up, a
// key of the script language's names (false when unknown or the key buffer is full).
void MachinePointer(int x, int y);
void MachineButton(int button, bool down);
bool MachineKey(const char* name);

// What the program took from its input devices: the answer of a mouse driver's status call, or a
// key-buffer entry it read (an extended key has ascii 0 and its scan code). A host that watches
// them knows what the program saw, in the order it saw it.
struct TakenInput {
    enum Kind { kMouse, kKey } kind = kMouse;
    int x = 0, y = 0, buttons = 0;   // kMouse
    uint8_t ascii = 0, scan = 0;     // kKey
    bool graphics = false;           // a graphics mode was in force
};
using InputWatcher = void (*)(const TakenInput& input);
// Called on the program's thread as the program takes each input; one watcher, kept across
// power cycles; nullptr: none.
void MachineWatchInput(InputWatcher watcher);

// Tests and tools: power a headless machine on the calling thread, use its services, power it
// off. A bad script or drive ends the process with status 2.
void MachinePowerOn(const MachineConfig& config);
void MachinePowerOff();
