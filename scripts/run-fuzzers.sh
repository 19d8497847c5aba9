#!/usr/bin/env bash
# Runs every libFuzzer program in a folder for a few seconds each, starting from its seed corpus.
set -euo pipefail
bin=$1
seconds=${2:-15}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
shopt -s nullglob
count=0
for fuzzer in "$bin"/fuzz_*; do
    name=$(basename "$fuzzer")
    work=$(mktemp -d)
    seeds="$here/tests/fuzz/corpus/$name"
    args=("$work")
    [[ -d "$seeds" ]] && args+=("$seeds")
    echo "fuzzing $name for ${seconds}s"
    # Whatever the targets write (trace logs) stays in the scratch folder.
    TARNHELVE_OUTPUT_DIR="$work" "$fuzzer" -max_total_time="$seconds" -print_final_stats=0 -artifact_prefix="$work/" "${args[@]}" 2>"$work/log" || {
        tail -n 60 "$work/log"
        echo "fuzzer $name found a fault"
        exit 1
    }
    rm -rf "$work"
    count=$((count + 1))
done
echo "fuzzed $count targets"
