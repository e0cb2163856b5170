#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The figures of `jqtool build`: on the sample issue, on generated projects of 10 to 100,000 entries
# and on a generated document of 10 to 999 pages, each built from nothing, again with nothing
# changed, and after one document was edited; then the preview's rebuild of the 999-page document
# after an edit (its `--fast` build, and the turn the preview reports, its web export included).
#
# Each figure is jqtool's own CPU time (user + system, as the shell's `time` gives it for the one
# process), which a loaded machine distorts less than the wall time shown beside it; "nothing
# changed" and "edited" are medians over RUNS runs. Under each series, a least-squares fit
# a + b x N of the CPU times. A generated project is the starter of `jqtool new` (34 entries) and
# N entries more: N/2 pictures (8 x 8 PNGs) and N/2 one-page documents, each placing its picture
# and linking to the next; the long document is the starter and one more document of P pages.
#
# usage: bench/project_build.sh [BUILD_DIR] [RUNS]     (default build, 5; after `make build`)
#        ENTRIES="10 1000" PAGES="10 100" bench/project_build.sh   (fewer sizes)
set -eu
build=$(realpath "${1:-build}")
runs=${2:-5}
entries_sizes=${ENTRIES:-10 1000 10000 100000}
pages_sizes=${PAGES:-10 100 999}
here=$(cd "$(dirname "$0")/.." && pwd)
jqtool=$build/jqtool
scratch=$(mktemp -d)
preview=
cleanup() {
    if [ -n "$preview" ]; then kill "$preview" 2>/dev/null || true; wait "$preview" 2>/dev/null || true; fi
    rm -rf "$scratch"
}
trap cleanup EXIT

# One build: "CPU_MS WALL_MS" on standard output; the build must succeed.
timed() {
    local t status
    TIMEFORMAT='%R %U %S'
    t=$( { time "$jqtool" build "$@" >/dev/null 2>"$scratch/err"; } 2>&1 ) || status=$?
    if [ "${status:-0}" != 0 ]; then
        echo "jqtool build $* failed:" >&2
        head -5 "$scratch/err" >&2
        exit 1
    fi
    awk -v t="$t" 'BEGIN { split(t, f, " "); printf "%d %d\n", (f[2] + f[3]) * 1000 + 0.5, f[1] * 1000 + 0.5 }'
}
median() { sort -n | awk '{ t[NR] = $0 } END { print t[int((NR + 1) / 2)] }'; }
# RUNS builds after `edit` (a command, or : for none): the median "CPU_MS WALL_MS".
repeated() {
    local edit=$1 k
    shift
    for k in $(seq "$runs"); do
        $edit "$k"
        timed "$@"
    done | sort -n | awk '{ c[NR] = $1; w[NR] = $2 } END { m = int((NR + 1) / 2); print c[m], w[m] }'
}
# Files written within the last two seconds are hashed again (their time may not show a second
# change), so the figures of a build that follows are taken once they have settled.
settle() { sleep 2.1; }

row() {   # label, then three "CPU WALL" pairs
    printf '%-22s' "$1"
    shift
    for pair in "$@"; do
        set -- $pair
        printf '%9d ms (%6d)' "$1" "$2"
    done
    printf '\n'
}
header() { printf '%-22s%20s%20s%20s\n' "$1" "first build" "nothing changed" "one edited"; }
# The least-squares line through "N CPU" pairs, per column.
fits() {   # file of "N FIRST NOCHANGE EDIT" lines, unit
    awk -v unit="$2" '
        { n++; x[n] = $1; for (c = 2; c <= 4; c++) y[c, n] = $c }
        END {
            printf "%-22s", "fit a + b x " unit
            for (c = 2; c <= 4; c++) {
                sx = sy = sxx = sxy = 0
                for (i = 1; i <= n; i++) { sx += x[i]; sy += y[c, i]; sxx += x[i] * x[i]; sxy += x[i] * y[c, i] }
                b = (n * sxy - sx * sy) / (n * sxx - sx * sx); a = (sy - b * sx) / n
                printf "  %6.0f + %7.4f ms", a, b
            }
            printf "\n"
        }' "$1"
}

# A generated project: `entries N` or `pages P` into DIR.
generate() {
    "$jqtool" new "$3" >/dev/null
    python3 - "$@" <<'EOF'
import os, random, struct, sys, zlib
kind, n, d = sys.argv[1], int(sys.argv[2]), sys.argv[3]
def png(w, h, rgb):
    raw = b''.join(b'\0' + bytes(rgb) * w for _ in range(h))
    chunk = lambda t, b: struct.pack('>I', len(b)) + t + b + struct.pack('>I', zlib.crc32(t + b))
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 2, 0, 0, 0)) +
            chunk(b'IDAT', zlib.compress(raw)) + chunk(b'IEND', b''))
first = 'g00000.jqa' if kind == 'entries' else 'long.jqa'
with open(os.path.join(d, 'docs/mainmenu.txt'), 'a') as f:
    f.write('\n[{3}More{1}](%s)\n' % first)
if kind == 'entries':
    pictures, documents = n // 2, n - n // 2
    for i in range(pictures):
        with open(os.path.join(d, 'pictures/q%05d.png' % i), 'wb') as f:
            f.write(png(8, 8, (i % 251, i // 251 % 251, 7)))
    for i in range(documents):
        following = 'g%05d.jqa' % (i + 1) if i + 1 < documents else 'mainmenu.jqa'
        picture = '@picture q%05d.btm 300 200\n' % i if i < pictures else ''
        with open(os.path.join(d, 'docs/g%05d.txt' % i), 'w') as f:
            f.write('title: Entry %d\n\nEdit 0: the text of entry %d. [{3}Next{1}](%s)\n%s' % (i, i, following, picture))
else:
    rnd = random.Random(28)
    words = [''.join(rnd.choice('abcdefghijklmnopqrstuvwxyz') for _ in range(rnd.randint(2, 9))) for _ in range(5000)]
    with open(os.path.join(d, 'docs/long.txt'), 'w') as f:
        f.write('title: A long document\n\n')
        for p in range(n):
            f.write('{2}Page %d{1}\n\n' % (p + 1))
            if p == 0:
                f.write('Edit 0.\n\n')
            f.write(' '.join(rnd.choice(words) for _ in range(120)) + '.\n\n')
            f.write(' '.join(rnd.choice(words) for _ in range(60)) + '. [{3}Back{1}](mainmenu.jqa)\n')
            if p + 1 < n:
                f.write('@page\n')
EOF
}

# The series: first, nothing changed, one document edited, for each size.
series() {   # kind, unit, the document an edit changes (relative to the project), sizes...
    local kind=$1 unit=$2 doc=$3 n first same edited
    shift 3
    : > "$scratch/$kind.fit"
    header "$kind"
    for n in "$@"; do
        local dir=$scratch/$kind-$n
        generate "$kind" "$n" "$dir"
        first=$(timed "$dir")
        settle
        timed "$dir" >/dev/null   # the outputs' times, settled now, are taken once
        same=$(repeated : "$dir")
        edit() { sed -i "s/^Edit [0-9]*\([.:]\)/Edit $1\1/" "$dir/$doc"; }
        edited=$(repeated edit "$dir")
        row "$n" "$first" "$same" "$edited"
        echo "$n ${first%% *} ${same%% *} ${edited%% *}" >> "$scratch/$kind.fit"
        [ "$kind" = pages ] && [ "$n" = 999 ] && cp -r "$dir" "$scratch/long"
        rm -rf "$dir"
    done
    fits "$scratch/$kind.fit" "$unit"
    echo
}

# ---- the sample issue, and what its generators made, in a folder of its own ----
cp -r "$here/issue" "$scratch/issue"
mkdir -p "$scratch/out/work"
cp -r "$build/issue/work/png" "$build/issue/work/music" "$scratch/out/work/"
out=$scratch/out/jq_ruvo.dat
header "sample issue"
first=$(timed "$scratch/issue" "$out")
settle
timed "$scratch/issue" "$out" >/dev/null
same=$(repeated : "$scratch/issue" "$out")
sample_edit() { echo "One more sentence, number $1." >> "$scratch/issue/docs/reader.txt"; }
row "7 documents" "$first" "$same" "$(repeated sample_edit "$scratch/issue" "$out")"
echo

series entries entry docs/g00000.txt $entries_sizes
series pages page docs/long.txt $pages_sizes

# ---- the preview's rebuild of the 999-page document after an edit ----
if [ -d "$scratch/long" ]; then
    long=$scratch/long
    timed "$long" --fast >/dev/null
    settle
    timed "$long" --fast >/dev/null
    fast_edit() { sed -i "s/^Edit [0-9]*\./Edit 9$1./" "$long/docs/long.txt"; }
    set -- $(repeated fast_edit "$long" --fast)
    printf '%-42s%9d ms (%6d)\n' "999 pages, edited: build --fast" "$1" "$2"
    # The preview itself: its build, the page it follows and its web export, as it reports them.
    "$jqtool" preview "$long" --no-window --port 0 > "$scratch/preview.out" 2>/dev/null &
    preview=$!
    wait_built() {   # until the preview has said "built in" $1 times
        local k
        for k in $(seq 600); do
            [ "$(grep -c 'built in' "$scratch/preview.out" 2>/dev/null || true)" -ge "$1" ] && return 0
            sleep 0.1
        done
        echo "the preview did not build" >&2
        exit 1
    }
    wait_built 1
    for k in $(seq "$runs"); do
        sleep 0.5
        sed -i "s/^Edit [0-9]*\./Edit 8$k./" "$long/docs/long.txt"
        wait_built $((k + 1))
    done
    grep 'built in' "$scratch/preview.out" | tail -n +2 | sed 's/.*built in \([0-9]*\) ms.*/\1/' | median |
        awk '{ printf "%-42s%9d ms (wall, as the preview reports it)\n", "999 pages, edited: the preview'"'"'s turn", $1 }'
fi
