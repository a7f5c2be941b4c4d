#!/usr/bin/env bash
# Times tarn-cli's many-file form against its peers on the same generated GBK
# trees, in the same run:
#   small:  10,000 files of about 4 KB in 100 folders
#   large:  100 files of 2 MB
# with  find TREE -type f -exec sed -i 's/needle/pin/g' {} +
#       find TREE -type f -exec sd needle pin {} +        (when sd is installed)
#       rg -l needle TREE | xargs sed -i 's/needle/pin/g'  (when rg is installed:
#           only the files with a match are rewritten, as tarn-cli does)
#       tarn-cli replace -r --match-case --no-ignore needle pin TREE
# and prints wall times (best of RUNS), ratios against sed and peak memory
# (maximum resident set size). The trees lie in a git-ignored folder, hence
# --no-ignore.
#
# tarn-cli makes every rewritten file durable before it is reported (in
# groups: one flush for all the files' data, the renames, one flush for the
# names); sed, sd and rg flush nothing. Rows show what that costs: the peers
# followed by a sync of the file system, and (when eatmydata is installed)
# tarn-cli with its flushes skipped.
#
# Goals: tarn-cli at most 0.5x sed on the small files, 0.4x on the large ones.
#
# Every run checks that tarn-cli leaves the same bytes as sed.
#
# usage: bench/batch.sh [BUILD_DIR]
#   BUILD_DIR   a build with tarn-cli and bench-corpus (default: ./build)
#   RUNS        runs of each command; the best wall time counts (default: 3)
#   JOBS        tarn-cli -j (default: its own default)
#   CORPUS_DIR  where the trees and work copies go (default: bench/corpus, git-ignored)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
source "$here/small-tree.sh"
root=$(cd "$here/.." && pwd)
build=$(cd "${1:-${TARN_BUILD:-$root/build}}" && pwd)
runs=${RUNS:-3}
corpus_dir=${CORPUS_DIR:-$here/corpus}

tarn=$build/cli/tarn-cli
gen=$build/bench/bench-corpus
for exe in "$tarn" "$gen"; do
    [[ -x $exe ]] || { echo "batch.sh: $exe is missing; build the targets tarn-cli and bench-corpus" >&2; exit 2; }
done
[[ -x /usr/bin/time ]] || { echo "batch.sh: /usr/bin/time is missing (apt-get install time)" >&2; exit 2; }
jobs_opt=()
[[ -n ${JOBS:-} ]] && jobs_opt=(-j "$JOBS")

export LC_ALL=C
mkdir -p "$corpus_dir"
work=$(mktemp -d "$corpus_dir/batch.XXXXXX")
trap 'rm -rf "$work"' EXIT

# The trees, made once and kept beside the corpora.
small=$corpus_dir/tree-small
large=$corpus_dir/tree-large
small_tree "$gen" "$small" "$work"
if [[ ! -d $large ]]; then
    "$gen" 2M "$work/large.txt" >/dev/null
    mkdir -p "$large.tmp"
    for ((f = 0; f < 100; f++)); do cp "$work/large.txt" "$large.tmp/f$(printf %03d $f).txt"; done
    mv "$large.tmp" "$large"
    rm -f "$work/large.txt"
fi

# measure PREP CMD...: runs PREP (untimed) and CMD in $work, RUNS times; sets
# wall (best, seconds), cpu (user+sys of that run) and rss (peak, KiB).
measure() {
    local prep=$1
    shift
    wall= rss=0 cpu=
    local i t0 t1 w m status
    for ((i = 0; i < runs; i++)); do
        $prep
        t0=$EPOCHREALTIME
        status=0
        (cd "$work" && /usr/bin/time -f '%M %U %S' -o "$work/time.out" "$@" >/dev/null 2>"$work/stderr") || status=$?
        t1=$EPOCHREALTIME
        if [[ $status != 0 ]]; then
            echo "batch.sh: '$*' exited with $status:" >&2
            cat "$work/stderr" >&2
            exit 1
        fi
        w=$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.3f", b - a }')
        read -r m u s < <(tail -n 1 "$work/time.out")
        if [[ -z $wall ]] || awk -v a="$w" -v b="$wall" 'BEGIN { exit !(a < b) }'; then
            wall=$w
            cpu=$(awk -v u="$u" -v s="$s" 'BEGIN { printf "%.2f", u + s }')
        fi
        if ((m > rss)); then rss=$m; fi
    done
}

# A fresh copy of the tree, on the disk, so that every command pays only for its own writes.
prep_tree() { rm -rf "$work/t" && cp -a "$tree" "$work/t" && sync; }

row() { # LABEL WALL CPU RSS REFERENCE_WALL
    awk -v l="$1" -v w="$2" -v c="$3" -v m="$4" -v r="$5" \
        'BEGIN { printf "  %-52s %8.3f s %6.2fx  cpu %6.2f s %9d KiB\n", l, w, w / r, c, m }'
}

echo "tarn-cli's many-file form against find -exec sed -i and sd; LC_ALL=C; best wall time of $runs runs; peak RSS"
echo "machine: $(nproc) cores, $(uname -r), load $(cut -d' ' -f1-3 /proc/loadavg); $(sed --version | head -n 1)$(command -v sd >/dev/null && echo "; sd $(sd --version 2>/dev/null | awk '{print $2}')")"
have_sd=$(command -v sd >/dev/null && echo 1 || echo 0)
[[ $have_sd == 1 ]] || echo "(sd is not installed: apt-get install sd)"
have_rg=$(command -v rg >/dev/null && echo 1 || echo 0)
[[ $have_rg == 1 ]] && echo "$(rg --version | head -n 1)" || echo "(rg is not installed: apt-get install ripgrep)"
declare -A goal=([small]=0.5 [large]=0.4)
# The files with a match, by rg (no ignore rules: the trees lie in an ignored folder), rewritten by sed.
rg_sed='rg -l --no-ignore -F needle t | xargs -r -d "\n" sed -i "s/needle/pin/g"'

declare -A ratio
for name in small large; do
    tree=$corpus_dir/tree-$name
    files=$(find "$tree" -type f | wc -l)
    bytes=$(du -sb "$tree" | cut -f1)
    echo
    echo "tree '$name': $files files, $bytes bytes, $(cat "$tree"/*/* "$tree"/*.txt 2>/dev/null | grep -c needle) lines with 'needle'; load $(cut -d' ' -f1-3 /proc/loadavg)"
    measure prep_tree find t -type f -exec sed -i 's/needle/pin/g' {} +; sed_wall=$wall sed_cpu=$cpu sed_rss=$rss
    cp -a "$work/t" "$work/sed.out"
    measure prep_tree sh -c "find t -type f -exec sed -i 's/needle/pin/g' {} + && sync"; sync_wall=$wall sync_cpu=$cpu sync_rss=$rss
    if [[ $have_sd == 1 ]]; then
        measure prep_tree find t -type f -exec sd needle pin {} +; sd_wall=$wall sd_cpu=$cpu sd_rss=$rss
    fi
    if [[ $have_rg == 1 ]]; then
        measure prep_tree sh -c "$rg_sed"; rg_wall=$wall rg_cpu=$cpu rg_rss=$rss
        measure prep_tree sh -c "$rg_sed && sync"; rgsync_wall=$wall rgsync_cpu=$cpu rgsync_rss=$rss
    fi
    measure prep_tree "$tarn" replace -r --match-case --no-ignore "${jobs_opt[@]}" needle pin t; tarn_wall=$wall tarn_cpu=$cpu tarn_rss=$rss
    diff -r -q "$work/t" "$work/sed.out" >/dev/null || { echo "batch.sh: tarn-cli and sed disagree" >&2; exit 1; }
    rm -rf "$work/sed.out"
    nosync_wall=
    if command -v eatmydata >/dev/null; then
        measure prep_tree eatmydata "$tarn" replace -r --match-case --no-ignore "${jobs_opt[@]}" needle pin t
        nosync_wall=$wall nosync_cpu=$cpu nosync_rss=$rss
    fi
    measure prep_tree "$tarn" replace -r -n --match-case --no-ignore "${jobs_opt[@]}" needle pin t; dry_wall=$wall dry_cpu=$cpu dry_rss=$rss

    row "find -exec sed -i" "$sed_wall" "$sed_cpu" "$sed_rss" "$sed_wall"
    row "  the same, then sync" "$sync_wall" "$sync_cpu" "$sync_rss" "$sed_wall"
    [[ $have_sd == 1 ]] && row "find -exec sd" "$sd_wall" "$sd_cpu" "$sd_rss" "$sed_wall"
    if [[ $have_rg == 1 ]]; then
        row "rg -l | xargs sed -i" "$rg_wall" "$rg_cpu" "$rg_rss" "$sed_wall"
        row "  the same, then sync" "$rgsync_wall" "$rgsync_cpu" "$rgsync_rss" "$sed_wall"
    fi
    row "tarn-cli replace -r" "$tarn_wall" "$tarn_cpu" "$tarn_rss" "$sed_wall"
    [[ -n $nosync_wall ]] && row "  tarn-cli replace -r, flushes skipped (eatmydata)" "$nosync_wall" "$nosync_cpu" "$nosync_rss" "$sed_wall"
    row "  tarn-cli replace -r -n (dry run, diff to /dev/null)" "$dry_wall" "$dry_cpu" "$dry_rss" "$sed_wall"
    ratio[$name]=$(awk -v a="$tarn_wall" -v b="$sed_wall" 'BEGIN { printf "%.2f", a / b }')
    awk -v v="${ratio[$name]}" -v g="${goal[$name]}" 'BEGIN { printf "  %-52s %8.2f   goal <= %s: %s\n", "tarn/sed", v, g, v <= g ? "met" : "MISSED" }'
done
