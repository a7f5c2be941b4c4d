#!/usr/bin/env bash
# Start-up time of the dialog: from exec to the dialog mapped on an X server
# (Xvfb), side by side with a minimal Qt dialog (bench-minimal-dialog) timed
# in the same run, in two settings of the vendor site:
#   no network        tarn in a network namespace of its own (nothing resolves,
#                     nothing connects)
#   site never answers  a build of tarn whose site is 127.0.0.1:PORT, where
#                     bench-stall-server accepts and never answers
# Prints the median and the spread of RUNS runs of each, and the ratio of the
# medians to the minimal dialog's (the goal: at most 1.5).
#
# usage: bench/startup.sh [BUILD_DIR]
#   BUILD_DIR   a build with tarn and the bench targets (default: ./build)
#   RUNS        runs of each program (default: 15)
#   PORT        the stalling site's port on 127.0.0.1 (default: 47811)
# The stalling build goes to BUILD_DIR-stall (configured and built here).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
runs=${RUNS:-15}
port=${PORT:-47811}
stall_build=$build-stall

timer=$build/bench/tarn-map-timer
minimal=$build/bench/bench-minimal-dialog
stall_server=$build/bench/bench-stall-server
for exe in "$timer" "$minimal" "$stall_server" "$build/app/tarn"; do
    [[ -x $exe ]] || { echo "startup.sh: $exe is missing; build tarn, tarn-map-timer, bench-minimal-dialog and bench-stall-server" >&2; exit 2; }
done
command -v Xvfb >/dev/null || { echo "startup.sh: Xvfb is missing (apt-get install xvfb)" >&2; exit 2; }

# The same tarn, its site on the stalling server.
cmake -S "$root" -B "$stall_build" -G Ninja -DTARN_BENCH=OFF \
    -DTARN_SITE_URL="http://127.0.0.1:$port/" -DTARN_AD_URL="http://127.0.0.1:$port/adforsoftware.asp" >/dev/null
cmake --build "$stall_build" --target tarn >/dev/null

work=$(mktemp -d)
xvfb_pid= server_pid=
cleanup() {
    [[ -n $server_pid ]] && kill "$server_pid" 2>/dev/null
    [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [[ -s $work/display ]] && break; sleep 0.05; done
export DISPLAY=:$(head -1 "$work/display")
"$stall_server" "$port" 3600 &
server_pid=$!

# No network: a network namespace of its own (as root, or as a user where
# user namespaces are allowed). The X server is still reached through its
# socket file.
if unshare -n true 2>/dev/null; then
    nonet=(unshare -n)
elif unshare -rn true 2>/dev/null; then
    nonet=(unshare -rn)
else
    echo "startup.sh: cannot make a network namespace (unshare); 'no network' is skipped" >&2
    nonet=()
fi

title=文件内容替换工具
declare -A times
for ((i = 0; i < runs; i++)); do
    times[minimal]+="$("$timer" -- "$minimal" 2>/dev/null) "
    if ((${#nonet[@]})); then
        times[nonet]+="$("${nonet[@]}" "$timer" --title "$title" -- "$build/app/tarn" 2>/dev/null) "
    fi
    times[stall]+="$("$timer" --title "$title" -- "$stall_build/app/tarn" 2>/dev/null) "
done

# median and spread (min-max) of a list of numbers
stats() { tr ' ' '\n' | grep -v '^$' | sort -n | awk '{a[NR]=$1} END {m=(NR%2)?a[(NR+1)/2]:(a[NR/2]+a[NR/2+1])/2; printf "%.1f %.1f %.1f", m, a[1], a[NR]}'; }

read -r base base_lo base_hi <<<"$(echo "${times[minimal]}" | stats)"
printf '%-36s %9s %17s %7s\n' "exec to dialog mapped ($runs runs)" "median ms" "min-max ms" "ratio"
printf '%-36s %9.1f %8.1f-%-8.1f %7s\n' "minimal Qt dialog" "$base" "$base_lo" "$base_hi" "1.00"
for key in nonet stall; do
    [[ -n ${times[$key]:-} ]] || continue
    read -r med lo hi <<<"$(echo "${times[$key]}" | stats)"
    label=$([[ $key == nonet ]] && echo "tarn, no network" || echo "tarn, site never answers")
    printf '%-36s %9.1f %8.1f-%-8.1f %7.2f\n' "$label" "$med" "$lo" "$hi" "$(awk -v a="$med" -v b="$base" 'BEGIN {print a / b}')"
done
