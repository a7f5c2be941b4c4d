#!/usr/bin/env bash
# Times the 批量替换 window's preview against tarn-cli's dry run on the same
# tree of 10,000 small GBK files (about 4 KB each, in 100 folders; the tree
# of batch.sh), in the same run: from the start to the first file shown and
# to the full list, the median of RUNS of each, alternating (bench-window).
# The window runs on the offscreen platform unless QT_QPA_PLATFORM says
# otherwise (xcb on a display, say); it paints its list either way.
#
# usage: bench/window.sh [BUILD_DIR]
#   BUILD_DIR   a build with bench-window, tarn-cli and bench-corpus (default: ./build)
#   RUNS        runs of each (default: 5)
#   LARGE=1     also a tree of 100,000 files of a few lines (1,000 folders),
#               LARGE_RUNS runs of each (default: 1)
#   CORPUS_DIR  where the tree goes (default: bench/corpus, git-ignored)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
source "$here/small-tree.sh"
root=$(cd "$here/.." && pwd)
build=$(cd "${1:-${TARN_BUILD:-$root/build}}" && pwd)
runs=${RUNS:-5}
corpus_dir=${CORPUS_DIR:-$here/corpus}

tarn=$build/cli/tarn-cli
gen=$build/bench/bench-corpus
timer=$build/bench/bench-window
for exe in "$tarn" "$gen" "$timer"; do
    [[ -x $exe ]] || { echo "window.sh: $exe is missing; build the targets bench-window, tarn-cli and bench-corpus" >&2; exit 2; }
done

export LC_ALL=C.UTF-8
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
mkdir -p "$corpus_dir"

# The tree, made once and kept beside the corpora (the same as batch.sh's).
small=$corpus_dir/tree-small
if [[ ! -d $small ]]; then
    work=$(mktemp -d "$corpus_dir/window.XXXXXX")
    trap 'rm -rf "$work"' EXIT
    small_tree "$gen" "$small" "$work"
fi

# report TREE RUNS
report() {
    echo "tree: $(find "$1" -type f | wc -l) files, $(du -sb "$1" | cut -f1) bytes, $(grep -rl needle "$1" | wc -l) files with 'needle'"
    # The offscreen platform's notes on window sizes are of no interest here.
    "$timer" "$1" needle pin "$tarn" "$2" 2> >(grep -v -e propagateSizeHints -e XDG_RUNTIME_DIR >&2)
}

echo "批量替换 preview against tarn-cli replace -r -n --match-case --no-ignore needle pin; QT_QPA_PLATFORM=$QT_QPA_PLATFORM"
echo "machine: $(nproc) cores, $(uname -r), load $(cut -d' ' -f1-3 /proc/loadavg)"
report "$small" "$runs"

if [[ ${LARGE:-} == 1 ]]; then
    large=$corpus_dir/tree-100k
    if [[ ! -d $large ]]; then
        mkdir -p "$large.tmp"
        for ((d = 0; d < 1000; d++)); do
            dir=$large.tmp/d$(printf %03d $d)
            mkdir -p "$dir"
            # 100 files of two or three lines each, from the small tree's text.
            cat "$small/d$(printf %02d $((d % 100)))"/f00[0-9].txt | head -c 40000 | split -C 400 -a 3 -d - "$dir/f"
        done
        mv "$large.tmp" "$large"
    fi
    echo
    report "$large" "${LARGE_RUNS:-1}"
fi
