#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""Soak run: the reader headless on an issue for many frames of random clicks, moves and keys,
ending with the confirmed exit. Fails on a sanitizer report, an exit status other than 0, or
resident memory that grows after the first minute of machine time.

usage: soak.py READER ISSUE_DIR [--frames N] [--seed S] [--work DIR] [--slack-kb K]
"""
import argparse
import os
import random
import subprocess
import sys
import tempfile
import time

# Keys the reader knows and keys it ignores; Esc (the exit key) only comes at the end.
KEYS = ["Up", "Down", "Left", "Right", "Backspace", "F1", "F2", "F5", "Return", "Space", "Tab",
        "PageUp", "PageDown", "Home", "End", "Insert", "Delete", "F3", "F4", "F12", "a", "q", "7"]
BUTTONS = ["left", "left", "left", "right", "middle"]
FPS = 60          # display refreshes per second of machine time
MARKS = 40        # progress marks written by the script


def in_exit_row(x, y):
    # The Exit row is 592 < x < 640, 0 < y < 46; keep a margin around it.
    return x >= 588 and y <= 50


def write_script(path, frames, seed, marks_dir):
    rng = random.Random(seed)
    lines = ["key Return Return", "wait 5"]
    done = 5
    mark_every = frames // MARKS
    next_mark = mark_every
    pointer_in_exit = False
    while done < frames:
        step = min(rng.randint(1, 8), frames - done)
        lines.append("wait %d" % step)
        done += step
        if done >= next_mark:
            lines.append("screen %s" % os.path.join(marks_dir, "mark-%08d.txt" % next_mark))
            next_mark += mark_every
        what = rng.random()
        if what < 0.45:
            while True:
                x, y = rng.randint(-20, 660), rng.randint(-20, 500)
                if not in_exit_row(x, y):
                    break
            lines.append("mouse %d %d" % (x, y))
        elif what < 0.75:
            button = rng.choice(BUTTONS)
            lines.append("click %s" % button)
            done += 1
        elif what < 0.80:
            button = rng.choice(BUTTONS)
            lines.append("down %s" % button)
            lines.append("wait 1")
            lines.append("up %s" % button)
            done += 1
        else:
            lines.append("key %s" % " ".join(rng.choice(KEYS) for _ in range(rng.randint(1, 3))))
    # The confirmed exit: two Esc keys within the window.
    lines += ["wait 2", "key Esc", "wait 3", "key Esc", "wait 120"]
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")
    return done


def rss_kb(pid):
    try:
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return None


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("reader")
    ap.add_argument("issue")
    ap.add_argument("--frames", type=int, default=1000000)
    ap.add_argument("--seed", type=int, default=1999)
    ap.add_argument("--work", default=None)
    ap.add_argument("--slack-kb", type=int, default=16384)
    args = ap.parse_args()

    # The reader runs in the issue folder, so every path handed to it is absolute.
    work = os.path.abspath(args.work or tempfile.mkdtemp(prefix="jqsoak-"))
    marks = os.path.join(work, "marks")
    os.makedirs(marks, exist_ok=True)
    script = os.path.join(work, "soak.script")
    frames = write_script(script, args.frames, args.seed, marks)
    print("soak: %d frames (%.0f s of machine time), seed %d, script %s" %
          (frames, frames / FPS, args.seed, script), flush=True)

    env = dict(os.environ)
    for name in ("JQ_CLOCK", "JQ_MOUSE", "JQ_VBE", "JQ_WAV", "IMSSETUP", "JQ_SCALE"):
        env.pop(name, None)
    env["JQ_DISPLAY"] = "headless"
    env["JQ_SCRIPT"] = script
    # A small quarantine lets resident memory settle within the first minute of machine time.
    env["ASAN_OPTIONS"] = "detect_leaks=1:halt_on_error=1:quarantine_size_mb=16:" + env.get("ASAN_OPTIONS", "")
    env["UBSAN_OPTIONS"] = "print_stacktrace=1:halt_on_error=1:" + env.get("UBSAN_OPTIONS", "")
    out = open(os.path.join(work, "reader.out"), "wb")
    err_path = os.path.join(work, "reader.err")
    err = open(err_path, "wb")
    start = time.time()
    proc = subprocess.Popen([os.path.abspath(args.reader)], cwd=args.issue, env=env,
                            stdout=out, stderr=err)
    samples = []   # (wall seconds, frame reached, rss kB)
    seen = set()
    while proc.poll() is None:
        rss = rss_kb(proc.pid)
        reached = 0
        for name in os.listdir(marks):
            if name not in seen:
                seen.add(name)
        if seen:
            reached = max(int(n[5:13]) for n in seen)
        if rss is not None:
            samples.append((time.time() - start, reached, rss))
        time.sleep(0.25)
    wall = time.time() - start
    status = proc.returncode
    out.close()
    err.close()

    with open(os.path.join(work, "rss.tsv"), "w") as f:
        f.write("seconds\tframe\trss_kb\n")
        for s in samples:
            f.write("%.1f\t%d\t%d\n" % s)
    report = open(err_path, errors="replace").read()
    bad = [w for w in ("AddressSanitizer", "LeakSanitizer", "runtime error", "UndefinedBehavior")
           if w in report]

    # Flat: after the first minute of machine time the sanitizer's quarantine makes the figure
    # swing by tens of MB, so compare the means of the first and the last quarter of the rest;
    # a leak of a few bytes a frame grows it by far more over a long run.
    after = [s for s in samples if s[1] >= FPS * 60]
    quarter = max(1, len(after) // 4)
    early = sum(s[2] for s in after[:quarter]) / quarter if after else 0
    late = sum(s[2] for s in after[-quarter:]) / quarter if after else 0
    pick = lambda k: after[k][2] if after else None
    print("soak: exit status %d, wall %.0f s, %.0f frames/s" % (status, wall, frames / wall if wall else 0))
    print("soak: RSS after the first minute %s kB, middle %s kB, end %s kB; mean of first quarter %.0f kB, "
          "last quarter %.0f kB" % (pick(0), pick(len(after) // 2), pick(-1), early, late))
    ok = True
    if status != 0:
        print("soak: FAIL: exit status %d" % status)
        ok = False
    if bad:
        print("soak: FAIL: sanitizer report (%s); see %s" % (", ".join(bad), err_path))
        ok = False
    if after and late - early > args.slack_kb:
        print("soak: FAIL: resident memory grew by %.0f kB" % (late - early))
        ok = False
    print("soak: %s (logs in %s)" % ("clean" if ok else "FAILED", work))
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
