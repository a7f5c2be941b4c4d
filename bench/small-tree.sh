# Sourced by the benchmarks that walk many files (batch.sh, window.sh).
# small_tree GEN DIR WORK: makes DIR, when missing, as 10,000 files of about
# 4 KB in 100 folders, cut out of a 40 MiB corpus written by GEN into WORK;
# made once and kept, so that every benchmark walks the same tree.
small_tree() {
    local gen=$1 small=$2 work=$3 d dir
    [[ -d $small ]] && return
    "$gen" 40M "$work/small.txt" >/dev/null
    mkdir -p "$small.tmp"
    for ((d = 0; d < 100; d++)); do
        dir=$small.tmp/d$(printf %02d $d)
        mkdir -p "$dir"
        # 400 KB of whole lines cut into files of at most 4,000 bytes.
        dd if="$work/small.txt" bs=4096 skip=$((d * 100)) count=100 status=none | sed '1d;$d' | split -C 4000 -a 3 -d - "$dir/f"
    done
    find "$small.tmp" -type f -name 'f*' -exec sh -c 'for f; do mv "$f" "$f.txt"; done' sh {} +
    mv "$small.tmp" "$small"
    rm -f "$work/small.txt"
}
