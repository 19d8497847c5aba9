#!/usr/bin/env bash
# Installs what is missing, builds the test build (AddressSanitizer and UndefinedBehaviorSanitizer) into build/test
# and runs every test. Options:
#   --tsan   also build build/tsan with ThreadSanitizer and run the tests labelled "threads"
#   --no-fuzz  skip the short libFuzzer runs
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"

tsan=0
fuzz=1
for arg in "$@"; do
    case "$arg" in
    --tsan) tsan=1 ;;
    --no-fuzz) fuzz=0 ;;
    *) echo "unknown option: $arg" >&2; exit 2 ;;
    esac
done

jobs=$(nproc)
scripts/install-packages.sh

cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTARNHELVE_SANITIZE=ON
cmake --build build/test
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
(cd build/test && ctest --output-on-failure -j "$jobs")

if [[ $fuzz -eq 1 ]] && command -v clang++ >/dev/null; then
    CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARNHELVE_FUZZ=ON \
        -DTARNHELVE_BENCH=OFF
    cmake --build build/fuzz
    scripts/run-fuzzers.sh build/fuzz/bin "${FUZZ_SECONDS:-15}"
fi

if [[ $tsan -eq 1 ]]; then
    cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARNHELVE_TSAN=ON -DTARNHELVE_BENCH=OFF
    cmake --build build/tsan
    (cd build/tsan && ctest --output-on-failure -j "$jobs" -L threads)
fi
