#!/bin/bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Builds liblzo2 and libopenmpt for WebAssembly (web/deps.sh), links web/deps_check.cpp (with the
# sample issue's XM writer) against them and runs it under node. A native build of the same sources
# against the machine's libraries must print the same lines, sample hashes included: the browser
# then mixes as the desktop does.
#
#   web/deps_check.sh [BUILD]        BUILD defaults to build-web at the top of the tree
#
# Exits non-zero when a check fails or the two outputs differ.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
top=$(dirname "$here")
build=${1:-$top/build-web}
"$here/deps.sh" "$build/deps"

export NODE_PATH="${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs"
check=$build/check
mkdir -p "$check"

sources=(-std=c++20 -O2 -Wall -Wextra -I"$top/format/include" "$here/deps_check.cpp" "$top/format/xm_writer.cpp"
         "$top/format/xm.cpp")
# shellcheck disable=SC2046
em++ "${sources[@]}" -o "$check/deps_check.js" \
  $(PKG_CONFIG_LIBDIR="$build/deps/lib/pkgconfig" pkg-config --cflags --libs libopenmpt lzo2)
# shellcheck disable=SC2046
c++ "${sources[@]}" -o "$check/deps_check_native" $(pkg-config --cflags --libs libopenmpt lzo2)

# This emscripten's loader takes node's fetch for a browser's and cannot fetch a file path.
node_flags=()
node --no-experimental-fetch -e 0 2>/dev/null && node_flags=(--no-experimental-fetch)

status=0
"$check/deps_check_native" > "$check/native.txt" || status=1
node "${node_flags[@]}" "$check/deps_check.js" > "$check/wasm.txt" 2>&1 || status=1
if ! diff -u "$check/native.txt" "$check/wasm.txt" > "$check/diff.txt"; then
  # A crash under node prints the whole minified loader: the start of the difference is enough.
  cut -c 1-300 "$check/diff.txt" | head -n 40
  echo "deps_check: the WebAssembly build differs from the native one"
  exit 1
fi
echo "deps_check: WebAssembly and native outputs are the same"
cat "$check/wasm.txt"
exit $status
