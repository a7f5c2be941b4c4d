#!/usr/bin/env bash
# Times tarn-cli against its peers on the same generated corpus, in the same
# run, once with the corpus in GBK (as bench-corpus writes it) and once
# converted to UTF-8:
#   replace:  tarn-cli replace   vs  sed -i (C locale), cp and cp followed by a
#             sync of the copy (the floor for any tool that promises the new
#             content is on the disk), and cp over an old copy followed by a
#             sync (the same, paying also for releasing the old file's blocks,
#             as every replace does when the new file takes the old one's name)
#   pipe:     cat | tarn-cli replace (a filter)  vs  cat | sed
#   presence: tarn-cli append --if-absent  vs  grep -qxF / grep -qixF and rg -qxF / rg -qixF
#             (a line not in the file, so that the whole file is read); rg takes a
#             pattern that is not UTF-8 (the GBK corpus) only as a regular
#             expression of escaped bytes, (?-u)\xHH..., with --no-unicode, which it
#             searches as the same fixed run of bytes; rg maps the file, and a row
#             with --no-mmap shows it reading the file as tarn-cli does
# for each corpus size, and prints wall times (best of RUNS), CPU times (user +
# system, best of RUNS), ratios, peak memory (maximum resident set size) and
# the goals with the figures.
# tarn-cli flushes the new file to the disk before it replaces the old one;
# sed and cp do not. Rows show what that costs: sed followed by a flush of its
# file, cp followed by a flush of the copy, and (when eatmydata is installed)
# tarn-cli with its flushes skipped.
#
# The replace runs check that tarn-cli and sed leave the same bytes.
#
# usage: bench/compare.sh [BUILD_DIR]
#   BUILD_DIR   a build with tarn-cli and bench-corpus (default: ./build)
#   SIZES       corpus sizes in MiB (default: "50 200")
#   RUNS        runs of each command; the best wall and CPU times count (default: 3)
#   ENCODINGS   corpus encodings (default: "gbk utf-8"; also utf-16le: the corpus
#               converted to UTF-16 LE with a byte-order mark, where sed, grep
#               and rg find nothing but read and write every byte, and the
#               result is checked against sed on the UTF-8 corpus)
#   LONG_LINE   size in MiB of the one-line file for the long-line rows (default: 100; 0 leaves them out)
#   CORPUS_DIR  where corpora and work copies go (default: bench/corpus, git-ignored)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
build=$(cd "${1:-${TARN_BUILD:-$root/build}}" && pwd)
sizes=${SIZES:-"50 200"}
runs=${RUNS:-3}
encodings=${ENCODINGS:-"gbk utf-8"}
long_line=${LONG_LINE:-100}
corpus_dir=${CORPUS_DIR:-$here/corpus}

tarn=$build/cli/tarn-cli
gen=$build/bench/bench-corpus
for exe in "$tarn" "$gen"; do
    [[ -x $exe ]] || { echo "compare.sh: $exe is missing; build the targets tarn-cli and bench-corpus" >&2; exit 2; }
done
[[ -x /usr/bin/time ]] || { echo "compare.sh: /usr/bin/time is missing (apt-get install time)" >&2; exit 2; }
command -v iconv >/dev/null || { echo "compare.sh: iconv is missing" >&2; exit 2; }
command -v rg >/dev/null || { echo "compare.sh: rg is missing (apt-get install ripgrep)" >&2; exit 2; }

export LC_ALL=C # texts are bytes as they stand, and sed and grep compare bytes
mkdir -p "$corpus_dir"
work=$(mktemp -d "$corpus_dir/run.XXXXXX")
trap 'rm -rf "$work"' EXIT

find_text=needle
replace_text=pin
# Goals, as ratios.
goal_cpu_sed=0.25     # CPU of tarn-cli replace --match-case against sed -i
goal_cpu_sed_i=0.3    # the same, case ignored, against sed 'I'
goal_wall_sync=1.25   # wall of tarn-cli replace --match-case against cp, then sync of the copy
goal_grep=1.0         # wall of the presence check against grep
goal_rg=1.0           # wall and CPU of the presence check against rg, in both case modes
goal_rss_kib=16384    # peak RSS of every tarn-cli run
goal_line_rss=2.25    # peak RSS against the length of the longest line ("about twice")
goal_a_aa=5           # seconds for "a" -> "aa" on the long line of "a" (twice its length written)

# measure PREP EXPECTED_STATUS CMD...: runs PREP (untimed) and CMD, RUNS times;
# sets wall and cpu (best, seconds), rss (peak, KiB) and status (the last
# exit status; an EXPECTED_STATUS of "-" takes any). The CPU time is the
# user and system time of the command and its children, from bash's own
# accounting (milliseconds; /usr/bin/time only gives hundredths).
measure() {
    local prep=$1 expected=$2
    shift 2
    wall= cpu= rss=0
    local i t0 t1 w c m
    for ((i = 0; i < runs; i++)); do
        $prep
        status=0
        t0=$EPOCHREALTIME
        { TIMEFORMAT='%3U %3S'; time (cd "$work" && /usr/bin/time -f '%M' -o "$work/time.out" "$@" >/dev/null 2>"$work/stderr"); } 2>"$work/times" || status=$?
        t1=$EPOCHREALTIME
        if [[ $expected != - && $status != "$expected" ]]; then
            echo "compare.sh: '$*' exited with $status, expected $expected:" >&2
            cat "$work/stderr" >&2
            exit 1
        fi
        w=$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.4f", b - a }')
        c=$(tail -n 1 "$work/times" | awk '{ printf "%.4f", $1 + $2 }')
        m=$(tail -n 1 "$work/time.out")
        if [[ -z $wall ]] || awk -v a="$w" -v b="$wall" 'BEGIN { exit !(a < b) }'; then wall=$w; fi
        if [[ -z $cpu ]] || awk -v a="$c" -v b="$cpu" 'BEGIN { exit !(a < b) }'; then cpu=$c; fi
        if ((m > rss)); then rss=$m; fi
    done
}

prep_none() { :; }
# The copy is synced, so that a command that flushes its file to the disk
# (tarn-cli does, before it renames or appends) pays only for its own writes.
prep_copy() { cp "$corpus" "$work/f.txt" && sync "$work/f.txt"; }
prep_no_target() { rm -f "$work/copy.txt"; sync; }
# An old copy in the target's place, on the disk: a command that overwrites it
# releases its blocks, as any replace releases the old file's.
prep_old_target() { cp "$corpus" "$work/copy.txt" && sync "$work/copy.txt"; }

row() { # LABEL WALL CPU RSS REFERENCE_WALL REFERENCE_CPU
    awk -v l="$1" -v w="$2" -v c="$3" -v m="$4" -v rw="$5" -v rc="$6" \
        'BEGIN { printf "  %-52s %7.3f s %6.2fx %7.3f s %6.2fx %8d KiB\n", l, w, w / rw, c, c / rc, m }'
}

header() {
    printf "  %-52s %9s %7s %9s %7s %12s\n" "" "wall" "ratio" "CPU" "ratio" "peak RSS"
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }

verdict() { # TEXT VALUE GOAL_OP GOAL
    awk -v t="$1" -v v="$2" -v op="$3" -v g="$4" 'BEGIN {
        ok = (op == "<") ? (v < g) : (v <= g)
        printf "  %-52s %8.2f   goal %s %s: %s\n", t, v, op, g, ok ? "met" : "MISSED" }'
}

# corpus_for SIZE ENCODING: sets corpus to the corpus file, made when missing.
corpus_for() {
    local gbk=$corpus_dir/corpus-$1M.txt
    if [[ ! -s $gbk ]]; then
        "$gen" "$1M" "$gbk" >/dev/null
    fi
    if [[ $2 == gbk ]]; then
        corpus=$gbk
        return
    fi
    corpus=$corpus_dir/corpus-$1M-utf8.txt
    if [[ ! -s $corpus || $corpus -ot $gbk ]]; then
        iconv -f GB18030 -t UTF-8 "$gbk" >"$corpus.tmp"
        mv "$corpus.tmp" "$corpus"
    fi
    utf8_corpus=$corpus
    if [[ $2 == utf-16le ]]; then
        corpus=$corpus_dir/corpus-$1M-utf16le.txt
        if [[ ! -s $corpus || $corpus -ot $gbk ]]; then
            { printf '\xff\xfe'; iconv -f GB18030 -t UTF-16LE "$gbk"; } >"$corpus.tmp"
            mv "$corpus.tmp" "$corpus"
        fi
    fi
}

echo "tarn-cli against sed, cp, grep and rg; LC_ALL=C; best wall and CPU (user + system) time of $runs runs; peak RSS"
echo "machine: $(nproc) cores, $(uname -r); $(sed --version | head -n 1); $(grep --version | head -n 1); $(rg --version | head -n 1)"
echo "load: $(cut -d ' ' -f 1-3 /proc/loadavg) (1, 5, 15 min) at the start"

declare -A summary
for size in $sizes; do
    for encoding in $encodings; do
        corpus_for "$size" "$encoding"
        # A line that is not in the corpus: "tarn absent line 不存在的行".
        # tarn-cli takes it in UTF-8 for a UTF-16 file: a shell variable holds no NUL.
        absent_line=$(printf 'tarn absent line \xb2\xbb\xb4\xe6\xd4\xda\xb5\xc4\xd0\xd0' | iconv -f GB18030 -t "${encoding/utf-16le/utf-8}")
        bytes=$(stat -c %s "$corpus")
        cat "$corpus" >/dev/null # warm the page cache: every command reads from memory
        echo
        echo "corpus ${size} MiB in $encoding ($bytes bytes, $(grep -c "$find_text" "$utf8_corpus") lines with '$find_text')"

        echo " replace '$find_text' by '$replace_text' (ratios: against sed -i)"
        measure prep_no_target 0 cp "$corpus" "$work/copy.txt"; cp_wall=$wall cp_cpu=$cpu cp_rss=$rss
        measure prep_no_target 0 sh -c "cp '$corpus' '$work/copy.txt' && sync '$work/copy.txt'"
        cpsync_wall=$wall cpsync_cpu=$cpu cpsync_rss=$rss
        measure prep_old_target 0 sh -c "cp '$corpus' '$work/copy.txt' && sync '$work/copy.txt'"
        cpover_wall=$wall cpover_cpu=$cpu cpover_rss=$rss
        # cp may copy inside the kernel (copy_file_range, reflinks); cat reads and
        # writes every byte through user space, as sed and tarn-cli do.
        measure prep_no_target 0 sh -c "cat '$corpus' > '$work/copy.txt'"; cat_wall=$wall cat_cpu=$cpu cat_rss=$rss
        measure prep_copy 0 sed -i "s/$find_text/$replace_text/g" f.txt; sed_wall=$wall sed_cpu=$cpu sed_rss=$rss
        cp "$work/f.txt" "$work/sed.out"
        measure prep_copy 0 "$tarn" replace --match-case f.txt "$find_text" "$replace_text"
        tarn_wall=$wall tarn_cpu=$cpu tarn_rss=$rss
        if [[ $encoding == utf-16le ]]; then
            # sed finds nothing in UTF-16: tarn-cli's text is checked against sed on the UTF-8 corpus.
            sed "s/$find_text/$replace_text/g" "$utf8_corpus" | { printf '\xff\xfe'; iconv -f UTF-8 -t UTF-16LE; } >"$work/sed.out"
        fi
        cmp -s "$work/f.txt" "$work/sed.out" || { echo "compare.sh: tarn-cli and sed disagree" >&2; exit 1; }
        measure prep_copy 0 sh -c "sed -i 's/$find_text/$replace_text/g' f.txt && sync f.txt"
        sedsync_wall=$wall sedsync_cpu=$cpu sedsync_rss=$rss
        nosync_wall=
        if command -v eatmydata >/dev/null; then
            measure prep_copy 0 eatmydata "$tarn" replace --match-case f.txt "$find_text" "$replace_text"
            nosync_wall=$wall nosync_cpu=$cpu nosync_rss=$rss
        fi
        measure prep_copy 0 sed -i "s/$find_text/$replace_text/gI" f.txt; sedi_wall=$wall sedi_cpu=$cpu sedi_rss=$rss
        cp "$work/f.txt" "$work/sed.out"
        measure prep_copy 0 "$tarn" replace -i f.txt "$find_text" "$replace_text"; tarni_wall=$wall tarni_cpu=$cpu tarni_rss=$rss
        if [[ $encoding == utf-16le ]]; then
            sed "s/$find_text/$replace_text/gI" "$utf8_corpus" | { printf '\xff\xfe'; iconv -f UTF-8 -t UTF-16LE; } >"$work/sed.out"
        fi
        cmp -s "$work/f.txt" "$work/sed.out" || { echo "compare.sh: tarn-cli and sed disagree (case ignored)" >&2; exit 1; }
        # In a pipe: the corpus through sed and through tarn-cli as a filter
        # (stdin kept in a temporary file, edited, written to stdout).
        measure prep_copy 0 sh -c "cat f.txt | sed 's/$find_text/$replace_text/g' > pipe.out"
        sedpipe_wall=$wall sedpipe_cpu=$cpu sedpipe_rss=$rss
        cp "$work/pipe.out" "$work/sedpipe.out"
        measure prep_copy 0 sh -c "cat f.txt | '$tarn' replace '$find_text' '$replace_text' > pipe.out"
        tarnpipe_wall=$wall tarnpipe_cpu=$cpu tarnpipe_rss=$rss
        if [[ $encoding != utf-16le ]]; then
            cmp -s "$work/pipe.out" "$work/sedpipe.out" || { echo "compare.sh: tarn-cli and sed disagree in a pipe" >&2; exit 1; }
        fi
        header
        row "cp" "$cp_wall" "$cp_cpu" "$cp_rss" "$sed_wall" "$sed_cpu"
        row "cp, then sync of the copy" "$cpsync_wall" "$cpsync_cpu" "$cpsync_rss" "$sed_wall" "$sed_cpu"
        row "  cp over an old copy, then sync" "$cpover_wall" "$cpover_cpu" "$cpover_rss" "$sed_wall" "$sed_cpu"
        row "cat > copy" "$cat_wall" "$cat_cpu" "$cat_rss" "$sed_wall" "$sed_cpu"
        row "sed -i 's/$find_text/$replace_text/g'" "$sed_wall" "$sed_cpu" "$sed_rss" "$sed_wall" "$sed_cpu"
        row "tarn-cli replace --match-case" "$tarn_wall" "$tarn_cpu" "$tarn_rss" "$sed_wall" "$sed_cpu"
        row "  sed -i, then sync of its file" "$sedsync_wall" "$sedsync_cpu" "$sedsync_rss" "$sed_wall" "$sed_cpu"
        if [[ -n $nosync_wall ]]; then
            row "  tarn-cli replace --match-case, fsync skipped" "$nosync_wall" "$nosync_cpu" "$nosync_rss" "$sed_wall" "$sed_cpu"
        fi
        row "sed -i 's/$find_text/$replace_text/gI'" "$sedi_wall" "$sedi_cpu" "$sedi_rss" "$sedi_wall" "$sedi_cpu"
        row "tarn-cli replace (case ignored)" "$tarni_wall" "$tarni_cpu" "$tarni_rss" "$sedi_wall" "$sedi_cpu"
        row "cat | sed 's/$find_text/$replace_text/g'" "$sedpipe_wall" "$sedpipe_cpu" "$sedpipe_rss" "$sedpipe_wall" "$sedpipe_cpu"
        row "cat | tarn-cli replace (a filter)" "$tarnpipe_wall" "$tarnpipe_cpu" "$tarnpipe_rss" "$sedpipe_wall" "$sedpipe_cpu"
        r_cpu=$(ratio "$tarn_cpu" "$sed_cpu")
        r_cpui=$(ratio "$tarni_cpu" "$sedi_cpu")
        r_sync=$(ratio "$tarn_wall" "$cpsync_wall")
        r_wall=$(ratio "$tarn_wall" "$sed_wall")
        r_walli=$(ratio "$tarni_wall" "$sedi_wall")
        verdict "CPU tarn/sed, match case" "$r_cpu" "<=" "$goal_cpu_sed"
        verdict "CPU tarn/sed, case ignored" "$r_cpui" "<=" "$goal_cpu_sed_i"
        verdict "CPU tarn/sed in a pipe (cat and the filter)" "$(ratio "$tarnpipe_cpu" "$sedpipe_cpu")" "<=" "$goal_cpu_sed"
        verdict "wall tarn/(cp, then sync), match case" "$r_sync" "<=" "$goal_wall_sync"
        awk -v v="$(ratio "$tarn_wall" "$cpover_wall")" 'BEGIN { printf "  %-52s %8.2f   (the old file released as in a replace)\n", "wall tarn/(cp over an old copy, then sync)", v }'
        verdict "wall tarn/sed, match case" "$r_wall" "<" 0.333
        verdict "wall tarn/sed, case ignored" "$r_walli" "<" 0.333
        awk -v a="$tarn_wall" -v b="$cp_wall" -v c="$cat_wall" 'BEGIN { printf "  %-52s %8.2f / %.2f\n", "wall tarn/cp, tarn/cat, match case", a / b, a / c }'

        # rg takes a pattern that is not UTF-8 only as escaped bytes.
        if [[ $encoding == utf-8 ]]; then
            rg_args=(-qxF "$absent_line")
            rg_label="rg -qxF"
        else
            rg_args=(-qx --no-unicode "(?-u)$(printf %s "$absent_line" | od -An -tx1 -v | tr -d ' \n' | sed 's/\(..\)/\\x\1/g')")
            rg_label="rg -qx --no-unicode (?-u)<bytes>"
        fi
        echo " presence check of a line not in the file (ratios: against grep, then against rg)"
        measure prep_none 1 grep -qxF "$absent_line" "$corpus"; grep_wall=$wall grep_cpu=$cpu grep_rss=$rss
        measure prep_none 1 rg "${rg_args[@]}" "$corpus"; rg_wall=$wall rg_cpu=$cpu rg_rss=$rss
        measure prep_none 1 rg --no-mmap "${rg_args[@]}" "$corpus"; rgn_wall=$wall rgn_cpu=$cpu rgn_rss=$rss
        measure prep_copy 0 "$tarn" append --if-absent --match-case f.txt "$absent_line"; app_wall=$wall app_cpu=$cpu app_rss=$rss
        measure prep_none 1 grep -qixF "$absent_line" "$corpus"; grepi_wall=$wall grepi_cpu=$cpu grepi_rss=$rss
        measure prep_none 1 rg -i "${rg_args[@]}" "$corpus"; rgi_wall=$wall rgi_cpu=$cpu rgi_rss=$rss
        measure prep_none 1 rg -i --no-mmap "${rg_args[@]}" "$corpus"; rgin_wall=$wall rgin_cpu=$cpu rgin_rss=$rss
        measure prep_copy 0 "$tarn" append --if-absent -i f.txt "$absent_line"; appi_wall=$wall appi_cpu=$cpu appi_rss=$rss
        header
        row "grep -qxF" "$grep_wall" "$grep_cpu" "$grep_rss" "$grep_wall" "$grep_cpu"
        row "tarn-cli append --if-absent --match-case" "$app_wall" "$app_cpu" "$app_rss" "$grep_wall" "$grep_cpu"
        row "grep -qixF" "$grepi_wall" "$grepi_cpu" "$grepi_rss" "$grepi_wall" "$grepi_cpu"
        row "tarn-cli append --if-absent (case ignored)" "$appi_wall" "$appi_cpu" "$appi_rss" "$grepi_wall" "$grepi_cpu"
        row "$rg_label" "$rg_wall" "$rg_cpu" "$rg_rss" "$rg_wall" "$rg_cpu"
        row "  the same, --no-mmap" "$rgn_wall" "$rgn_cpu" "$rgn_rss" "$rg_wall" "$rg_cpu"
        row "tarn-cli append --if-absent --match-case" "$app_wall" "$app_cpu" "$app_rss" "$rg_wall" "$rg_cpu"
        row "${rg_label/rg -q/rg -qi}" "$rgi_wall" "$rgi_cpu" "$rgi_rss" "$rgi_wall" "$rgi_cpu"
        row "  the same, --no-mmap" "$rgin_wall" "$rgin_cpu" "$rgin_rss" "$rgi_wall" "$rgi_cpu"
        row "tarn-cli append --if-absent (case ignored)" "$appi_wall" "$appi_cpu" "$appi_rss" "$rgi_wall" "$rgi_cpu"
        r_grep=$(ratio "$app_wall" "$grep_wall")
        r_grepi=$(ratio "$appi_wall" "$grepi_wall")
        r_rg=$(ratio "$app_wall" "$rg_wall")
        r_rgi=$(ratio "$appi_wall" "$rgi_wall")
        r_rgc=$(ratio "$app_cpu" "$rg_cpu")
        r_rgci=$(ratio "$appi_cpu" "$rgi_cpu")
        verdict "wall tarn/grep, match case" "$r_grep" "<=" "$goal_grep"
        verdict "wall tarn/grep, case ignored" "$r_grepi" "<=" "$goal_grep"
        verdict "wall tarn/rg, match case" "$r_rg" "<=" "$goal_rg"
        verdict "CPU tarn/rg, match case" "$r_rgc" "<=" "$goal_rg"
        verdict "wall tarn/rg, case ignored" "$r_rgi" "<=" "$goal_rg"
        verdict "CPU tarn/rg, case ignored" "$r_rgci" "<=" "$goal_rg"
        awk -v a="$app_wall" -v b="$rgn_wall" -v c="$app_cpu" -v d="$rgn_cpu" -v e="$appi_wall" -v f="$rgin_wall" -v g="$appi_cpu" -v h="$rgin_cpu" \
            'BEGIN { printf "  %-52s %8.2f / %.2f, case ignored %.2f / %.2f\n", "tarn/(rg --no-mmap), wall / CPU, match case", a / b, c / d, e / f, g / h }'
        max_rss=$tarn_rss
        for m in "$tarni_rss" "$app_rss" "$appi_rss"; do ((m > max_rss)) && max_rss=$m; done
        verdict "peak RSS of tarn-cli, MiB" "$(awk -v m="$max_rss" 'BEGIN { printf "%.2f", m / 1024 }')" "<" \
            "$(awk -v g="$goal_rss_kib" 'BEGIN { print g / 1024 }')"

        summary[$size.$encoding]=$(printf "%6s %6s %6s %6s %6s %6s %6s %6s %6s %6s %6s   %d / %d / %d / %d" "$r_cpu" "$r_cpui" \
            "$r_sync" "$r_wall" "$r_walli" "$r_grep" "$r_grepi" "$r_rg" "$r_rgi" "$r_rgc" "$r_rgci" \
            "$tarn_rss" "$tarni_rss" "$app_rss" "$appi_rss")
    done
done

if ((long_line > 0)); then
    # One line of LONG_LINE MiB: a replacement in its middle, and "a" -> "aa"
    # on a line of "a" (every byte a match, done in one pass); and the swaps
    # "ba" -> "ab" on 1050 "b" and 1050 "a", which end after 1 102 500 passes.
    line_bytes=$((long_line << 20))
    line_file=$corpus_dir/line-${long_line}M.txt
    line_a=$corpus_dir/line-${long_line}M-a.txt
    swaps=$corpus_dir/swaps.txt
    if [[ ! -s $line_file ]]; then
        { head -c $((line_bytes / 2)) /dev/zero | tr '\0' x; printf needle; head -c $((line_bytes / 2)) /dev/zero | tr '\0' x; printf '\r\n'; } >"$line_file"
    fi
    if [[ ! -s $line_a ]]; then
        { head -c "$line_bytes" /dev/zero | tr '\0' a; printf '\r\n'; } >"$line_a"
    fi
    { head -c 1050 /dev/zero | tr '\0' b; head -c 1050 /dev/zero | tr '\0' a; printf '\r\n'; } >"$swaps"
    prep_line() { cp "$line_file" "$work/f.txt" && sync "$work/f.txt"; }
    prep_line_a() { cp "$line_a" "$work/f.txt" && sync "$work/f.txt"; }
    prep_swaps() { cp "$swaps" "$work/f.txt"; }
    echo
    echo "one line of ${long_line} MiB"
    measure prep_line 0 "$tarn" replace --match-case f.txt needle pin; l1_wall=$wall l1_cpu=$cpu l1_rss=$rss
    measure prep_line_a 0 "$tarn" replace --match-case f.txt a aa; l2_wall=$wall l2_cpu=$cpu l2_rss=$rss
    measure prep_line_a 0 "$tarn" replace f.txt a aa; l3_wall=$wall l3_cpu=$cpu l3_rss=$rss
    measure prep_swaps - "$tarn" replace --match-case f.txt ba ab; l4_wall=$wall l4_cpu=$cpu l4_rss=$rss
    l4_outcome=$([[ $status == 0 ]] && echo "replaced" || echo "REFUSED (exit $status)")
    printf "  %-52s %9s %9s %12s %9s\n" "" "wall" "CPU" "peak RSS" "RSS/line"
    line_row() { # LABEL WALL CPU RSS [NOTE]
        awk -v l="$1" -v w="$2" -v c="$3" -v m="$4" -v b="$line_bytes" -v note="${5:-}" \
            'BEGIN { printf "  %-52s %7.3f s %7.3f s %8d KiB %9.2f %s\n", l, w, c, m, m * 1024 / b, note }'
    }
    line_row "tarn-cli replace --match-case, one match" "$l1_wall" "$l1_cpu" "$l1_rss"
    line_row "tarn-cli replace --match-case a aa (one pass)" "$l2_wall" "$l2_cpu" "$l2_rss"
    line_row "tarn-cli replace a aa, case ignored (one pass)" "$l3_wall" "$l3_cpu" "$l3_rss"
    line_row "tarn-cli replace ba ab, 1050 + 1050 bytes" "$l4_wall" "$l4_cpu" "$l4_rss" "$l4_outcome"
    worst=$(awk -v a="$l1_rss" -v b="$l2_rss" -v c="$l3_rss" -v n="$line_bytes" 'BEGIN { m = a; if (b > m) m = b; if (c > m) m = c; printf "%.3f", m * 1024 / n }')
    slowest=$(awk -v a="$l2_wall" -v b="$l3_wall" 'BEGIN { printf "%.3f", (a > b) ? a : b }')
    verdict "peak RSS / line length" "$worst" "<=" "$goal_line_rss"
    verdict "seconds for 'a' -> 'aa' on the whole line" "$slowest" "<=" "$goal_a_aa"
fi

echo
echo "ratios by corpus (CPU against sed, sed I; wall against cp + sync, sed, sed I, grep, grep -i, rg, rg -i; CPU against rg, rg -i)"
echo "and peak RSS in KiB"
echo "(replace match case / case ignored, presence match case / case ignored):"
printf "  %-16s %6s %6s %6s %6s %6s %6s %6s %6s %6s %6s %6s   %s\n" "" "cpu" "cpu I" "sync" "sed" "sed I" "grep" "grep i" \
    "rg" "rg i" "rg c" "rg c i" "peak RSS"
for size in $sizes; do
    for encoding in $encodings; do
        printf "  %-16s %s\n" "${size} MiB $encoding" "${summary[$size.$encoding]}"
    done
done
