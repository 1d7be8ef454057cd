#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for the given number of seconds
# (default 60). Usage: scripts/fuzz.sh [seconds] [target-name-filter]
# VYRA_FUZZ_PARALLEL=N runs N targets at a time (default 1), each with its own log.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"
if ! command -v clang++ >/dev/null; then
    SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq clang libclang-rt-14-dev
fi
secs="${1:-60}"
filter="${2:-}"
build="${VYRA_BUILD_DIR:-$root/build-fuzz}"
jobs="${VYRA_JOBS:-$(nproc)}"
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVYRA_FUZZ=ON -DVYRA_BUILD_TESTS=OFF
cmake --build "$build" -j "$jobs" --target fuzz_targets
# Leaks inside system libraries (fontconfig, Qt's GUI, D-Bus) are not the targets' own.
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
# Every target runs, also after one has failed; the failures are listed at the end.
parallel="${VYRA_FUZZ_PARALLEL:-1}"
logs="$build/fuzz-logs"
mkdir -p "$logs"
failed=()
ran=0
declare -A running=()
# Waits for one running target and records it when it failed.
reap() {
    local pid
    wait -n -p pid "${!running[@]}" && status=0 || status=$?
    [ "$status" -ne 0 ] && failed+=("${running[$pid]}") && tail -n 40 "$logs/${running[$pid]}.log" >&2
    unset "running[$pid]"
}
for f in "$build"/fuzz/fuzz_*; do
    [ -f "$f" ] && [ -x "$f" ] || continue
    name=$(basename "$f")
    [ -n "$filter" ] && [[ "$name" != *"$filter"* ]] && continue
    corpus="$build/corpus/$name"
    mkdir -p "$corpus"
    seeds="$root/tests/data/fuzz/${name#fuzz_}"
    echo "== $name for ${secs}s"
    args=(-max_total_time="$secs" -print_final_stats=1 "$corpus")
    [ -d "$seeds" ] && args+=("$seeds")
    # A target's words: fuzz/<name>.dict, or the SOAP words for every ONVIF parser.
    dict="$root/fuzz/${name#fuzz_}.dict"
    [[ "$name" == fuzz_onvif_* ]] && [ ! -f "$dict" ] && dict="$root/fuzz/onvif_soap.dict"
    [ -f "$dict" ] && args=(-dict="$dict" "${args[@]}")
    ran=$((ran + 1))
    if [ "$parallel" -le 1 ]; then
        "$f" "${args[@]}" || failed+=("$name")
        continue
    fi
    while [ "${#running[@]}" -ge "$parallel" ]; do reap; done
    "$f" "${args[@]}" >"$logs/$name.log" 2>&1 &
    running[$!]="$name"
done
while [ "${#running[@]}" -gt 0 ]; do reap; done
if [ "$ran" -eq 0 ]; then
    echo "No fuzz target matched '${filter}'." >&2
    exit 1
fi
if [ "${#failed[@]}" -gt 0 ]; then
    echo "Failed: ${failed[*]}" >&2
    exit 1
fi
echo "All $ran targets ran clean."
