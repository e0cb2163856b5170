#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# Installs the build as a user would and runs what was installed.
#   install_test.sh prefix|deb BUILD SCRATCH CMAKE CPACK HARDENED
# prefix: `cmake --install BUILD --prefix SCRATCH/root/usr`.
# deb: the Debian package made by CPack, unpacked with dpkg-deb into SCRATCH/root; needs no root.
# HARDENED (ON or OFF): the build has Debian's hardening flags, so lintian may judge the package.
# Exit status 77: skipped, for want of dpkg-deb.
set -eu
mode=$1 build=$2 scratch=$3 cmake=$4 cpack=$5 hardened=$6

fail() { echo "FAIL: $*" >&2; exit 1; }
has() { command -v "$1" >/dev/null 2>&1; }
# Prints a PNG's width and height from its header.
png_size() { od -An -tu1 -j16 -N8 "$1" | awk '{ print $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8 }'; }
# logged LOG COMMAND...: runs COMMAND with its output in LOG; fails, showing LOG, unless it exits 0.
logged() {
    log=$1
    shift
    "$@" >"$log" 2>&1 || { status=$?; cat "$log" >&2; fail "$* (exit status $status)"; }
}

root=$scratch/root
usr=$root/usr
rm -rf "$scratch"
mkdir -p "$scratch"

case $mode in
prefix)
    logged "$scratch/install.log" "$cmake" --install "$build" --prefix "$usr"
    ;;
deb)
    if ! has dpkg-deb || ! has dpkg-shlibdeps; then
        echo "skipped: no dpkg-deb or dpkg-shlibdeps"
        exit 77
    fi
    logged "$scratch/cpack.log" "$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/cpack"
    set -- "$scratch"/cpack/jqreader_*.deb
    [ $# -eq 1 ] && [ -f "$1" ] || fail "cpack made not exactly one jqreader_*.deb: $*"
    deb=$1
    # Without the libraries' packages in Depends, apt-get would install a reader that cannot start.
    depends=$(dpkg-deb -f "$deb" Depends)
    for lib in libsdl2 libopenmpt; do
        case $depends in *"$lib"*) ;; *) fail "Depends names no $lib: $depends" ;; esac
    done
    [ "$(dpkg-deb -f "$deb" Recommends)" = fonts-dejavu-core ] || fail "Recommends: $(dpkg-deb -f "$deb" Recommends)"
    [ -n "$(dpkg-deb -f "$deb" Homepage)" ] || fail "no Homepage"
    case $(dpkg-deb -f "$deb" Maintainer) in *example.*|"") fail "Maintainer: $(dpkg-deb -f "$deb" Maintainer)" ;; esac
    # As Debian's own packages: nothing lintian finds, pedantic and informational tags included,
    # but the one spelling the reader keeps, overridden.
    if has lintian && [ "$hardened" = ON ]; then
        lintian --pedantic -I --show-overrides "$deb" >"$scratch/lintian.txt" 2>"$scratch/lintian.err" ||
            { cat "$scratch/lintian.txt" "$scratch/lintian.err" >&2; fail "lintian failed"; }
        grep -v "^N: " "$scratch/lintian.txt" >"$scratch/lintian.tags" || true
        [ "$(cat "$scratch/lintian.tags")" = "O: jqreader: spelling-error-in-binary avaiable available [usr/bin/jqreader]" ] ||
            { cat "$scratch/lintian.tags" >&2; fail "lintian reports more than the overridden spelling"; }
    fi
    dpkg-deb -x "$deb" "$root"
    ;;
*)
    fail "unknown mode $mode"
    ;;
esac

# ---- the programs on the installed sample issue ----
issue=$usr/share/jqreader
cmp "$issue/jq_ruvo.dat" "$build/issue/jq_ruvo.dat" || fail "the installed sample issue is not the built one"
logged "$scratch/list.txt" "$usr/bin/jqtool" list "$issue/jq_ruvo.dat"
grep -q "^mainmenu.jqa " "$scratch/list.txt" || fail "jqtool list shows no mainmenu.jqa"

# Passes the setup screen and the intro, takes a picture of the main screen, quits confirmed.
run_reader() {  # READER FOLDER SHOT [ARGUMENT...]: the reader started in FOLDER
    reader=$1 folder=$2 shot=$3
    shift 3
    cat >"$shot.txt" <<EOF
key Return Return
sleep 9000
wait 2
shot $shot
key Esc
wait 1
key Esc
wait 5
EOF
    (cd "$folder" && logged "$shot.log" env JQ_DISPLAY=headless JQ_SCRIPT="$shot.txt" "$reader" "$@")
    [ "$(png_size "$shot")" = "640 480" ] || fail "$reader $* took no 640 x 480 screenshot"
}
run_reader "$build/jqreader" "$build/issue" "$scratch/built.png"
# From a folder that holds no issue: the issue named, its archive named, and none (the sample).
elsewhere=$scratch/elsewhere
mkdir -p "$elsewhere"
run_reader "$usr/bin/jqreader" "$elsewhere" "$scratch/named.png" "$issue"
run_reader "$usr/bin/jqreader" "$elsewhere" "$scratch/archive.png" "$issue/jq_ruvo.dat"
run_reader "$usr/bin/jqreader" "$elsewhere" "$scratch/sample.png"
for shot in named archive sample; do
    cmp "$scratch/$shot.png" "$scratch/built.png" ||
        fail "the installed reader ($shot) shows another main screen than the built one"
done
grep -q "^jqreader: no issue in the current folder; reading the sample issue .*/share/jqreader/jq_ruvo.dat$" \
    "$scratch/sample.png.log" || fail "no line says the sample issue is read"
if grep -q "reading the sample issue" "$scratch/named.png.log"; then fail "the issue named was replaced by the sample"; fi
"$usr/bin/jqreader" --version >"$scratch/version.txt" || fail "jqreader --version"
grep -q "^jqreader [0-9]" "$scratch/version.txt" || fail "jqreader --version says: $(cat "$scratch/version.txt")"
"$usr/bin/jqtool" --version >"$scratch/tool-version.txt" || fail "jqtool --version"
[ "$(cat "$scratch/tool-version.txt")" = "jqtool ${version:=$(sed 's/^jqreader //' "$scratch/version.txt")}" ] ||
    fail "jqtool --version says: $(cat "$scratch/tool-version.txt")"
# The installed sample's closing words are true of an installed copy.
grep -q "jqtool new myissue" "$scratch/sample.png.log" || fail "the sample's closing text: $(cat "$scratch/sample.png.log")"
if grep -q "make run" "$scratch/sample.png.log"; then fail "the installed sample's closing text says make run"; fi
# A path that names nothing is not replaced by the sample: the reader fails for want of its files.
(cd "$elsewhere" && env JQ_DISPLAY=headless JQ_SCRIPT="$scratch/named.png.txt" "$usr/bin/jqreader" june/ nointro \
    >"$scratch/missing.log" 2>&1) && fail "jqreader june/ ran on something"
grep -q "^jqreader: no issue at 'june/': No such file or directory$" "$scratch/missing.log" ||
    fail "jqreader june/ does not say it is not there: $(cat "$scratch/missing.log")"
if grep -q "reading the sample issue" "$scratch/missing.log"; then fail "the sample stood in for june/"; fi

# ---- desktop entry, metainfo and icon: one name, found where the desktop looks ----
set -- "$usr"/share/applications/*.desktop
[ $# -eq 1 ] && [ -f "$1" ] || fail "not one desktop entry: $*"
desktop=$1
id=$(basename "$desktop" .desktop)
command=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
[ -x "$usr/bin/$command" ] || fail "Exec=$command is no installed program"
grep -q "^Exec=$command %f$" "$desktop" || fail "the desktop entry does not hand the reader a file: $(grep ^Exec= "$desktop")"
icon=$(sed -n 's/^Icon=//p' "$desktop")
[ -f "$usr/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "no scalable icon $icon"
[ -f "$usr/share/icons/hicolor/48x48/apps/$icon.png" ] || fail "no 48x48 icon $icon"
for png in "$usr"/share/icons/hicolor/*x*/apps/"$icon".png; do
    folder=$(basename "$(dirname "$(dirname "$png")")")
    [ "$(png_size "$png")" = "${folder%x*} ${folder#*x}" ] || fail "$png is not $folder"
done
metainfo=$usr/share/metainfo/$id.metainfo.xml
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
    fail "$metainfo does not launch $id.desktop"
if has desktop-file-validate; then
    desktop-file-validate "$desktop" >"$scratch/desktop.log" 2>&1 || true
    [ ! -s "$scratch/desktop.log" ] || { cat "$scratch/desktop.log" >&2; fail "desktop-file-validate"; }
fi
if has appstreamcli; then
    logged "$scratch/metainfo.log" appstreamcli validate --no-net "$metainfo"
fi

# ---- the MIME type: an issue archive is known by its name or its bytes, and opens in the reader ----
mimetype=$(sed -n 's/^MimeType=\([^;]*\);$/\1/p' "$desktop")
[ -n "$mimetype" ] || fail "the desktop entry names no MimeType"
grep -q "<mediatype>$mimetype</mediatype>" "$metainfo" || fail "the metainfo provides no $mimetype"
[ -f "$usr/share/mime/packages/$id.xml" ] || fail "no share/mime/packages/$id.xml"
if has update-mime-database && has xdg-mime && has update-desktop-database; then
    # A scratch copy of the data folders, as the package's triggers would make them.
    data=$scratch/xdg
    mkdir -p "$data/mime/packages" "$data/applications" "$scratch/xdg-home" "$scratch/files"
    cp "$usr/share/mime/packages/$id.xml" "$data/mime/packages/"
    cp "$desktop" "$data/applications/"
    logged "$scratch/mime.log" update-mime-database "$data/mime"
    logged "$scratch/desktop-db.log" update-desktop-database "$data/applications"
    xdg() { env -u XDG_CURRENT_DESKTOP -u DESKTOP_SESSION -u KDE_FULL_SESSION -u GNOME_DESKTOP_SESSION_ID \
        XDG_DATA_HOME="$scratch/xdg-home" XDG_CONFIG_HOME="$scratch/xdg-home" XDG_DATA_DIRS="$data:/usr/share" \
        xdg-mime "$@" 2>/dev/null; }
    cp "$issue/jq_ruvo.dat" "$scratch/files/june-issue.dat"          # by its bytes
    echo "not an archive at all" >"$scratch/files/jq_ruvo.dat"       # by its name
    echo "a letter" >"$scratch/files/letter.dat"
    for f in june-issue.dat jq_ruvo.dat; do
        [ "$(xdg query filetype "$scratch/files/$f")" = "$mimetype" ] ||
            fail "$f is $(xdg query filetype "$scratch/files/$f"), not $mimetype"
    done
    [ "$(xdg query filetype "$scratch/files/letter.dat")" != "$mimetype" ] || fail "a letter is taken for an issue"
    [ "$(xdg query default "$mimetype")" = "$id.desktop" ] || fail "no application opens $mimetype: $(xdg query default "$mimetype")"
fi

# ---- the docs: the guides are installed, and the man pages speak of the installed programs ----
for guide in AUTHORING.md PROJECTS.md FORMATS.md copyright changelog.gz; do
    [ -f "$usr/share/doc/jqreader/$guide" ] || fail "no share/doc/jqreader/$guide"
done

# ---- man pages: render without a warning, and their NAME lines parse ----
for page in jqreader jqtool; do
    gz=$usr/share/man/man1/$page.1.gz
    [ -f "$gz" ] || fail "no man page $page(1)"
    if has man; then
        logged "$scratch/$page.txt" env LC_ALL=C.UTF-8 MANWIDTH=80 MANPAGER=cat man -l "$gz"
        grep -q "^SYNOPSIS" "$scratch/$page.txt" || fail "man -l $page(1) shows no SYNOPSIS"
        if grep -n -E "build/|bench/|tools/|\.cpp|make (run|test|web)" "$scratch/$page.txt" >"$scratch/$page.sources"; then
            cat "$scratch/$page.sources" >&2
            fail "$page(1) speaks of the source tree"
        fi
        if [ "$page" = jqreader ]; then
            grep -q "jqreader \[ISSUE\]" "$scratch/$page.txt" || fail "jqreader(1) has no ISSUE in its SYNOPSIS"
        fi
    fi
    if has groff; then
        gzip -dc "$gz" | groff -man -ww -z >"$scratch/$page.groff" 2>&1
        [ ! -s "$scratch/$page.groff" ] || { cat "$scratch/$page.groff" >&2; fail "groff warns on $page(1)"; }
    fi
    if has lexgrog; then
        logged "$scratch/$page.lexgrog" lexgrog "$gz"
    fi
done
echo "installed ($mode) and ran: ok"
