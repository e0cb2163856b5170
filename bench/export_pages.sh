#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The web export's cost per page, on the sample issue with a document of 999 pages more (each a
# heading, a paragraph the export joins again, a table on tab stops, two links; a picture on
# every tenth): the whole jqtool process, its wall time and its CPU time (all its threads, user
# and system) divided by the pages, without the search index and with it (Pagefind), over RUNS
# runs. The tunes are cut to a second, so that the pages' cost is what is measured.
#
# usage: bench/export_pages.sh [BUILD_DIR] [RUNS]     (default build, 5; after `make build` and `make node`)
set -eu
build=$(realpath "${1:-build}")
runs=${2:-5}
here=$(cd "$(dirname "$0")/.." && pwd)
jqtool=$build/jqtool
pagefind=$here/node_modules/.bin/pagefind
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# The sample project, what its generators made, and the long document, linked from the contents.
cp -r "$here/issue" "$scratch/issue"
mkdir -p "$scratch/out/work"
cp -r "$build/issue/work/png" "$build/issue/work/music" "$scratch/out/work/"
python3 - "$scratch/issue" <<'EOF'
import sys
project = sys.argv[1]
lines = ["# A long document for the export's benchmark.", "title: The long read", ""]
for p in range(1, 1000):
    if p > 1:
        lines.append("@page")
    lines += ["{2}Part %d of the long read{1}" % p, "",
              "This page is one of many: it holds a paragraph of ordinary words that the layout wraps at the "
              "margin, so that the export has to join its lines again into one paragraph for the web. Page %d "
              "follows page %d and leads to page %d." % (p, p - 1, p + 1), "",
              "@tabs 8 200 400", "{2}Date\tPlace\tPrice{1}\\", "1 May\tPrague\t100 CZK\\", "2 May\tBrno\t80 CZK",
              "@tabs", "", "Back to the [{3}contents{1}](mainmenu.jqa) or on to the [{3}reader{1}](reader.jqa)."]
    if p % 10 == 0:
        lines.append("@picture a_thumb.btm 470 150")
open(project + "/docs/longread.txt", "w").write("\n".join(lines) + "\n")
menu = open(project + "/docs/mainmenu.txt").read()
menu = menu.replace("{4}Somewhere on the panel", "[{3}The long read{1}](longread.jqa)\n\n{4}Somewhere on the panel")
open(project + "/docs/mainmenu.txt", "w").write(menu)
EOF
"$jqtool" build "$scratch/issue" "$scratch/out/jq_ruvo.dat" >/dev/null
issue=$scratch/out/jq_ruvo.dat

# One export: "pages wall_ms cpu_ms".
export_once() {
    local site=$scratch/site out timing
    rm -rf "$site"
    TIMEFORMAT='%R %U %S'
    timing=$( { time "$jqtool" export "$issue" "$site" --audio-seconds 1 "$@" >"$scratch/out.txt" 2>/dev/null; } 2>&1 )
    out=$(cat "$scratch/out.txt")
    local pages
    pages=$(sed -n 's/.*documents, \([0-9]*\) pages.*/\1/p' <<<"$out")
    awk -v p="$pages" -v t="$timing" 'BEGIN { split(t, x, " "); printf "%d %.0f %.0f\n", p, x[1] * 1000, (x[2] + x[3]) * 1000 }'
}

summary() {   # name, then lines "pages wall_ms cpu_ms"
    local name=$1
    shift
    printf '%s\n' "$@" | sort -n -k2 | awk -v name="$name" '
        { p = $1; w[NR] = $2; c[NR] = $3 }
        END { m = int((NR + 1) / 2); printf "%-22s %d pages   median %.2f ms a page (wall), %.2f ms a page (CPU)   fastest %.2f, slowest %.2f (wall)   (%d runs)\n",
              name, p, w[m] / p, c[m] / p, w[1] / p, w[NR] / p, NR }'
}

results=()
for _ in $(seq "$runs"); do results+=("$(export_once --no-search)"); done
summary "export" "${results[@]}"
if [ -x "$pagefind" ]; then
    results=()
    for _ in $(seq "$runs"); do results+=("$(export_once --pagefind "$pagefind")"); done
    summary "export and search" "${results[@]}"
else
    echo "export and search      skipped: no $pagefind (make node)"
fi
echo "cores: $(nproc), load: $(cut -d' ' -f1-3 /proc/loadavg)"
