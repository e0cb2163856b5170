#!/bin/bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Builds libopenmpt and liblzo2 for WebAssembly from Debian's source packages.
#
#   web/deps.sh OUT
#
# installs OUT/include, OUT/lib/libopenmpt.a, OUT/lib/liblzo2.a and their pkg-config files in
# OUT/lib/pkgconfig. The sources come through apt-get source with a private sources list and
# private lists (OUT/apt), so the machine's own apt set-up is left as it is. A library whose
# stamp matches (package version, emcc version, flags) is not fetched or built again.
#
# WEB_DEPS_FLAGS (default -O2) go to every compile; add -pthread for a threaded front end.
# JOBS (default 6) is make's -j.
set -euo pipefail

if [ $# -ne 1 ]; then
  echo "usage: $0 OUT" >&2
  exit 2
fi
mkdir -p "$1"
OUT=$(cd "$1" && pwd)
FLAGS=${WEB_DEPS_FLAGS:--O2}
JOBS=${JOBS:-6}

# Debian's emscripten finds its node modules (acorn) only there when node comes from elsewhere.
export NODE_PATH="${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs"

# The tools, by the Debian package that brings each.
missing=()
for pair in emcc:emscripten dpkg-source:dpkg-dev make:make; do
  command -v "${pair%%:*}" >/dev/null || missing+=("${pair#*:}")
done
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" = 0 ]; then
    echo "installing: ${missing[*]}"
    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
  else
    echo "missing packages; run:"
    echo "  sudo apt-get install ${missing[*]}"
    exit 1
  fi
fi

# sed reads all of it: with head, emcc may meet a closed pipe, and pipefail would stop the build.
EMCC_VERSION=$(emcc --version | sed -n 1p)

# The stamp of a library: what it was built from and how. The version is that of the machine's
# own -dev package when installed, so the browser mixes with the same libopenmpt as the desktop.
installed_version() {
  dpkg-query -W -f='${Status} ${Version}\n' "$1" 2>/dev/null | sed -n 's/^install ok installed //p'
}
stamp_of() {  # source package, binary package
  echo "$1 $(installed_version "$2") | $EMCC_VERSION | $FLAGS"
}

APT_DIR=$OUT/apt
apt_private() {
  local opts=(-o Dir::Etc::sourcelist=/dev/null -o Dir::Etc::sourceparts="$APT_DIR/sources.list.d"
              -o Dir::State::Lists="$APT_DIR/lists" -o Dir::Cache="$APT_DIR/cache")
  # As root apt drops to its sandbox user, which may not see OUT; it would only warn and go on.
  [ "$(id -u)" = 0 ] && opts+=(-o APT::Sandbox::User=root)
  apt-get "${opts[@]}" "$@"
}

# A deb-src entry for every Debian suite the machine takes its packages from. The suites' origins
# come from the machine's downloaded lists, which a fresh machine may lack.
debian_sources() {
  local keyring=/usr/share/keyrings/debian-archive-keyring.gpg signed=
  [ -e "$keyring" ] && signed="[signed-by=$keyring] "
  apt-get indextargets --format "deb-src $signed\$(REPO_URI) \$(RELEASE) \$(COMPONENT)" \
    'Origin: Debian' 'Created-By: Packages' | sort -u
}
sources_ready=
prepare_sources() {
  [ -n "$sources_ready" ] && return
  mkdir -p "$APT_DIR/sources.list.d" "$APT_DIR/lists/partial" "$APT_DIR/cache/archives/partial"
  local list
  list=$(debian_sources)
  if [ -z "$list" ] && [ "$(id -u)" = 0 ]; then
    apt-get update -qq
    list=$(debian_sources)
  fi
  if [ -z "$list" ]; then
    echo "the machine's apt lists name no Debian suite; run apt-get update first" >&2
    exit 1
  fi
  echo "$list" > "$APT_DIR/sources.list.d/debian-src.list"
  apt_private update -qq
  sources_ready=1
}

# Fetches and unpacks (with Debian's patches) a source package into OUT/src/NAME/; FETCHED is
# the unpacked folder.
FETCHED=
fetch() {  # source package, binary package
  local name=$1 version
  version=$(installed_version "$2")
  prepare_sources
  rm -rf "$OUT/src/$name"
  mkdir -p "$OUT/src/$name"
  (cd "$OUT/src/$name" && apt_private source -qq "$name${version:+=$version}" >/dev/null)
  FETCHED=$(find "$OUT/src/$name" -mindepth 1 -maxdepth 1 -type d -name "$name-*")
}

# Runs a build step with its output in a log; shows the log's end when the step fails.
logged() {  # log, command...
  local log=$1
  shift
  if ! "$@" >"$log" 2>&1; then
    echo "failed: $* (log: $log)" >&2
    tail -n 30 "$log" >&2
    exit 1
  fi
}

write_pc() {  # name, description, version, libs
  cat > "$OUT/lib/pkgconfig/$1.pc" <<EOF
prefix=$OUT
includedir=\${prefix}/include
libdir=\${prefix}/lib

Name: $1
Description: $2
Version: $3
Libs: -L\${libdir} $4
Cflags: -I\${includedir}
EOF
}

build_lzo2() {
  local src build
  fetch lzo2 liblzo2-dev
  src=$FETCHED
  build=$OUT/build/lzo2
  rm -rf "$build"
  mkdir -p "$build" "$OUT/include/lzo" "$OUT/lib/pkgconfig"
  echo "building liblzo2 from $(basename "$src")"
  # LZO's own configure-free build (B/generic/build.sh): every src/*.c with these include paths.
  # LZO_CFG_MODERN_C as in Debian's build: memcpy instead of LZO's hand-made unaligned copies.
  # shellcheck disable=SC2086
  (cd "$build" && printf '%s\n' "$src"/src/*.c |
     logged "$build/compile.log" xargs -P "$JOBS" -n 1 emcc $FLAGS -DLZO_CFG_MODERN_C=1 \
       -I"$src/include" -I"$src" -I"$src/src" -c)
  rm -f "$OUT/lib/liblzo2.a"
  emar rcs "$OUT/lib/liblzo2.a" "$build"/*.o
  cp "$src"/include/lzo/*.h "$OUT/include/lzo/"
  write_pc lzo2 "LZO data compression library (WebAssembly)" "$(basename "$src" | sed 's/^lzo2-//')" -llzo2
}

build_libopenmpt() {
  local src build
  fetch libopenmpt libopenmpt-dev
  src=$FETCHED
  build=$OUT/build/libopenmpt
  rm -rf "$build"
  mkdir -p "$build" "$OUT/lib/pkgconfig"
  echo "building libopenmpt from $(basename "$src")"
  # The library alone: no player, no examples, no tests, and none of the codecs that formats
  # other than XM need (compressed samples, archives). libopenmpt reports its own errors to its
  # C interface by exceptions, so it is compiled with exception catching; a program linking it
  # links with -fexceptions too (the pkg-config file says so).
  # config.sub of this release knows no "emscripten" system; wasm32-unknown-none makes configure
  # cross-compile, so it never tries to run what emcc builds.
  (cd "$build" && logged "$build/configure.log" emconfigure "$src/configure" \
      --host=wasm32-unknown-none --prefix="$OUT" --disable-shared --enable-static \
      --disable-dependency-tracking --disable-openmpt123 --disable-examples --disable-tests \
      --disable-doxygen-doc --without-zlib --without-mpg123 --without-ogg --without-vorbis \
      --without-vorbisfile --without-pulseaudio --without-portaudio --without-portaudiocpp \
      --without-sdl2 --without-sndfile --without-flac \
      CFLAGS="$FLAGS" CXXFLAGS="$FLAGS -fexceptions")
  (cd "$build" && logged "$build/make.log" emmake make -j "$JOBS")
  (cd "$build" && logged "$build/install.log" emmake make install-libLTLIBRARIES install-nobase_includeHEADERS)
  rm -f "$OUT/lib/libopenmpt.la"
  write_pc libopenmpt "Tracker module player based on OpenMPT (WebAssembly)" \
    "$(basename "$src" | sed 's/^libopenmpt-//')" "-lopenmpt -fexceptions"
}

# Builds a library unless its stamp matches and its files are there.
built=0
build_if_needed() {  # source package, binary package, build function, installed files...
  local name=$1 binary=$2 fn=$3 stamp
  shift 3
  stamp=$(stamp_of "$name" "$binary")
  if [ "$(cat "$OUT/stamps/$name" 2>/dev/null)" = "$stamp" ]; then
    local f absent=
    for f in "$@"; do [ -e "$OUT/$f" ] || absent=1; done
    [ -z "$absent" ] && return
  fi
  rm -f "$OUT/stamps/$name"
  "$fn"
  mkdir -p "$OUT/stamps"
  echo "$stamp" > "$OUT/stamps/$name"
  built=1
}

build_if_needed lzo2 liblzo2-dev build_lzo2 \
  lib/liblzo2.a include/lzo/lzo1x.h lib/pkgconfig/lzo2.pc
build_if_needed libopenmpt libopenmpt-dev build_libopenmpt \
  lib/libopenmpt.a include/libopenmpt/libopenmpt.h lib/pkgconfig/libopenmpt.pc
[ "$built" = 1 ] || echo "web deps up to date in $OUT"
