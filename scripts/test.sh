#!/usr/bin/env bash
# Installs dependencies, builds a Debug build with AddressSanitizer and UndefinedBehaviorSanitizer,
# and runs every test. Exits non-zero on any failure.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"
build="${VYRA_BUILD_DIR:-$root/build-test}"
jobs="${VYRA_JOBS:-$(nproc)}"
# Line tables only (-g1): the sanitizers' reports keep their file and line, and the build is
# markedly quicker than with full debug information.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVYRA_SANITIZE=address \
    -DVYRA_BUILD_TESTS=ON -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DCMAKE_C_FLAGS_DEBUG=-g1
# The build tree takes about 3 GB. A full disk shows up as odd failures (a linker killed by a
# bus error, empty objects), so say how much room there is, and again if the build fails.
room() { df -h --output=avail,target "$build" 2>/dev/null | tail -n 1; }
echo "Free space for the build: $(room)"
if ! cmake --build "$build" -j "$jobs"; then
    echo "The build failed. Free space now: $(room)" >&2
    exit 1
fi
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp"
cd "$build"
ctest --output-on-failure -j "$jobs" --timeout 600
