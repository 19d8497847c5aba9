#!/usr/bin/env bash
# Installs what is missing, then builds and tests in stages:
#   1. build/test: Debug with AddressSanitizer and UndefinedBehaviorSanitizer; each test program runs whole in a
#      random order (in four shards, CTest label "program"), and the fuzz targets replay their seeds.
#   2. build/test-release: Release (the production code compiled file by file, no sanitizers) with the tests and
#      benchmarks; every test program runs whole again in another shuffled order, so a difference between build types
#      or a test that needs another one's leftovers fails, and the tests outside the programs (end-to-end, benchmark
#      end states, tier checks) run. Each test also exists on its own (label "single", `ctest -L single -R NAME`).
#   3. build/test-alone: every source of tests/ compiled on its own (no unity batches, no optimisation, nothing linked
#      or run), so a test source that leans on an include of another file of its batch fails here.
#   4. build/fuzz (clang): only the libFuzzer programs, run from their seeds within one time budget.
# Test and fuzz programs are unity builds (the libraries compile file by file); every build uses ccache and treats
# warnings as errors (TARNHELVE_WERROR).
# Options:
#   --tsan          also build build/tsan with ThreadSanitizer and run the tests labelled "threads"
#   --no-fuzz       skip the fuzz stage
#   --no-release    skip the Release stage
#   --fuzz-seconds N  the fuzz stage's budget in seconds, shared by all fuzz programs (default 150, or
#                   $FUZZ_SECONDS)
#   --free-stages   remove a stage's build folder once its tests pass (for machines with little disk; the next run
#                   rebuilds it from ccache)
# Environment: JOBS limits parallel compile and test jobs (default: the number of processors).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"

tsan=0
fuzz=1
release=1
free_stages=0
fuzz_seconds=${FUZZ_SECONDS:-150}
while [[ $# -gt 0 ]]; do
    case "$1" in
    --tsan) tsan=1 ;;
    --no-fuzz) fuzz=0 ;;
    --no-release) release=0 ;;
    --free-stages) free_stages=1 ;;
    --fuzz-seconds)
        shift
        fuzz_seconds=${1:?--fuzz-seconds needs a number}
        ;;
    *) echo "unknown option: $1" >&2; exit 2 ;;
    esac
    shift
done

jobs=${JOBS:-$(nproc)}
scripts/install-packages.sh

stage() {
    echo "== $1 ($(date +%T))"
}

# Called after a stage passed: with --free-stages its build folder goes, so the stages never hold the disk together.
free_stage() {
    if [[ $free_stages -eq 1 ]]; then
        rm -rf "$1"
    fi
}

# The leak check does not follow the dynamic thread-local blocks of loaded libraries (intercept_tls_get_addr=0):
# with the software rasteriser's threads it read a damaged block list and stopped a game program with a fatal error.
# The program's own thread-local data is static and still scanned.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:intercept_tls_get_addr=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

stage "Debug build with sanitizers"
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTARNHELVE_SANITIZE=ON -DTARNHELVE_UNITY_BUILD=TESTS \
    -DTARNHELVE_BENCH=OFF -DTARNHELVE_WERROR=ON
cmake --build build/test -j "$jobs"
(cd build/test && ctest --output-on-failure -j "$jobs" -L 'program|replay')
free_stage build/test

if [[ $release -eq 1 ]]; then
    stage "Release build"
    cmake -S . -B build/test-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARNHELVE_UNITY_BUILD=TESTS \
        -DTARNHELVE_BENCH=ON -DTARNHELVE_WERROR=ON -DTARNHELVE_TEST_SEED=2
    cmake --build build/test-release -j "$jobs"
    (cd build/test-release && ctest --output-on-failure -j "$jobs" -LE 'single|replay')
    free_stage build/test-release
fi

stage "Test sources compiled one by one"
cmake -S . -B build/test-alone -G Ninja -DCMAKE_BUILD_TYPE= -DTARNHELVE_UNITY_BUILD=OFF -DTARNHELVE_BENCH=OFF \
    -DTARNHELVE_WERROR=ON
# The sources of tests/ only, each on its own: the libraries and programs are not needed to compile them.
python3 scripts/compile-alone.py build/test-alone tests "$jobs"
free_stage build/test-alone

if [[ $fuzz -eq 1 ]] && command -v clang++ >/dev/null; then
    stage "Fuzz build"
    CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARNHELVE_FUZZ=ON \
        -DTARNHELVE_BENCH=OFF -DTARNHELVE_UNITY_BUILD=TESTS -DTARNHELVE_WERROR=ON
    cmake --build build/fuzz --target fuzzers -j "$jobs"
    scripts/run-fuzzers.sh build/fuzz/bin "$fuzz_seconds"
    free_stage build/fuzz
fi

if [[ $tsan -eq 1 ]]; then
    stage "ThreadSanitizer build"
    cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARNHELVE_TSAN=ON -DTARNHELVE_BENCH=OFF \
        -DTARNHELVE_UNITY_BUILD=TESTS -DTARNHELVE_WERROR=ON
    cmake --build build/tsan -j "$jobs"
    (cd build/tsan && ctest --output-on-failure -j "$jobs" -L threads)
    free_stage build/tsan
fi
stage "done"
