#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the program need. Safe to run again.
set -euo pipefail
PKGS=(
    cmake ninja-build g++ ccache pkg-config lld
    qt6-base-dev
    qt6-webengine-dev qt6-webchannel-dev libjs-leaflet
    libpugixml-dev
    libmbedtls-dev
    libavcodec-dev libavutil-dev libswscale-dev libavformat-dev
    libsqlite3-dev
    libcurl4-openssl-dev
    libasound2-dev
    libevdev-dev
    googletest libgtest-dev libgmock-dev libbenchmark-dev
    fonts-liberation2
    xvfb xauth
    # The ONVIF tests' peers: GStreamer's RTSP server (x264enc is in -ugly, jpegenc in -good).
    python3-gi gir1.2-gstreamer-1.0 gir1.2-gst-rtsp-server-1.0
    gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-ugly
    openssl locales
)
# The settings tests write numbers under a comma locale; make sure one exists.
ensure_locale() {
    if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
        SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
        $SUDO localedef -i de_DE -f UTF-8 de_DE.UTF-8 >/dev/null 2>&1 || true
    fi
}
missing=()
for p in "${PKGS[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
    ensure_locale
    exit 0
fi
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
ensure_locale
