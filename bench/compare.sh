#!/usr/bin/env bash
# Times tarn-cli against its peers on the same generated GBK corpus, in the
# same run:
#   replace:  tarn-cli replace   vs  sed -i (C locale)  and  cp (the floor: one read, one write)
#   presence: tarn-cli append --if-absent  vs  grep -qxF / grep -qixF (a line not in the file,
#             so that the whole file is read)
# for each corpus size, and prints wall times (best of RUNS), ratios and peak
# memory (maximum resident set size).
# tarn-cli flushes the new file to the disk before it replaces the old one;
# sed and cp do not. Two rows show what that costs: sed followed by a flush of
# its file, and (when eatmydata is installed) tarn-cli with its flushes skipped.
#
# The replace runs check that tarn-cli and sed leave the same bytes.
#
# usage: bench/compare.sh [BUILD_DIR]
#   BUILD_DIR   a build with tarn-cli and bench-corpus (default: ./build)
#   SIZES       corpus sizes in MiB (default: "50 200")
#   RUNS        runs of each command; the best wall time counts (default: 3)
#   CORPUS_DIR  where corpora and work copies go (default: bench/corpus, git-ignored)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
build=$(cd "${1:-${TARN_BUILD:-$root/build}}" && pwd)
sizes=${SIZES:-"50 200"}
runs=${RUNS:-3}
corpus_dir=${CORPUS_DIR:-$here/corpus}

tarn=$build/cli/tarn-cli
gen=$build/bench/bench-corpus
for exe in "$tarn" "$gen"; do
    [[ -x $exe ]] || { echo "compare.sh: $exe is missing; build the targets tarn-cli and bench-corpus" >&2; exit 2; }
done
[[ -x /usr/bin/time ]] || { echo "compare.sh: /usr/bin/time is missing (apt-get install time)" >&2; exit 2; }

export LC_ALL=C # texts are GBK bytes as they stand, and sed and grep compare bytes
mkdir -p "$corpus_dir"
work=$(mktemp -d "$corpus_dir/run.XXXXXX")
trap 'rm -rf "$work"' EXIT

find_text=needle
replace_text=pin
# A line that is not in the corpus: "tarn absent line 不存在的行" in GBK.
absent_line=$(printf 'tarn absent line \xb2\xbb\xb4\xe6\xd4\xda\xb5\xc4\xd0\xd0')

# measure PREP EXPECTED_STATUS CMD...: runs PREP (untimed) and CMD, RUNS times;
# sets wall (best, seconds) and rss (peak, KiB).
measure() {
    local prep=$1 expected=$2
    shift 2
    wall= rss=0
    local i t0 t1 w m status
    for ((i = 0; i < runs; i++)); do
        $prep
        t0=$EPOCHREALTIME
        status=0
        (cd "$work" && /usr/bin/time -f '%M' -o "$work/time.out" "$@" >/dev/null 2>"$work/stderr") || status=$?
        t1=$EPOCHREALTIME
        if [[ $status != "$expected" ]]; then
            echo "compare.sh: '$*' exited with $status, expected $expected:" >&2
            cat "$work/stderr" >&2
            exit 1
        fi
        w=$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.4f", b - a }')
        m=$(tail -n 1 "$work/time.out")
        if [[ -z $wall ]] || awk -v a="$w" -v b="$wall" 'BEGIN { exit !(a < b) }'; then wall=$w; fi
        if ((m > rss)); then rss=$m; fi
    done
}

prep_none() { :; }
# The copy is synced, so that a command that flushes its file to the disk
# (tarn-cli does, before it renames or appends) pays only for its own writes.
prep_copy() { cp "$corpus" "$work/f.txt" && sync "$work/f.txt"; }
prep_no_target() { rm -f "$work/copy.txt"; }

row() { # LABEL WALL RSS REFERENCE_WALL
    awk -v l="$1" -v w="$2" -v m="$3" -v r="$4" 'BEGIN { printf "  %-58s %8.3f s %7.2fx %10d KiB\n", l, w, w / r, m }'
}

verdict() { # TEXT VALUE GOAL_OP GOAL
    awk -v t="$1" -v v="$2" -v op="$3" -v g="$4" 'BEGIN {
        ok = (op == "<") ? (v < g) : (v <= g)
        printf "  %-58s %8.2f   goal %s %s: %s\n", t, v, op, g, ok ? "met" : "MISSED" }'
}

echo "tarn-cli against sed, cp and grep; LC_ALL=C; best wall time of $runs runs; peak RSS"
echo "machine: $(nproc) cores, $(uname -r); $(sed --version | head -n 1); $(grep --version | head -n 1)"

declare -A replace_ratio rss_by_size
for size in $sizes; do
    corpus=$corpus_dir/corpus-${size}M.txt
    if [[ ! -s $corpus ]]; then
        "$gen" "${size}M" "$corpus" >/dev/null
    fi
    bytes=$(stat -c %s "$corpus")
    cat "$corpus" >/dev/null # warm the page cache: every command reads from memory
    echo
    echo "corpus ${size} MiB ($bytes bytes, $(grep -c "$find_text" "$corpus") lines with '$find_text')"

    echo " replace '$find_text' by '$replace_text' (ratio: against sed -i)"
    measure prep_no_target 0 cp "$corpus" "$work/copy.txt"; cp_wall=$wall cp_rss=$rss
    # cp may copy inside the kernel (copy_file_range, reflinks); cat reads and
    # writes every byte through user space, as sed and tarn-cli do.
    measure prep_no_target 0 sh -c "cat '$corpus' > '$work/copy.txt'"; cat_wall=$wall cat_rss=$rss
    measure prep_copy 0 sed -i "s/$find_text/$replace_text/g" f.txt; sed_wall=$wall sed_rss=$rss
    cp "$work/f.txt" "$work/sed.out"
    measure prep_copy 0 "$tarn" replace --match-case f.txt "$find_text" "$replace_text"; tarn_wall=$wall tarn_rss=$rss
    cmp -s "$work/f.txt" "$work/sed.out" || { echo "compare.sh: tarn-cli and sed disagree" >&2; exit 1; }
    measure prep_copy 0 sh -c "sed -i 's/$find_text/$replace_text/g' f.txt && sync f.txt"; sedsync_wall=$wall sedsync_rss=$rss
    nosync_wall=
    if command -v eatmydata >/dev/null; then
        measure prep_copy 0 eatmydata "$tarn" replace --match-case f.txt "$find_text" "$replace_text"; nosync_wall=$wall nosync_rss=$rss
    fi
    measure prep_copy 0 sed -i "s/$find_text/$replace_text/gI" f.txt; sedi_wall=$wall sedi_rss=$rss
    cp "$work/f.txt" "$work/sed.out"
    measure prep_copy 0 "$tarn" replace f.txt "$find_text" "$replace_text"; tarni_wall=$wall tarni_rss=$rss
    cmp -s "$work/f.txt" "$work/sed.out" || { echo "compare.sh: tarn-cli and sed disagree (case ignored)" >&2; exit 1; }
    row "cp" "$cp_wall" "$cp_rss" "$sed_wall"
    row "cat > copy" "$cat_wall" "$cat_rss" "$sed_wall"
    row "sed -i 's/$find_text/$replace_text/g'" "$sed_wall" "$sed_rss" "$sed_wall"
    row "tarn-cli replace --match-case" "$tarn_wall" "$tarn_rss" "$sed_wall"
    row "  sed -i, then sync of its file" "$sedsync_wall" "$sedsync_rss" "$sed_wall"
    if [[ -n $nosync_wall ]]; then
        row "  tarn-cli replace --match-case, fsync skipped (eatmydata)" "$nosync_wall" "$nosync_rss" "$sed_wall"
    fi
    row "sed -i 's/$find_text/$replace_text/gI'" "$sedi_wall" "$sedi_rss" "$sedi_wall"
    row "tarn-cli replace (case ignored)" "$tarni_wall" "$tarni_rss" "$sedi_wall"
    r1=$(awk -v a="$tarn_wall" -v b="$sed_wall" 'BEGIN { printf "%.3f", a / b }')
    r2=$(awk -v a="$tarni_wall" -v b="$sedi_wall" 'BEGIN { printf "%.3f", a / b }')
    verdict "tarn/sed, match case" "$r1" "<" 0.333
    verdict "tarn/sed, case ignored" "$r2" "<" 0.333
    awk -v a="$tarn_wall" -v b="$cp_wall" -v c="$cat_wall" 'BEGIN { printf "  %-58s %8.2f / %.2f\n", "tarn/cp, tarn/cat, match case", a / b, a / c }'

    echo " presence check of a line not in the file (ratio: against grep)"
    measure prep_none 1 grep -qxF "$absent_line" "$corpus"; grep_wall=$wall grep_rss=$rss
    measure prep_copy 0 "$tarn" append --if-absent --match-case f.txt "$absent_line"; app_wall=$wall app_rss=$rss
    measure prep_none 1 grep -qixF "$absent_line" "$corpus"; grepi_wall=$wall grepi_rss=$rss
    measure prep_copy 0 "$tarn" append --if-absent f.txt "$absent_line"; appi_wall=$wall appi_rss=$rss
    row "grep -qxF" "$grep_wall" "$grep_rss" "$grep_wall"
    row "tarn-cli append --if-absent --match-case" "$app_wall" "$app_rss" "$grep_wall"
    row "grep -qixF" "$grepi_wall" "$grepi_rss" "$grepi_wall"
    row "tarn-cli append --if-absent (case ignored)" "$appi_wall" "$appi_rss" "$grepi_wall"
    verdict "tarn/grep, match case" "$(awk -v a="$app_wall" -v b="$grep_wall" 'BEGIN { printf "%.3f", a / b }')" "<=" 1
    verdict "tarn/grep, case ignored" "$(awk -v a="$appi_wall" -v b="$grepi_wall" 'BEGIN { printf "%.3f", a / b }')" "<=" 1

    rss_by_size[$size]="replace $tarn_rss / $tarni_rss KiB, presence $app_rss / $appi_rss KiB"
done

echo
echo "peak RSS of tarn-cli by corpus size (match case / case ignored):"
for size in $sizes; do
    echo "  ${size} MiB: ${rss_by_size[$size]}"
done
