// SPDX-License-Identifier: GPL-2.0-or-later
// Power, machine time's due work (script, sound, frames, power-off), exit.
#include "machine/machine.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "audio_out.h"
#include "clock.h"
#include "dpmi_host.h"
#include "files.h"
#include "frame.h"
#include "headless_front_end.h"
#include "keyboard.h"
#include "machine/audio.h"
#include "machine/host_files.h"
#include "machine/host_text.h"
#include "machine/memory.h"
#include "machine/runtime.h"
#include "machine/text_screen.h"
#include "mouse_driver.h"
#include "png_writer.h"
#include "text_output.h"
#include "power.h"
#include "script.h"
#include "text_code_page.h"
#include "vga.h"
#include "video_card.h"

namespace machine {
namespace {

// Powers the machine on, runs its due work as machine time goes on, and ends the process. PowerOn
// puts the configuration and script into the shared state g and resets the devices. MachineRunDue
// then executes the script commands that have come due, advances the sound and hands the screen to
// the front end. At the end ProgramEnded runs the script's closing commands, and MachineShutdown
// closes the sound before the front end finishes. RunMachine ties these steps together for a
// program, with or without a display.
constexpr Ticks kPowerOffAfter = 10 * kTicksPerSecond;
constexpr uint64_t kScriptMostBytes = 4 << 20;

HeadlessFrontEnd g_headless;   // tests' and tools' machines
InputWatcher g_watcher = nullptr;   // the host's, across power cycles

// Replaced as a whole at each power-on and power-off, so nothing leaks from one run into the next.
// What must outlive a power cycle, such as the input watcher, stands outside it.
struct State {
    MachineConfig config;
    // Not owned: whoever powers the machine on must keep the front end alive while it is used.
    FrontEnd* frontEnd = &g_headless;
    Script script;
    // Index of the first timed command that has not run yet.
    size_t next = 0;
    bool powerOffRule = false;
    bool running = false;     // inside MachineRunDue
    // -1 is no valid refresh number, so the first call at time 0 already shows the screen.
    Ticks lastRefresh = -1;
    bool shown = false;       // the screen went to the front end in this refresh
    std::string failureReport;   // what ProgramEnded said
};

State g;

std::string ScreenText() {
    const uint8_t* cells = RealPtr(kTextSegment, 0);
    std::string out;
    for (int row = 0; row < kTextRows; ++row) {
        std::string line;
        for (int column = 0; column < kTextColumns; ++column) {
            // A cell is a character byte and an attribute byte; with 80 columns, row 1, column 2
            // is read at (80 + 2) * 2 = 164.
            uint8_t ch = cells[(row * kTextColumns + column) * 2];
            char utf8[4];
            line.append(utf8, Utf8Of(ch, utf8));
        }
        // Trailing blanks go. In an empty row find_last_not_of gives npos, and npos + 1 wraps to
        // 0, so the whole line is erased and only the newline remains.
        line.erase(line.find_last_not_of(' ') + 1);
        out += line + "\n";
    }
    return out;
}

// Leaves by MachineExit and not through ProgramEnded, so a closing command that fails does not
// start the closing commands again.
[[noreturn]] void ScriptFailure(const ScriptCommand& c, const std::string& what) {
    std::fprintf(stderr, "script:%d: cannot write %s%s%s\n", c.line, c.path.c_str(),
                 what.empty() ? "" : ": ", what.c_str());
    MachineExit(2);
}

// Runs timed commands from MachineRunDue and closing ones from ProgramEnded. A file that cannot be
// written ends the process with status 2.
void Execute(const ScriptCommand& c) {
    switch (c.op) {
        case ScriptOp::Key: KeyboardPush(uint8_t(c.a), uint8_t(c.b)); break;
        case ScriptOp::Mouse: MouseHostMove(c.a, c.b); break;
        case ScriptOp::Down: MouseHostButton(c.a, true); break;
        case ScriptOp::Up: MouseHostButton(c.a, false); break;
        case ScriptOp::Shot: {
            Frame frame;
            CaptureFrame(&frame);
            std::vector<uint32_t> pixels;
            RenderFrame(frame, &pixels);
            std::vector<uint8_t> png;
            std::string why = "the PNG could not be made";
            if (!MakePng(pixels.data(), frame.width, frame.height, &png) ||
                !HostWriteFile(c.path, png.data(), png.size(), &why))
                ScriptFailure(c, why);
            break;
        }
        case ScriptOp::Screen:
        case ScriptOp::LastScreen: {
            std::string text = ScreenText(), why;
            if (!HostWriteFile(c.path, text.data(), text.size(), &why)) ScriptFailure(c, why);
            break;
        }
    }
}

bool ScriptEnded() { return g.next >= g.script.commands.size(); }

// For errors found during power-on: exits directly, without MachineShutdown or the front end's
// End.
[[noreturn]] void Refuse(const std::string& error) {
    std::fprintf(stderr, "%s\n", error.c_str());
    std::exit(2);
}

// An empty wheel name is left out of the check, but an empty close key is refused as unknown.
void CheckWindowKeys(const WindowConfig& window) {
    std::vector<std::string> names = window.closeKeys;
    for (const std::string& name : {window.wheelUp, window.wheelDown})
        if (!name.empty()) names.push_back(name);
    uint8_t ascii, scan;
    for (const std::string& name : names)
        if (!KeyByName(name.c_str(), &ascii, &scan)) Refuse("machine: window: unknown key name '" + name + "'");
}

}  // namespace

// The checks that can refuse the configuration stand before the memory and device resets, so a bad
// script or key name stops the process before the clock or sound is set up.
void PowerOn(const MachineConfig& config, FrontEnd* frontEnd, bool powerOffRule) {
    g = State{};
    g.config = config;
    g.frontEnd = frontEnd;
    std::string text = config.scriptText;
    // A script file takes the place of scriptText; the two are not joined.
    if (!config.scriptPath.empty()) {
        std::vector<uint8_t> bytes;
        std::string why;
        if (!HostReadFile(config.scriptPath, kScriptMostBytes, "a script", &bytes, &why))
            Refuse("script: cannot read " + config.scriptPath + ": " + why);
        text.assign(bytes.begin(), bytes.end());
    }
    std::string error;
    if (!ParseScript(text, &g.script, &error) || !FilesReset(config.drive, &error)) Refuse(error);
    // The WAV replaces a regular file or nothing: never a link, a device or a FIFO.
    if (!config.wavPath.empty() && !HostReplaceable(config.wavPath))
        Refuse("JQ_WAV: " + config.wavPath + " exists and is not a regular file");
    CheckWindowKeys(config.window);
    g.powerOffRule = powerOffRule;
    // Cleared before the devices are reset, so that whatever they set up in this memory stays.
    std::memset(Conventional(), 0, kConventionalBytes);
    ClockStart(config.clock);
    TextCodePageSelect(config.codePage);
    DpmiReset(config);
    VideoReset(config);
    VgaReset();
    KeyboardReset();
    MouseReset(config.mouse);
    AudioConfigure(config.wavPath);
}

const MachineConfig& Config() { return g.config; }

// Commands are taken in list order, so the next one gives the time; after the last, the power-off
// time counts if the rule is on. kNever tells DosGetch that only the host can bring a key.
Ticks MachineNextDue() {
    if (!ScriptEnded()) return g.script.commands[g.next].due;
    if (g.powerOffRule) return g.script.end + kPowerOffAfter;
    return kNever;
}

void MachineRunDue(Ticks now) {
    // Due work can lead back here, for instance when a front end or command reads input; the inner
    // call returns at once, so commands do not nest.
    if (g.running) return;
    // The index moves on before a command runs, so a command is not executed twice.
    g.running = true;
    while (!ScriptEnded() && g.script.commands[g.next].due <= now) Execute(g.script.commands[g.next++]);
    AudioAdvance(now);
    // Time is divided into numbered refreshes. If a long step skips several, the number changes
    // once and the screen is shown once.
    if (now / kRefreshTicks != g.lastRefresh) {
        // Each refresh shows the screen, unless the program handed it over in the refresh that
        // ended, as one that sleeps once a frame does just after drawing.
        g.lastRefresh = now / kRefreshTicks;
        if (!g.shown) g.frontEnd->ScreenChanged();
        g.shown = false;
    }
    g.running = false;
    // Measured from the script's end: a program still running 10 s of machine time later is
    // stopped with status 3.
    if (g.powerOffRule && ScriptEnded() && now >= g.script.end + kPowerOffAfter) {
        std::fprintf(stderr, "machine: powered off: the program did not end within 10 s of machine time after the script\n");
        MachineExit(3);
    }
}

bool MachineHasHost() { return g.frontEnd->BringsInput(); }

// Shows the screen even if this refresh already did, since the wait may be long and the last
// drawing must not be missed. MachineBeforeSleep does it only once a refresh.
void MachineBeforeBlock() {
    g.frontEnd->ScreenChanged();
    g.shown = true;
}

void MachineBeforeSleep() {
    if (g.shown) return;
    g.frontEnd->ScreenChanged();
    g.shown = true;
}

// Returns the status unchanged, so callers can pass it straight on. The closing commands run for
// success too; the report is made only for a nonzero status.
int ProgramEnded(int status) {
    for (const ScriptCommand& c : g.script.atEnd) Execute(c);
    if (status == 0) return status;
    std::string report = FilesFailureReport(status);
    if (g.config.failureNote) report += g.config.failureNote(status);
    std::fputs(report.c_str(), stderr);
    g.failureReport = report;
    return status;
}

const std::string& FailureReport() { return g.failureReport; }

void ShowOnTextScreen(const std::string& text) {
    RealModeRegs mode{};
    // Function 0 with mode 3 sets the 80 x 25 colour text mode, so the text is readable even if
    // the program stopped in graphics.
    mode.eax = 0x0003;
    VideoInt10(&mode);
    // UTF-8 to the text screen's code page; what it lacks, or a broken sequence, is shown as '?'.
    for (size_t i = 0; i < text.size();) {
        uint32_t character = uint8_t(text[i]);
        // ASCII is handled here because HostUtf8At returns 0 for it, which would turn every plain
        // letter into '?'.
        size_t length = character < 0x80 ? 1 : HostUtf8At(text, i, &character);
        if (length == 0) character = '?', length = 1;
        TextPutByte(ByteOf(character));
        i += length;
    }
}

void MachineTook(const TakenInput& input) {
    if (g_watcher) g_watcher(input);
}

void MachineShutdown() {
    AudioClose();
    std::fflush(stdout);
    std::fflush(stderr);
}

// The shutdown comes first because End finishes the process, and output still buffered must be
// flushed by then.
[[noreturn]] void MachineExit(int status) {
    MachineShutdown();
    g.frontEnd->End(status);
    std::exit(status);   // not reached: End does not return, which the compiler cannot see
}

}  // namespace machine

void DosExit(int status) {
    // The hook runs before the closing commands and the failure report, so it still finds the
    // machine powered.
    if (machine::g.config.exitHook) machine::g.config.exitHook(status);
    machine::MachineExit(machine::ProgramEnded(status));
}

void MachinePointer(int x, int y) { machine::MouseHostMove(x, y); }

void MachineButton(int button, bool down) { machine::MouseHostButton(button, down); }

bool MachineKey(const char* name) { return machine::KeyboardType(name); }

void MachineWatchInput(InputWatcher watcher) { machine::g_watcher = watcher; }

void MachinePowerOn(const MachineConfig& config) {
    MachineConfig headless = config;
    headless.display = DisplayKind::Headless;
    // Without a script the power-off rule stays off; otherwise the machine would stop 10 s after a
    // script that never was.
    bool script = !config.scriptPath.empty() || !config.scriptText.empty();
    machine::PowerOn(headless, &machine::g_headless, script);
}

void MachinePowerOff() {
    machine::MachineShutdown();
    machine::g = machine::State{};
}

// A configuration that cannot be read returns 2 before anything is powered on. Headless runs
// always have the power-off rule, even without a script; runs with a display never do, since the
// user may take any time.
int RunMachine(ProgramMain program, int argc, char** argv, MachineConfig config) {
    std::string error;
    if (!ReadMachineConfig(&config, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    if (config.display == DisplayKind::Headless) {
        machine::PowerOn(config, &machine::g_headless, true);
        return machine::g_headless.Run(program, argc, argv);
    }
    // Owned here for the whole run; the machine's state holds only a plain pointer to it.
    std::unique_ptr<machine::FrontEnd> host = machine::HostFrontEnd(config);
    machine::PowerOn(config, host.get(), false);   // a bad script stops here, before any window shows
    return host->Run(program, argc, argv);
}
