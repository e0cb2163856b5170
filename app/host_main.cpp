// The process's entry: the reader runs on the virtual PC. What the window does for the reader is
// set here: its title and screenshot names, closing it as the reader's confirmed exit (Esc
// twice, power off a second later if the reader is still running), the wheel as Up and Down.
#include "app/main.h"
#include "machine/machine.h"

int main(int argc, char** argv) {
    MachineConfig config;
    config.window.title = "jqreader";
    config.window.shotPrefix = "jqreader";
    config.window.closeKeys = {"Esc", "Esc"};
    config.window.closeGraceSeconds = 1;
    config.window.wheelUp = "Up";
    config.window.wheelDown = "Down";
    return RunMachine(ReaderMain, argc, argv, config);
}
