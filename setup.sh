#!/usr/bin/env bash
# Installs what is missing, builds the release build into build/release and starts the game.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"

scripts/install-packages.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARNHELVE_TESTS=OFF
cmake --build build/release

# Development data: the thirteen empty archives and the machine settings that name them. The settings are also
# put beside the programs (where the game looks for machine-wide settings) unless some are there already.
if [[ ! -f build/release/devdata/machine-settings.ini ]]; then
    build/release/bin/make-devdata build/release/devdata >/dev/null
fi
if [[ ! -f build/release/bin/settings.ini ]]; then
    cp build/release/devdata/machine-settings.ini build/release/bin/settings.ini
fi

build/release/bin/tarnhelve-selfcheck
