#!/usr/bin/env bash
# Installs what is missing, builds the release build into build/release and starts the game.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"

scripts/install-packages.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARNHELVE_TESTS=OFF
cmake --build build/release

build/release/bin/tarnhelve-selfcheck
