#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""The program's boundary: what the reader's code and the sound kit may include and call.

The program is the DOS program and runs on the machine: it meets the host only through the
machine's program headers. This check reads every source file of the program's folders and
prints one line per thing it reaches past that boundary; exit status 1 when there is any.

  check_boundary.py SOURCE_ROOT    check the tree
  check_boundary.py --self-test    check the rules on a table of small files

The rules:
- Program code: the folders below. The files app/host_* are the process's entry and what it
  does before the machine starts (its command line, finding the issue): the host's side, not
  program code.
- Project headers ("..."): the program's own folders, named from the source root
  ("video/vesa.h"), or a file beside the one that includes it; of the machine only its program
  headers (PROGRAM_HEADERS). machine/machine.h is the host's (power, settings, the drive), and the
  machine's insides (machine/src/) are its own.
- System headers (<...>): the C++ standard library without the headers of threads, files and
  streams, the host's clock, signals and locale (FORBIDDEN); <cstdio> and <cstdlib> only for what
  does not touch the host (see CALLS); <immintrin.h>; and the libraries a folder is built on
  (LIBRARIES). Anything else (SDL, libpng, POSIX, the C library's system headers) is the machine's.
- Calls: nothing of the C library's files and console (the run-time's DosOpen and ConWrite are
  the program's), no threads or host clock, and none of the process's environment or exit (the
  run-time's DosExit) - except that the sound kit reads its own IMSSETUP variable, as it did on DOS.
- The sound kit alone uses the machine's sound card (machine/audio.h) and <atomic>: its playback
  runs beside the program, from the sound device.
"""

import os
import re
import sys
import tempfile

PROGRAM_FOLDERS = ["app", "format", "ims", "res", "video", "viewer"]
HOST_PREFIX = "app/host_"
SOURCE_SUFFIXES = (".cpp", ".cc", ".h", ".hpp", ".inc")

# The machine's headers for the program: the run-time, ports, DPMI, memory, the text screen.
PROGRAM_HEADERS = {
    "machine/runtime.h": None,
    "machine/ports.h": None,
    "machine/dpmi.h": None,
    "machine/memory.h": None,
    "machine/text_screen.h": None,
    "machine/audio.h": {"ims"},
}

STANDARD = set("""
    algorithm any array bit bitset cassert cctype cerrno cfenv cfloat charconv cinttypes climits
    cmath compare complex concepts coroutine cstdarg cstddef cstdint cstdio cstdlib cstring cuchar
    cwchar cwctype deque exception expected format forward_list functional initializer_list
    iomanip ios iosfwd iterator limits list map memory memory_resource new numbers numeric
    optional queue random ranges ratio regex scoped_allocator set source_location span sstream
    stack stdexcept streambuf string string_view system_error tuple type_traits typeindex typeinfo
    unordered_map unordered_set utility valarray variant vector version
    assert.h ctype.h errno.h fenv.h float.h inttypes.h limits.h math.h stdarg.h stdbool.h stddef.h
    stdint.h stdio.h stdlib.h string.h uchar.h wchar.h wctype.h
    atomic
""".split())

FORBIDDEN = {
    "threads": "thread mutex shared_mutex condition_variable future semaphore latch barrier stop_token "
               "execution pthread.h threads.h stdatomic.h",
    "files and streams": "filesystem fstream iostream istream ostream syncstream",
    "the host's clock": "chrono ctime time.h",
    "signals": "csignal signal.h",
    "the host's locale": "clocale locale locale.h",
}
FORBIDDEN_HEADER = {h: why for why, names in FORBIDDEN.items() for h in names.split()}

# Headers a folder may take from outside the standard library.
LIBRARIES = {
    "immintrin.h": None,                 # the compiler's vector intrinsics
    "lzo/lzo1x.h": {"format", "res"},
    "lzo/lzoconf.h": {"format", "res"},
    "libopenmpt/libopenmpt.h": {"ims"},
    "libopenmpt/libopenmpt_config.h": {"ims"},
}
FOLDER_ONLY = {"atomic": {"ims"}}

# Calls and names that reach the host whatever header brought them in. `remove` is left out:
# it is also the standard algorithm.
STDIO = ("FILE fopen freopen fclose fflush fread fwrite fgetc fgets fputc fputs getc getchar gets putc "
         "putchar puts printf fprintf vprintf vfprintf scanf fscanf vscanf vfscanf fseek ftell fgetpos "
         "fsetpos rewind feof ferror clearerr perror rename tmpfile tmpnam setbuf setvbuf stdin stdout "
         "stderr popen pclose fileno fdopen")
CALLS = [
    (STDIO, "the C library's files and console (the run-time's Dos* files and ConWrite are the program's)", None),
    ("getenv secure_getenv setenv putenv unsetenv", "the process's environment", {"ims"}),
    ("system exit _Exit quick_exit atexit at_quick_exit", "the process (the run-time's DosExit ends the program)", None),
    ("thread jthread async pthread_create pthread_mutex_lock", "threads", None),
]
CALL_RULES = []
for names, why, allowed in CALLS:
    for name in names.split():
        word = r"[\w.>:]"
        if name in ("FILE", "stdin", "stdout", "stderr"):
            pattern = rf"(?<!{word})(?:std::|::)?{name}\b"
        elif name in ("thread", "jthread", "async"):
            pattern = rf"\bstd::{name}\b"
        else:
            pattern = rf"(?<!{word})(?:std::|::)?{name}\s*\("
        CALL_RULES.append((re.compile(pattern), name, why, allowed))
CALL_RULES.append((re.compile(r"\bstd::chrono\b"), "std::chrono", "the host's clock", None))

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def strip_code(text):
    """The text with comments, string and character literals blanked, lines kept."""
    out, i, n = [], 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append("\n" * text.count("\n", i, j))
            i = j
        elif c in "\"'":
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            out.append(c + c)
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


def check_file(root, rel):
    """Lines "rel:line: message" for one program file."""
    folder = rel.split("/")[0]
    problems = []
    with open(os.path.join(root, rel), encoding="utf-8", errors="replace") as f:
        text = f.read()
    for number, line in enumerate(text.split("\n"), 1):
        m = INCLUDE.match(line)
        if not m:
            continue
        kind, name = m.groups()
        why = include_problem(root, rel, folder, kind, name)
        if why:
            problems.append(f"{rel}:{number}: {kind}{name}{'>' if kind == '<' else kind}: {why}")
    code = strip_code(text)
    for number, line in enumerate(code.split("\n"), 1):
        if INCLUDE.match(line):
            continue
        for pattern, name, why, allowed in CALL_RULES:
            if pattern.search(line) and not (allowed and folder in allowed):
                problems.append(f"{rel}:{number}: {name}: {why}")
    return problems


def include_problem(root, rel, folder, kind, name):
    if kind == '"':
        if name in PROGRAM_HEADERS:
            only = PROGRAM_HEADERS[name]
            return None if only is None or folder in only else f"only {', '.join(sorted(only))}/ uses it"
        if name == "machine/machine.h":
            return "the host's header (power, settings, the drive), not the program's"
        if name.startswith("machine/"):
            return "the machine's own; the program has its program headers"
        head = name.split("/")[0]
        if "/" in name and head in PROGRAM_FOLDERS and ".." not in name.split("/"):
            return None
        if "/" not in name and os.path.isfile(os.path.join(root, os.path.dirname(rel), name)):
            return None
        return "not a header of the program"
    if name in FORBIDDEN_HEADER:
        return FORBIDDEN_HEADER[name] + " are the machine's"
    if name in FOLDER_ONLY:
        only = FOLDER_ONLY[name]
        return None if folder in only else f"only {', '.join(sorted(only))}/ uses it"
    if name in STANDARD:
        return None
    if name in LIBRARIES:
        only = LIBRARIES[name]
        return None if only is None or folder in only else f"not a library {folder}/ is built on"
    return "not for the program: the host is the machine's"


def check_tree(root):
    problems = []
    for folder in PROGRAM_FOLDERS:
        for base, dirs, files in os.walk(os.path.join(root, folder)):
            dirs.sort()
            for name in sorted(files):
                rel = os.path.relpath(os.path.join(base, name), root).replace(os.sep, "/")
                if name.endswith(SOURCE_SUFFIXES) and not rel.startswith(HOST_PREFIX):
                    problems += check_file(root, rel)
    return problems


# (file, its text, a piece of the one problem it has, or None for none)
SELF_TEST = [
    ("video/ok.cpp", '#include "machine/runtime.h"\n#include "video/vesa.h"\n#include <cstring>\n', None),
    ("video/ok2.cpp", '#include "machine/dpmi.h"\n#include "machine/memory.h"\n#include <immintrin.h>\n', None),
    ("video/host.cpp", '#include "machine/machine.h"\n', "the host's header"),
    ("res/inside.cpp", '#include "machine/src/clock.h"\n', "the machine's own"),
    ("res/inside2.cpp", '#include "machine/clock.h"\n', "the machine's own"),
    ("res/relative.cpp", '#include "../machine/src/clock.h"\n', "not a header of the program"),
    ("res/bare.cpp", '#include "clock.h"\n', "not a header of the program"),
    ("res/beside.cpp", '#include "beside.h"\n', None),
    ("res/beside.h", "int Beside();\n", None),
    ("app/tools.cpp", '#include "tools/commands.h"\n', "not a header of the program"),
    ("app/tests.cpp", '#include "tests/support/files.h"\n', "not a header of the program"),
    ("app/host_main.cpp", '#include "machine/machine.h"\n#include <cstdlib>\nint main() { exit(0); }\n', None),
    ("app/host_command_line.cpp", "#include <sys/stat.h>\n#include <filesystem>\n", None),
    ("viewer/sdl.cpp", "#include <SDL.h>\n", "the host is the machine's"),
    ("viewer/sdl2.cpp", "#include <SDL2/SDL.h>\n", "the host is the machine's"),
    ("viewer/png.cpp", "#include <png.h>\n", "the host is the machine's"),
    ("ims/thread.cpp", "#include <thread>\n", "threads"),
    ("ims/mutex.cpp", "#  include <mutex>\n", "threads"),
    ("ims/pthread.cpp", "#include <pthread.h>\n", "threads"),
    ("ims/atomic.cpp", "#include <atomic>\n", None),
    ("video/atomic.cpp", "#include <atomic>\n", "only ims/"),
    ("format/fs.cpp", "#include <filesystem>\n", "files and streams"),
    ("format/fstream.cpp", "#include <fstream>\n", "files and streams"),
    ("format/iostream.cpp", "#include <iostream>\n", "files and streams"),
    ("format/dirent.cpp", "#include <dirent.h>\n", "the host is the machine's"),
    ("format/unistd.cpp", "#include <unistd.h>\n", "the host is the machine's"),
    ("format/stat.cpp", "#include <sys/stat.h>\n", "the host is the machine's"),
    ("format/chrono.cpp", "#include <chrono>\n", "the host's clock"),
    ("viewer/format.cpp", '#include <cstdio>\nvoid F(char* s) { std::snprintf(s, 4, "%d", 1); }\n', None),
    ("viewer/fopen.cpp", '#include <cstdio>\nvoid F() { std::fopen("x", "rb"); }\n', "files and console"),
    ("viewer/printf.cpp", 'void F() { printf("x"); }\n', "files and console"),
    ("viewer/stdout.cpp", "void* F() { return stdout; }\n", "files and console"),
    ("viewer/file.cpp", "FILE* f;\n", "files and console"),
    ("viewer/comment.cpp", '// fopen(name) is not used here\nconst char* s = "printf(";\n/* stdout */\n', None),
    ("viewer/method.cpp", "void F(P& p) { p.puts(1); p->fread(2); }\n", None),
    ("viewer/algorithm.cpp", "#include <algorithm>\nvoid F(V& v) { std::remove(v.begin(), v.end(), 0); }\n", None),
    ("ims/audio.cpp", '#include "machine/audio.h"\n', None),
    ("app/audio.cpp", '#include "machine/audio.h"\n', "only ims/"),
    ("ims/openmpt.cpp", "#include <libopenmpt/libopenmpt.h>\n", None),
    ("video/openmpt.cpp", "#include <libopenmpt/libopenmpt.h>\n", "not a library video/"),
    ("format/lzo.cpp", "#include <lzo/lzo1x.h>\n", None),
    ("app/lzo.cpp", "#include <lzo/lzo1x.h>\n", "not a library app/"),
    ("res/getenv.cpp", 'void F() { std::getenv("X"); }\n', "environment"),
    ("ims/getenv.cpp", 'void F() { std::getenv("IMSSETUP"); }\n', None),
    ("app/exit.cpp", "void F() { std::exit(1); }\n", "the process"),
    ("app/thread.cpp", "void F() { std::thread t; }\n", "threads"),
    ("video/clock.cpp", "auto t = std::chrono::steady_clock::now();\n", "the host's clock"),
]


def self_test():
    failures = 0
    with tempfile.TemporaryDirectory() as root:
        for rel, text, _ in SELF_TEST:
            os.makedirs(os.path.join(root, os.path.dirname(rel)), exist_ok=True)
            with open(os.path.join(root, rel), "w") as f:
                f.write(text)
        found = {}
        for line in check_tree(root):
            found.setdefault(line.split(":")[0], []).append(line)
        for rel, _, expected in SELF_TEST:
            got = found.get(rel, [])
            if expected is None and got:
                print(f"{rel}: expected no problem, got {got}")
                failures += 1
            elif expected is not None and (len(got) != 1 or expected not in got[0]):
                print(f"{rel}: expected one problem with '{expected}', got {got}")
                failures += 1
    print(f"{len(SELF_TEST) - failures} of {len(SELF_TEST)} cases as expected")
    return 1 if failures else 0


def main(argv):
    if len(argv) == 2 and argv[1] == "--self-test":
        return self_test()
    if len(argv) != 2:
        print("usage: check_boundary.py SOURCE_ROOT | --self-test", file=sys.stderr)
        return 2
    problems = check_tree(argv[1])
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
