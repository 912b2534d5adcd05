#!/usr/bin/env bash
# Builds the installer's package: TalvoSetup with its second name TalvoCast_Uninstall, app.7z of
# the relocatable program folder, the kill lists and the translations, in one folder.
#   package.sh [output folder]     (default: build/package)
# With TVC_PACKAGE_ZIP=/absolute/name.zip the folder is also written as that zip, the update
# package a services' offer names, with its SHA-256 beside it in name.zip.sha256.
# TVC_PACKAGE_VERSION=<version> stamps the package with that version: its programs and its
# installer report it, and the installer records it (without it, the build's version).
# TVC_PACKAGE_FAST=1 stores app.7z uncompressed (quick packages of a build, for its tests).
# TVC_PACKAGE_PUBLIC_KEY=<64 hex digits>: the maker's public key, the only one the package's
# programs trust; without it nothing is packaged. TVC_PACKAGE_LOCAL_SERVICES=1 takes the local
# services' key (scripts/services.sh), the one the run command's build trusts.
# The package is built in a tree of its own (TVC_PACKAGE_BUILD_DIR, default build-package/),
# without the tests: no test key and no test hook is in it. TVC_PACKAGE_SKIP_BUILD=1 packages the
# build folder TVC_BUILD_DIR as it is instead; one with the tests' key or hooks only with
# TVC_PACKAGE_TEST_BUILD=1 (the tests' own packages of their build, never a user's).
# Install by running <output folder>/TalvoSetup; uninstall from the menu entry it makes.
set -euo pipefail
shopt -s nullglob
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
if [ "${TVC_PACKAGE_SKIP_BUILD:-}" = 1 ]; then
    build="${TVC_BUILD_DIR:-$top/build}"
else
    build="${TVC_PACKAGE_BUILD_DIR:-$top/build-package}"
fi
out="${1:-$build/package}"

die() {
    echo "package: $*" >&2
    exit 1
}

if [ -n "${TVC_PACKAGE_VERSION:-}" ]; then
    [[ "$TVC_PACKAGE_VERSION" =~ ^[0-9A-Za-z][0-9A-Za-z.+-]{0,31}$ ]] || die "TVC_PACKAGE_VERSION is no plain version"
fi
testBuild="${TVC_PACKAGE_TEST_BUILD:-}"
# The key the build pins: the one given, else (a build packaged as it is) the build's own setting.
cachedSetting() {
    sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt" 2>/dev/null | head -n 1
}
key="${TVC_PACKAGE_PUBLIC_KEY:-}"
# TVC_PACKAGE_LOCAL_SERVICES=1: a package for the run command's road, trusting what the local
# services sign (their key, as run.sh pins it in its build).
if [ -z "$key" ] && [ "${TVC_PACKAGE_LOCAL_SERVICES:-}" = 1 ]; then
    # shellcheck source=services.sh
    . "$top/scripts/services.sh"
    key="$(tvc_services_package_key)" || die "the local services' package key cannot be made"
fi
if [ "${TVC_PACKAGE_SKIP_BUILD:-}" = 1 ]; then
    [ -f "$build/CMakeCache.txt" ] || die "$build is no build folder (no CMakeCache.txt)"
    built="$(cachedSetting TVC_PACKAGE_PUBLIC_KEY)"
    [ -z "$key" ] || [ "$key" = "$built" ] || die "$build pins another key than TVC_PACKAGE_PUBLIC_KEY"
    key="$built"
    if [ "$(cachedSetting BUILD_TESTING)" != OFF ] && [ "$testBuild" != 1 ]; then
        die "$build is built with the tests (their key and hooks): a package is built without them (leave TVC_PACKAGE_SKIP_BUILD unset)"
    fi
fi
if [ -z "$key" ] && [ "$testBuild" != 1 ]; then
    die "no TVC_PACKAGE_PUBLIC_KEY: a package trusts only the maker's key, pinned at its build (64 hex digits)"
fi
[ -z "$key" ] || [[ "$key" =~ ^[0-9a-fA-F]{64}$ ]] || die "TVC_PACKAGE_PUBLIC_KEY is no 64-digit hexadecimal key"
if [ "${TVC_PACKAGE_SKIP_BUILD:-}" != 1 ]; then
    # A tree of its own without the tests; the shared compiler cache makes most of it cache hits.
    bash "$top/scripts/setup.sh"
    . "$top/scripts/ccache-env.sh"
    if [ ! -f "$build/build.ninja" ]; then
        cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF \
            "-DTVC_PACKAGE_PUBLIC_KEY=$key" >/dev/null
    else
        cmake -S "$top" -B "$build" -DBUILD_TESTING=OFF "-DTVC_PACKAGE_PUBLIC_KEY=$key" >/dev/null
    fi
    . "$top/scripts/automoc-refresh.sh"
    tvc_refresh_automoc "$build"
    cmake --build "$build" --parallel "${TVC_JOBS:-$(nproc)}"
fi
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
# The studio's code as a library is for the tests: the program holds its own.
rm -f "$app/lib/libtalvostudio.so"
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
# What a user's package must not hold: another key than the pinned one (a test build's key, a
# list of keys) and the test builds' hooks.
if [ "$testBuild" != 1 ]; then
    hooks=(TVC_SETUP_KILL_AT TVC_LAUNCHER_SHOW_BOUND_MS TVC_LAUNCHER_CLEAN_RUN_MS TVC_SETUP_NO_EXCHANGE TVC_SETUP_OWN_HOME_ONLY TVC_STUDIO_END_AT TVC_TEST_HOOKS)
    testKeys=()
    for der in "$top"/build*/package-test-key/public.der "$build"/package-test-key/public.der; do
        [ -f "$der" ] || continue
        testKeys+=("$(tail -c 32 "$der" | od -An -v -tx1 | tr -d ' \n')")
    done
    pinnedSeen=0
    while IFS= read -r -d '' file; do
        head -c 4 "$file" | grep -q 'ELF' || continue
        for hook in "${hooks[@]}"; do
            ! grep -q -a -F "$hook" "$file" || die "${file#"$work"/} holds the test hook $hook"
        done
        for testKey in "${testKeys[@]}"; do
            ! grep -q -a -i -F "$testKey" "$file" || die "${file#"$work"/} trusts a test build's package key"
        done
        ! grep -q -a -E '[0-9a-fA-F]{64},[0-9a-fA-F]{64}' "$file" || die "${file#"$work"/} trusts more than one package key"
        ! grep -q -a -i -F "$key" "$file" || pinnedSeen=1
    done < <(find "$app" "$out" -type f -print0)
    [ "$pinnedSeen" = 1 ] || die "no program of the package holds the pinned key $key"
fi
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
