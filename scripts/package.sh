#!/usr/bin/env bash
# Builds the installer's package: TalvoSetup with its second name TalvoCast_Uninstall, app.7z of
# the relocatable program folder, the kill lists and the translations, in one folder.
#   package.sh [output folder]     (default: build/package)
# With TVC_PACKAGE_ZIP=/absolute/name.zip the folder is also written as that zip, the update
# package a services' offer names, with its SHA-256 beside it in name.zip.sha256.
# TVC_PACKAGE_VERSION=<version> stamps the package with that version: its programs and its
# installer report it, and the installer records it (without it, the build's version).
# TVC_PACKAGE_FAST=1 stores app.7z uncompressed (quick packages of a build, for its tests).
# Install by running <output folder>/TalvoSetup; uninstall from the menu entry it makes.
set -euo pipefail
shopt -s nullglob
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TVC_BUILD_DIR:-$top/build}"
out="${1:-$build/package}"

die() {
    echo "package: $*" >&2
    exit 1
}

if [ -n "${TVC_PACKAGE_VERSION:-}" ]; then
    [[ "$TVC_PACKAGE_VERSION" =~ ^[0-9A-Za-z][0-9A-Za-z.+-]{0,31}$ ]] || die "TVC_PACKAGE_VERSION is no plain version"
fi
# TVC_PACKAGE_SKIP_BUILD=1 packages the build folder as it is (its test packages a small fixture).
[ "${TVC_PACKAGE_SKIP_BUILD:-}" = 1 ] || bash "$top/scripts/build.sh"
for tool in 7z patchelf strip; do
    command -v "$tool" >/dev/null 2>&1 || die "$tool is missing (scripts/setup.sh installs it)"
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
app="$work/app"
mkdir -p "$app/lib"

# The programs and their data folders, as the build lays them out, without the build's helpers
# and the local services (the run command's, never the user's).
for entry in "$build"/bin/*; do
    name="$(basename "$entry")"
    case "$name" in
    TalvoSetup | TalvoCast_Uninstall | skin-frames | tvc-peer-exec | camfx-device-dialog | translations) continue ;;
    talvo-services | services-data) continue ;;
    esac
    cp -a "$entry" "$app/"
done
[ -x "$app/TalvoCast" ] || die "the build has no TalvoCast"
[ -x "$app/TALVOLauncher" ] || die "the build has no TALVOLauncher"
# The launcher is started under its second name by the installer's Start button.
cp "$app/TALVOLauncher" "$app/TALVOSetupLauncher"
# The libraries; the plug-in modules the tests load have no "lib" prefix and stay out.
cp -a "$build"/lib/lib*.so* "$app/lib/"
# The package's version: the version library (common/tvcversion) built alone with it, for the
# program folder and the installer alike.
stamped=
if [ -n "${TVC_PACKAGE_VERSION:-}" ]; then
    for tool in cmake ninja; do
        command -v "$tool" >/dev/null 2>&1 || die "$tool is missing (scripts/setup.sh installs it)"
    done
    cmake -S "$top/common/tvcversion" -B "$work/version" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DTVC_VERSION="$TVC_PACKAGE_VERSION" >"$work/version.log" 2>&1 &&
        cmake --build "$work/version" >>"$work/version.log" 2>&1 || {
        cat "$work/version.log" >&2
        die "the version library could not be built"
    }
    stamped="$work/version/libtvcversion.so"
    rm -f "$app"/lib/libtvcversion.so*
    cp "$stamped" "$app/lib/"
fi

# Run paths relative to each file, so the folder works wherever it is installed.
while IFS= read -r -d '' file; do
    if ! head -c 4 "$file" | grep -q 'ELF'; then
        continue
    fi
    case "$file" in
    "$app"/lib/*) runpath='$ORIGIN' ;;
    *)
        rel="$(realpath --relative-to="$(dirname "$file")" "$app/lib")"
        runpath="\$ORIGIN/$rel"
        ;;
    esac
    strip --strip-debug "$file"
    if patchelf --print-rpath "$file" >/dev/null 2>&1; then
        patchelf --set-rpath "$runpath" "$file"
    fi
done < <(find "$app" -type f -print0)

rm -rf "$out"
mkdir -p "$out/translations"
level=-mx=3
[ "${TVC_PACKAGE_FAST:-}" = 1 ] && level=-mx=0
(cd "$app" && 7z a -bd "$level" "$out/app.7z" . >/dev/null)
cp "$build/bin/TalvoSetup" "$build/bin/TalvoCast_Uninstall" "$out/"
# The installer's own libraries of the tree go beside it.
mkdir -p "$out/lib"
ldd "$build/bin/TalvoSetup" | awk -v lib="$build/lib/" 'index($3, lib) == 1 { print $3 }' | while read -r so; do
    cp "$so" "$out/lib/"
done
[ -z "$stamped" ] || cp "$stamped" "$out/lib/"
for file in "$out"/TalvoSetup "$out"/TalvoCast_Uninstall "$out"/lib/*; do
    strip --strip-debug "$file"
    case "$file" in
    "$out"/lib/*) patchelf --set-rpath '$ORIGIN' "$file" ;;
    *) patchelf --set-rpath '$ORIGIN/lib' "$file" ;;
    esac
done
# The programs of the product that an install or uninstall ends when they run.
printf '%s\n' TALVOLauncher TALVOSetupLauncher TalvoCast >"$out/kill_list.txt"
printf '%s\n' TalvoResCheck TalvoResDownload TalvoCommandLine >"$out/old_app_list.txt"
cp "$build"/bin/translations/TalvoSetup_*.qm "$out/translations/"
echo "package: $out (run $out/TalvoSetup to install)"
if [ -n "${TVC_PACKAGE_ZIP:-}" ]; then
    case "$TVC_PACKAGE_ZIP" in /*) ;; *) die "TVC_PACKAGE_ZIP must be an absolute path" ;; esac
    rm -f "$TVC_PACKAGE_ZIP"
    zipLevel=-mx=5
    [ "${TVC_PACKAGE_FAST:-}" = 1 ] && zipLevel=-mx=0
    (cd "$out" && 7z a -bd -tzip "$zipLevel" "$TVC_PACKAGE_ZIP" . >/dev/null)
    (cd "$(dirname "$TVC_PACKAGE_ZIP")" && sha256sum "$(basename "$TVC_PACKAGE_ZIP")" >"$TVC_PACKAGE_ZIP.sha256")
    echo "package: update package $TVC_PACKAGE_ZIP"
fi
