#!/usr/bin/env bash
# Installs dependencies, builds a Release build and starts Vyra-Client on the simulator's demo world.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"
build="${VYRA_BUILD_DIR:-$root/build-release}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVYRA_BUILD_TESTS=OFF
cmake --build "$build" -j "$(nproc)" --target Vyra-Client QXM-Playback vyra-demo-seed
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    echo "No display is available. Run it under a virtual display instead:" >&2
    echo "    xvfb-run -a -s '-screen 0 1600x1000x24' $0" >&2
    exit 2
fi
# A first start (no data folder yet) begins with the demo devices and four live channels.
"$build/bin/vyra-demo-seed" --if-missing
exec "$build/bin/Vyra-Client" "$@"
