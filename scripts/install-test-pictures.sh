#!/usr/bin/env bash
# Unpacks the photographs the face and person-mask tests use from Debian packages, without
# installing the packages and their Python stack: from python3-skimage a portrait (the
# astronaut), a cat and a man at a camera in profile (CC0), from python-matplotlib-data the
# portrait of Grace Hopper (a U.S. Navy photograph, public domain).
set -euo pipefail

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
    SUDO="sudo"
fi

DEST=/usr/share/talvo-test-pictures
# package, folder inside it, pictures
SOURCES=(
    "python3-skimage|usr/lib/python3/dist-packages/skimage/data|astronaut.png chelsea.png camera.png"
    "python-matplotlib-data|usr/share/matplotlib/mpl-data/sample_data|grace_hopper.jpg"
)

work=""
trap '[ -z "$work" ] || rm -rf "$work"' EXIT
for source in "${SOURCES[@]}"; do
    IFS='|' read -r package folder pictures <<<"$source"
    read -r -a names <<<"$pictures"
    need=0
    for p in "${names[@]}"; do
        [ -s "$DEST/$p" ] || need=1
    done
    [ "$need" -eq 1 ] || continue

    echo "setup: unpacking test pictures from $package: ${names[*]}"
    [ -n "$work" ] || work="$(mktemp -d)"
    chmod 0777 "$work"   # apt's download user writes here
    rm -rf "$work/root" "$work"/*.deb
    (cd "$work" && apt-get download -q "$package" >/dev/null) \
        || { echo "setup: apt-get download $package failed" >&2; exit 1; }
    deb=("$work/${package}"_*.deb)
    [ -f "${deb[0]}" ] || { echo "setup: apt-get download left no $package package" >&2; exit 1; }
    dpkg-deb -x "${deb[0]}" "$work/root" || { echo "setup: cannot unpack ${deb[0]}" >&2; exit 1; }
    $SUDO mkdir -p "$DEST"
    for p in "${names[@]}"; do
        src="$work/root/$folder/$p"
        [ -f "$src" ] || { echo "setup: $package has no $p" >&2; exit 1; }
        $SUDO install -m 0644 "$src" "$DEST/$p"
    done
done
