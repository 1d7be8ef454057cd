#!/usr/bin/env bash
# Builds the thread-sanitizer configuration (build-tsan) and runs the suites that start threads.
# Any report fails the run. Arguments name other suites (e.g. test_liveview) instead of the
# default list. Qt's own libraries are not instrumented: tests/tsan.supp silences reports that
# lie wholly inside them, never our code.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${VYRA_BUILD_DIR:-$root/build-tsan}"
jobs="${VYRA_JOBS:-$(nproc)}"
suites=("$@")
if [ ${#suites[@]} -eq 0 ]; then
    suites=(test_platform test_devices test_sdk test_imaging test_devicemgmt test_runtime
        test_accounts test_app test_events test_liveview test_videowall test_playback)
fi
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVYRA_SANITIZE=thread \
    -DVYRA_BUILD_TESTS=ON
cmake --build "$build" -j "$jobs" --target "${suites[@]}"
export QT_QPA_PLATFORM=offscreen
# die_after_fork=0: the atomic-writer test forks a writer that it kills half-way; the child
# only writes one file, so the sanitizer's refusal of threads after a fork must not end it.
# history_size=7 (the most): the suppressions can only match a stack the sanitizer still has.
# With less, in a long suite the earlier access of a race inside Qt's own thread pool (Qt's
# painter draws a large picture on its pool threads) is "failed to restore the stack", and the
# report escapes the rule for Qt's libraries.
export TSAN_OPTIONS="suppressions=$root/tests/tsan.supp:halt_on_error=1:second_deadlock_stack=1:history_size=7:die_after_fork=0"
# The sanitizer needs the memory layout it was built for; where the kernel randomises more
# than it allows, run without address-space randomisation.
run=()
if command -v setarch >/dev/null && setarch "$(uname -m)" -R true 2>/dev/null; then
    run=(setarch "$(uname -m)" -R)
fi
# Qt starts programs with a child that shares this process's memory until it execs (clone with
# CLONE_VM | CLONE_VFORK). The sanitizer does not see that child, which runs its interceptors on
# the parent thread's state; afterwards it reports races between accesses that both hold the
# same lock. So the tests that start programs through Qt (suites named *Process, and the few
# below) run after the rest, each group in a process of its own. (The ONVIF peers are started
# with fork and exec, which the sanitizer follows.)
program_groups=('*Process.*' 'ProgramExit.*' 'VyrasimDumpTest.*' 'HttpClientTest.TlsIsVerified')
others="-$(IFS=:; echo "${program_groups[*]}")"
failed=()
for s in "${suites[@]}"; do
    echo "== $s"
    (cd "$build/tests/${s#test_}" && "${run[@]}" "$build/bin/$s" --gtest_brief=1 \
        --gtest_filter="$others") || failed+=("$s")
    for group in "${program_groups[@]}"; do
        (cd "$build/tests/${s#test_}" && "${run[@]}" "$build/bin/$s" --gtest_brief=1 \
            --gtest_filter="$group") || failed+=("$s ($group)")
    done
done
if [ ${#failed[@]} -ne 0 ]; then
    echo "tsan: failed or reported: ${failed[*]}" >&2
    exit 1
fi
echo "tsan: ${suites[*]}: no report"
