#!/usr/bin/env bash
# Prepares a Debian 12 machine to build, run and test TalvoCast.
# Idempotent: installs only what is missing and returns quickly when all is in place.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
    SUDO="sudo"
fi

# Build tools, libraries the tree links against, and the peers the tests run against.
PACKAGES=(
    build-essential cmake ninja-build ccache pkg-config git file libbenchmark-dev
    qtbase5-dev qtbase5-private-dev qtbase5-dev-tools qttools5-dev-tools
    libqt5svg5-dev libqt5websockets5-dev libqt5x11extras5-dev
    qtwebengine5-dev qtwebengine5-private-dev libqt5webchannel5-dev
    libobs-dev
    libavcodec-dev libavformat-dev libavutil-dev libswscale-dev libswresample-dev libavdevice-dev
    libcurl4-openssl-dev libmosquittopp-dev libminizip-dev zlib1g-dev libcjson-dev
    nlohmann-json3-dev libx265-dev libqrencode-dev libsoundtouch-dev
    xvfb xauth x11-utils libx11-dev libxtst6 libgl1-mesa-dri libegl1 libegl-mesa0 libgles2 mesa-utils
    fonts-dejavu-core
    nginx libnginx-mod-rtmp mosquitto ffmpeg gdb
    # what the stock libobs modules load
    libavdevice59 libsrt1.5-openssl libpci3 libspeexdsp1 libmbedtls14 libmbedx509-1
    libmbedcrypto7 libjansson4 libcurl3-gnutls libxcb-composite0
)

installed="$(dpkg-query -W -f='${Package} ${Status}\n' "${PACKAGES[@]}" 2>/dev/null | awk '/install ok installed/{print $1}')"
missing=()
for p in "${PACKAGES[@]}"; do
    grep -qx "$p" <<<"$installed" || missing+=("$p")
done

if [ "${#missing[@]}" -gt 0 ]; then
    echo "setup: installing ${#missing[@]} Debian packages: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    $SUDO apt-get update -q
    $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
    # nginx and mosquitto start system services on install; the tests run their own.
    for svc in nginx mosquitto; do
        if command -v systemctl >/dev/null 2>&1; then $SUDO systemctl disable --now "$svc" >/dev/null 2>&1 || true; fi
        $SUDO service "$svc" stop >/dev/null 2>&1 || true
    done
fi

bash "$here/install-obs-modules.sh"
