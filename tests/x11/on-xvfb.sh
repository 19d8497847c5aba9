#!/bin/sh
# Runs a test program on a virtual X display with SDL's X11 driver. Exit 77 (skipped) when xvfb-run is missing,
# unless CI=true.
if ! command -v xvfb-run >/dev/null 2>&1; then
    if [ "$CI" = true ]; then
        echo "xvfb-run is missing (scripts/install-packages.sh installs it)" >&2
        exit 1
    fi
    echo "skipped: xvfb-run is missing (install xvfb and xauth to run the x11 tests)"
    exit 77
fi
exec xvfb-run -a -s "-nolisten tcp -screen 0 640x480x24" env -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11 "$@"
