#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# jqtool library at scale: generated libraries of 10, 100 and 1,000 issues of 20 pages each (the
# sample issue's project with its three articles written anew for every issue: 2,300 words a
# Zipf law draws from 20,000 made-up ones, a third of the issues each in English, Czech and
# German), and for each size:
# - the first build, a build with nothing changed, and the build after one issue is added: wall
#   time and CPU time (jqtool and Pagefind, user and system);
# - the site's size and its files, and the search index's size;
# - what a query fetches from a fresh browser cache and how long it takes to show its results
#   (headless Chromium, the site served on 127.0.0.1 with its gzip copies), and the same query
#   once more, the index's parts already there: a rare word, a common one, and a word of every
#   issue.
# The tunes are cut to a second, so that the pages' and the index's cost is what is measured.
#
# usage: bench/library_scale.sh [BUILD_DIR] [SIZES]     (default build, "10 100 1000";
#        after `make build` and `make node`; the 1,000 issues take some minutes and 1 GB of disk)
set -eu
build=$(realpath "${1:-build}")
sizes=${2:-"10 100 1000"}
here=$(cd "$(dirname "$0")/.." && pwd)
jqtool=$build/jqtool
pagefind=$here/node_modules/.bin/pagefind
chromium=$(command -v chromium || command -v chromium-browser)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
most=0
for n in $sizes; do [ "$n" -gt "$most" ] && most=$n; done

# The issues, from one copy of the sample project whose work folder they share (its fonts and
# pictures are made once); issue most+1 is the one the incremental build adds. Each issue's
# sources are written, then built; the last line names the query words.
cp -r "$here/issue" "$scratch/project"
mkdir -p "$scratch/work" "$scratch/issues"
cp -r "$build/issue/work/png" "$build/issue/work/music" "$scratch/work/"
echo "making $((most + 1)) issues" >&2
cat >"$scratch/make_issues.py" <<'EOF'
import random, subprocess, sys
project, count, jqtool, scratch = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]
rng = random.Random(27)
letters = 'abcdefghijklmnoprstuvz'
vocabulary = sorted({''.join(rng.choice(letters) for _ in range(rng.randint(3, 10))) for _ in range(24000)})[:20000]
rng.shuffle(vocabulary)
weights = [1 / (k + 1) for k in range(len(vocabulary))]
manifest = open(project + '/issue.txt').read()
for n in range(1, count + 1):
    for name, title in (('reader', 'Notes'), ('machine', 'Letters'), ('making', 'Stories')):
        lines = ['title: %s %d' % (title, n), '']
        for page in range(3 if name == 'reader' else 5):
            if page:
                lines.append('@page')
            lines += ['{2}%s %d, part %d{1}' % (title, n, page + 1), '']
            for paragraph in range(3):
                lines += [' '.join(rng.choices(vocabulary, weights, k=60)), '']
        open('%s/docs/%s.txt' % (project, name), 'w').write('\n'.join(lines) + '\n')
    language = ('en', 'cs', 'de')[n % 3]
    open(project + '/issue.txt', 'w').write(manifest + 'language: %s\nweb-title: Issue %d\n' % (language, n))
    subprocess.run([jqtool, 'build', project, '%s/issues/%d.dat' % (scratch, n), '--work', scratch + '/work'],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    if n % 100 == 0:
        print('  %d issues made' % n, file=sys.stderr)
# One word that few issues hold, one that many do, and one of every issue (the sample's own, on
# its music page).
print(vocabulary[4000], vocabulary[5], 'harbour')
EOF
read -r rare common everywhere < <(python3 "$scratch/make_issues.py" "$scratch/project" "$((most + 1))" "$jqtool" "$scratch")

# One run of jqtool library: its wall time and CPU time (its own and Pagefind's).
run() {
    local list=$1 site=$2 timing
    TIMEFORMAT='%R %U %S'
    timing=$( { time "$jqtool" library "$list" "$site" --work "$site-work" --audio-seconds 1 --pagefind "$pagefind" \
                >"$scratch/out.txt" 2>"$scratch/err.txt"; } 2>&1 ) || { cat "$scratch/err.txt" >&2; exit 1; }
    echo "$timing" | awk '{ printf "%.2f s (CPU %.2f s)", $1, $2 + $3 }'
}

printf '| issues | pages | first build | unchanged | one issue added | site | files | index | query (results shown) | fetched | first answer | again |\n'
printf '|---|---|---|---|---|---|---|---|---|---|---|---|\n'
for n in $sizes; do
    list=$scratch/list-$n.txt site=$scratch/site-$n
    { echo "title: A library of $n issues"; for k in $(seq 1 "$n"); do
        printf '%d | %04d-%02d | issues/%d.dat\n' "$k" $((1990 + k / 12)) $((k % 12 + 1)) "$k"; done; } >"$list"
    echo "library of $n issues" >&2
    first=$(run "$list" "$site")
    again=$(run "$list" "$site")
    grep -q "nothing changed" "$scratch/out.txt" || { echo "the unchanged build made something" >&2; exit 1; }
    printf '%d | 2100-01 | issues/%d.dat\n' $((n + 1)) $((n + 1)) >>"$list"
    added=$(run "$list" "$site")
    grep -q ", 1 exported" "$scratch/out.txt" || { echo "adding an issue exported others too" >&2; exit 1; }
    pages=$(find "$site" -mindepth 2 -maxdepth 2 -name '*-[0-9]*.html' | wc -l)
    size=$(du -sb "$site" | awk '{ printf "%.0f MB", $1 / 1e6 }')
    files=$(find "$site" -type f | wc -l)
    index=$(du -sb "$site/search" | awk '{ printf "%.1f MB", $1 / 1e6 }')
    node "$here/tests/system/library/library_check.js" --chromium "$chromium" --site "$site" --no-checks \
        --measure "$rare" --measure "$common" --measure "$everywhere" >"$scratch/measure.txt" 2>&1 \
        || { cat "$scratch/measure.txt" >&2; exit 1; }
    row=1
    while read -r _ word bytes requests cold warm results; do
        if [ $row = 1 ]; then
            printf '| %d | %d | %s | %s | %s | %s | %d | %s ' "$((n + 1))" "$pages" "$first" "$again" "$added" "$size" "$files" "$index"
        else
            printf '| | | | | | | | '
        fi
        row=0
        printf '| %s (%s) | %s kB, %s requests | %s ms | %s ms |\n' "$word" "${results#results=}" \
            "$(echo "${bytes#bytes=}" | awk '{ printf "%.0f", $1 / 1000 }')" "${requests#requests=}" "${cold#cold=}" "${warm#warm=}"
    done < <(grep '^measure ' "$scratch/measure.txt")
    rm -rf "$site" "$site-work"
done
