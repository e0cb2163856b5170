// Power on the virtual PC and run a DOS program on it.
#pragma once
#include <string>

enum class DisplayKind { Window, Fullscreen, Headless };
enum class ClockKind { Real, Virtual };
enum class VbeKind { Vbe20, Vbe12, Vbe12WindowB, Vbe11, None };

// The machine's setup, from the JQ_* environment variables. The fault switches exist for
// tests only and have no variable.
struct MachineConfig {
    DisplayKind display = DisplayKind::Window;
    int scale = 0;                 // 0: the largest that fits the desktop
    std::string scriptPath;        // JQ_SCRIPT
    std::string scriptText;        // tests: a script given inline (used when scriptPath is empty)
    ClockKind clock = ClockKind::Virtual;
    bool mouse = true;             // JQ_MOUSE
    VbeKind vbe = VbeKind::Vbe20;  // JQ_VBE
    std::string wavPath;           // JQ_WAV
    bool faultModeMissing = false; // mode 0x111 not in the BIOS's list
    bool faultModeRefused = false; // mode 0x111 listed, attributes say it is not graphics
    bool faultMapping = false;     // DPMI 0800h fails
    bool faultSetMode = false;     // VBE 4F02h fails
    bool faultDosMemory = false;   // DPMI 0100h fails
    bool faultNoGranularity = false; // banked modes report a window granularity of 0
};

// Reads the JQ_* variables. False with a one-line message for an unknown value.
bool ReadMachineConfig(MachineConfig* config, std::string* error);

using ProgramMain = int (*)(int argc, char** argv);

// Runs `program` on a machine built from the environment; returns the process exit status
// (the program's, 2 for a bad setting or script, 3 when the machine powered off).
int RunMachine(ProgramMain program, int argc, char** argv);

// Tests: power a headless machine on the calling thread, use its services, power it off.
void MachinePowerOn(const MachineConfig& config);
void MachinePowerOff();
