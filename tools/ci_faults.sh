#!/usr/bin/env bash
# The faults CI looks for beyond the test suite, each part in a build folder
# of its own and failing on any finding:
#   asan  the whole test suite under AddressSanitizer and UndefinedBehaviorSanitizer (build-asan/)
#   tsan  the threaded tests under ThreadSanitizer (build-tsan/)
#   fuzz  every fuzz target for FUZZ_SECONDS (default 30) from its seeds in fuzz/corpus/ (build-fuzz/)
# usage: tools/ci_faults.sh [asan] [tsan] [fuzz]    (all three when none is named)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/tools/setup.sh" --packages-only
jobs=$(nproc)
fuzz_seconds=${FUZZ_SECONDS:-30}
supp="$root/tools/sanitizers"

# The tests of the engines, workers, pages, scan session, partition search
# and the carver's scanner: every test of these suites runs threads.
tsan_targets=(recovery_tests raw_tests partition_tests libcarve_tests disk_pages_tests recovery_page_tests platform_tests)
tsan_tests='^(engine_base|fat_engine|ntfs_engine|raw_engine_control|raw_engine_records|raw_scan|raw_recover_file|recovery_file_export|session_fixture|scan_session_load|scan_protocol|partition_scan|partition_repair|partition_page|recovery_page|scan|mark_index|deflate_walk|job_control)\.'

configure() { # folder, cmake options...
    local dir=$1
    shift
    cmake -S "$root" -B "$root/$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
}

# Each step of a part says "|| return 1": a part runs as a condition, where
# set -e does not stop at a failed step.

# LeakSanitizer stops the process's threads through ptrace, which some
# containers refuse; there it would fail every test, so leaks are checked
# wherever it can run and left out, said aloud, where it cannot.
leak_checks() {
    local probe
    probe=$(mktemp -d)
    printf 'int main() { return 0; }\n' >"$probe/probe.cpp"
    g++ -fsanitize=address "$probe/probe.cpp" -o "$probe/probe"
    if ASAN_OPTIONS=detect_leaks=1 "$probe/probe" >/dev/null 2>&1; then
        echo 1
    else
        echo "LeakSanitizer cannot run on this machine (ptrace refused): leaks are not checked" >&2
        echo 0
    fi
    rm -rf "$probe"
}

run_asan() {
    configure build-asan "-DZORVANE_SANITIZE=address;undefined" || return 1
    cmake --build "$root/build-asan" -j "$jobs" || return 1
    local leaks
    leaks=$(leak_checks) || return 1
    ASAN_OPTIONS="detect_leaks=$leaks:check_initialization_order=1:strict_init_order=1" \
    LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0" \
    UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1" \
        ctest --test-dir "$root/build-asan" --output-on-failure -j "$jobs" --timeout 1200
}

run_tsan() {
    configure build-tsan -DZORVANE_SANITIZE=thread || return 1
    cmake --build "$root/build-tsan" -j "$jobs" --target "${tsan_targets[@]}" || return 1
    # Qt and the C library are not built with the sanitizer: their locks are
    # futexes it cannot see, so the copies and frees they make for our threads
    # (posted events, pictures painted in slices by Qt's thread pool) would
    # look unordered. Only our own code's accesses are judged; every lock and
    # thread end still orders them.
    TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:ignore_noninstrumented_modules=1:suppressions=$supp/tsan.supp" \
        ctest --test-dir "$root/build-tsan" --output-on-failure -j "$jobs" --timeout 1200 \
        --no-tests=error -R "$tsan_tests"
}

# One target from its committed seeds (and from what it found before in
# this folder), with the flags of fuzz/corpus/<target>.options where it
# needs some; what it says goes to build-fuzz/<target>.log, and its name to
# build-fuzz/failed when it fails.
fuzz_one() { # name program leaks
    local name=$1 program=$2 leaks=$3
    local seeds="$root/fuzz/corpus/$name" found="$root/build-fuzz/corpus/$name"
    local artifacts="$root/build-fuzz/crashes/$name/" options=() corpora=("$found")
    mkdir -p "$found" "$artifacts"
    if [ -d "$seeds" ]; then corpora+=("$seeds"); else echo "$name: no seeds in fuzz/corpus/$name"; fi
    [ -f "$seeds.options" ] && mapfile -t options <"$seeds.options"
    if ! "$program" -max_total_time="$fuzz_seconds" -timeout=25 -rss_limit_mb=2560 -detect_leaks="$leaks" \
        -artifact_prefix="$artifacts" -print_final_stats=1 "${options[@]}" "${corpora[@]}" \
        >"$root/build-fuzz/$name.log" 2>&1; then
        tail -n 60 "$root/build-fuzz/$name.log"
        echo "$name FAILED: the input is in $artifacts"
        echo "$name" >>"$root/build-fuzz/failed"
    else
        echo "== $name, ${fuzz_seconds}s: $(grep -E '^stat::number_of_executed_units' "$root/build-fuzz/$name.log")"
    fi
}

# fuzz_targets.txt names each target with its program; as many run at once
# as the machine has processors.
run_fuzz() {
    configure build-fuzz -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
        -DZORVANE_FUZZ=ON -DZORVANE_TESTS=OFF || return 1
    cmake --build "$root/build-fuzz" -j "$jobs" --target fuzz_all || return 1
    local leaks name program running=0
    leaks=$(leak_checks) || return 1
    rm -f "$root/build-fuzz/failed"
    while read -r name program; do
        if ((running >= jobs)); then
            wait -n
            running=$((running - 1))
        fi
        fuzz_one "$name" "$program" "$leaks" &
        running=$((running + 1))
    done <"$root/build-fuzz/fuzz_targets.txt"
    wait
    if [ -s "$root/build-fuzz/failed" ]; then
        echo "Fuzz targets that failed: $(tr '\n' ' ' <"$root/build-fuzz/failed")"
        return 1
    fi
}

parts=("$@")
((${#parts[@]})) || parts=(asan tsan fuzz)
for part in "${parts[@]}"; do
    case $part in
    asan | tsan | fuzz) ;;
    *) echo "unknown part '$part': asan, tsan or fuzz" >&2; exit 2 ;;
    esac
done
status=0
for part in "${parts[@]}"; do
    echo "=== $part"
    start=$SECONDS
    if "run_$part"; then result=passed; else result=FAILED; status=1; fi
    echo "=== $part $result in $(((SECONDS - start) / 60)) min $(((SECONDS - start) % 60)) s"
done
exit $status
