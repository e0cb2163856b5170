// The process's entry: the reader runs on the virtual PC.
#include "app/main.h"
#include "machine/machine.h"

int main(int argc, char** argv) {
    return RunMachine(ReaderMain, argc, argv);
}
