#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# How soon a running `jqtool preview` of the sample issue serves a saved change: the time from
# writing a document to the preview's web page answering with the new build (the request a
# browser holds open) and the edited page fetched, over RUNS edits.
#
# usage: bench/preview_latency.sh [BUILD_DIR] [RUNS]     (default build, 10; after `make build`)
set -eu
build=$(realpath "${1:-build}")
runs=${2:-10}
here=$(cd "$(dirname "$0")/.." && pwd)
scratch=$(mktemp -d)
preview=
cleanup() {
    [ -n "$preview" ] && kill "$preview" 2>/dev/null && wait "$preview" 2>/dev/null
    rm -rf "$scratch"
}
trap cleanup EXIT

cp -r "$here/issue" "$scratch/issue"
mkdir -p "$scratch/out/work"
cp -r "$build/issue/work/png" "$build/issue/work/music" "$scratch/out/work/"
"$build/jqtool" preview "$scratch/issue" "$scratch/out/jq_ruvo.dat" --no-window --port 0 > "$scratch/preview.out" 2>/dev/null &
preview=$!
for _ in $(seq 300); do grep -q "built in" "$scratch/preview.out" 2>/dev/null && break; sleep 0.1; done
port=$(sed -n 's|^preview: http://127.0.0.1:\([0-9]*\)/$|\1|p' "$scratch/preview.out")
version() { curl -s "http://127.0.0.1:$port/__preview/state?since=$1" | sed 's/.*"version":\([0-9]*\).*/\1/'; }

v=$(version -1)
times=()
for k in $(seq "$runs"); do
    curl -s "http://127.0.0.1:$port/__preview/state?since=$v" > "$scratch/state" &
    waiting=$!
    sleep 0.2   # the request is held before the save
    start=$(date +%s%N)
    sed -i "s/^Welcome aboard\./Welcome aboard ($k)./; s/^Welcome aboard ([0-9]*)\./Welcome aboard ($k)./" "$scratch/issue/docs/mainmenu.txt"
    wait "$waiting"
    curl -s "http://127.0.0.1:$port/mainmenu-1.html" | grep -q "Welcome aboard ($k)" || { echo "edit $k not served"; exit 1; }
    times+=($(( ($(date +%s%N) - start) / 1000000 )))
    v=$(sed 's/.*"version":\([0-9]*\).*/\1/' "$scratch/state")
done
printf '%s\n' "${times[@]}" | sort -n | awk '{ t[NR] = $1 } END { printf "save to served page          median %4d ms   min %4d ms   max %4d ms   (%d edits)\n", t[int((NR + 1) / 2)], t[1], t[NR], NR }'
