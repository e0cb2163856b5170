#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""Every source file of the tree names its licence: a C++ file, a script or a page's script has
the SPDX line among its first three lines (after a #! line). One line per file that lacks it.

    licence_lines.py SOURCE_DIR
"""
import os
import sys

KINDS = (".cpp", ".h", ".js", ".py", ".sh")
SKIPPED = {".git", "node_modules"}


def Sources(root):
    for folder, folders, files in os.walk(root):
        folders[:] = sorted(f for f in folders if f not in SKIPPED and not f.startswith("build"))
        for name in sorted(files):
            if name.endswith(KINDS):
                yield os.path.join(folder, name)


def main(argv):
    root = argv[1]
    missing = []
    for path in Sources(root):
        with open(path, encoding="utf-8", errors="replace") as f:
            head = [f.readline() for _ in range(3)]
        if not any("SPDX-License-Identifier: GPL-2.0-or-later" in line for line in head):
            missing.append(os.path.relpath(path, root))
    for path in missing:
        print(f"{path}: no SPDX-License-Identifier line at its top")
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
