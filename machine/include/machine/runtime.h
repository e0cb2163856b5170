// SPDX-License-Identifier: GPL-2.0-or-later
// The C run-time library of the DOS program: keyboard, clock, console, files, exit.
#pragma once
#include <cstddef>
#include <cstdint>

// Keyboard: a BIOS-style buffer. DosGetch returns 0 and then the scan code for extended keys.
int DosKbhit();
int DosGetch();   // waits for a key
// The DOS idle call (int 28h): DosGetch calls the handler each time it is about to wait for a
// key, after the screen is shown, so that work can be done while the reader decides.
using DosIdleHandler = void (*)();
void DosSetIdleHandler(DosIdleHandler handler);   // nullptr: none

// Milliseconds since the program started, from the time of day in hundredths of a second.
uint32_t DosMilliseconds();

// Console output in code page 437: to the host's standard output (as UTF-8) and onto the
// text screen while text mode is shown.
void ConWrite(const char* bytes, size_t count);
void ConPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Binary files. Names are DOS paths ("data\\font1.jqf"): backslashes are folders, and names
// match host files whatever the case of their letters. Handles are the machine's own, as DOS
// gives them: the lowest free one from 5 to 19. One it did not give out, or that was closed, is
// refused as DOS refuses it (error 6, invalid handle): a read or seek answers -1 and a close does
// nothing.
constexpr int kSeekSet = 0, kSeekCur = 1, kSeekEnd = 2;
int DosOpen(const char* path);                              // handle, or -1 (also with 15 open)
int32_t DosRead(int handle, void* buffer, int32_t count);    // bytes read, or -1
int32_t DosSeek(int handle, int32_t offset, int whence);     // new position, or -1
void DosClose(int handle);

// Ends the program with a status, after the screen and the terminal are restored.
[[noreturn]] void DosExit(int status);
