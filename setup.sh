#!/usr/bin/env bash
# Installs what is missing, builds the release build into build/release and starts the game.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"

scripts/install-packages.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARNHELVE_TESTS=OFF
cmake --build build/release

# Development data: the thirteen archives with the demo content and the machine settings that name them, made again
# whenever make-devdata is newer than them. The settings are also put beside the programs (where the game looks for
# machine-wide settings) unless some are there already.
if [[ ! -f build/release/devdata/machine-settings.ini ||
    build/release/bin/make-devdata -nt build/release/devdata/machine-settings.ini ]]; then
    build/release/bin/make-devdata build/release/devdata >/dev/null
fi
if [[ ! -f build/release/bin/settings.ini ]]; then
    cp build/release/devdata/machine-settings.ini build/release/bin/settings.ini
fi

build/release/bin/tarnhelve-selfcheck

# Start the game. Without a display it runs headless for a few seconds on the offscreen video driver: the demo mission
# as a single game that takes a screenshot of what it drew (build/release/setup.png) and quits by itself.
if [[ -n "${DISPLAY:-}" || -n "${WAYLAND_DISPLAY:-}" ]]; then
    exec build/release/bin/tarnhelve "$@"
fi
echo "No display (DISPLAY and WAYLAND_DISPLAY are unset): running the game headless for a few seconds."
headless=$(mktemp -d)
trap 'rm -rf "$headless"' EXIT
printf 'Script.Run Scripts\\Demo\\hello.kco 30\nGame.StartMission Demo\n+80:Graph.Screenshot setup.png\n+90:Game.Quit\n' >"$headless/autoexec.con"
status=0
SDL_VIDEODRIVER=offscreen LIBGL_ALWAYS_SOFTWARE=1 SDL_AUDIODRIVER=dummy TARNHELVE_NO_MESSAGEBOX=1 \
    build/release/bin/tarnhelve -outputdir "$headless/output" -addfiles "$headless|*.con" || status=$?
echo "The game ended with exit code $status. Its trace log:"
cat "$headless"/output/*-Trace.txt 2>/dev/null || echo "(none)"
if [[ -f "$headless/output/setup.png" ]]; then
    cp "$headless/output/setup.png" build/release/setup.png
    echo "What the game drew: $(pwd)/build/release/setup.png"
fi
exit "$status"
