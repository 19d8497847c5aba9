#!/usr/bin/env bash
# Runs clang-tidy (.clang-tidy) over the project's sources. It reads the compile commands of a clang build, since
# the GCC builds carry flags clang does not know.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
CC=clang CXX=clang++ cmake -S . -B build/tidy -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTARNHELVE_BENCH=OFF >/dev/null
folders='(platform|core|app|objects|players|script|graphics|ui|sound|lobby|tools)'
if run-clang-tidy -p build/tidy -quiet -j "$(nproc)" "$PWD/$folders/.*\.cpp$" 2>&1 | grep -E '(warning|error):'; then
    exit 1
fi
echo "clang-tidy: no findings"
