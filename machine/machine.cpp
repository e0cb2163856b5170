// Power, machine time's due work (script, sound, frames, power-off), exit.
#include "machine/machine.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "machine/audio.h"
#include "machine/audio_out.h"
#include "machine/clock.h"
#include "machine/cp437.h"
#include "machine/dpmi_host.h"
#include "machine/frame.h"
#include "machine/keyboard.h"
#include "machine/memory.h"
#include "machine/mouse_driver.h"
#include "machine/png_writer.h"
#include "machine/power.h"
#include "machine/runtime.h"
#include "machine/script.h"
#include "machine/text_screen.h"
#include "machine/vga.h"
#include "machine/video_card.h"
#include "machine/window.h"

namespace machine {
namespace {

// Powers the machine on, does the work that falls due as machine time passes, and ends the run.
// PowerOn loads the script and resets the devices; from then on the clock drives things, asking
// MachineNextDue how far it may go and calling MachineRunDue as time passes. Script commands, the
// WAV writer, the window's refreshes and the power-off rule all hang on that one call. The state
// is a single global, replaced as a whole at each power-on, so no script position or setting
// carries over.
constexpr Ticks kPowerOffAfter = 10 * kTicksPerSecond;

struct State {
    MachineConfig config;
    Script script;
    // Index of the next command to run. It moves on before the command executes, so MachineNextDue
    // already looks past a command in progress.
    size_t next = 0;
    bool powerOffRule = false;
    bool running = false;     // inside MachineRunDue
    // The number of the refresh last published, not a time; -1 matches no refresh, so the first
    // one is published.
    Ticks lastRefresh = -1;
};

State g;

std::string ScreenText() {
    const uint8_t* cells = RealPtr(kTextSegment, 0);
    std::string out;
    for (int row = 0; row < kTextRows; ++row) {
        std::string line;
        for (int column = 0; column < kTextColumns; ++column) {
            uint8_t ch = cells[(row * kTextColumns + column) * 2];
            char utf8[4];
            if (ch == 0) line += ' ';
            else line.append(utf8, Utf8Of(ch, utf8));
        }
        // On a blank row the search gives npos, and npos + 1 wraps to 0, so the whole line is
        // erased and just its newline is written.
        line.erase(line.find_last_not_of(' ') + 1);
        out += line + "\n";
    }
    return out;
}

[[noreturn]] void ScriptFailure(const ScriptCommand& c, const std::string& what) {
    std::fprintf(stderr, "script:%d: cannot write %s%s%s\n", c.line, c.path.c_str(),
                 what.empty() ? "" : ": ", what.c_str());
    MachineExit(2);
}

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
            // Cleared so that a failure that sets no errno is not reported with the text of an
            // earlier error.
            errno = 0;
            if (!WritePng(c.path, pixels.data(), frame.width, frame.height))
                ScriptFailure(c, errno ? std::strerror(errno) : "");
            break;
        }
        case ScriptOp::Screen: {
            std::string text = ScreenText();
            FILE* f = std::fopen(c.path.c_str(), "wb");
            if (f == nullptr) ScriptFailure(c, std::strerror(errno));
            bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
            // fclose is tested first so that the file is closed even after a short write; it also
            // catches errors that appear when buffered bytes are flushed.
            if (std::fclose(f) != 0 || !ok) ScriptFailure(c, "");
            break;
        }
    }
}

bool ScriptEnded() { return g.next >= g.script.commands.size(); }

}  // namespace

void PowerOn(const MachineConfig& config, bool powerOffRule) {
    g = State{};
    g.config = config;
    std::string text = config.scriptText;
    if (!config.scriptPath.empty()) {
        // A folder opens like a file; only its reads fail.
        FILE* in = std::fopen(config.scriptPath.c_str(), "rb");
        text.clear();
        char chunk[4096];
        for (size_t got; in != nullptr && (got = std::fread(chunk, 1, sizeof chunk, in)) > 0;) text.append(chunk, got);
        if (in == nullptr || std::ferror(in)) {
            std::fprintf(stderr, "script: cannot read %s\n", config.scriptPath.c_str());
            std::exit(2);
        }
        std::fclose(in);
    }
    std::string error;
    if (!ParseScript(text, &g.script, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        std::exit(2);
    }
    g.powerOffRule = powerOffRule;
    std::memset(Conventional(), 0, kConventionalBytes);
    // The real clock counts from here, so reading and parsing the script uses no machine time.
    ClockStart(config.clock);
    DpmiReset(config);
    VideoReset(config);
    VgaReset();
    KeyboardReset();
    MouseReset(config.mouse);
    AudioConfigure(config.wavPath);
}

const MachineConfig& Config() { return g.config; }

// Sound and window refreshes are not reported here; they catch up whenever MachineRunDue is next
// called.
Ticks MachineNextDue() {
    if (!ScriptEnded()) return g.script.commands[g.next].due;
    if (g.powerOffRule) return g.script.end + kPowerOffAfter;
    return kNever;
}

void MachineRunDue(Ticks now) {
    // A sound callback run by AudioAdvance may read the clock and so come back here; the nested
    // call does nothing.
    if (g.running) return;
    g.running = true;
    while (!ScriptEnded() && g.script.commands[g.next].due <= now) Execute(g.script.commands[g.next++]);
    AudioAdvance(now);
    // At most one frame for each refresh: ticks 2100 to 3149 all divide to refresh 2.
    if (WindowActive() && now / kRefreshTicks != g.lastRefresh) {
        g.lastRefresh = now / kRefreshTicks;
        WindowPublishFrame();
    }
    g.running = false;
    // For a script that ends at tick 63000 the limit is 63000 + 630000 = 693000.
    if (g.powerOffRule && ScriptEnded() && now >= g.script.end + kPowerOffAfter) {
        std::fprintf(stderr, "machine: powered off: the program did not end within 10 s of machine time after the script\n");
        MachineExit(3);
    }
}

bool MachineHasHost() { return WindowActive(); }

void MachineBeforeBlock() {
    if (WindowActive()) WindowPublishFrame();
}

void MachineShutdown() {
    // A WAV that cannot be finished comes back here through MachineExit(2). The output is marked
    // closed by then, so the second AudioClose does nothing.
    AudioClose();
    std::fflush(stdout);
    std::fflush(stderr);
}

[[noreturn]] void MachineExit(int status) {
    MachineShutdown();
    if (WindowActive()) WindowExit(status);
    std::exit(status);
}

}  // namespace machine

void DosExit(int status) { machine::MachineExit(status); }

void MachinePowerOn(const MachineConfig& config) {
    MachineConfig headless = config;
    headless.display = DisplayKind::Headless;
    // Without a script the power-off rule stays off, so a test may let machine time run on;
    // RunMachine turns it on either way.
    bool script = !config.scriptPath.empty() || !config.scriptText.empty();
    machine::PowerOn(headless, script);
}

void MachinePowerOff() {
    machine::MachineShutdown();
    machine::g = machine::State{};
}

int RunMachine(ProgramMain program, int argc, char** argv) {
    MachineConfig config;
    std::string error;
    if (!ReadMachineConfig(&config, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    if (config.display != DisplayKind::Headless) return machine::WindowRun(config, program, argc, argv);
    machine::PowerOn(config, true);
    int status = program(argc, argv);
    machine::MachineShutdown();
    return status;
}
