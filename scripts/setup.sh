#!/usr/bin/env bash
# Prepares a Debian 12 machine to build, run and test TalvoCast.
# Idempotent: installs only what is missing and returns quickly when all is in place.
#   setup.sh             packages, then the stock libobs modules, the test pictures and the
#                        npm packages of scripts/npm
#   setup.sh --packages  the Debian packages only
#   setup.sh --check     prints the missing packages, one a line; installs nothing
#   setup.sh --fuzz      what only the fuzz build needs (clang and libFuzzer), see fuzz.sh
#   setup.sh --npm       the npm packages of scripts/npm only (TVC_NPM_DIR: another such folder)
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

die() {
    echo "setup: $*" >&2
    exit 1
}

SUDO=()
if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null 2>&1 || die "not root and sudo is not installed: run this as root"
    SUDO=(sudo)
fi

# Build tools, libraries the tree links against, and the peers the tests run against.
PACKAGES=(
    build-essential cmake ninja-build ccache lld pkg-config git file libbenchmark-dev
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
    # audio devices for the mixer's tests
    pulseaudio pulseaudio-utils
    # pointer clicks on the X server for the frame's tests
    xdotool
    # a real tray host (a panel with its system tray) for the tray's test
    trayer
    # the local services program (outside/services)
    libcpp-httplib-dev
    # channel secrets in the Secret Service; its tests run gnome-keyring in a private D-Bus session
    libsecret-1-dev gnome-keyring dbus-daemon libglib2.0-bin
    # the per-user data protection (AES-256-GCM of libcrypto)
    libssl-dev
    # noise suppression of obs-ext
    libspeexdsp-dev
    # the background-music card picks its font through fontconfig
    libfontconfig-dev
    # monitor capture on X11 (RandR, MIT-SHM, XDamage, XFixes) and its tests' monitors and pointer
    libxrandr-dev libxext-dev libxdamage-dev libxfixes-dev libxtst-dev x11-xserver-utils
    # the live-status broker's test certificates
    openssl
    # the capture library: V4L2 cameras, udev identity and hot-plug, PulseAudio sources,
    # FFmpeg's lavfi sources for the synthetic cameras
    libv4l-dev libudev-dev libpulse-dev libavfilter-dev
    # the phone's tests: a second RTMP publisher (rtmp2sink with its encoders), a player, and
    # the QR code's decoder
    gstreamer1.0-tools gstreamer1.0-plugins-good gstreamer1.0-plugins-bad rtmpdump libzbar-dev
    # the camera-effect renderer: OpenGL 4.5 core on EGL
    libegl-dev libopengl-dev
    # the start sets GLX up on the X display ahead of Qt's first window
    libglx-dev
    # the face detector over OpenCV and its cascades
    libopencv-dev opencv-data
    # the region selector's Escape grab on the X root window
    libxcb1-dev
    # the installer: 7z unpacks its package; its tests check the menu entries it writes; the
    # package script makes the program folder relocatable; a Hangul font for its Korean texts
    p7zip-full desktop-file-utils patchelf fonts-nanum
    # the theme's resource scan runs as a test; its picture script renders through ffmpeg's librsvg
    python3
    # the desktop's scheme handlers (xdg-open, xdg-mime): web views must never reach one, which
    # the browser's navigation test checks against a handler it registers
    xdg-utils
    # the face SDK's converter of the person-mask networks (scripts/npm) into ONNX graphs
    python3-onnx python3-numpy
)

# Only the fuzz build (scripts/fuzz.sh) uses these.
FUZZ_PACKAGES=(clang-14 libfuzzer-14-dev)

# Prints the packages of PACKAGES that are not installed. dpkg-query exits 1 when any named
# package is unknown to it, which is exactly the case to handle, so its status is not used:
# only what it prints is.
missing_packages() {
    command -v dpkg-query >/dev/null 2>&1 || die "dpkg-query not found: this script sets up Debian machines"
    local report
    report="$(dpkg-query -W -f='${Package} ${Status}\n' "${PACKAGES[@]}" 2>/dev/null || true)"
    local p
    for p in "${PACKAGES[@]}"; do
        if ! awk -v p="$p" '$1 == p && /install ok installed/ { found = 1 } END { exit !found }' <<<"$report"; then
            echo "$p"
        fi
    done
}

install_packages() {
    local list missing=()
    list="$(missing_packages)" || exit 1
    [ -z "$list" ] || mapfile -t missing <<<"$list"
    if [ "${#missing[@]}" -eq 0 ]; then
        echo "setup: all ${#PACKAGES[@]} Debian packages are installed"
        return 0
    fi
    echo "setup: installing ${#missing[@]} Debian packages: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    "${SUDO[@]}" apt-get update -q || die "apt-get update failed"
    "${SUDO[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}" \
        || die "apt-get install failed for: ${missing[*]}"
    # nginx and mosquitto start system services on install; the tests run their own.
    local svc
    for svc in nginx mosquitto; do
        if command -v systemctl >/dev/null 2>&1; then
            "${SUDO[@]}" systemctl disable --now "$svc" >/dev/null 2>&1 || true
        fi
        if command -v service >/dev/null 2>&1; then
            "${SUDO[@]}" service "$svc" stop >/dev/null 2>&1 || true
        fi
    done
    local still=()
    list="$(missing_packages)" || exit 1
    [ -z "$list" ] || mapfile -t still <<<"$list"
    [ "${#still[@]}" -eq 0 ] || die "still missing after apt-get install: ${still[*]}"
}

# The npm registry's packages the build uses, pinned with their integrity in scripts/npm's lock
# and installed into scripts/npm/node_modules; again only when the lock changed.
install_npm_packages() {
    local dir="${TVC_NPM_DIR:-$here/npm}"
    local stamp="$dir/node_modules/.talvo-lock"
    if [ -f "$stamp" ] && cmp -s "$stamp" "$dir/package-lock.json"; then
        echo "setup: the npm packages of $dir are installed"
        return 0
    fi
    if ! command -v npm >/dev/null 2>&1; then
        echo "setup: installing Debian's npm"
        export DEBIAN_FRONTEND=noninteractive
        "${SUDO[@]}" apt-get update -q || die "apt-get update failed"
        "${SUDO[@]}" apt-get install -y -q --no-install-recommends npm || die "apt-get install failed for: npm"
    fi
    echo "setup: installing the npm packages of $dir"
    (cd "$dir" && npm ci --ignore-scripts --no-audit --no-fund) || die "npm ci failed in $dir"
    cp "$dir/package-lock.json" "$stamp"
}

case "${1:-}" in
    --check) missing_packages ;;
    --packages) install_packages ;;
    --fuzz)
        PACKAGES=("${FUZZ_PACKAGES[@]}")
        install_packages
        ;;
    --npm) install_npm_packages ;;
    "")
        install_packages
        bash "$here/install-obs-modules.sh" || die "unpacking the libobs modules failed"
        bash "$here/install-test-pictures.sh" || die "unpacking the test pictures failed"
        install_npm_packages
        ;;
    *) die "unknown option: $1 (use --check, --packages, --fuzz or --npm)" ;;
esac
