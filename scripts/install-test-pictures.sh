#!/usr/bin/env bash
# Unpacks the two photographs the face tests use (a portrait and a cat) from Debian's
# python3-skimage package, without installing the package and its Python stack.
set -euo pipefail

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
    SUDO="sudo"
fi

DEST=/usr/share/talvo-test-pictures
PICTURES=(astronaut.png chelsea.png)

need=0
for p in "${PICTURES[@]}"; do
    [ -s "$DEST/$p" ] || need=1
done
[ "$need" -eq 1 ] || exit 0

echo "setup: unpacking test pictures from python3-skimage: ${PICTURES[*]}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
chmod 0777 "$work"   # apt's download user writes here
(cd "$work" && apt-get download -q python3-skimage >/dev/null) \
    || { echo "setup: apt-get download python3-skimage failed" >&2; exit 1; }
deb=("$work"/python3-skimage_*.deb)
[ -f "${deb[0]}" ] || { echo "setup: apt-get download left no python3-skimage package" >&2; exit 1; }
dpkg-deb -x "${deb[0]}" "$work/root" || { echo "setup: cannot unpack ${deb[0]}" >&2; exit 1; }
$SUDO mkdir -p "$DEST"
for p in "${PICTURES[@]}"; do
    src="$work/root/usr/lib/python3/dist-packages/skimage/data/$p"
    [ -f "$src" ] || { echo "setup: python3-skimage has no $p" >&2; exit 1; }
    $SUDO install -m 0644 "$src" "$DEST/$p"
done
