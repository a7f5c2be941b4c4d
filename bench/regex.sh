#!/usr/bin/env bash
# Times tarn-cli replace -E against sd and sed -E on the same generated corpus,
# in the same run: the corpus in UTF-8 against both, the corpus in GBK against
# sed -E alone (sd takes UTF-8 only). Three replacements:
#   a plain word          needle -> pin
#   a capture swap        (\w+)@(\w+) -> $2@$1   (sed: [[:alnum:]_] for \w)
#   a case-ignored word   needle -> pin, whatever the case
# Prints wall and CPU times (best of RUNS), peak memory (maximum resident set
# size), the ratios and the goals: wall of tarn-cli <= 0.5x sd and <= 0.3x
# sed -E on each row.
#
# tarn-cli flushes the new file to the disk before it takes the old one's name
# (its flushes are in its times); sd and sed do not.
#
# sed runs in the C locale, its fastest: its [[:alnum:]_] and its case then
# cover ASCII letters alone, while tarn-cli's \w and case are Unicode's (a
# Chinese character is a word character), so their capture swaps differ where
# a Chinese character touches a word joined by '@'. tarn-cli and sd, both
# Unicode's \w, are checked to leave the same bytes on the UTF-8 corpus; the
# plain and case-ignored words are checked against sed too.
#
# usage: bench/regex.sh [BUILD_DIR]
#   BUILD_DIR   a build with tarn-cli and bench-corpus (default: ./build)
#   SIZE        corpus size in MiB (default: 200)
#   RUNS        runs of each command; the best wall and CPU times count (default: 3)
#   CORPUS_DIR  where corpora and work copies go (default: bench/corpus, git-ignored)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
build=$(cd "${1:-${TARN_BUILD:-$root/build}}" && pwd)
size=${SIZE:-200}
runs=${RUNS:-3}
corpus_dir=${CORPUS_DIR:-$here/corpus}

tarn=$build/cli/tarn-cli
gen=$build/bench/bench-corpus
for exe in "$tarn" "$gen"; do
    [[ -x $exe ]] || { echo "regex.sh: $exe is missing; build the targets tarn-cli and bench-corpus" >&2; exit 2; }
done
for tool in /usr/bin/time iconv sd; do
    command -v "$tool" >/dev/null || { echo "regex.sh: $tool is missing (apt-get install time sd; iconv is in libc-bin)" >&2; exit 2; }
done

mkdir -p "$corpus_dir"
work=$(mktemp -d "$corpus_dir/run.XXXXXX")
trap 'rm -rf "$work"' EXIT

goal_sd=0.5
goal_sed=0.3

# measure PREP CMD...: runs PREP (untimed) and CMD, RUNS times; sets wall and
# cpu (best, seconds) and rss (peak, KiB). CMD must exit with 0.
measure() {
    local prep=$1
    shift
    wall= cpu= rss=0
    local i t0 t1 w c m
    for ((i = 0; i < runs; i++)); do
        $prep
        t0=$EPOCHREALTIME
        { TIMEFORMAT='%3U %3S'; time (cd "$work" && /usr/bin/time -f '%M' -o "$work/time.out" "$@" >/dev/null 2>"$work/stderr"); } 2>"$work/times" || {
            echo "regex.sh: '$*' failed:" >&2
            cat "$work/stderr" >&2
            exit 1
        }
        t1=$EPOCHREALTIME
        w=$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.4f", b - a }')
        c=$(tail -n 1 "$work/times" | awk '{ printf "%.4f", $1 + $2 }')
        m=$(tail -n 1 "$work/time.out")
        if [[ -z $wall ]] || awk -v a="$w" -v b="$wall" 'BEGIN { exit !(a < b) }'; then wall=$w; fi
        if [[ -z $cpu ]] || awk -v a="$c" -v b="$cpu" 'BEGIN { exit !(a < b) }'; then cpu=$c; fi
        if ((m > rss)); then rss=$m; fi
    done
}

# The copy is synced, so that a command that flushes its file pays only for its own writes.
prep_copy() { cp "$corpus" "$work/f.txt" && sync "$work/f.txt"; }

row() { # LABEL WALL CPU RSS (the label through the environment: awk -v would take its backslashes as escapes)
    LABEL=$1 awk -v w="$2" -v c="$3" -v m="$4" 'BEGIN { printf "  %-52s %7.3f s %7.3f s %8d KiB\n", ENVIRON["LABEL"], w, c, m }'
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }
verdict() { # TEXT VALUE GOAL
    awk -v t="$1" -v v="$2" -v g="$3" 'BEGIN { printf "  %-52s %8.2f   goal <= %s: %s\n", t, v, g, (v <= g) ? "met" : "MISSED" }'
}
same() { # OTHER_OUTPUT WHAT
    cmp -s "$work/f.txt" "$1" || { echo "regex.sh: tarn-cli and $2 disagree" >&2; exit 1; }
}

# The corpus with some ASCII words joined by '@', for the capture swap.
gbk=$corpus_dir/corpus-${size}M-at.txt
[[ -s $gbk ]] || "$gen" --at "${size}M" "$gbk" >/dev/null
utf8=$corpus_dir/corpus-${size}M-at-utf8.txt
if [[ ! -s $utf8 || $utf8 -ot $gbk ]]; then
    iconv -f GB18030 -t UTF-8 "$gbk" >"$utf8.tmp"
    mv "$utf8.tmp" "$utf8"
fi

echo "tarn-cli replace -E against sd and sed -E; best wall and CPU (user + system) time of $runs runs; peak RSS"
echo "machine: $(nproc) cores, $(uname -r), load average $(cut -d' ' -f1-3 /proc/loadavg); $(sed --version | head -n 1); $(sd --version)"

declare -A summary
for encoding in utf-8 gbk; do
    if [[ $encoding == gbk ]]; then corpus=$gbk; else corpus=$utf8; fi
    cat "$corpus" >/dev/null # warm the page cache: every command reads from memory
    echo
    echo "corpus ${size} MiB in $encoding ($(stat -c %s "$corpus") bytes); load average $(cut -d' ' -f1-3 /proc/loadavg)"
    printf "  %-52s %9s %9s %12s\n" "" "wall" "CPU" "peak RSS"
    # The floor of any tool that leaves its new content on the disk, as
    # tarn-cli does: every byte written through user space, then flushed.
    measure prep_copy sh -c "cat f.txt > copy.txt && sync copy.txt"
    row "cat > copy, then sync of the copy (the floor)" "$wall" "$cpu" "$rss"
    # bench_row NAME FIND REPLACE TARN_OPTIONS SD_FIND SED_SCRIPT CHECK_SED(yes|no)
    bench_row() {
        local name=$1 find=$2 replace=$3 tarn_opts=$4 sd_find=$5 sed_script=$6 check_sed=$7
        # tarn-cli as from a UTF-8 terminal, whatever the file's encoding.
        measure prep_copy env LC_ALL=C.UTF-8 "$tarn" replace -E $tarn_opts f.txt "$find" "$replace"
        local tw=$wall tc=$cpu tr=$rss
        cp "$work/f.txt" "$work/tarn.out"
        row "tarn-cli -E $tarn_opts '$find'" "$tw" "$tc" "$tr"
        if [[ $encoding == utf-8 ]]; then
            measure prep_copy sd -- "$sd_find" "$replace" f.txt
            local dw=$wall dc=$cpu dr=$rss
            row "sd '$sd_find'" "$dw" "$dc" "$dr"
            same "$work/tarn.out" sd
        fi
        measure prep_copy env LC_ALL=C sed -E -i "$sed_script" f.txt
        local sw=$wall sc=$cpu sr=$rss
        row "sed -E '$sed_script'" "$sw" "$sc" "$sr"
        [[ $check_sed == no ]] || same "$work/tarn.out" "sed -E"
        local line=""
        if [[ $encoding == utf-8 ]]; then
            verdict "  wall tarn/sd" "$(ratio "$tw" "$dw")" "$goal_sd"
            line=$(printf "%6s" "$(ratio "$tw" "$dw")")
        else
            line=$(printf "%6s" "-")
        fi
        verdict "  wall tarn/sed -E" "$(ratio "$tw" "$sw")" "$goal_sed"
        summary[$encoding.$name]="$line $(printf "%6s" "$(ratio "$tw" "$sw")")   $tr KiB"
    }
    bench_row plain needle pin --match-case needle 's/needle/pin/g' yes
    bench_row swap '(\w+)@(\w+)' '$2@$1' --match-case '(\w+)@(\w+)' 's/([[:alnum:]_]+)@([[:alnum:]_]+)/\2@\1/g' no
    bench_row caseless needle pin -i '(?i)needle' 's/needle/pin/gI' yes
done

echo
echo "wall ratios (tarn-cli against sd, against sed -E) and tarn-cli's peak RSS:"
for encoding in utf-8 gbk; do
    for name in plain swap caseless; do
        printf "  %-16s %s\n" "$encoding $name" "${summary[$encoding.$name]}"
    done
done
