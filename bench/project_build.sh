#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The incremental figures of `jqtool build` on the sample issue: a build from nothing, a build with
# nothing changed, and a build after one document changed, each as the author sees it (the whole
# jqtool process), over RUNS runs.
#
# usage: bench/project_build.sh [BUILD_DIR] [RUNS]     (default build, 10; after `make build`)
set -eu
build=$(realpath "${1:-build}")
runs=${2:-10}
here=$(cd "$(dirname "$0")/.." && pwd)
jqtool=$build/jqtool
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# The sample project and what its generators made, in a folder of its own.
cp -r "$here/issue" "$scratch/issue"
mkdir -p "$scratch/out/work"
cp -r "$build/issue/work/png" "$build/issue/work/music" "$scratch/out/work/"
out=$scratch/out/jq_ruvo.dat

ms() { echo $(( ($(date +%s%N) - $1) / 1000000 )); }
build() {
    local start
    start=$(date +%s%N)
    "$jqtool" build "$scratch/issue" "$out" >/dev/null 2>&1
    ms "$start"
}
summary() {   # name, then the times in ms
    local name=$1
    shift
    printf '%-28s' "$name"
    printf '%s\n' "$@" | sort -n | awk '{ t[NR] = $1 } END { printf "median %4d ms   min %4d ms   max %4d ms   (%d runs)\n", t[int((NR + 1) / 2)], t[1], t[NR], NR }'
}

summary "first build" "$(build)"
# Files written within the last two seconds are hashed again (their time may not show a second
# change), so the figures are taken once they have settled.
sleep 2.1
times=()
for _ in $(seq "$runs"); do times+=("$(build)"); done
summary "nothing changed" "${times[@]}"
times=()
for k in $(seq "$runs"); do
    echo "One more sentence, number $k." >> "$scratch/issue/docs/reader.txt"
    times+=("$(build)")
done
summary "one document changed" "${times[@]}"
