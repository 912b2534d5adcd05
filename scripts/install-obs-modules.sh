#!/usr/bin/env bash
# Unpacks the stock libobs plug-in modules that TalvoCast uses from Debian's obs-studio
# package, without installing the package: its program and frontend plug-ins stay out.
set -euo pipefail

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
    SUDO="sudo"
fi

MODULES=(obs-ffmpeg obs-outputs obs-x264 image-source obs-transitions rtmp-services
         text-freetype2 obs-filters linux-pulseaudio linux-capture)
LIBDIR=/usr/lib/x86_64-linux-gnu/obs-plugins
DATADIR=/usr/share/obs/obs-plugins

need=0
for m in "${MODULES[@]}"; do
    [ -f "$LIBDIR/$m.so" ] || need=1
    [ -d "$DATADIR/$m" ] || need=1
done
[ -x "$LIBDIR/obs-ffmpeg/obs-ffmpeg-mux" ] || need=1
if [ "$need" -eq 0 ]; then
    exit 0
fi

echo "setup: unpacking libobs modules: ${MODULES[*]}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
chmod 0777 "$work"   # apt's download user writes here
(cd "$work" && apt-get download -q obs-studio >/dev/null) \
    || { echo "setup: apt-get download obs-studio failed" >&2; exit 1; }
deb=("$work"/obs-studio_*.deb)
[ -f "${deb[0]}" ] || { echo "setup: apt-get download left no obs-studio package" >&2; exit 1; }
dpkg-deb -x "${deb[0]}" "$work/root" || { echo "setup: cannot unpack ${deb[0]}" >&2; exit 1; }

src_lib="$work/root$LIBDIR"
src_data="$work/root$DATADIR"
$SUDO mkdir -p "$LIBDIR" "$DATADIR"
for m in "${MODULES[@]}"; do
    [ -f "$src_lib/$m.so" ] || { echo "setup: obs-studio has no module $m" >&2; exit 1; }
    $SUDO install -m 0644 "$src_lib/$m.so" "$LIBDIR/$m.so"
    if [ -d "$src_data/$m" ]; then
        $SUDO rm -rf "${DATADIR:?}/$m"
        $SUDO cp -a "$src_data/$m" "$DATADIR/$m"
    else
        $SUDO mkdir -p "$DATADIR/$m"
    fi
done
# the muxer helper that obs-ffmpeg runs from exactly this path
$SUDO mkdir -p "$LIBDIR/obs-ffmpeg"
$SUDO install -m 0755 "$src_lib/obs-ffmpeg/obs-ffmpeg-mux" "$LIBDIR/obs-ffmpeg/obs-ffmpeg-mux"
