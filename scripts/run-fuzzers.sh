#!/usr/bin/env bash
# Runs every libFuzzer program in a folder, starting from its seed corpus, sharing one time budget among them:
#   scripts/run-fuzzers.sh BIN_DIR [TOTAL_SECONDS]   (default 150 seconds in all, at least 5 per program)
# A program's own file tests/fuzz/corpus/<name>.options may give extra libFuzzer flags (one a line), e.g. a larger
# -max_len for parsers whose faults only show on big inputs; tests/fuzz/corpus/<name>.lsan names leaks that are known
# and tracked (LeakSanitizer suppressions, each with the reason), so that they do not hide new faults of the program.
set -euo pipefail
bin=$1
total=${2:-150}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
shopt -s nullglob
fuzzers=("$bin"/fuzz_*)
if [[ ${#fuzzers[@]} -eq 0 ]]; then
    echo "no fuzz targets in $bin" >&2
    exit 1
fi
seconds=$((total / ${#fuzzers[@]}))
((seconds < 5)) && seconds=5
count=0
for fuzzer in "${fuzzers[@]}"; do
    name=$(basename "$fuzzer")
    work=$(mktemp -d)
    seeds="$here/tests/fuzz/corpus/$name"
    args=("$work")
    [[ -d "$seeds" ]] && args+=("$seeds")
    extra=()
    if [[ -f "$here/tests/fuzz/corpus/$name.options" ]]; then
        mapfile -t extra < <(grep -v '^[[:space:]]*\(#\|$\)' "$here/tests/fuzz/corpus/$name.options")
    fi
    leaks=()
    if [[ -f "$here/tests/fuzz/corpus/$name.lsan" ]]; then
        leaks=(env "LSAN_OPTIONS=suppressions=$here/tests/fuzz/corpus/$name.lsan")
    fi
    echo "fuzzing $name for ${seconds}s"
    # Whatever the targets write (trace logs) stays in the scratch folder.
    TARNHELVE_OUTPUT_DIR="$work" "${leaks[@]}" "$fuzzer" -max_total_time="$seconds" -print_final_stats=0 -artifact_prefix="$work/" \
        "${extra[@]}" "${args[@]}" 2>"$work/log" || {
        tail -n 60 "$work/log"
        # A timeout can be the machine's load (the sanitizer returning memory in the middle of a run): the input
        # counts as a fault only when it is still too slow run alone.
        slow=("$work"/timeout-*)
        if [[ ${#slow[@]} -eq 1 ]] && TARNHELVE_OUTPUT_DIR="$work" "${leaks[@]}" "$fuzzer" "${extra[@]}" -runs=3 "${slow[0]}" \
            >"$work/recheck" 2>&1; then
            echo "fuzzer $name: the input that timed out runs in time alone; going on"
        else
            echo "fuzzer $name found a fault"
            exit 1
        fi
    }
    rm -rf "$work"
    count=$((count + 1))
done
echo "fuzzed $count targets, ${seconds}s each"
