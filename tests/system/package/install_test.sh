#!/bin/sh
# Installs the build as a user would and runs what was installed.
#   install_test.sh prefix|deb BUILD SCRATCH CMAKE CPACK
# prefix: `cmake --install BUILD --prefix SCRATCH/root/usr`.
# deb: the Debian package made by CPack, unpacked with dpkg-deb into SCRATCH/root; needs no root.
# Exit status 77: skipped, for want of dpkg-deb.
set -eu
mode=$1 build=$2 scratch=$3 cmake=$4 cpack=$5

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

# ---- man pages: render without a warning, and their NAME lines parse ----
for page in jqreader jqtool; do
    gz=$usr/share/man/man1/$page.1.gz
    [ -f "$gz" ] || fail "no man page $page(1)"
    if has man; then
        logged "$scratch/$page.txt" env LC_ALL=C.UTF-8 MANWIDTH=80 MANPAGER=cat man -l "$gz"
        grep -q "^SYNOPSIS" "$scratch/$page.txt" || fail "man -l $page(1) shows no SYNOPSIS"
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
