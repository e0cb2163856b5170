#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""The program's boundary, at the level of symbols: what the reader's libraries and the sound kit
call outside themselves.

The program is the DOS program and runs on the machine: it meets the host only through the
machine's program headers (machine/include/machine/). The build keeps the rest out of reach of
its includes (each library has its own include root; the host's headers are machine_host's, the
machine's insides machine_internals'); this check reads what each library's objects leave
undefined, which a declaration written by hand, a macro or a computed include cannot hide.

  check_boundary.py --nm NM LIBRARY=ARCHIVE...
      every symbol a program library leaves undefined must be defined by itself or by a library
      below it (LAYERS), or be on its allowed list; one line per other symbol, status 1 when any.
  check_boundary.py --cases --nm NM --compile-db COMPILE_COMMANDS --cc C_COMPILER LIBRARY=ARCHIVE...
      the check's own cases: small files compiled exactly as a program library's own files are
      (from the compile database), each of which must be refused, by the compiler or by the
      symbols; and files that must pass.

The allowed lists: the C++ language's run-time (allocation, unwinding, static objects), the C
library's memory and string functions and snprintf (also as the checked calls of
_FORTIFY_SOURCE, __snprintf_chk), the mathematics library, the machine's
program interface (the run-time, DPMI, memory, ports, the text screen; the sound card for the
sound kit alone), LZO for the formats and the resources, libopenmpt and its own IMSSETUP variable
for the sound kit, and the sanitizers' instrumentation.
"""

import json
import os
import re
import shlex
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

# Which program library may use which: the layers, downwards.
LAYERS = {
    "format": [],
    "video": ["format"],
    "res": ["format"],
    "ims": ["format"],
    "viewer": ["res", "video", "format"],
    "appshell": ["viewer", "res", "video", "ims", "format"],
}

# A name ending in "*" allows every symbol that starts with the rest; any other allows the symbol
# of that name, with any argument list.
RUNTIME = """
    __cxa_begin_catch __cxa_end_catch __cxa_rethrow __cxa_atexit
    __cxa_guard_acquire __cxa_guard_release __cxa_guard_abort __cxa_pure_virtual
    __cxa_throw_bad_array_new_length __gxx_personality_v0 _Unwind_Resume __dso_handle
    __stack_chk_fail _GLOBAL_OFFSET_TABLE_ __cpu_indicator_init __cpu_model
    std::nothrow std::terminate std::__throw_* std::__glibcxx_assert_fail
    std::allocator<char>::* std::_Rb_tree_* std::_Hash_bytes std::__detail::_Prime_rehash_policy::*
    std::__detail::_List_node_base::*
    memcpy memmove memset memcmp memchr strlen strcmp strncmp strcpy strncpy strcat strncat strchr
    strrchr strstr snprintf vsnprintf malloc calloc realloc free qsort bsearch
    lround lrint round floor ceil fabs sqrt pow exp log log2 log10 sin cos
    __asan_* __ubsan_* __sanitizer_* __lsan_*
""".split() + ["operator new*", "operator delete*",
              "std::__cxx11::basic_string<char, std::char_traits<char>, std::allocator<char> >::*"]
# The machine's program interface: machine/include/machine/ without audio.h.
MACHINE = """
    DosKbhit DosGetch DosSetIdleHandler DosMilliseconds ConWrite ConPrintf DosOpen DosRead DosSeek
    DosClose DosExit Int31 RealPtr LinearPtr inp TextSetCursor TextGetCursor TextClear
"""
ALLOWED = {
    "format": "lzo1x_decompress_safe __lzo_init_v2",
    "res": "lzo1x_decompress_safe __lzo_init_v2",
    # The sound card, libopenmpt, and the kit's own setup variable, as it read it on DOS.
    "ims": "AudioOpen AudioClose AudioLock AudioUnlock AudioWavPath AudioWavWritable AudioHostAvailable "
           "openmpt_* getenv",
}

# What a refused symbol reaches, for the message.
REACHES = [
    (r"(std::)?(f?open|open64|creat|read|write|close|lseek|unlink|remove|rename|stat|lstat|fstat|"
     r"opendir|readdir|mkdir|rmdir|access|realpath|fopen|fread|fwrite|fclose|fseek|ftell|tmpfile)$",
     "the host's files (the program's are DosOpen, DosRead, DosSeek and DosClose)"),
    (r"(printf|puts|putchar|fputs|fputc|fprintf|vprintf|vfprintf|perror|getchar|fgets|scanf|stdin|stdout|stderr)$",
     "the host's console (the program's is ConWrite and ConPrintf)"),
    (r"std::(basic_|__basic_file|ios_base|cout|cerr|cin)", "the host's streams"),
    (r"std::filesystem::", "the host's file system"),
    (r"(getenv|secure_getenv|setenv|putenv|unsetenv)$", "the process's environment"),
    (r"(exit|_exit|_Exit|abort|quick_exit|atexit|at_quick_exit|system|raise|signal|kill)$",
     "the process (the program ends with DosExit)"),
    (r"std::locale|setlocale|newlocale|std::__cxx11::locale", "the host's locale"),
    (r"std::random_device|getrandom|rand$|srand$", "the host's entropy"),
    (r"pthread_|std::thread|std::this_thread|std::__atomic_futex|std::condition_variable|std::mutex",
     "threads (the program has one)"),
    (r"std::chrono|(time|clock|clock_gettime|gettimeofday|nanosleep|usleep|sleep)$",
     "the host's clock (the program's is DosMilliseconds)"),
    (r"machine::", "the machine's insides"),
    (r"SDL_|png_", "SDL and libpng (the machine's)"),
    (r"Host|RunMachine|ReadMachineConfig|MachinePower", "the host's side of the machine"),
    (r"(Audio)", "the sound card (the sound kit's alone)"),
    (r"openmpt_", "libopenmpt (the sound kit's alone)"),
    (r"_*lzo", "LZO (the formats' and the resources' alone)"),
]


def Allowed(library):
    return RUNTIME + (MACHINE + " " + ALLOWED.get(library, "")).split()


def Matches(name, pattern):
    if pattern.endswith("*"):
        return name.startswith(pattern[:-1])
    return name == pattern or name.startswith(pattern + "(")


def Symbols(nm, path):
    """(defined, undefined) of an archive or an object: defined the set of mangled names it
    defines, undefined a list of (object, mangled name, demangled name) that it leaves to others."""
    def run(*flags):
        out = subprocess.run([nm, "-A", "-P", "-g", "-p", *flags, path], capture_output=True, text=True)
        if out.returncode != 0:
            sys.exit(f"check_boundary: {nm} {path}: {out.stderr.strip()}")
        return [line for line in out.stdout.split("\n") if line.strip()]
    # Lines "ARCHIVE[OBJECT]: NAME TYPE [VALUE SIZE]", in the same order with names demangled or not.
    plain, demangled = run(), run("-C")
    if len(plain) != len(demangled):
        sys.exit(f"check_boundary: {nm} listed {path} differently with -C")
    line_form = re.compile(r"^(.*?)(?:\[(.*)\])?: (\S+) (\S)\b")
    defined, undefined = set(), []
    for p, d in zip(plain, demangled):
        m = line_form.match(p)
        if not m:
            continue
        member, name, kind = m.group(2) or os.path.basename(path), m.group(3), m.group(4)
        if kind not in "Uwv":
            defined.add(name)
            continue
        # Undefined: the demangled line ends with the type alone.
        readable = d[m.start(3):].rstrip()
        undefined.append((member, name, readable[:-2] if readable.endswith(" " + kind) else readable))
    return defined, undefined


def Unfortified(readable):
    """A call that _FORTIFY_SOURCE checks (__snprintf_chk, __printf_chk) is the call it checks."""
    m = re.match(r"__(\w+)_chk$", readable)
    return m.group(1) if m else readable


def Reaches(readable):
    for pattern, what in REACHES:
        if re.match(pattern, readable):
            return what
    return None


def Problems(library, undefined, defined):
    """One line per symbol that `library` leaves undefined and may not: `defined` holds the names
    each program library defines."""
    below = set().union(*(defined[lib] for lib in [library] + LAYERS[library]))
    allowed = Allowed(library)
    problems = []
    for member, name, readable in undefined:
        readable = Unfortified(readable)
        if name in below or any(Matches(readable, a) for a in allowed):
            continue
        above = [lib for lib, names in defined.items() if name in names]
        if above:
            why = f"defined by {', '.join(above)}, which {library} may not use"
        else:
            why = Reaches(readable) or "not on the allowed list"
        problems.append(f"{library} ({member}): {readable}: {why}")
    return sorted(set(problems))


def CheckLibraries(nm, archives):
    missing = [lib for lib in LAYERS if lib not in archives]
    if missing:
        sys.exit(f"check_boundary: no archive given for {', '.join(missing)}")
    symbols = {lib: Symbols(nm, path) for lib, path in archives.items()}
    defined = {lib: s[0] for lib, s in symbols.items()}
    return [line for lib in LAYERS for line in Problems(lib, symbols[lib][1], defined)]


# ---- the check's own cases ----

# (name, library, language, text, expected): expected is ("compile", a piece of the compiler's
# refusal), ("symbol", a piece of the one line the check must print, or a piece of each of
# several lines), or None: compiles and passes.
CASES = [
    ("the machine's own headers", "video", "c++", '#include "machine/src/clock.h"\n', ("compile", "machine/src/clock.h")),
    ("the machine's insides by their own name", "res", "c++", '#include "clock.h"\n', ("compile", "clock.h")),
    ("the host's header", "video", "c++", '#include "machine/machine.h"\n', ("compile", "machine/machine.h")),
    ("the host's files", "viewer", "c++", '#include "machine/host_files.h"\n', ("compile", "machine/host_files.h")),
    ("the host's command line, once exempt by its name", "appshell", "c++",
     '#include "app/host_command_line.h"\n', ("compile", "app/host_command_line.h")),
    ("the tools", "appshell", "c++", '#include "tools/commands.h"\n', ("compile", "tools/commands.h")),
    ("the tests", "appshell", "c++", '#include "tests/support/files.h"\n', ("compile", "tests/support/files.h")),
    ("SDL", "viewer", "c++", "#include <SDL.h>\n", ("compile", "SDL.h")),
    ("SDL from the system's headers", "video", "c++",
     "#include <SDL2/SDL.h>\nint F() { return SDL_Init(0); }\n", ("symbol", "SDL and libpng")),
    ("a library above: the shell's header", "viewer", "c++", '#include "app/music.h"\n', ("compile", "app/music.h")),
    ("a library above: the shell's names", "viewer", "c++", '#include "app/screen.h"\n', ("compile", "app/screen.h")),
    ("a library above, declared by hand", "viewer", "c++",
     "class CResource;\nvoid PlayMusic(const char*, CResource*);\nvoid F() { PlayMusic(\"x\", nullptr); }\n",
     ("symbol", "defined by appshell")),
    ("std::remove of <algorithm>, which is no file's", "viewer", "c++",
     "#include <algorithm>\n#include <vector>\n"
     "void F(std::vector<int>& v) { v.erase(std::remove(v.begin(), v.end(), 0), v.end()); }\n", None),
    ("std::remove of <cstdio>", "res", "c++", '#include <cstdio>\nint F() { return std::remove("x"); }\n',
     ("symbol", "remove: the host's files")),
    ("a computed include", "video", "c++",
     "#define H <filesystem>\n#include H\nbool F(const char* p) { return std::filesystem::exists(p); }\n",
     ("symbol", "the host's file system")),
    ("open, read and unlink declared by hand", "format", "c++",
     'extern "C" int open(const char*, int, ...);\nextern "C" long read(int, void*, unsigned long);\n'
     'extern "C" int unlink(const char*);\n'
     'int F(char* b) { int h = open("x", 0); read(h, b, 1); return unlink("x"); }\n',
     ("symbol", ["open: the host's files", "read: the host's files", "unlink: the host's files"])),
    ("std::fopen behind a macro", "viewer", "c++",
     '#include <cstdio>\n#define OPEN std::fopen\nvoid* F() { return OPEN("x", "rb"); }\n', ("symbol", "fopen: the host's files")),
    ("the host's locale", "res", "c++", "#include <locale>\nvoid F() { std::locale l(\"\"); }\n",
     ("symbol", "the host's locale")),
    ("the host's entropy", "video", "c++", "#include <random>\nunsigned F() { std::random_device r; return r(); }\n",
     ("symbol", "the host's entropy")),
    ("a C file", "res", "c", "#include <stdio.h>\nvoid *F(void) { return fopen(\"x\", \"rb\"); }\n",
     ("symbol", "fopen: the host's files")),
    ("a host function declared by hand", "viewer", "c++",
     "#include <cstdint>\n#include <string>\n#include <vector>\n"
     "bool HostReadFile(const std::string&, uint64_t, const char*, std::vector<uint8_t>*, std::string*);\n"
     "bool F(std::vector<uint8_t>* b) { return HostReadFile(\"x\", 1, \"a\", b, nullptr); }\n",
     ("symbol", "the host's side of the machine")),
    ("std::abort", "appshell", "c++", "#include <cstdlib>\nvoid F() { std::abort(); }\n", ("symbol", "abort: the process")),
    ("std::exit", "appshell", "c++", "#include <cstdlib>\nvoid F() { std::exit(1); }\n", ("symbol", "exit: the process")),
    ("the environment", "res", "c++", '#include <cstdlib>\nconst char* F() { return std::getenv("X"); }\n',
     ("symbol", "getenv: the process's environment")),
    ("the console", "viewer", "c++", '#include <cstdio>\nvoid F() { std::printf("%d\\n", 1); }\n',
     ("symbol", "the host's console")),
    ("a thread", "appshell", "c++", "#include <thread>\nvoid F() { std::thread t([] {}); t.join(); }\n",
     ("symbol", "threads")),
    ("the host's clock", "video", "c++",
     "#include <chrono>\nlong F() { return std::chrono::steady_clock::now().time_since_epoch().count(); }\n",
     ("symbol", "the host's clock")),
    ("the machine's insides declared by hand", "video", "c++",
     "namespace machine { void ClockAdvanceTo(long); }\nvoid F() { machine::ClockAdvanceTo(1); }\n",
     ("symbol", "the machine's insides")),
    ("the sound card outside the sound kit", "appshell", "c++",
     '#include "machine/audio.h"\nvoid F() { AudioLock(); }\n', ("symbol", "the sound card")),
    ("libopenmpt outside the sound kit", "video", "c++",
     "#include <libopenmpt/libopenmpt.h>\nvoid F() { openmpt_module_destroy(nullptr); }\n", ("symbol", "libopenmpt")),
    ("LZO outside the formats and the resources", "appshell", "c++",
     "#include <lzo/lzo1x.h>\nint F(unsigned char* b) { lzo_uint n = 1; return lzo1x_decompress_safe(b, 1, b, &n, 0); }\n",
     ("symbol", "LZO")),
    ("the program's own services", "video", "c++",
     '#include <cstdio>\n#include <cstdlib>\n#include <cstring>\n#include "machine/memory.h"\n#include "machine/runtime.h"\n'
     "void F(char* s) { std::snprintf(s, 4, \"%d\", 1); std::memset(s, 0, 1); std::free(std::malloc(4));\n"
     "  ConPrintf(\"%s\", s); LinearPtr(0, 1); if (DosOpen(\"x\") < 0) DosExit(1); }\n", None),
    ("the sound card and libopenmpt in the sound kit", "ims", "c++",
     '#include <cstdlib>\n#include <libopenmpt/libopenmpt.h>\n#include "machine/audio.h"\n'
     'void F() { AudioLock(); openmpt_module_destroy(nullptr); std::getenv("IMSSETUP"); }\n', None),
    ("a library below", "viewer", "c++", '#include "res/resource.h"\nvoid F(CResource* r) { r->Release("x"); }\n', None),
]


def CompileCommand(database, library, language, cc, output):
    """The command a file of `library` is compiled with, reading the source from standard input,
    and the folder of that library's sources."""
    for entry in database:
        args = shlex.split(entry["command"]) if "command" in entry else list(entry["arguments"])
        if "-o" not in args or f"CMakeFiles/{library}.dir/" not in args[args.index("-o") + 1]:
            continue
        kept, i = [], 1
        while i < len(args):
            a = args[i]
            takes = a in ("-o", "-MF", "-MT", "-MQ", "-isystem")
            if a == "-isystem":
                kept += args[i:i + 2]
            elif not takes and a not in ("-c", "-MD", "-MMD") and a != entry["file"]:
                # C takes the includes and definitions alone.
                if language != "c" or a.startswith(("-I", "-D")):
                    kept.append(a)
            i += 2 if takes else 1
        compiler = cc if language == "c" else args[0]
        return [compiler] + kept + ["-x", language, "-", "-c", "-o", output], os.path.dirname(entry["file"])
    sys.exit(f"check_boundary: no file of {library} in the compile database")


def RunCase(number, case, database, cc, defined, nm, scratch):
    """None when the case came out as expected, else what went wrong."""
    name, library, language, text, expected = case
    output = os.path.join(scratch, f"case{number}.o")
    command, folder = CompileCommand(database, library, language, cc, output)
    # Quoted includes are looked for beside the file first: the case stands in the library's folder.
    compiled = subprocess.run(command, input=text, capture_output=True, text=True, cwd=folder)
    said = Problems(library, Symbols(nm, output)[1], defined) if compiled.returncode == 0 else []
    if expected is None:
        if compiled.returncode != 0:
            return f"does not compile: {compiled.stderr.strip()[:300]}"
        return f"expected to pass, got {said}" if said else None
    if expected[0] == "compile":
        if compiled.returncode == 0:
            return f"expected the compiler to refuse it, got {said or 'nothing'}"
        if expected[1] not in compiled.stderr:
            return f"expected the compiler to name {expected[1]}, got {compiled.stderr.strip()[:300]}"
        return None
    if compiled.returncode != 0:
        return f"does not compile: {compiled.stderr.strip()[:300]}"
    if not said:
        return "passed the check"
    pieces = expected[1] if isinstance(expected[1], list) else [expected[1]]
    missing = [p for p in pieces if not any(p in line for line in said)]
    return f"expected lines with {missing}, got {said}" if missing else None


def RunCases(nm, database_path, cc, archives):
    with open(database_path) as f:
        database = json.load(f)
    defined = {lib: Symbols(nm, path)[0] for lib, path in archives.items()}
    with tempfile.TemporaryDirectory() as scratch, ThreadPoolExecutor(max_workers=4) as pool:
        results = pool.map(lambda n: RunCase(n, CASES[n], database, cc, defined, nm, scratch), range(len(CASES)))
        failures = 0
        for (name, library, *_), wrong in zip(CASES, results):
            print(f"{'ok  ' if wrong is None else 'FAIL'} {library}: {name}" + ("" if wrong is None else f": {wrong}"))
            failures += wrong is not None
    return failures


def main(argv):
    args = argv[1:]
    cases = "--cases" in args
    args = [a for a in args if a != "--cases"]
    options, archives = {}, {}
    while args:
        a = args.pop(0)
        if a in ("--nm", "--compile-db", "--cc") and args:
            options[a] = args.pop(0)
        elif "=" in a and not a.startswith("-"):
            library, path = a.split("=", 1)
            archives[library] = path
        else:
            print(__doc__, file=sys.stderr)
            return 2
    nm = options.get("--nm", "nm")
    if cases:
        if "--compile-db" not in options:
            print("check_boundary: --cases needs --compile-db", file=sys.stderr)
            return 2
        return 1 if RunCases(nm, options["--compile-db"], options.get("--cc", "cc"), archives) else 0
    problems = CheckLibraries(nm, archives)
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
